// The piece of one citation level as every citation form prints it: the
// line-start prefixes (citation.cpp) and the catalogue's first and last
// citations (tools/catalogue).
#pragma once

#include <cstdint>

#include "state.h"

// Longest decimal form of a signed 32-bit number, "-2147483648".
inline constexpr int32_t NUMBER_DIGITS_MAX = 11;
// Longest level piece: a number and a whole citation text.
inline constexpr int32_t LEVEL_PIECE_MAX = NUMBER_DIGITS_MAX + CITATION_TEXT_MAX;

// Writes the piece of a level with this number and text at out (room for
// LEVEL_PIECE_MAX bytes, no zero byte written) and returns its end: the
// number in decimal when it is not 0, then the text, at most
// CITATION_TEXT_MAX bytes of it ("%d%s", or "%s" for the number 0).
char *put_level_piece(char *out, int32_t number, const char *text);
