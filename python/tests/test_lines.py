"""morva.read_lines, morva.Disc and morva.to_records against the programs:
the records of morva-export's JSON Lines, the catalogue of morva-corpus."""

import json
import os
import shutil
import subprocess
import threading
import warnings

import pytest

import morva
from conftest import CORPUS

DISC = CORPUS / "disc"
DISC_FILES = ["TLG0012.TXT", "LAT0690.TXT", "LAT0448.TXT"]


def program(variable):
    path = os.environ.get(variable, "")
    if not path:
        pytest.skip(f"{variable} is not set (run the tests through ctest)")
    return path


def exported(tmp_path, input_path, words=(), options=()):
    """The objects of morva-export's JSON Lines output for the file."""
    out = tmp_path / "export.jsonl"
    subprocess.run([program("MORVA_EXPORT_BINARY"), "--format", "jsonl", *words, "--input", str(input_path),
                    str(out), *(("--", *options) if options else ())], check=True)
    return [json.loads(line) for line in out.read_text(encoding="utf-8").splitlines()]


# (file, tables given, form and its export option, program options)
EXPORT_CASES = [(name, True, "nfc", ()) for name in DISC_FILES] + [
    ("TLG0012.TXT", False, "nfc", ()),
    ("LAT0448.TXT", False, "nfd", ()),
    ("TLG0012.TXT", True, "raw", ()),
    ("LAT0690.TXT", True, "nfc", ("-N",)),
    ("TLG0012.TXT", True, "nfd", ("-U",)),
]


@pytest.mark.parametrize("name,with_tables,form,options", EXPORT_CASES)
def test_lines_are_the_objects_of_the_jsonl_export(tmp_path, name, with_tables, form, options):
    words = ["--" + form] + (["--tables", str(DISC)] if with_tables else [])
    expected = exported(tmp_path, DISC / name, words, options)
    got = list(morva.read_lines(DISC / name, form=form, options=options,
                                tables=DISC if with_tables else None))
    assert len(got) > 1000
    assert got == expected
    # Every work of the file, with the tables' names where they are given.
    works = {(line["work"]["id"], line["work"]["title"]) for line in got}
    assert all((title is not None) == with_tables for _, title in works)


def test_latin_given_reads_a_file_whatever_its_name(tmp_path):
    renamed = tmp_path / "vergil.txt"
    shutil.copyfile(DISC / "LAT0690.TXT", renamed)
    expected = exported(tmp_path, DISC / "LAT0690.TXT")
    assert list(morva.read_lines(renamed, latin=True)) == expected
    as_greek = list(morva.read_lines(renamed, latin=False))
    assert [line["urn"] for line in as_greek[:3]] != [line["urn"] for line in expected[:3]]
    assert as_greek[0]["urn"].startswith("urn:cts:greekLit:")
    # With no language given, a name of none is judged as morva-corpus
    # judges it: Latin by its text.
    assert list(morva.read_lines(renamed)) == expected


def corpus_export_of(tmp_path, name, options):
    """The objects of morva-corpus's JSON Lines for one file of the disc,
    with these morva options."""
    out = tmp_path / "corpus"
    subprocess.run([program("MORVA_CORPUS_BINARY"), "--format", "jsonl", "--quiet", str(DISC), str(out), "--",
                    *options], check=True, capture_output=True)
    text = (out / (os.path.splitext(name)[0] + ".jsonl")).read_text(encoding="utf-8")
    return [json.loads(line) for line in text.splitlines()]


@pytest.mark.parametrize("options,urn_start", [
    (("-r",), "urn:cts:latinLit:phi0012."),
    (("-rN",), "urn:cts:latinLit:phi0012."),  # only the second character of a word counts
    (("-e", "-r"), "urn:cts:greekLit:tlg0012."),  # -r is the parameter of -e here
])
def test_options_mean_for_the_language_what_they_mean_to_the_programs(tmp_path, options, urn_start):
    # -r makes a file Latin for morva-corpus, whatever its name or text:
    # the records of the library are that export's, line for line.
    expected = corpus_export_of(tmp_path, "TLG0012.TXT", options)
    got = list(morva.read_lines(DISC / "TLG0012.TXT", tables=DISC, options=options))
    assert got[0]["urn"].startswith(urn_start)
    assert got == expected


