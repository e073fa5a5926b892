// The UTF-8 forms of code points, as the encoder (output.h) writes them
// and the tables of fixed characters hold them.
#pragma once

#include <array>
#include <cstdint>

#include "state.h"

// The UTF-8 form of a code point: its bytes (unused ones 0) and how many
// there are. 0 and values above 0x10FFFF have none; a negative value is its
// low byte, which lets UTF-8 text of -e and -Z pass through unchanged.
// Usable at compile time, so that tables can hold the forms of fixed
// characters.
struct utf8_form {
    std::array<char, UTF8_MAX> bytes;
    int32_t length;
};

constexpr utf8_form utf8_form_of(int32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF)
        return {{0, 0, 0, 0}, 0};
    if (cp < 0x80)
        return {{static_cast<char>(cp & 0xFF), 0, 0, 0}, 1};
    if (cp < 0x800)
        return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0, 0}, 2};
    if (cp < 0x10000)
        return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                 static_cast<char>(0x80 | (cp & 0x3F)), 0},
                3};
    return {{static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
             static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))},
            4};
}

static_assert(utf8_form_of(0x7F).length == 1 && utf8_form_of(0x80).length == 2);
static_assert(utf8_form_of(0x7FF).length == 2 && utf8_form_of(0x800).length == 3);
static_assert(utf8_form_of(0xFFFF).length == 3 && utf8_form_of(0x10000).length == 4);
static_assert(utf8_form_of(0x10FFFF).length == 4 && utf8_form_of(0x110000).length == 0);
static_assert(utf8_form_of(-61).length == 1 && utf8_form_of(-61).bytes[0] == static_cast<char>(0xC3));
