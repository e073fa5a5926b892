"""The README's Python example runs as shown and prints what it says."""

import contextlib
import io
import os
import pathlib
import re

ROOT = pathlib.Path(__file__).parents[2]


def readme_python_blocks():
    section = (ROOT / "README.md").read_text(encoding="utf-8").split("## From Python and C")[1].split("\n## ")[0]
    return re.findall(r"```python\n(.*?)```", section, re.S)


def test_readme_python_example_prints_what_its_comments_say(monkeypatch):
    blocks = readme_python_blocks()
    assert blocks
    monkeypatch.chdir(ROOT)
    for block in blocks:
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(block, "README.md", "exec"), {})
        lines = printed.getvalue().splitlines()
        prints = [line for line in block.splitlines() if line.startswith("print(")]
        shown = [re.sub(r"^.*# ", "", line) for line in prints if "# " in line]
        # Every print of the example says what it prints, one line each.
        assert len(shown) == len(prints) == len(lines), (prints, lines)
        for got, said in zip(lines, shown):
            said = said.replace("<TAB>", "\t")
            assert got.startswith(said.rstrip(". ")), (got, said)
