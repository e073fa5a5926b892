#!/usr/bin/env python3
"""Helpers of bench/run.sh (standard library only).

    measure.py time --runs N --warmup W --json OUT -- CMD
        times the shell command CMD (bash -c) N times after W warm-up runs
        and writes the times in the JSON layout of hyperfine's --export-json
        (used when hyperfine is not installed)
    measure.py paired --rounds N --json OUT (--label L --command CMD)...
                      [--prepare CMD]
        runs the shell commands one after the other, round after round, so
        that a change in the machine's load meets all of them alike, and
        writes each command's times; the report compares each with the
        first by the median of the per-round ratios. --prepare runs before
        every timed command, untimed (say, removing what an earlier
        command wrote and syncing it to disc)
    measure.py strip-ids IN OUT
        writes a lower-case copy of the Beta Code file IN without ID bytes:
        every run of bytes >= 0x80 becomes one line feed, NUL bytes go
    measure.py report --rows ROWS --instr INSTR --startup STARTUP
                      --checks TEXT --runs N --out FILE
        prints the results table and writes it, with the date and the
        machine, to FILE
"""

import argparse
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import time


# --------------------------------------------------------------------------
# Measuring

def cmd_time(args):
    times = []
    for i in range(args.warmup + args.runs):
        start = time.perf_counter()
        subprocess.run(['bash', '-c', args.command], check=True)
        elapsed = time.perf_counter() - start
        if i >= args.warmup:
            times.append(elapsed)
    result = dict(command=args.command, times=times, median=statistics.median(times),
                  mean=statistics.mean(times), min=min(times), max=max(times))
    with open(args.json, 'w') as f:
        json.dump({'results': [result]}, f)


def cmd_paired(args):
    if len(args.label) != len(args.command):
        sys.exit('measure.py paired: one --label for each --command')
    times = [[] for _ in args.command]
    for _ in range(args.rounds + 1):
        for i, command in enumerate(args.command):
            if args.prepare:
                subprocess.run(['bash', '-c', args.prepare], check=True)
            start = time.perf_counter()
            subprocess.run(['bash', '-c', command], check=True)
            times[i].append(time.perf_counter() - start)
    # The first round warms the page cache and is dropped.
    with open(args.json, 'w') as f:
        json.dump({'labels': args.label, 'commands': args.command, 'times': [t[1:] for t in times]}, f)


def cmd_strip_ids(args):
    with open(args.input, 'rb') as f:
        data = f.read()
    data = re.sub(rb'[\x80-\xff]+', b'\n', data).replace(b'\0', b'').lower()
    with open(args.output, 'wb') as f:
        f.write(data)


# --------------------------------------------------------------------------
# Report

def read_tsv(path):
    with open(path) as f:
        return [line.rstrip('\n').split('\t') for line in f if line.strip()]


def timing(json_path):
    with open(json_path) as f:
        r = json.load(f)['results'][0]
    times = r['times']
    return statistics.median(times), min(times), max(times)


def machine():
    cpu = platform.processor() or 'unknown CPU'
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    cpu = line.split(':', 1)[1].strip()
                    break
    except OSError:
        pass
    return '%s, %d cores, Linux %s' % (cpu, os.cpu_count() or 0, platform.release())


def mb(n):
    return n / 1e6


def peak_of(rss):
    """The median and the largest peak, in KiB, of a column of peak_rss in
    bench/run.sh ("MEDIAN/LARGEST", or one figure), or None (not measured)."""
    parts = rss.split('/')
    if len(parts) in (1, 2) and all(p.isdigit() for p in parts):
        return int(parts[0]), int(parts[-1])
    return None


def peak_text(rss):
    peak = peak_of(rss)
    if not peak:
        return rss
    return '%.1f MB (%.1f)' % (peak[0] / 1024, peak[1] / 1024)


def fmt_ratio(x):
    return '%.2f' % x


