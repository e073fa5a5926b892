// Normalised output (--nfc, --nfd): the converted text on its way from the
// output buffer to the output, in Unicode's normal form C or D (normalise.cpp).
#pragma once

#include <cstdint>

#include "state.h"

// True when only the characters that the converter notes
// (note_unnormalised) need ICU: with --nfc, when it takes the tonos forms
// (nfc_from_tonos_forms), and with --nfd on the fast paths, where it takes
// the decomposed forms (nfd_from_decomposed_forms) or, under -V, the
// normaliser decomposes its other text by a table (decomposed_forms.h); in
// all cases only when the -e and -Z texts, the only text from outside, are
// ASCII.
bool converter_notes_spans();
// Prepares the normaliser that opt_normal_form names. Returns 0, or 1 after
// reporting that it cannot be had.
int32_t start_normaliser();
// Notes that the character about to be appended at position (in
// output_buffer, beyond what was written out already) may change under
// normalisation, or change what comes before it: a combining mark.
// Nothing unless converter_notes_spans().
void note_unnormalised(int32_t position);
// The same for a character whose code point may or may not be such a
// character: ICU decides.
void note_if_unnormalised(int32_t position, int32_t code_point);
// Writes count bytes of converted text to the output in the normal form of
// opt_normal_form. The text after its last normalisation boundary is held
// back, since what follows may change it. Returns 0, or -1 after a failed
// write (reported, and write_failed set).
int32_t write_normalised(const char *text, int32_t count);
// Writes the text held back, normalised: at the end of every output file.
// Returns 0, or -1 after a failed write.
int32_t flush_normalised();
// For a file opened again to append (a work that returns with -W), read
// and write on fd: cuts the file at the last normalisation boundary of its
// normalised text and holds the part after it back, so that it is
// normalised together with the appended text. A file that cannot be read
// there (not a regular file), or whose last 64 KiB hold no boundary, stays
// as it is. Returns 0, or -1 after a failed truncation (reported, and
// write_failed set).
int32_t take_back_normalised_tail(int fd);
