// The quotation toggle of the code "\"", shared by the escape-code handler
// and the Greek loop, which takes quotation codes itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "state.h"
#include "symbol_tables.h"

// True for the numbers of the quotation toggle, 0 to 60.
inline bool is_quotation_number(int32_t n) { return n >= 0 && n < QUOTATION_NUMBERS; }

// Quotation number n (is_quotation_number) opens when it is closed and
// closes when it is open; each number keeps its own state. Returns the mark
// to output: the closing one when it was open, else the opening one.
inline int32_t toggle_quotation(int32_t n)
{
    const size_t number = static_cast<size_t>(n);
    const int32_t mark = quotation_open[number] ? quotation_close_symbol[number] : quotation_open_symbol[number];
    quotation_open[number] = !quotation_open[number];
    return mark;
}
