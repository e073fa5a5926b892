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

Errors: ValueError for options that cannot be used, OSError (with the
file name) for files that cannot be read, MorvaError when the conversion
itself fails. What the converter reports without failing (its trace
lines, warnings) comes as a MorvaWarning.

Conversions run one at a time per process; the interpreter's lock is
released while one runs, so other threads go on.
"""

from __future__ import annotations

import os
import warnings
from typing import Iterable, Sequence

from . import _morva

__all__ = ["convert", "convert_file", "MorvaError", "MorvaWarning", "__version__"]

__version__: str = _morva.version

_FORMS = {"nfc": ("--nfc",), "nfd": ("--nfd",), "raw": ()}


class MorvaError(RuntimeError):
    """The converter ran and failed; the message is its report."""


class MorvaWarning(UserWarning):
    """What the converter printed while it converted without failing."""


def _option_words(latin: bool, form: str, options: Iterable[str]) -> list[str]:
    if form not in _FORMS:
        raise ValueError(f"form must be 'nfc', 'nfd' or 'raw', not {form!r}")
    if isinstance(options, (str, bytes)):
        raise TypeError("options must be a sequence of option words, such as ('-y', '-z')")
    words = [str(word) if isinstance(word, str) else _not_a_word(word) for word in options]
    if "--nfc" in words or "--nfd" in words:
        raise ValueError("give the normal form with form='nfc' or form='nfd', not among the options")
    return (["-r"] if latin else []) + list(_FORMS[form]) + words


def _not_a_word(word: object) -> str:
    raise TypeError(f"an option word must be a str, not {type(word).__name__}")


def _result(status: int, text: bytes, messages: bytes) -> str:
    report = messages.decode("utf-8", "replace").strip("\n")
    if status != 0:
        raise MorvaError(report or "the conversion failed")
    if report:
        warnings.warn(report, MorvaWarning, stacklevel=3)
    return text.decode("utf-8")


def convert(data: bytes, *, latin: bool = False, form: str = "nfc", options: Sequence[str] = ()) -> str:
    """The Unicode text of Beta Code bytes (bytes, bytearray or memoryview)."""
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"data must be bytes, not {type(data).__name__}")
    words = _option_words(latin, form, options)
    return _result(*_morva.convert(bytes(data), words))


def convert_file(path: str | os.PathLike[str], *, latin: bool = False, form: str = "nfc",
                 options: Sequence[str] = ()) -> str:
    """The Unicode text of the corpus file at path."""
    words = _option_words(latin, form, options)
    return _result(*_morva.convert_file(os.fspath(path), words))
