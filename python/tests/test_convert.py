"""morva.convert and morva.convert_file against the morva program."""

import gc
import random
import re
import resource
import threading
import warnings

import pytest

import morva
from conftest import CORPUS, CORPUS_FILES, E2E, run_morva

OPTION_SETS = [(), ("-y", "-z"), ("-U",), ("-b", "-x", "-z"), ("-N",), ("-X", "-e", "[none]"), ("-p", "-B")]
FORMS = {"raw": (), "nfc": ("--nfc",), "nfd": ("--nfd",)}


@pytest.mark.parametrize("name,latin", CORPUS_FILES)
@pytest.mark.parametrize("options", OPTION_SETS, ids=" ".join)
@pytest.mark.parametrize("form", sorted(FORMS))
def test_corpus_file_as_the_program_converts_it(tmp_path, name, latin, options, form):
    path = CORPUS / name
    words = (("-r",) if latin else ()) + FORMS[form] + options
    status, expected, _, _ = run_morva(words, path, tmp_path)
    assert status == 0
    data = path.read_bytes()
    assert morva.convert(data, latin=latin, form=form, options=options).encode() == expected
    assert morva.convert_file(path, latin=latin, form=form, options=options).encode() == expected


def unescape(value):
    """The bytes of an e2e case value (tests/e2e/README.md)."""
    out, i = bytearray(), 0
    simple = {"n": b"\n", "t": b"\t", "r": b"\r", "f": b"\f", "0": b"\0", "\\": b"\\"}
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value) and value[i + 1] in simple:
            out += simple[value[i + 1]]
            i += 2
        elif value[i] == "\\" and value[i + 1 : i + 2] == "x":
            out.append(int(value[i + 2 : i + 4], 16))
            i += 4
        else:
            out += value[i].encode()
            i += 1
    return bytes(out)


def e2e_cases():
    """(name, option words, standard input) of every e2e case whose words
    are all options that the library takes."""
    cases = []
    for case_file in sorted(E2E.glob("*.cases")):
        name, args, stdin = None, "", b""
        for line in case_file.read_text(encoding="utf-8").splitlines() + ["=== end: end"]:
            if line.startswith("=== "):
                if name is not None:
                    cases.append((name, args, stdin))
                name, args, stdin = f"{case_file.stem}/{line[4:].split(':')[0]}", "", b""
            elif line.startswith("args: "):
                args = line[6:]
            elif line.startswith("stdin: "):
                stdin += unescape(line[7:])
    usable = []
    for name, args, stdin in cases:
        words = args.split()
        if "'" in args or "$" in args:
            continue
        try:
            morva._morva.convert(b"", words)
        except ValueError:
            continue
        usable.append((name, tuple(words), stdin))
    return usable


@pytest.mark.parametrize("name,words,stdin", e2e_cases(), ids=lambda v: v if isinstance(v, str) else "")
def test_e2e_case_input_as_the_program_converts_it(tmp_path, name, words, stdin):
    source = tmp_path / "in"
    source.write_bytes(stdin)
    status, expected, out, err = run_morva(words, source, tmp_path)
    got_status, text, messages = morva._morva.convert(stdin, list(words))
    assert (got_status, text) == (status, expected), name
    # The messages are what the program printed, whichever stream took them;
    # the number reader's report ends in the description of whatever errno
    # the process last set, which differs between two processes.
    if not (out and err):
        assert stale_errno(messages) == stale_errno(out + err), name
    # The str that the package returns is decoded while the text comes:
    # the same characters as Python's decoder gives, or its error.
    try:
        expected_text = expected.decode("utf-8")
    except UnicodeDecodeError:
        with pytest.raises(UnicodeDecodeError):
            morva._morva.convert_text(stdin, list(words))
    else:
        assert morva._morva.convert_text(stdin, list(words))[:2] == (status, expected_text), name


def stale_errno(messages):
    return re.sub(rb"(did not complete number\n): [^\n]*", rb"\1: ...", messages)