def test_greek_asked_for_beside_the_option_r_is_a_value_error():
    with pytest.raises(ValueError, match="-r"):
        morva.read_lines(DISC / "TLG0012.TXT", latin=False, options=("-r",))


def test_iliad_lines_by_urn():
    by_urn = {line["urn"]: line for line in morva.read_lines(DISC / "TLG0012.TXT", tables=DISC)}
    first = by_urn["urn:cts:greekLit:tlg0012.tlg001:1.1"]
    assert first["text"] == "μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος"
    assert first["citation"] == {"Book": "1", "line": "1"}
    assert first["author"] == {"id": "0012", "name": "Homerus Epic."}
    assert by_urn["urn:cts:greekLit:tlg0012.tlg001:1.t"]["head"] is True


def test_catalogue_rows_are_those_of_morva_corpus(tmp_path):
    out = tmp_path / "out"
    subprocess.run([program("MORVA_CORPUS_BINARY"), str(DISC), str(out)], check=True, capture_output=True)
    expected = json.loads((out / "catalogue.json").read_text(encoding="utf-8"))["works"]
    got = morva.Disc(DISC).catalogue()
    assert len(got) == 7
    for row in expected:
        assert row["outputs"]
        row["outputs"] = []
    assert got == expected


def test_disc_tables_are_those_that_morva_corpus_lists():
    listed = subprocess.run([program("MORVA_CORPUS_BINARY"), "--list", "--json", str(DISC)], check=True,
                            capture_output=True).stdout
    listing = json.loads(listed)
    disc = morva.Disc(DISC)
    assert disc.authors == listing["authors"]
    assert disc.files == sorted(DISC_FILES)
    works = list(disc.works())
    assert len(works) == 7
    assert {(work["author"], work["title"]) for work in works} >= {("Homerus Epic.", "Ilias"),
                                                                   ("P. Vergilius Maro", "Aeneis")}


def test_disc_lines_are_the_lines_of_its_files_in_turn():
    disc = morva.Disc(DISC)
    expected = [line for name in disc.files for line in morva.read_lines(DISC / name, tables=DISC)]
    assert list(disc.lines()) == expected
    assert {line["urn"].split(":")[2] for line in expected} == {"greekLit", "latinLit"}


def test_records_make_a_data_frame_as_they_are():
    pandas = pytest.importorskip("pandas")
    lines = list(morva.read_lines(DISC / "LAT0448.TXT", tables=DISC))
    frame = pandas.DataFrame(morva.to_records(lines))
    assert frame.columns.tolist() == ["urn", "author_id", "author", "work_id", "title", "citation", "passage",
                                      "head", "text"]
    assert len(frame) == len(lines)
    row = frame.iloc[5]
    assert (row["urn"], row["passage"], row["text"]) == (lines[5]["urn"], lines[5]["passage"], lines[5]["text"])
    assert row["citation"] == lines[5]["citation"]
    assert row["title"] == "De Bello Gallico" and row["author_id"] == "0448"
    assert frame["head"].dtype == bool
    assert frame["head"].sum() == sum(line["head"] for line in lines)


@pytest.mark.parametrize("call,error,named", [
    (lambda: morva.read_lines(DISC / "TLG9999.TXT"), FileNotFoundError, DISC / "TLG9999.TXT"),
    (lambda: morva.read_lines(DISC), IsADirectoryError, DISC),
    (lambda: morva.read_lines(DISC / "TLG0012.TXT", tables=DISC / "nowhere"), FileNotFoundError, DISC / "nowhere"),
    (lambda: morva.read_lines(DISC / "TLG0012.TXT", tables=DISC / "TLG0012.IDT"), NotADirectoryError,
     DISC / "TLG0012.IDT"),
    (lambda: morva.Disc(DISC / "nowhere"), FileNotFoundError, DISC / "nowhere"),
    (lambda: morva.Disc(DISC / "TLG0012.TXT"), NotADirectoryError, DISC / "TLG0012.TXT"),
])
def test_missing_files_and_directories_are_os_errors_naming_them(call, error, named):
    with pytest.raises(error) as raised:
        call()
    assert raised.value.filename == str(named)


