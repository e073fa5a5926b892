#!/usr/bin/env python3
"""JSON Lines exports read by their consumers: every line by Python's json
module (strict: no NaN, no trailing data), and every file by pandas, which
must give one row per line with the record's fields as columns.

Usage: check_jsonl.py FILE.jsonl...   (exit status 0 when all are read)
"""
import json
import sys

import pandas

FIELDS = ["urn", "author", "work", "citation", "passage", "head", "text"]


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def check(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines[-1] != "":
        return "the last line does not end in a line feed"
    lines = lines[:-1]
    for number, line in enumerate(lines, 1):
        try:
            record = json.loads(line, parse_constant=reject_constant)
        except ValueError as error:
            return "line %d: %s" % (number, error)
        if list(record) != FIELDS:
            return "line %d: fields %s" % (number, list(record))
    frame = pandas.read_json(path, lines=True, dtype=False)
    if len(frame) != len(lines) or list(frame.columns) != FIELDS:
        return "pandas read %d rows, columns %s" % (len(frame), list(frame.columns))
    if list(frame["urn"]) != [json.loads(l)["urn"] for l in lines]:
        return "pandas read other URNs"
    return None


def main():
    failed = False
    for path in sys.argv[1:]:
        problem = check(path)
        if problem:
            print("%s: %s" % (path, problem))
            failed = True
    return 1 if failed or len(sys.argv) < 2 else 0


if __name__ == "__main__":
    sys.exit(main())
