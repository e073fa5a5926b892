#!/usr/bin/env python3
"""Runs the commands of the EXAMPLES section of a manual page as golden tests.

Every .EX/.EE display of the section is one example. Its lines that begin
with "$ " are shell commands; the other lines are the output that the page
shows for them. The commands of an example run one after the other in a
scratch directory that holds a link `corpus` to the corpus directory, with
the directory of the morva binary first on PATH and standard error merged
into standard output. The example passes when every command exits with
status 0 and the whole output equals the recorded file NAME-NN.expected
(NN the number of the example, from 01), and, when the page shows output
lines, also equals those lines.

usage: check_examples.py MAN_PAGE EXPECTED_DIR MORVA_BINARY CORPUS_DIR [--record]

--record writes the expected files from the real output instead of checking.
"""
import os
import re
import subprocess
import sys
import tempfile

ROFF_NAMED = {'(aq': "'", '(dq': '"', '(ga': '`', '(ti': '~', '(ha': '^', '&': '', '-': '-', 'e': '\\'}
ROFF_ESCAPE = re.compile(r'\\(\[u[0-9A-F]{4,6}\]|\([a-z]{2}|.?)')


def unescape_one(match):
    """The text of one roff escape (the match of ROFF_ESCAPE)."""
    name = match.group(1)
    if name.startswith('[u'):
        return chr(int(name[2:-1], 16))
    if name not in ROFF_NAMED:
        raise ValueError('unhandled roff escape \\' + name)
    return ROFF_NAMED[name]


def unescape(line):
    """The text that a roff source line displays in no-fill mode. Every
    escape is read once, left to right, so that the backslash of \\e is not
    read as the start of another escape."""
    try:
        return ROFF_ESCAPE.sub(unescape_one, line)
    except ValueError as error:
        raise ValueError('%s in example line: %s' % (error, line)) from None


def examples(page_text):
    """The examples of the EXAMPLES section: lists of (commands, shown output)."""
    section = re.search(r'^\.SH EXAMPLES\n(.*?)(?=^\.SH )', page_text, re.M | re.S)
    if section is None:
        raise ValueError('no EXAMPLES section')
    found = []
    for block in re.findall(r'^\.EX\n(.*?)^\.EE\n', section.group(1), re.M | re.S):
        commands, shown = [], []
        for raw in block.splitlines():
            line = unescape(raw)
            if line.startswith('$ '):
                commands.append(line[2:])
            else:
                shown.append(line + '\n')
        found.append((commands, ''.join(shown)))
    return found


def run_example(commands, morva_dir, corpus_dir):
    """The merged output of the commands, run in a fresh scratch directory,
    and a list of the commands that failed."""
    with tempfile.TemporaryDirectory(prefix='morva-man-') as scratch:
        os.symlink(corpus_dir, os.path.join(scratch, 'corpus'))
        env = dict(os.environ, PATH=morva_dir + os.pathsep + os.environ.get('PATH', ''), LC_ALL='C')
        output, failed = b'', []
        for command in commands:
            done = subprocess.run(['sh', '-c', command], cwd=scratch, env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            output += done.stdout
            if done.returncode != 0:
                failed.append('%s (status %d)' % (command, done.returncode))
        return output.decode('utf-8', errors='replace'), failed


def main(argv):
    if len(argv) not in (5, 6) or (len(argv) == 6 and argv[5] != '--record'):
        sys.exit(__doc__)
    page, expected_dir, morva, corpus = argv[1:5]
    corpus = os.path.abspath(corpus)
    record = len(argv) == 6
    name = os.path.splitext(os.path.basename(page))[0]
    with open(page, encoding='utf-8') as f:
        found = examples(f.read())
    if not found:
        sys.exit('no examples in ' + page)
    problems = 0
    for number, (commands, shown) in enumerate(found, 1):
        problems_before = problems
        label = '%s example %d (%s)' % (name, number, '; '.join(commands))
        expected_path = os.path.join(expected_dir, '%s-%02d.expected' % (name, number))
        output, failed = run_example(commands, os.path.dirname(os.path.abspath(morva)), corpus)
        if record:
            with open(expected_path, 'w', encoding='utf-8') as f:
                f.write(output)
        for command in failed:
            print('FAIL %s: command failed: %s' % (label, command))
            problems += 1
        try:
            with open(expected_path, encoding='utf-8') as f:
                expected = f.read()
        except OSError as error:
            print('FAIL %s: %s' % (label, error))
            problems += 1
            continue
        if output != expected:
            print('FAIL %s: output differs from %s\n--- expected\n%s--- got\n%s' %
                  (label, expected_path, expected, output))
            problems += 1
        if shown and shown != expected:
            print('FAIL %s: the page shows other output than %s\n--- shown\n%s--- expected\n%s' %
                  (label, expected_path, shown, expected))
            problems += 1
        if problems == problems_before:
            print('ok   %s' % label)
    if problems:
        sys.exit('%d problem(s) in the examples of %s' % (problems, page))


if __name__ == '__main__':
    main(sys.argv)