# Beta Code whose text has characters of each width of a str: ASCII alone
# (Latin), up to U+00FF (a middle dot), the Greek block and beyond U+FFFF
# (an acrophonic numeral, "#20"), late in a long text and at its start.
# Some megabytes each, so that the text comes in many pieces, sequences
# cut between them.
WIDTH_CASES = [
    ("ascii", b"Gallia est omnis divisa in partes tres\n" * 80000, True),
    ("latin1", b"Gallia est #29 omnis\n" * 150000, True),
    ("greek", b"MH=NIN A)/EIDE QEA\\ PHLHI+A/DEW *)AXILH=OS\n" * 70000, False),
    ("beyond U+FFFF late", b"MH=NIN A)/EIDE\n" * 200000 + b"#20 #64\n" + b"QEA\\\n" * 1000, False),
    ("beyond U+FFFF first", b"#20 MH=NIN A)/EIDE\n" * 150000, False),
]


@pytest.mark.filterwarnings("ignore::morva.MorvaWarning")
@pytest.mark.parametrize("name,data,latin", WIDTH_CASES, ids=[case[0] for case in WIDTH_CASES])
def test_text_of_every_width_is_the_decoded_bytes(name, data, latin):
    words = ["-r"] if latin else []
    status, raw, _ = morva._morva.convert(data, words + ["--nfc"])
    expected = raw.decode("utf-8")
    assert status == 0
    got = morva.convert(data, latin=latin)
    assert got == expected, name
    assert max(map(ord, got)) == max(map(ord, expected))


def test_messages_come_as_a_warning():
    with pytest.warns(morva.MorvaWarning, match="morva: processing complete"):
        morva.convert(b"\x80A", options=("-V",))


@pytest.mark.parametrize(
    "call,error",
    [
        (lambda: morva.convert(b"A", options=("-q",)), ValueError),
        (lambda: morva.convert(b"A", options=("-W",)), ValueError),
        (lambda: morva.convert(b"A", options=("--help",)), ValueError),
        (lambda: morva.convert(b"A", options=("-e",)), ValueError),
        (lambda: morva.convert(b"A", options=("-e", "x" * 253)), ValueError),
        (lambda: morva.convert(b"A", options=("in.txt",)), ValueError),
        (lambda: morva.convert(b"A", options=("--nfc",)), ValueError),
        (lambda: morva.convert(b"A", form="nfkc"), ValueError),
        (lambda: morva.convert("A"), TypeError),
        (lambda: morva.convert(b"A", options="-y"), TypeError),
        (lambda: morva.convert_file("/nonexistent/morva-test"), FileNotFoundError),
        (lambda: morva.convert_file(CORPUS), IsADirectoryError),
    ],
)
def test_errors(call, error):
    with pytest.raises(error):
        call()


def test_file_errors_name_the_file():
    with pytest.raises(OSError) as raised:
        morva.convert_file("/nonexistent/morva-test")
    assert raised.value.filename == "/nonexistent/morva-test"


def test_bad_options_name_the_word():
    with pytest.raises(ValueError, match='"-q"'):
        morva.convert(b"A", options=("-q",))


def test_random_bytes_convert_without_a_fault_or_growth():
    generator = random.Random(20261226)
    strings = [bytes(generator.randrange(256) for _ in range(generator.randrange(64))) for _ in range(10_000)]
    warnings.simplefilter("ignore", morva.MorvaWarning)
    for data in strings[:1000]:
        morva.convert(data, form="nfc")
    gc.collect()
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for i, data in enumerate(strings):
        morva.convert(data, latin=bool(i & 1), form=("nfc", "nfd", "raw")[i % 3], options=("-y", "-z") if i & 2 else ())
    gc.collect()
    grown_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
    assert grown_kib < 8 * 1024


def test_two_threads_convert_at_once_and_both_are_right():
    homer = (CORPUS / "homer-tlg0012.txt").read_bytes()
    vergil = (CORPUS / "vergil-lat0690.txt").read_bytes()
    expected = {"homer": morva.convert(homer), "vergil": morva.convert(vergil, latin=True, options=("-y", "-z"))}
    got = {}

    def convert(name, data, latin, options):
        for _ in range(3):
            got.setdefault(name, set()).add(morva.convert(data, latin=latin, options=options))

    threads = [
        threading.Thread(target=convert, args=("homer", homer, False, ())),
        threading.Thread(target=convert, args=("vergil", vergil, True, ("-y", "-z"))),
    ]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert got == {name: {text} for name, text in expected.items()}
