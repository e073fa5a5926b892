// The constant tables of the ID-code decoder: which level a level code
// addresses, and which operands each of the 16 commands takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "state.h"

// Citation row of a level code, at index (lead byte >> 4) - 8: the high four
// bits 0x8 to 0xD select z, y, x, w, v and n.
// clang-format off
inline constexpr std::array<int32_t, 6> level_code_row = {
    // 0x8     0x9      0xA      0xB      0xC      0xD
    LEVEL_Z, LEVEL_Y, LEVEL_X, LEVEL_W, LEVEL_V, LEVEL_N,
};

static_assert(level_code_row.size() == (0xDF >> 4) - 8 + 1);
static_assert(level_code_row[(0x80 >> 4) - 8] == LEVEL_Z && level_code_row[(0xD0 >> 4) - 8] == LEVEL_N);

// Fixed operand bytes of each command, before its text operand if it has
// one: N (1 byte), N K (2), H L (2), H L K (3), K (1).
inline constexpr std::array<int32_t, 16> command_fixed_operands = {
    //  0  1  2  3  4  5  6  7
        0, 0, 0, 0, 0, 0, 0, 0,
    //  8  9 10 11 12 13 14 15
        1, 2, 1, 2, 3, 2, 1, 0,
};

// 1 for the commands that end with a text operand (10, 13 and 15).
inline constexpr std::array<int32_t, 16> command_has_text = {
    //  0  1  2  3  4  5  6  7
        0, 0, 0, 0, 0, 0, 0, 0,
    //  8  9 10 11 12 13 14 15
        0, 0, 1, 0, 0, 1, 0, 1,
};
// clang-format on

// The longest code: an escape lead byte, a level selector, H and L, then a
// text of 30 characters and its 0xFF (or 31 characters without one).
inline constexpr int32_t ID_CODE_LONGEST = 1 + 1 + 2 + CITATION_TEXT_MAX;

static_assert(ID_CODE_LONGEST <= ID_CODE_MAX);
static_assert([] {
    for (std::size_t c = 0; c < 16; c++)
        if (command_fixed_operands[c] + 2 + command_has_text[c] * CITATION_TEXT_MAX > ID_CODE_LONGEST)
            return false;
    return true;
}());
