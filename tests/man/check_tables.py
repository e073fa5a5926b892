#!/usr/bin/env python3
"""Checks the conversion tables of a manual page against the real binary.

Two kinds of no-fill display (.EX/.EE) are checked, each marked by the roff
comment line just before its .EX:

  .\\" table of conversions: morva [OPTIONS]
      Every line holds pairs "INPUT OUTPUT" separated by blanks. Each INPUT,
      given alone as standard input to morva OPTIONS, must give OUTPUT and
      the final line feed of standard output.

  .\\" table of prefixes: line N of the output for FILE
      Every line holds morva options and, as its last word, the citation
      prefix that line N of `morva OPTIONS FILE` begins with, before its tab
      (FILE relative to the source tree's root).

The Greek conversion tables (those without -r) must between them begin an
input with every capital letter A to Z, so that no letter goes unchecked.

usage: check_tables.py MAN_PAGE MORVA_BINARY SOURCE_ROOT
"""
import os
import re
import string
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_examples import unescape  # noqa: E402

TABLE = re.compile(r'^\.\\" table of (conversions|prefixes): ([^\n]*)\n\.EX\n(.*?)^\.EE\n', re.M | re.S)
PREFIX_SOURCE = re.compile(r'line (\d+) of the output for (\S+)$')


def run_morva(morva, options, stdin=b''):
    done = subprocess.run([morva] + options, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError('morva %s: status %d: %s' % (' '.join(options), done.returncode,
                                                         done.stderr.decode('utf-8', 'replace')))
    return done.stdout.decode('utf-8', errors='replace')


def conversion_pairs(rows):
    """The (input, output) pairs of the lines of a conversion table."""
    pairs = []
    for raw in rows.splitlines():
        words = unescape(raw).split()
        if len(words) % 2:
            raise ValueError('a row of unpaired words: ' + raw)
        pairs += list(zip(words[0::2], words[1::2]))
    return pairs


def check_conversions(morva, command, rows):
    """The problems of one conversion table, and the inputs that it checks."""
    words = command.split()
    if not words or words[0] != 'morva':
        return ['table of conversions: not a morva command: ' + command], []
    options, problems = words[1:], []
    pairs = conversion_pairs(rows)
    for source, shown in pairs:
        got = run_morva(morva, options, source.encode('ascii'))
        if got != shown + '\n':
            problems.append('%s: %r gives %r, the page shows %r' % (command, source, got.rstrip('\n'), shown))
    return problems, [source for source, _ in pairs]


def check_prefixes(morva, root, source, rows):
    """The problems of one table of citation prefixes."""
    match = PREFIX_SOURCE.match(source)
    if match is None:
        return ['table of prefixes: unknown source: ' + source]
    line_number, path = int(match.group(1)), os.path.join(root, match.group(2))
    problems = []
    for raw in rows.splitlines():
        words = unescape(raw).split()
        options, shown = words[:-1], words[-1]
        lines = run_morva(morva, options + [path]).split('\n')
        line = lines[line_number - 1] if len(lines) >= line_number else ''
        if '\t' not in line or line.split('\t', 1)[0] != shown:
            problems.append('%s on line %d of %s: the line is %r, the page shows the prefix %r and a tab' %
                            (' '.join(options), line_number, path, line[:40], shown))
    return problems


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    page, morva, root = argv[1:]
    with open(page, encoding='utf-8') as f:
        tables = TABLE.findall(f.read())
    kinds = {kind for kind, _, _ in tables}
    if kinds != {'conversions', 'prefixes'}:
        sys.exit('%s: expected tables of conversions and of prefixes, found %s' % (page, sorted(kinds)))
    problems, greek_inputs, checked = [], [], 0
    for kind, header, rows in tables:
        if kind == 'conversions':
            found, inputs = check_conversions(morva, header, rows)
            if '-r' not in header.split():
                greek_inputs += inputs
            checked += len(inputs)
        else:
            found = check_prefixes(morva, root, header, rows)
            checked += len(rows.splitlines())
        problems += found
    first_letters = {source.lstrip('*')[:1] for source in greek_inputs}
    missing = sorted(set(string.ascii_uppercase) - first_letters)
    if missing:
        problems.append('no Greek row for the letters ' + ' '.join(missing))
    for problem in problems:
        print('FAIL ' + problem)
    if problems:
        sys.exit('%d problem(s) in the tables of %s' % (len(problems), page))
    print('ok   %d rows of %d tables in %s' % (checked, len(tables), page))


if __name__ == '__main__':
    main(sys.argv)
