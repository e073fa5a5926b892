"""What the tests of the Python module share: where the programs and the
corpus are (from the environment that CTest sets), and running morva."""

import os
import pathlib
import subprocess

import pytest

MORVA = os.environ.get("MORVA_BINARY", "")
CORPUS = pathlib.Path(os.environ.get("MORVA_CORPUS_DIR", pathlib.Path(__file__).parents[2] / "corpus"))
E2E = pathlib.Path(os.environ.get("MORVA_E2E_DIR", pathlib.Path(__file__).parents[2] / "tests" / "e2e"))

# The corpus files and whether each is Latin.
CORPUS_FILES = [
    ("sample-homer.txt", False),
    ("homer-tlg0012.txt", False),
    ("vergil-lat0690.txt", True),
    ("caesar-lat0448.txt", True),
]


def run_morva(options, input_path, tmp_path):
    """The program's output file, standard output and standard error."""
    if not MORVA:
        pytest.skip("MORVA_BINARY is not set (run the tests through ctest)")
    out = tmp_path / "program-output.txt"
    if out.exists():
        out.unlink()
    done = subprocess.run([MORVA, *options, str(input_path), str(out)], capture_output=True, check=False)
    return done.returncode, out.read_bytes() if out.exists() else b"", done.stdout, done.stderr
