// The compile-time tables of the window kernels, built from the decisions
// of rules.h and the forms of tables.h: what each byte is to a kernel (its
// class bits and its diacritic value, split for 16-byte table lookups) and
// the UTF-8 form of each byte in each column (a vowel with each diacritic
// set, a sigma in each form, a fixed character, the line feed of a plain
// line start).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "line_start.h"
#include "state.h"
#include "translator/rules.h"
#include "translator/tables.h"

// The class bits of a byte.
inline constexpr uint8_t WINDOW_FIXED = 0x01;     // its fixed character, whatever surrounds it
inline constexpr uint8_t WINDOW_VOWEL = 0x02;     // a Greek vowel: its form waits for its diacritics
inline constexpr uint8_t WINDOW_SIGMA = 0x04;     // "S": its form waits for the next byte
inline constexpr uint8_t WINDOW_DIACRITIC = 0x08; // read by the diacritic reader (NUL included)
inline constexpr uint8_t WINDOW_MEDIAL = 0x10;    // the byte after "S" makes it medial
inline constexpr uint8_t WINDOW_FINAL = 0x20;     // the byte after "S" makes it final
inline constexpr uint8_t WINDOW_LINE = 0x40;      // LEAD_NEXT_LINE where a plain line start may be taken
inline constexpr uint8_t WINDOW_STAR = 0x80;      // "*", the start of a capital

// The bit of a value byte for a letter that a kernel takes after "*" (any
// letter but "S", which reads a number); the bits below it hold a
// diacritic's value.
inline constexpr uint8_t WINDOW_CAPITAL_LETTER = 0x20;

constexpr uint8_t window_class_of(int32_t b)
{
    const byte_action action = byte_action_of(GREEK, b);
    uint8_t c = 0;
    if (is_greek_diacritic(b))
        c |= WINDOW_DIACRITIC;
    else if (action == byte_action::character)
        c |= WINDOW_FIXED;
    if (action == byte_action::greek_vowel)
        c |= WINDOW_VOWEL;
    if (action == byte_action::sigma)
        c |= WINDOW_SIGMA;
    if (action == byte_action::capital)
        c |= WINDOW_STAR;
    const sigma_decision after = sigma_decision_after(b);
    if (after == sigma_decision::medial)
        c |= WINDOW_MEDIAL;
    if (after == sigma_decision::final_form)
        c |= WINDOW_FINAL;
    return c;
}

// The value a diacritic adds to the set (greek_accent_steps), or
// WINDOW_CAPITAL_LETTER, or 0.
constexpr uint8_t window_value_of(int32_t b)
{
    if (is_greek_diacritic(b))
        return static_cast<uint8_t>(greek_accent_steps.step[static_cast<size_t>(b)]);
    return is_letter(b) && b != 'S' ? WINDOW_CAPITAL_LETTER : 0;
}

// A table of the bytes 0 to 127 as eight rows of 16, for a lookup by the
// low four bits in each row: row 0 as it is, each later row as its XOR
// with the row before it. Looking up row k with the byte minus 16 k, which
// gives 0 once the byte is below 16 k (bit 7 of the index set), and XORing
// the results leaves the entry of the byte's own row.
struct window_lookup {
    alignas(16) std::array<std::array<uint8_t, 16>, 8> delta{};
    template <class Entry> constexpr explicit window_lookup(Entry entry_of)
    {
        for (size_t row = 0; row < 8; row++)
            for (size_t low = 0; low < 16; low++) {
                const int32_t b = static_cast<int32_t>(row * 16 + low);
                const uint8_t before = row == 0 ? 0 : entry_of(b - 16);
                delta[row][low] = static_cast<uint8_t>(entry_of(b) ^ before);
            }
    }
};

extern const window_lookup window_classes;
extern const window_lookup window_values;

// The class of every byte with the high bit set (the same for all of
// them), without WINDOW_LINE.
inline constexpr uint8_t WINDOW_HIGH_CLASS = window_class_of(0x80);

// The forms a kernel writes, indexed by its row << 5 | its column. The row
// of a byte is the byte itself, or the byte + 128 for the letter of a
// capital; LEAD_NEXT_LINE has the row of NUL, in column 1. For a vowel
// (and any capital letter) the column is its diacritic set (the entry of
// its vowel form table), for "S" 0 (medial) or 1 (final), for a fixed
// character 0. "*" and a diacritic taken with its letter have empty forms.
// Each entry holds the form's bytes and, in its last byte, their number.
inline constexpr size_t WINDOW_COLUMNS = 32;
inline constexpr uint32_t WINDOW_LENGTH_SHIFT = 24;

// The same forms a byte at a time, for lookups in vector registers: plane
// k holds byte k of each form (the length follows from the first byte, 0
// for an empty form). The vowels (the bytes of accented_chars), small and
// capital, are indexed by (their place + 8 for a capital) << 5 | their
// diacritic set; every other byte by its row, where the final sigma and the
// plain line start, whose forms are in column 1, take the rows 128 + 'S'
// and 128 + NUL of their rows, which no capital letter has.
inline constexpr size_t WINDOW_PLANES = 3;
inline constexpr size_t WINDOW_VOWEL_KEYS = 2 * ACCENTED_CHAR_COUNT * WINDOW_COLUMNS;
inline constexpr size_t WINDOW_FINAL_ROW = 128 + 'S';
inline constexpr size_t WINDOW_LINE_ROW = 128 + (LEAD_NEXT_LINE & 0x7F);