@pytest.mark.parametrize("words,message", [
    ({"form": "nfkc"}, "form must be"),
    ({"options": ("-Q",)}, "unknown option"),
    ({"options": ("-W",)}, "one output file per work"),
    ({"options": ("-e",)}, "needs a parameter"),
    ({"options": ("--nfd",)}, "form="),
])
def test_bad_forms_and_options_are_value_errors(words, message):
    with pytest.raises(ValueError, match=message):
        morva.read_lines(DISC / "TLG0012.TXT", **words)


def test_two_threads_reading_lines_get_each_their_file():
    expected = {name: list(morva.read_lines(DISC / name, tables=DISC)) for name in DISC_FILES[:2]}
    got = {}

    def read(name):
        got[name] = [list(morva.read_lines(DISC / name, tables=DISC)) for _ in range(3)]

    threads = [threading.Thread(target=read, args=(name,)) for name in expected]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for name, lines in expected.items():
        assert got[name] == [lines] * 3


def test_what_the_export_reports_comes_as_a_warning(tmp_path):
    disc = tmp_path / "disc"
    disc.mkdir()
    shutil.copyfile(DISC / "TLG0012.TXT", disc / "TLG0012.TXT")
    (disc / "TLG0012.IDT").write_bytes(b"\xff\xff")
    with pytest.warns(morva.MorvaWarning, match=r"TLG0012.IDT: offset 0: .*its names are left out"):
        broken = list(morva.read_lines(disc / "TLG0012.TXT", tables=disc))
    assert broken == list(morva.read_lines(DISC / "TLG0012.TXT"))
    uncited = tmp_path / "TLG0001.TXT"
    uncited.write_bytes(b"MH=NIN A)/EIDE\n")
    with pytest.warns(morva.MorvaWarning, match="TLG0001.TXT: .* before the first citation are left out"):
        assert list(morva.read_lines(uncited)) == []


def test_readers_open_together_or_left_unfinished_do_not_hold_up_others():
    expected = {name: list(morva.read_lines(DISC / name, tables=DISC)) for name in DISC_FILES[:2]}
    # Two files read side by side in one thread.
    pairs = list(zip(*(morva.read_lines(DISC / name, tables=DISC) for name in DISC_FILES[:2])))
    assert pairs == list(zip(*expected.values()))
    # An iteration given up after a few lines, its reader dropped, then the
    # same file again from its beginning.
    unfinished = morva.read_lines(DISC / DISC_FILES[0], tables=DISC)
    assert [next(unfinished) for _ in range(3)] == expected[DISC_FILES[0]][:3]
    del unfinished
    assert list(morva.read_lines(DISC / DISC_FILES[0], tables=DISC)) == expected[DISC_FILES[0]]


# (file, unit, a work lacks the level): units of a prose work by name, a
# verse work's books (the Eclogues have poems, no books), a level by its
# letter, and a level that the works lack (their lines, with a warning, as
# the export gives them).
UNIT_CASES = [("LAT0448.TXT", "chapter", False), ("LAT0448.TXT", "Book", False), ("LAT0690.TXT", "book", True),
              ("LAT0448.TXT", "y", False), ("TLG0012.TXT", "chapter", True)]


@pytest.mark.parametrize("name,unit,lacks", UNIT_CASES)
def test_units_are_the_records_of_the_export_by_unit(tmp_path, name, unit, lacks):
    expected = exported(tmp_path, DISC / name, ["--unit", unit, "--tables", str(DISC)])
    lines = list(morva.read_lines(DISC / name, tables=DISC))
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        got = list(morva.read_lines(DISC / name, tables=DISC, unit=unit))
    assert got == expected
    assert any("has no level" in str(w.message) for w in caught) == lacks
    if name != "TLG0012.TXT":
        assert 1 < len(got) < len(lines) / 2
        assert len(" ".join(r["text"] for r in got)) >= 0.95 * len(" ".join(r["text"] for r in lines))


def test_disc_lines_by_unit_are_its_files_by_unit():
    disc = morva.Disc(DISC)
    expected = [r for name in disc.files for r in morva.read_lines(DISC / name, tables=DISC, unit="chapter")]
    assert list(disc.lines(unit="chapter")) == expected
