// The diacritic reader's tables and its loop, shared by get_accents and the
// translator's Greek vowels, which read their diacritics without a call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "utf8.h"
#include "state.h"
#include "vowel_tables.h"

// The value one diacritic character contributes; 0 for any other byte.
constexpr int32_t accent_value(int32_t ch)
{
    switch (ch) {
    case ')': return ACCENT_SMOOTH;
    case '(': return ACCENT_ROUGH;
    case '+': return ACCENT_DIAERESIS;
    case '\\': return ACCENT_GRAVE;
    case '/': return ACCENT_ACUTE;
    case '=': return ACCENT_CIRCUMFLEX;
    case '|': return ACCENT_IOTA_SUBSCRIPT;
    default: return 0;
    }
}

// The -U remap of a diacritic set: acute alone, diaeresis alone, and
// diaeresis with acute become the tonos forms of the Greek and Coptic block;
// an acute with a breathing or an iota subscript keeps its oxia form.
constexpr int32_t tonos_remap(int32_t set)
{
    switch (set) {
    case ACCENT_ACUTE: return ACCENT_TONOS;
    case ACCENT_DIAERESIS: return ACCENT_DIALYTIKA;
    case ACCENT_DIAERESIS | ACCENT_ACUTE: return ACCENT_DIALYTIKA_TONOS;
    default: return set;
    }
}

static_assert(tonos_remap(ACCENT_ACUTE | ACCENT_SMOOTH) == (ACCENT_ACUTE | ACCENT_SMOOTH));

// What the reader does with each byte, in one text state: a member of the
// state's set ORs its value into accents, NUL is passed over (it adds 0),
// and any other byte ends the run (END_OF_ACCENTS).
inline constexpr int8_t END_OF_ACCENTS = -1;

struct accent_steps {
    std::array<int8_t, 256> step{};
    constexpr explicit accent_steps(const byte_set &is_member)
    {
        for (int32_t b = 0; b < 256; b++)
            step[static_cast<size_t>(b)] =
                b == 0 ? 0 : is_member(b) ? static_cast<int8_t>(accent_value(b)) : END_OF_ACCENTS;
    }
};

inline constexpr accent_steps greek_accent_steps{is_accent_char};
inline constexpr accent_steps roman_accent_steps{is_latin_accent_char};

static_assert(greek_accent_steps.step[')'] == ACCENT_SMOOTH && roman_accent_steps.step[')'] == END_OF_ACCENTS);
static_assert(roman_accent_steps.step['|'] == ACCENT_IOTA_SUBSCRIPT && greek_accent_steps.step['A'] == END_OF_ACCENTS);

// The small and the capital vowel table of every byte; nullptr for bytes
// outside accented_chars.
struct vowel_table_index {
    std::array<const int32_t *, 256> small{};
    std::array<const int32_t *, 256> capital{};
    constexpr vowel_table_index()
    {
        // In the order of accented_chars.
        const std::array<const int32_t *, ACCENTED_CHAR_COUNT> smalls = {
            alpha.data(), epsilon.data(), eta.data(), iota.data(),
            omicron.data(), ypsilon.data(), omega.data(), rho.data()};
        const std::array<const int32_t *, ACCENTED_CHAR_COUNT> capitals = {
            Alpha.data(), Epsilon.data(), Eta.data(), Iota.data(),
            Omicron.data(), Ypsilon.data(), Omega.data(), Rho.data()};
        for (size_t i = 0; i < ACCENTED_CHAR_COUNT; i++) {
            small[static_cast<unsigned char>(accented_chars[i])] = smalls[i];
            capital[static_cast<unsigned char>(accented_chars[i])] = capitals[i];
        }
    }
};

inline constexpr vowel_table_index vowel_tables;

static_assert(vowel_tables.small['A'] == alpha.data() && vowel_tables.capital['A'] == Alpha.data());
static_assert(vowel_tables.small['W'] == omega.data() && vowel_tables.capital['R'] == Rho.data());
static_assert(vowel_tables.small['S'] == nullptr && vowel_tables.capital['a'] == nullptr);

// The diacritic run in input_buffer from position pos on, as the diacritic
// reader reads it (bounded by the buffer end, or by an earlier position
// stop): end is the position of the first byte that ends the run (stop
// when the run reaches it), set the diacritic set that store_accents would
// leave after the same characters one by one.
struct accent_run {
    int32_t end;
    int32_t set;
};

inline accent_run read_accent_run(const accent_steps &steps, int32_t pos, int32_t stop = INPUT_SIZE)
{
    int32_t set = 0;
    for (; pos < stop; pos++) {
        const int32_t step = steps.step[input_buffer[pos]];
        if (step == END_OF_ACCENTS)
            break;
        set |= step;
    }
    return {pos, set & ACCENT_READ_MASK};
}