struct window_form_planes {
    alignas(64) std::array<std::array<uint8_t, WINDOW_VOWEL_KEYS>, WINDOW_PLANES> vowel{};
    alignas(64) std::array<std::array<uint8_t, 256>, WINDOW_PLANES> other{};
};

// The forms of --nfd (nfd_from_decomposed_forms) are written a byte at a
// time as well: a vowel or capital writes its bare letter, and each
// diacritic after a small vowel its own combining mark, so that a vowel
// and its run come out as its decomposed form where the run is written in
// canonical order (marks_by_byte; see window_mark_field). A vowel whose
// set decomposes otherwise has an empty form in these tables, which a
// kernel leaves to the pair loop.
struct window_form_table {
    std::array<uint32_t, 256 * WINDOW_COLUMNS> entry{};
    window_form_planes planes{};
    bool marks_by_byte = false;
    constexpr window_form_table(const vowel_form_table &vowels, const vowel_form_table &capitals);
    constexpr window_form_table(const decomposed_vowel_table &vowels, const decomposed_vowel_table &capitals);
    constexpr void fill_other_rows();
    constexpr void fill_planes();
};

extern const window_form_table window_forms;
extern const window_form_table tonos_window_forms;
// With the decomposed forms of --nfd, whatever -U says (NFD takes both to
// the same forms).
extern const window_form_table decomposed_window_forms;

// The place of a vowel in accented_chars (the row of its vowel forms).
constexpr size_t window_vowel_place(int32_t b)
{
    size_t v = 0;
    while (accented_chars[v] != '\0' && accented_chars[v] != b)
        v++;
    return v;
}

// A form (utf8_form, or decomposed_form of at most four bytes) as an entry.
template <class Form> constexpr uint32_t window_entry_of(const Form &form)
{
    uint32_t bytes = 0;
    for (int32_t i = 0; i < form.length; i++)
        bytes |= static_cast<uint32_t>(static_cast<unsigned char>(form.bytes[static_cast<size_t>(i)])) << (8 * i);
    return bytes | static_cast<uint32_t>(form.length) << WINDOW_LENGTH_SHIFT;
}

// The diacritic fields of a set in the order in which marks_of_set writes
// their marks (breathing or diaeresis, accent, iota subscript): a run of
// diacritics written in this order, one of each field at most, writes its
// marks, each diacritic's own, in canonical order (window_tables.cpp
// checks every such run against the decomposed forms).
inline constexpr std::array<uint8_t, 3> WINDOW_MARK_FIELDS = {0x03, 0x0C, 0x10};

// The field of a diacritic's value, -1 for none (NUL).
constexpr int32_t window_mark_field(int32_t value)
{
    for (size_t f = 0; f < WINDOW_MARK_FIELDS.size(); f++)
        if ((value & WINDOW_MARK_FIELDS[f]) != 0)
            return static_cast<int32_t>(f);
    return -1;
}

// The mark of a diacritic byte alone (none for NUL).
constexpr utf8_form window_mark_of(int32_t b)
{
    return utf8_form_of(marks_of_set(greek_accent_steps.step[static_cast<size_t>(b)] & ACCENT_READ_MASK)[0]);
}

// True when the decomposed form of the vowel of a row with a set is its
// letter (the form with no diacritics) and then the marks of the set, as
// marks_of_set lists them.
constexpr bool is_letter_and_marks(const decomposed_vowel_table &forms, size_t row, int32_t set)
{
    decomposed_form expected = forms.form[row][0];
    for (const int32_t mark : marks_of_set(set)) {
        const utf8_form m = utf8_form_of(mark);
        for (int32_t i = 0; i < m.length; i++)
            expected.bytes[static_cast<size_t>(expected.length++)] = m.bytes[static_cast<size_t>(i)];
    }
    const decomposed_form &form = forms.form[row][static_cast<size_t>(set)];
    return form.length == expected.length && form.bytes == expected.bytes;
}

// The entry of a vowel in a column: its form; with the decomposed forms,
// its letter where the form is the letter and the marks, else none.
constexpr uint32_t window_vowel_entry(const vowel_form_table &forms, size_t row, size_t set)
{
    return window_entry_of(forms.form[row][set]);
}

constexpr uint32_t window_vowel_entry(const decomposed_vowel_table &forms, size_t row, size_t set)
{
    return is_letter_and_marks(forms, row, static_cast<int32_t>(set)) ? window_entry_of(forms.form[row][0]) : 0;
}