def cmd_report(args):
    rows = read_tsv(args.rows)          # group label output json rss bytes
    instr = read_tsv(args.instr)        # label instructions bytes
    startup = read_tsv(args.startup)    # label json
    out = []
    out.append('Measured %s on %s.' % (time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime()), machine()))
    out.append('')
    out.append('Timed with %s. Median and spread (fastest to slowest) of %s runs after one '
               'warm-up run, warm page cache; MB = 10^6 bytes of input. '
               '"÷ iconv" is the time divided by iconv\'s time for the same input '
               'and the same kind of output (below 1: faster than iconv). '
               '"peak RSS" is the median of the peaks of %s runs, and in brackets the '
               'largest of them, which the memory target holds to.'
               % (args.tools, args.runs, os.environ.get('RSS_RUNS', '9')))
    out.append('')
    out.append('| input | command | output | median s | spread s | MB/s | ÷ iconv | peak RSS |')
    out.append('|---|---|---|---:|---:|---:|---:|---:|')
    medians = {}
    for group, label, output, path, rss, size in rows:
        if path == '-':
            continue
        medians[(group, label, output)] = timing(path)[0]
    summary = {}
    for group, label, output, path, rss, size in rows:
        if path == '-' and peak_of(rss):
            out.append('| %s | `%s` | %s | | | | | %s |' % (group, label, output, peak_text(rss)))
            continue
        if path == '-':
            out.append('| %s | %s | %s | %s | | | | |' % (group, label, output, rss))
            continue
        med, lo, hi = timing(path)
        ref_output = 'file' if output == 'directory' else output
        iconv = medians.get((group, 'iconv', ref_output))
        ratio = fmt_ratio(med / iconv) if iconv else ''
        rss_text = peak_text(rss)
        out.append('| %s | `%s` | %s | %.3f | %.3f–%.3f | %.0f | %s | %s |'
                   % (group, label, output, med, lo, hi, mb(int(size)) / med, ratio, rss_text))
        summary[(group, label, output)] = (med, int(size), rss)
    out.append('')
    out.append('Instructions per input byte (%s):' % args.counter)
    out.append('')
    out.append('| input | command | instructions | per byte |')
    out.append('|---|---|---:|---:|')
    per_byte = {}
    for label, count, size in instr:
        group, command = label.split(' ', 1)
        per_byte[label] = int(count) / int(size)
        out.append('| %s | `%s` | %s | %.2f |' % (group, command, f'{int(count):,}', per_byte[label]))
    out.append('')
    out.append('Start-up (an empty input, standard output to /dev/null):')
    out.append('')
    out.append('| command | median ms | spread ms | ÷ true |')
    out.append('|---|---:|---:|---:|')
    start = {label: timing(path) for label, path in startup}
    true_med = start.get('true', (None,))[0]
    for label, path in startup:
        med, lo, hi = start[label]
        out.append('| `%s` | %.3f | %.3f–%.3f | %.2f |'
                   % (label, med * 1e3, lo * 1e3, hi * 1e3, med / true_med))
    out.append('')
    out.append('Output check: %s' % args.checks)
    out.append('')
    paired = {}
    if args.paired:
        out.append('Paired rounds: normalised output against the default options, the exports against '
                   '`morva-corpus --format text --nfc`, and morva with each '
                   'window kernel (MORVA_KERNEL; "off": the text loops alone) against '
                   '`iconv -f latin1 -t utf-8` (each round runs every command of its input once, in turn; '
                   '"speed ratio" is the median over the rounds of the first command\'s time divided by '
                   'the command\'s, so that load that changes from round to round meets both alike):')
        out.append('')
        out.append('| input | command | median s | fastest s | speed ratio |')
        out.append('|---|---|---:|---:|---:|')
        for group, path in read_tsv(args.paired):
            with open(path) as f:
                data = json.load(f)
            base = data['times'][0]
            for label, t in zip(data['labels'], data['times']):
                ratio = statistics.median(b / x for b, x in zip(base, t))
                paired[(group, label)] = ratio
                out.append('| %s | `%s` | %.3f | %.3f | %.2f |' % (group, label, statistics.median(t), min(t), ratio))
        out.append('')

    # Targets, from the rows above.
    def get(key):
        return summary.get(key)
    targets = []
    d = get(('greek', 'morva', '/dev/null'))
    i = get(('greek', 'iconv', '/dev/null'))
    if d and i:
        x = i[0] / d[0]
        targets.append(('Greek, default options, /dev/null: ≥ 1.5× iconv\'s throughput',
                        '%.2f× (%.0f MB/s against %.0f MB/s)' % (x, mb(d[1]) / d[0], mb(i[1]) / i[0]),
                        x >= 1.5))
    ipb = per_byte.get('greek morva')
    if ipb is not None:
        targets.append(('Greek, default options: ≤ 12 instructions per input byte',
                        '%.2f' % ipb, ipb <= 12))
    # Counted, not timed: a prefixed line start costs a slow step of the
    # loop per line, whose time is a branch misprediction more than work,
    # so the time of -b -x -z swings with the machine; its instructions do
    # not.
    ipb_prefixed = per_byte.get('greek morva -b -x -z')
    if ipb is not None and ipb_prefixed is not None:
        x = ipb_prefixed / ipb - 1
        targets.append(('Greek, -b -x -z within 10% of the default options (instructions per byte)',
                        '%+.1f%%' % (100 * x), x <= 0.10))
    # Beside iconv -f latin1, in paired rounds: the speed ratio.
    for group, label, goal in (('greek', 'morva -b -x -z', 1.3), ('latin', 'morva -r', 2.5),
                               ('latin', 'morva -r -b -x -z', 1.3)):
        x = paired.get((group + ' beside iconv -f latin1', label))
        if x is not None:
            targets.append(('%s, %s: ≥ %.1f× the speed of iconv -f latin1 (paired rounds)'
                            % (group.capitalize(), label, goal), '%.2f×' % x, x >= goal))
    for group, default in (('greek', 'morva'), ('latin', 'morva -r')):
        for form in ('--nfc', '--nfd'):
            x = paired.get((group, default + ' ' + form))
            counted = per_byte.get('%s %s %s' % (group, default, form))
            if x is not None and counted is not None and per_byte.get(group + ' ' + default):
                targets.append(('%s, %s: ≥ 0.8× the speed of the default options (paired rounds)'
                                % (group.capitalize(), form),
                                '%.2f× (%.2f against %.2f instructions per byte)'
                                % (x, counted, per_byte[group + ' ' + default]), x >= 0.8))
    # The exports: the time ratio is the inverse of the paired speed ratio;
    # the instructions are morva-export's against morva --nfc's.
    for group, text_nfc in (('greek', 'morva --nfc'), ('latin', 'morva -r --nfc')):
        for fmt in ('jsonl', 'tei'):
            speed = paired.get((group + ' exports', 'morva-corpus --format ' + fmt))
            counted = per_byte.get('%s morva-export --format %s' % (group, fmt))
            base = per_byte.get('%s %s' % (group, text_nfc))
            if speed:
                text = '%.2f× (paired rounds)' % (1 / speed)
                # The writing of the bytes alone, and the least an export
                # could take if making its bytes cost no more than text
                # --nfc's: text --nfc, less the writing of its bytes, plus
                # the writing of the export's.
                alone = paired.get((group + ' exports', 'dd: the bytes of --format %s alone' % fmt))
                text_alone = paired.get((group + ' exports', 'dd: the bytes of --format text --nfc alone'))
                if alone and text_alone:
                    text += '; writing its bytes alone %.2f×, with text --nfc\'s work %.2f×' % (
                        1 / alone, 1 - 1 / text_alone + 1 / alone)
                if counted and base:
                    text += '; %.2f× the instructions of `%s` (%.2f against %.2f per byte)' % (
                        counted / base, text_nfc, counted, base)
                targets.append(('%s, morva-corpus --format %s: ≤ 1.5× the time of --format text --nfc'
                                % (group.capitalize(), fmt), text, 1 / speed <= 1.5))
    big = [r for r in rows if r[0].startswith('1 GiB') and peak_of(r[4])]
    if big:
        peak = max(peak_of(r[4])[1] for r in big)
        targets.append(('One export of a 1 GiB input: peak resident memory < 8 MB',
                        '%.1f MB (largest of %s)' % (peak / 1024, ', '.join(r[1].split()[-1] for r in big)),
                        peak < 8 * 1024))
    rss_all = [peak_of(v[2])[1] for k, v in summary.items() if k[1].startswith('morva') and peak_of(v[2])]
    rss_all += [peak_of(r[4])[1] for r in rows if r[3] == '-' and r[1].startswith('morva') and peak_of(r[4])]
    small = [r for r in rows if r[0].startswith('1 MiB')]
    if rss_all:
        peak = max(rss_all)
        text = '%.1f MB (largest of the morva rows)' % (peak / 1024)
        if small and peak_of(small[0][4]):
            text += '; %.1f MB on a 1 MiB input' % (peak_of(small[0][4])[1] / 1024)
        targets.append(('Peak resident memory ≤ 4 MB, independent of the input size', text,
                        peak <= 4096))
    if true_med and 'morva (empty input)' in start:
        x = start['morva (empty input)'][0] / true_med
        targets.append(('Start-up within 2× of `true`', '%.2f×' % x, x <= 2))
    out.append('Targets:')
    out.append('')
    out.append('| target | measured | met |')
    out.append('|---|---|---|')
    for name, value, ok in targets:
        out.append('| %s | %s | %s |' % (name, value, 'yes' if ok else 'no'))
    text = '\n'.join(out) + '\n'
    sys.stdout.write(text)
    with open(args.out, 'w') as f:
        f.write('# Benchmark results\n\n')
        f.write('Written by `bench/run.sh`; rerun it to replace this file.\n\n')
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    sub = ap.add_subparsers(dest='cmd', required=True)
    t = sub.add_parser('time')
    t.add_argument('--runs', type=int, required=True)
    t.add_argument('--warmup', type=int, default=1)
    t.add_argument('--json', required=True)
    t.add_argument('command')
    q = sub.add_parser('paired')
    q.add_argument('--rounds', type=int, required=True)
    q.add_argument('--json', required=True)
    q.add_argument('--label', action='append', default=[])
    q.add_argument('--command', action='append', default=[])
    q.add_argument('--prepare', default='')
    s = sub.add_parser('strip-ids')
    s.add_argument('input')
    s.add_argument('output')
    p = sub.add_parser('report')
    p.add_argument('--paired')
    for name in ('rows', 'instr', 'startup', 'checks', 'runs', 'out', 'tools', 'counter'):
        p.add_argument('--' + name, required=True)
    args = ap.parse_args()
    dict(time=cmd_time, paired=cmd_paired, strip_ids=cmd_strip_ids,
         report=cmd_report)[args.cmd.replace('-', '_')](args)


if __name__ == '__main__':
    main()
