#!/usr/bin/python3
"""The Python module's speed, for bench/run.sh: morva.convert beside the
morva program, and the records per second of Disc.lines().

Run with Debian's python3 and PYTHONPATH naming the build's python/
directory; prints a Markdown section for bench/results.md.

convert: in paired rounds, each pair times the program on the file with
standard output to /dev/null (a process, as a user runs it) and then
morva.convert on the file's bytes, read beforehand, to the str it returns
(in this process); the ratio is the median over the rounds of the
module's time divided by the program's. Both with the same form: --nfc
against form="nfc" (the module's default), no form option against
form="raw". Every round has a pair of each form, the forms taking turns
to go first, so that what one conversion leaves to the next (the pages
the process has freed, the caches) falls to both forms alike; at least 31
rounds (more with --rounds) after one warm-up round, the spread of the
ratios shown beside their median. On a shared machine a round's ratio
varies by a quarter either way: with 11 rounds, three runs of one build
gave medians from 1.16 to 1.33, as far apart as the changes measured.

lines: Disc(path).lines() iterated to its end, records per second.
"""

import argparse
import statistics
import subprocess
import time

import morva


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


CONVERT_ROUNDS = 31
FORMS = (("nfc", ["--nfc"]), ("raw", []))


def convert_rounds(program, path, rounds):
    data = open(path, "rb").read()
    times = {form: ([], []) for form, _ in FORMS}  # the program's, the module's
    for turn in range(rounds + 1):  # the first round warms up
        for form, words in FORMS if turn % 2 == 0 else reversed(FORMS):
            argv = [program, *words, path]
            p = timed(lambda: subprocess.run(argv, stdout=subprocess.DEVNULL, check=True))
            m = timed(lambda: morva.convert(data, form=form))
            if turn > 0:
                times[form][0].append(p)
                times[form][1].append(m)
    rows = []
    for form, words in FORMS:
        program_times, module_times = times[form]
        ratios = [m / p for p, m in zip(program_times, module_times)]
        rows.append((form, words, statistics.median(program_times), statistics.median(module_times),
                     statistics.median(ratios), min(ratios), max(ratios)))
    return len(data), rows


def lines_rate(disc_path, runs):
    rates = []
    count = 0
    for _ in range(runs):
        start = time.perf_counter()
        count = sum(1 for _ in morva.Disc(disc_path).lines())
        rates.append(count / (time.perf_counter() - start))
    return count, statistics.median(rates), min(rates), max(rates)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--morva", required=True)
    ap.add_argument("--greek", required=True, help="the Greek corpus file for convert")
    ap.add_argument("--disc", required=True, help="the disc directory for lines()")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--disc-bytes", type=int, required=True, help="the size of the disc's text files")
    args = ap.parse_args()
    convert_rounds_run = max(args.rounds, CONVERT_ROUNDS)
    size, rows = convert_rounds(args.morva, args.greek, convert_rounds_run)
    count, rate, slowest, fastest = lines_rate(args.disc, max(3, args.rounds // 2))
    out = ["", f"Python module (Debian's python3, morva {morva.__version__}); convert in {convert_rounds_run} "
           "rounds of a pair of each form (the forms taking turns to go first), after one warm-up round, "
           f"on a {size / 2**20:.0f} MiB Greek file, the program's standard output to /dev/null, the module's "
           "result a str:", "",
           "| command | median s | ÷ program (median) | ÷ program (range) |", "|---|---:|---:|---:|"]
    for form, words, program_s, module_s, ratio, lowest, highest in rows:
        shown = " ".join(["morva", *words])
        out.append(f"| `{shown}` | {program_s:.3f} | 1.00 | |")
        out.append(f"| `morva.convert(data, form=\"{form}\")` | {module_s:.3f} | {ratio:.2f} | "
                   f"{lowest:.2f}–{highest:.2f} |")
    out += ["", f"Disc.lines() over a disc of {args.disc_bytes / 1e6:.0f} MB (the sample disc's three texts, "
            f"each repeated): {count:,} records, median {rate:,.0f} records/s "
            f"({slowest:,.0f}–{fastest:,.0f}).", "",
            "| target | measured | met |", "|---|---|---|"]
    for form, words, _, _, ratio, _, _ in rows:
        out.append(f"| morva.convert(form=\"{form}\") within 1.2× the time of `{' '.join(['morva', *words])}` "
                   f"| {ratio:.2f}× | {'yes' if ratio <= 1.2 else 'no'} |")
    out.append(f"| Disc.lines(): ≥ 300,000 records/s | {rate:,.0f} | {'yes' if rate >= 300000 else 'no'} |")
    print("\n".join(out))


if __name__ == "__main__":
    main()