constexpr window_form_table::window_form_table(const vowel_form_table &vowels, const vowel_form_table &capitals)
{
    for (size_t b = 0; b < 128; b++)
        if (window_class_of(static_cast<int32_t>(b)) & WINDOW_VOWEL)
            for (size_t set = 0; set < WINDOW_COLUMNS; set++) {
                const size_t vowel = VOWEL_ROW_FIRST + window_vowel_place(static_cast<int32_t>(b));
                entry[b * WINDOW_COLUMNS + set] = window_vowel_entry(vowels, vowel, set);
                entry[(128 + b) * WINDOW_COLUMNS + set] = window_vowel_entry(capitals, vowel, set);
            }
    fill_other_rows();
}

constexpr window_form_table::window_form_table(const decomposed_vowel_table &vowels,
                                               const decomposed_vowel_table &capitals)
{
    marks_by_byte = true;
    for (size_t b = 0; b < 128; b++) {
        const auto byte = static_cast<int32_t>(b);
        if (window_class_of(byte) & WINDOW_VOWEL)
            for (size_t set = 0; set < WINDOW_COLUMNS; set++) {
                const size_t vowel = VOWEL_ROW_FIRST + window_vowel_place(byte);
                entry[b * WINDOW_COLUMNS + set] = window_vowel_entry(vowels, vowel, set);
                entry[(128 + b) * WINDOW_COLUMNS + set] = window_vowel_entry(capitals, vowel, set);
            }
        if (window_class_of(byte) & WINDOW_DIACRITIC)
            entry[b * WINDOW_COLUMNS] = window_entry_of(window_mark_of(byte));
    }
    fill_other_rows();
}

// The rows of every byte but the vowels and the diacritics: the letters of
// capitals, the sigma, the fixed characters, the plain line start.
constexpr void window_form_table::fill_other_rows()
{
    for (size_t b = 0; b < 128; b++) {
        const int32_t byte = static_cast<int32_t>(b);
        const uint8_t c = window_class_of(byte);
        uint32_t *row = &entry[b * WINDOW_COLUMNS];
        uint32_t *capital_row = &entry[(128 + b) * WINDOW_COLUMNS];
        if ((c & WINDOW_VOWEL) == 0 && (window_value_of(byte) & WINDOW_CAPITAL_LETTER) != 0)
            for (size_t set = 0; set < WINDOW_COLUMNS; set++)
                capital_row[set] = window_entry_of(utf8_form_of(capital_character(byte, 0)));
        if (c & WINDOW_SIGMA) {
            row[0] = window_entry_of(SMALL_SIGMA_FORM);
            row[1] = window_entry_of(FINAL_SIGMA_FORM);
        } else if (c & WINDOW_FIXED) {
            row[0] = window_entry_of(utf8_form_of(fixed_character(GREEK, byte)));
        }
    }
    entry[(LEAD_NEXT_LINE & 0x7F) * WINDOW_COLUMNS + 1] = window_entry_of(utf8_form_of(PLAIN_LINE_START));
    fill_planes();
}

// Byte k of the form of an entry into plane k, at key.
template <size_t Keys>
constexpr void put_form_bytes(std::array<std::array<uint8_t, Keys>, WINDOW_PLANES> &planes, size_t key, uint32_t form)
{
    for (size_t k = 0; k < WINDOW_PLANES; k++)
        planes[k][key] = static_cast<uint8_t>(form >> (8 * k));
}

constexpr void window_form_table::fill_planes()
{
    for (size_t place = 0; place < ACCENTED_CHAR_COUNT; place++) {
        const auto b = static_cast<size_t>(static_cast<unsigned char>(accented_chars[place]));
        for (size_t set = 0; set < WINDOW_COLUMNS; set++) {
            put_form_bytes(planes.vowel, place << 5 | set, entry[b * WINDOW_COLUMNS + set]);
            put_form_bytes(planes.vowel, (place + ACCENTED_CHAR_COUNT) << 5 | set, entry[(128 + b) * WINDOW_COLUMNS + set]);
        }
    }
    for (size_t row = 0; row < 256; row++)
        put_form_bytes(planes.other, row, entry[row * WINDOW_COLUMNS]);
    put_form_bytes(planes.other, WINDOW_FINAL_ROW, entry['S' * WINDOW_COLUMNS + 1]);
    put_form_bytes(planes.other, WINDOW_LINE_ROW, entry[(LEAD_NEXT_LINE & 0x7F) * WINDOW_COLUMNS + 1]);
}

// The length of a form as its first byte gives it (UTF-8): 0 for none.
constexpr uint32_t window_length_by_lead(uint8_t lead)
{
    return lead == 0 ? 0 : lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The byte-wise lookups of the vector kernels: the class, the value and
// the vowel place (in accented_chars) of each byte below 128, each in one
// table of 128 bytes.
struct window_byte_table {
    alignas(64) std::array<uint8_t, 128> classes{};
    alignas(64) std::array<uint8_t, 128> values{};
    alignas(64) std::array<uint8_t, 128> vowel_place{};
    constexpr window_byte_table()
    {
        for (size_t b = 0; b < 128; b++) {
            const auto byte = static_cast<int32_t>(b);
            classes[b] = window_class_of(byte);
            values[b] = window_value_of(byte);
            vowel_place[b] = static_cast<uint8_t>(window_vowel_place(byte) & 0xFF);
        }
    }
};

inline constexpr window_byte_table window_bytes_of_table{};
