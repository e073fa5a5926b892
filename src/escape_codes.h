// The rules of the escape codes that other programs of the project need
// beside the converter (the disc-table reader and the fuzz target bound
// the blanks a text may ask for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The blanks of "^n": one blank for every four units and one more; no
// number (or a negative one, from an incomplete number) is one blank.
constexpr int32_t blanks_of_code(int32_t n) { return n <= 0 ? 1 : n / 4 + 1; }

static_assert(blanks_of_code(0) == 1 && blanks_of_code(3) == 1 && blanks_of_code(4) == 2 && blanks_of_code(8) == 3);
static_assert(blanks_of_code(-1) == 1 && blanks_of_code(INT32_MAX) == INT32_MAX / 4 + 1);

// The blanks that the "^" at caret in text asks for, its digits read as the
// converter reads them (read_number_in): the text ends at its zero byte, as
// a converted input ends in a byte that is no digit.
int32_t blanks_asked_at(const std::string &text, size_t caret);

// One code character ch and the number n after it.
void handle_escape_codes(int32_t ch, int32_t n);
// The quotation toggle of "\"" is in quotation.h.
