// The canonical decompositions (NFD) of the precomposed Greek characters
// that the vowel tables hold, built at compile time from those tables: a
// table entry for a letter and a diacritic set decomposes into the bare
// letter followed by the combining marks of the set, in canonical order
// (breathing or diaeresis, then the accent, then the iota subscript), as
// Unicode's own decompositions of these characters have them. A test checks
// every entry against ICU. With --nfd on the fast paths the converter
// writes the vowels and capitals in these forms (nfd_from_decomposed_forms).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "accent_reader.h"
#include "utf8.h"
#include "state.h"
#include "vowel_tables.h"

// The longest decomposition: a letter and three marks, two bytes each.
inline constexpr int32_t DECOMPOSED_MAX = 8;

struct decomposed_form {
    std::array<char, DECOMPOSED_MAX> bytes{};
    int32_t length = 0;
};

// The combining marks of a diacritic set (0 to 34), in canonical order;
// unused places 0.
constexpr std::array<int32_t, 3> marks_of_set(int32_t set)
{
    switch (set) {
    case ACCENT_TONOS: return {0x0301, 0, 0};
    case ACCENT_DIALYTIKA: return {0x0308, 0, 0};
    case ACCENT_DIALYTIKA_TONOS: return {0x0308, 0x0301, 0};
    default: break;
    }
    constexpr std::array<int32_t, 4> breathing = {0, 0x0313, 0x0314, 0x0308};
    constexpr std::array<int32_t, 4> accent = {0, 0x0300, 0x0301, 0x0342};
    std::array<int32_t, 3> marks{};
    size_t n = 0;
    for (const int32_t mark : {breathing[static_cast<size_t>(set & 3)], accent[static_cast<size_t>((set >> 2) & 3)],
                               (set & ACCENT_IOTA_SUBSCRIPT) != 0 ? 0x0345 : 0})
        if (mark != 0)
            marks[n++] = mark;
    return marks;
}

// The NFD forms of U+0380..U+03FF (Greek and Coptic) and U+1F00..U+1FFF
// (Greek Extended), indexed from the first of each block: the
// decompositions of the vowel table entries, and every other character as
// it is (the converter writes no other character of these blocks that NFD
// changes; a test checks it), so that one lookup takes any character of
// the two blocks.
struct greek_decompositions {
    std::array<decomposed_form, 0x80> greek{};
    std::array<decomposed_form, 0x100> extended{};

    constexpr greek_decompositions()
    {
        for (int32_t i = 0; i < 0x80; i++)
            append(greek[static_cast<size_t>(i)], 0x0380 + i);
        for (int32_t i = 0; i < 0x100; i++)
            append(extended[static_cast<size_t>(i)], 0x1F00 + i);
        for (size_t v = 0; v < ACCENTED_CHAR_COUNT; v++) {
            add_table(vowel_tables.small[static_cast<unsigned char>(accented_chars[v])]);
            add_table(vowel_tables.capital[static_cast<unsigned char>(accented_chars[v])]);
        }
    }

    // Every entry of one vowel table but the bare letter (entry 0) and the
    // places where the table falls back to it.
    constexpr void add_table(const int32_t *table)
    {
        for (int32_t set = 1; set < VOWEL_TABLE_SIZE; set++) {
            const int32_t cp = table[set];
            if (cp != 0 && cp != table[0])
                add(cp, table[0], set);
        }
    }

    constexpr void add(int32_t cp, int32_t letter, int32_t set)
    {
        decomposed_form form;
        append(form, letter);
        for (const int32_t mark : marks_of_set(set))
            if (mark != 0)
                append(form, mark);
        if (cp >= 0x0380 && cp < 0x0400)
            greek[static_cast<size_t>(cp - 0x0380)] = form;
        else if (cp >= 0x1F00 && cp < 0x2000)
            extended[static_cast<size_t>(cp - 0x1F00)] = form;
        else
            throw "a vowel table entry outside the Greek blocks";
    }

    static constexpr void append(decomposed_form &form, int32_t cp)
    {
        const utf8_form u = utf8_form_of(cp);
        for (int32_t i = 0; i < u.length; i++)
            form.bytes[static_cast<size_t>(form.length++)] = u.bytes[static_cast<size_t>(i)];
    }
};

inline constexpr greek_decompositions greek_decomposed{};

// The NFD form of a character as the converter writes it: from the table
// in the Greek blocks, else its own UTF-8 form.
constexpr decomposed_form decomposed_form_of(int32_t cp)
{
    if (cp >= 0x0380 && cp < 0x0400)
        return greek_decomposed.greek[static_cast<size_t>(cp - 0x0380)];
    if (cp >= 0x1F00 && cp < 0x2000)
        return greek_decomposed.extended[static_cast<size_t>(cp - 0x1F00)];
    decomposed_form form;
    greek_decompositions::append(form, cp);
    return form;
}

// U+1F04 (small alpha with psili and oxia): alpha, psili, oxia.
static_assert(greek_decomposed.extended[0x04].length == 6 && greek_decomposed.extended[0x04].bytes[3] == '\x93');
// U+03AC (small alpha with tonos, -U): alpha and the acute.
static_assert(greek_decomposed.greek[0x2C].length == 4 && greek_decomposed.greek[0x2C].bytes[3] == '\x81');
