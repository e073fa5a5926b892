"""morva: Beta Code of the TLG (Greek) and PHI (Latin) corpora to Unicode.

The converter of the morva program, in this process: the same rules, the
same bytes.

    >>> import morva
    >>> morva.convert(b"MH=NIN A)/EIDE QEA\\\\")
    'μῆνιν ἄειδε θεὰ'

convert() takes the bytes of a corpus file (or any Beta Code) and gives
the text; convert_file() reads the file itself. Options are the program's
option words ("-y", "-z", "-U", ...; see `man morva`); `latin=True` is
"-r", the Roman text state of PHI Latin files, and `form` chooses the
Unicode form: "nfc" (composed, what searches and most tools expect),
"nfd" (decomposed) or "raw" (the converter's own forms, as the program
writes them without --nfc or --nfd).

read_lines() gives the lines of a corpus file with their citations, as
dicts equal to the objects of the JSON Lines export (`morva-export
--format jsonl`); Disc reads a whole disc directory: its tables, its
catalogue and the lines of every text file, one file at a time.
to_records() flattens lines for pandas.DataFrame.

    >>> lines = morva.read_lines("corpus/disc/TLG0012.TXT", tables="corpus/disc")
    >>> next(line for line in lines if line["passage"] == "1.1")["text"]
    'μῆνιν ἄειδε θεὰ Πηληϊάδεω Ἀχιλῆος'

Errors: ValueError for options that cannot be used, OSError (with the
file name) for files that cannot be read, MorvaError when the conversion
itself fails. What the converter reports without failing (its trace
lines, warnings) comes as a MorvaWarning.

Conversions run one at a time per process; the interpreter's lock is
released while one runs, so other threads go on.
"""

from __future__ import annotations

import json
import os
import warnings
from typing import Any, Iterable, Iterator, Sequence

from . import _morva

__all__ = ["convert", "convert_file", "read_lines", "Disc", "to_records", "MorvaError", "MorvaWarning",
           "__version__"]

__version__: str = _morva.version

_FORMS = {"nfc": ("--nfc",), "nfd": ("--nfd",), "raw": ()}


class MorvaError(RuntimeError):
    """The converter ran and failed; the message is its report."""


class MorvaWarning(UserWarning):
    """What the converter printed while it converted without failing."""


def _option_words(latin: bool, form: str, options: Iterable[str]) -> list[str]:
    return (["-r"] if latin else []) + list(_FORMS[_checked_form(form)]) + _words(options)


def _checked_form(form: str) -> str:
    if form not in _FORMS:
        raise ValueError(f"form must be 'nfc', 'nfd' or 'raw', not {form!r}")
    return form


def _words(options: Iterable[str]) -> list[str]:
    if isinstance(options, (str, bytes)):
        raise TypeError("options must be a sequence of option words, such as ('-y', '-z')")
    words = [str(word) if isinstance(word, str) else _not_a_word(word) for word in options]
    if "--nfc" in words or "--nfd" in words:
        raise ValueError("give the normal form with form='nfc' or form='nfd', not among the options")
    return words


def _not_a_word(word: object) -> str:
    raise TypeError(f"an option word must be a str, not {type(word).__name__}")


def _result(status: int, text: str, messages: bytes) -> str:
    _report(status, messages, 4)
    return text


def _report(status: int, messages: bytes, stacklevel: int) -> None:
    report = messages.decode("utf-8", "replace").strip("\n")
    if status != 0:
        raise MorvaError(report or "the conversion failed")
    if report:
        warnings.warn(report, MorvaWarning, stacklevel=stacklevel)


def convert(data: bytes, *, latin: bool = False, form: str = "nfc", options: Sequence[str] = ()) -> str:
    """The Unicode text of Beta Code bytes (bytes, bytearray or memoryview)."""
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"data must be bytes, not {type(data).__name__}")
    words = _option_words(latin, form, options)
    return _result(*_morva.convert_text(bytes(data), words))


def convert_file(path: str | os.PathLike[str], *, latin: bool = False, form: str = "nfc",
                 options: Sequence[str] = ()) -> str:
    """The Unicode text of the corpus file at path."""
    words = _option_words(latin, form, options)
    return _result(*_morva.convert_file_text(os.fspath(path), words))


