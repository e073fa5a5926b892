// Whether an input is Beta Code at all (input_kind.cpp), judged from its
// first chunk: morva warns of UTF-8 text, and morva-corpus leaves alone
// the files that are no Beta Code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state.h"

enum class InputKind {
    beta_code,      // ID codes among the text, or what could be
    utf8_text,      // every byte of 0x80 or above is in a well-formed UTF-8 sequence
    no_id_code,     // no byte of 0x80 or above at all
};

// The bytes by which an input is judged: its first chunk.
inline constexpr size_t INPUT_KIND_SAMPLE = INPUT_SIZE;

// The kind of the input that begins with the size bytes at start (at most
// INPUT_KIND_SAMPLE are looked at); whole says that the input ends there,
// so that a UTF-8 sequence cut at the end is no UTF-8.
InputKind input_kind_of(const unsigned char *start, size_t size, bool whole);
