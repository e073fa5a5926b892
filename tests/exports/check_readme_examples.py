#!/usr/bin/env python3
"""Runs the examples of the README's section "Exporting for other tools" as
shown: every ```sh and ```python block in order, in one scratch directory
that holds a link to the checkout's corpus/, with the built programs first
on PATH; a ```text block after an example is the standard output that it
must print.

Usage: check_readme_examples.py README.md CORPUS_DIR PROGRAM_DIR PYTHON
"""
import os
import re
import subprocess
import sys
import tempfile

SECTION = "## Exporting for other tools"


def examples(readme):
    text = open(readme, encoding="utf-8").read()
    start = text.index(SECTION)
    end = text.find("\n## ", start + len(SECTION))
    blocks = re.findall(r"```(\w+)\n(.*?)```", text[start:end if end >= 0 else len(text)], re.S)
    runs = []
    for kind, body in blocks:
        if kind == "text" and runs:
            runs[-1][2] = body
        elif kind in ("sh", "python"):
            runs.append([kind, body, None])
    return runs


def main():
    readme, corpus, programs, python = sys.argv[1:5]
    runs = examples(readme)
    failed = 0
    with tempfile.TemporaryDirectory() as work:
        os.symlink(os.path.abspath(corpus), os.path.join(work, "corpus"))
        env = dict(os.environ, PATH=programs + os.pathsep + os.environ.get("PATH", ""))
        for number, (kind, body, expected) in enumerate(runs, 1):
            command = ["sh", "-e", "-c", body] if kind == "sh" else [python, "-c", body]
            done = subprocess.run(command, cwd=work, env=env, capture_output=True, text=True)
            ok = done.returncode == 0 and (expected is None or done.stdout == expected)
            print("%s  example %d (%s)" % ("ok  " if ok else "FAIL", number, kind))
            if not ok:
                failed += 1
                print("status %d\n--- printed\n%s--- expected\n%s--- stderr\n%s"
                      % (done.returncode, done.stdout, expected, done.stderr))
    return 1 if failed or not runs else 0


if __name__ == "__main__":
    sys.exit(main())