def read_lines(path: str | os.PathLike[str], *, latin: bool | None = None, form: str = "nfc",
               options: Sequence[str] = (), tables: str | os.PathLike[str] | None = None,
               unit: str | None = None) -> Iterator[dict[str, Any]]:
    """The lines of the corpus file at path, one dict per line.

    Each dict is the object that `morva-export --format jsonl` writes for
    the line:

        {"urn": "urn:cts:greekLit:tlg0012.tlg001:1.1",
         "author": {"id": "0012", "name": "Homerus Epic."},
         "work": {"id": "001", "title": "Ilias"},
         "citation": {"Book": "1", "line": "1"},  # level name -> value, outermost first
         "passage": "1.1", "head": False, "text": "Μῆνιν ἄειδε ..."}

    latin: True for a Latin text (the option -r), False for Greek; None
    chooses it as morva-corpus does: by the disc's AUTHTAB.DIR (with
    tables), else the file name (TLG Greek, LAT and CIV Latin), else the
    text, else Greek; "-r" among the options makes it Latin too, as for
    the program and morva-corpus (with latin=False: ValueError). form:
    "nfc", "nfd" or "raw". options: the program's option words. tables: the disc directory whose
    AUTHTAB.DIR and ID tables name the authors, works and levels; without
    it the names are None and the levels are called by their letters.

    unit: a level of the works ("chapter", "card", or its letter, "y"):
    one dict per citable unit of that level instead of per line, as
    `morva-export --unit LEVEL` writes them: the unit's lines joined by a
    blank (a word broken by a hyphen at a line end joined again), its
    citation and passage down to the unit ("1.2"); headings stay lines,
    and a work without that level gives its lines (with a MorvaWarning).

    A heading (the title line of a book) has "head" True and its lowest
    level is its text ("1.t"). Text before the first citation is left out,
    with a MorvaWarning once the iteration is done.

    Streaming: the file is converted in a thread of its own, ahead of the
    iteration, so at most one file's lines are held. The call waits for
    the first lines, so that a missing file or bad options raise here; a
    conversion that fails raises MorvaError at the end of the iteration.
    """
    words = _words(options)
    reader = _morva.read_lines(os.fspath(path), latin, _checked_form(form), words,
                               "" if tables is None else os.fspath(tables), unit or "")
    return _lines_then_report(reader)


def _lines_then_report(reader: Any) -> Iterator[dict[str, Any]]:
    yield from reader
    _report(*reader.result(), 3)


class Disc:
    """A disc directory: its tables, its catalogue and its texts.

        >>> disc = morva.Disc("corpus/disc")
        >>> [author["author"] for author in disc.authors]
        ['C. Iulius Caesar', 'P. Vergilius Maro', 'Homerus Epic.']

    authors: the entries of AUTHTAB.DIR with their ID tables' works, as
    `morva-corpus --list --json` lists them. works(): each work of the
    tables, with its file and author. files: the text files. catalogue():
    the rows of the catalogue.json that morva-corpus writes for the disc,
    the same columns and values except "outputs" (the files morva-corpus
    wrote, which only it knows: an empty list here). lines(): the lines
    of every text file (see read_lines), one file converted at a time.
    """

    def __init__(self, path: str | os.PathLike[str]) -> None:
        self.path: str = os.fspath(path)
        listing = json.loads(_morva.disc_tables_json(self.path))
        self.libraries: list[dict[str, Any]] = listing["libraries"]
        self.authors: list[dict[str, Any]] = listing["authors"]
        self.files: list[str] = _morva.disc_text_files(self.path)

    def __repr__(self) -> str:
        return f"morva.Disc({self.path!r})"

    def works(self) -> Iterator[dict[str, Any]]:
        """Each work of the tables: its table entry with "file",
        "author_number" and "author" first."""
        for author in self.authors:
            for work in author["works"]:
                yield {"file": author["file"], "author_number": author["author_number"],
                       "author": author["author"], **work}

    def catalogue(self) -> list[dict[str, Any]]:
        """The rows of morva-corpus's catalogue.json, "outputs" empty."""
        return json.loads(_morva.disc_catalogue_json(self.path))["works"]

    def lines(self, *, form: str = "nfc", options: Sequence[str] = (), unit: str | None = None
              ) -> Iterator[dict[str, Any]]:
        """The lines of every text file, in the order of files, with the
        disc's names; each file's language as morva-corpus chooses it. unit: one
        record per citable unit of that level (see read_lines)."""
        for name in self.files:
            yield from read_lines(os.path.join(self.path, name), form=form, options=options,
                                  tables=self.path, unit=unit)


def to_records(lines: Iterable[dict[str, Any]]) -> Iterator[dict[str, Any]]:
    """Flat dicts of lines, which pandas.DataFrame takes as they are.

    Each line's author and work become the columns author_id, author,
    work_id and title; its citation stays one column, the dict of level
    name -> value (works name their levels differently: "Book" and "line",
    "book", "chapter" and "section"), beside passage, which cites the line
    alone; then urn, head and text:

        >>> frame = pandas.DataFrame(morva.to_records(disc.lines()))
        >>> frame.columns.tolist()
        ['urn', 'author_id', 'author', 'work_id', 'title', 'citation', 'passage', 'head', 'text']
    """
    for line in lines:
        yield {"urn": line["urn"], "author_id": line["author"]["id"], "author": line["author"]["name"],
               "work_id": line["work"]["id"], "title": line["work"]["title"], "citation": line["citation"],
               "passage": line["passage"], "head": line["head"], "text": line["text"]}
