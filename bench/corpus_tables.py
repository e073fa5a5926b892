#!/usr/bin/env python3
"""The disc tables and the catalogue of morva-corpus at scale: prints figures.

    bench/corpus_tables.py [--sigint] [MORVA_CORPUS]

MORVA_CORPUS is the morva-corpus binary (default: build/morva-corpus of the
repository, with its morva beside it). In a temporary directory it makes

  - an AUTHTAB.DIR of 100,000 authors (about 3 MB) and one of 500,000
    (about 15 MB, just under the 16 MiB that a table may have);
  - a text of 100,000 one-line works (about 2.2 MB), with a one-entry
    AUTHTAB.DIR, so that the run writes its catalogue;

and prints, for each, the median time of BENCH_RUNS runs (default 3) and the
peak memory; then how long a run takes to end after SIGINT, sent at a
quarter, half and three quarters of an uninterrupted run's time, while it
reads and lists the large table (--list) and while it writes the catalogue
of the texts of 100,000 and of 1,000,000 works. With --sigint, only the
text of 1,000,000 works: its run and its end after SIGINT. Standard library
only; no figure is checked here.
"""

import os
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RUNS = int(os.environ.get('BENCH_RUNS', '3'))


# The inputs are written in pieces, so that this script stays small: a
# child's peak RSS counts the memory of the script that forked it.

def write_author_table(path, authors):
    """One library *TLG of the given number of authors, each with a
    language code, entries on even offsets, then the end mark."""
    def entry(number):
        text = b'A%07d' % number + b'Author number %d' % number + b'\x83g\xff'
        return text + b'\xff' if len(text) % 2 else text
    title = b'Greek texts\xff'
    length = 8 + len(title) + sum(len(entry(number)) for number in range(authors))
    with open(path, 'wb') as out:
        out.write(b'*TLG' + struct.pack('>I', length) + title)
        for number in range(authors):
            out.write(entry(number))
        out.write(b'*END\0\0\0\0')


def write_one_line_works(path, works):
    """A text in which every work has one line: its work citation, a line
    code and a few words."""
    with open(path, 'wb') as out:
        for number in range(works):
            out.write(b'\xef\x81%07d\xff\x80MHNIN A)/EIDE' % number)


def run(words):
    """Runs the command; returns its time in seconds and its peak RSS in MB."""
    start = time.perf_counter()
    process = subprocess.Popen(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit('failed: ' + ' '.join(words))
    return elapsed, usage.ru_maxrss / 1024


def timed(label, words, cleanup=None):
    times, peaks = [], []
    for _ in range(RUNS):
        if cleanup:
            cleanup()
        elapsed, peak = run(words)
        times.append(elapsed)
        peaks.append(peak)
    print(f'{label:<58} {statistics.median(times):8.3f} s {max(peaks):8.1f} MB')
    return statistics.median(times)


def latency_after_sigint(words, delay, cleanup=None):
    """Seconds from SIGINT, sent delay seconds after the start, to the end."""
    if cleanup:
        cleanup()
    process = subprocess.Popen(words, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(delay)
    sent = time.perf_counter()
    process.send_signal(signal.SIGINT)
    process.wait()
    return time.perf_counter() - sent, process.returncode


def latencies(label, words, whole, cleanup=None):
    figures = []
    for share in (0.25, 0.5, 0.75):
        seconds, status = latency_after_sigint(words, whole * share, cleanup)
        figures.append(f'{share:.2f}: {seconds * 1000:6.1f} ms (status {status})')
    print(f'{label:<58} ' + ', '.join(figures))


def write(path, data):
    with open(path, 'wb') as out:
        out.write(data)


def main():
    arguments = sys.argv[1:]
    sigint_only = '--sigint' in arguments
    arguments = [word for word in arguments if word != '--sigint']
    binary = arguments[0] if arguments else os.path.join(REPO, 'build', 'morva-corpus')
    with tempfile.TemporaryDirectory(prefix='morva-bench-tables.') as work:
        for name, authors in (('authors-100k', 100_000), ('authors-500k', 500_000)):
            os.makedirs(os.path.join(work, name))
            write_author_table(os.path.join(work, name, 'AUTHTAB.DIR'), authors)
        for name, works in (('works-100k', 100_000), ('works-1M', 1_000_000)):
            os.makedirs(os.path.join(work, name))
            write_one_line_works(os.path.join(work, name, 'TLG0001.TXT'), works)
            write(os.path.join(work, name, 'AUTHTAB.DIR'),
                  b'*TLG' + struct.pack('>I', 8 + 12 + 18) + b'Greek texts\xff' + b'TLG0001 Homerus\x83g\xff'
                  + b'*END\0\0\0\0')
        out = os.path.join(work, 'out')

        def empty_out():
            subprocess.run(['rm', '-rf', out], check=True)

        print(f'morva-corpus: {binary}; median of {RUNS} runs, peak RSS')
        convert_1m = [binary, '-q', os.path.join(work, 'works-1M'), out]
        if sigint_only:
            whole_1m = timed('conversion and catalogue, 1,000,000 one-line works', convert_1m, empty_out)
            latencies('end after SIGINT, 1,000,000 works', convert_1m, whole_1m, empty_out)
            return
        timed('--list, AUTHTAB.DIR of 100,000 authors (%.1f MB)'
              % (os.path.getsize(os.path.join(work, 'authors-100k', 'AUTHTAB.DIR')) / 1e6),
              [binary, '--list', os.path.join(work, 'authors-100k')])
        list_500k = [binary, '--list', os.path.join(work, 'authors-500k')]
        whole_list = timed('--list, AUTHTAB.DIR of 500,000 authors (%.1f MB)'
                           % (os.path.getsize(os.path.join(work, 'authors-500k', 'AUTHTAB.DIR')) / 1e6), list_500k)
        convert_100k = [binary, '-q', os.path.join(work, 'works-100k'), out]
        whole_100k = timed('conversion and catalogue, 100,000 one-line works (%.1f MB)'
                           % (os.path.getsize(os.path.join(work, 'works-100k', 'TLG0001.TXT')) / 1e6),
                           convert_100k, empty_out)
        whole_1m = timed('conversion and catalogue, 1,000,000 one-line works (%.1f MB)'
                         % (os.path.getsize(os.path.join(work, 'works-1M', 'TLG0001.TXT')) / 1e6),
                         convert_1m, empty_out)
        print('end after SIGINT at a share of the run:')
        latencies('  --list, 500,000 authors (table reading)', list_500k, whole_list)
        latencies('  100,000 works (conversion, then catalogue)', convert_100k, whole_100k, empty_out)
        latencies('  1,000,000 works (conversion, then catalogue)', convert_1m, whole_1m, empty_out)


if __name__ == '__main__':
    main()
