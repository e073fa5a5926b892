// The tables of the window kernels (window_tables.h) and the checks of what
// the kernels assume of them.
#include "translator/kernels/window_tables.h"


constexpr window_lookup window_classes{window_class_of};
constexpr window_lookup window_values{window_value_of};

namespace {

// The vowel forms of the pair loop (tables.cpp), built again here, where
// they are constants.
constexpr vowel_form_table vowels{false, false};
constexpr vowel_form_table tonos_vowels{true, false};
constexpr vowel_form_table capitals{false, true};
constexpr vowel_form_table tonos_capitals{true, true};

} // namespace

constexpr window_form_table window_forms{vowels, capitals};
constexpr window_form_table tonos_window_forms{tonos_vowels, tonos_capitals};

namespace {

// The lookup gives every byte below 128 its entry.
template <class Entry> constexpr bool lookup_gives(const window_lookup &t, Entry entry_of)
{
    for (int32_t b = 0; b < 128; b++) {
        uint8_t r = 0;
        for (int32_t row = 0; row <= b / 16; row++)
            r = static_cast<uint8_t>(r ^ t.delta[static_cast<size_t>(row)][static_cast<size_t>(b % 16)]);
        if (r != entry_of(b))
            return false;
    }
    return true;
}

// Every byte with the high bit set is the same to a kernel, and none is a
// character of its own.
constexpr bool high_bytes_alike()
{
    for (int32_t b = 0x80; b < 256; b++)
        if (window_class_of(b) != WINDOW_HIGH_CLASS || window_value_of(b) != 0)
            return false;
    return (WINDOW_HIGH_CLASS & (WINDOW_FIXED | WINDOW_VOWEL | WINDOW_SIGMA | WINDOW_DIACRITIC | WINDOW_STAR)) == 0;
}

// A diacritic's value fits a column (the reader keeps ACCENT_READ_MASK)
// below WINDOW_CAPITAL_LETTER; a byte is at most one of a fixed character,
// a vowel, a sigma, a diacritic and "*"; the rows of the bytes with the
// high bit set serve the capitals, as LEAD_NEXT_LINE needs no row of its
// own (NUL has no form of its own in column 1).
constexpr bool classes_apart()
{
    constexpr uint8_t kinds = WINDOW_FIXED | WINDOW_VOWEL | WINDOW_SIGMA | WINDOW_DIACRITIC | WINDOW_STAR;
    for (int32_t b = 0; b < 128; b++) {
        const uint8_t c = window_class_of(b) & kinds;
        const bool diacritic = (c & WINDOW_DIACRITIC) != 0;
        if ((c & (c - 1)) != 0 || (diacritic && window_value_of(b) >= WINDOW_CAPITAL_LETTER))
            return false;
    }
    if (!is_greek_diacritic(0) || WINDOW_CAPITAL_LETTER != WINDOW_COLUMNS)
        return false;
    return ACCENT_READ_MASK + 1 == static_cast<int32_t>(WINDOW_COLUMNS);
}

} // namespace

static_assert(lookup_gives(window_classes, window_class_of) && lookup_gives(window_values, window_value_of));
static_assert(high_bytes_alike() && classes_apart());
static_assert(window_class_of('A') == (WINDOW_VOWEL | WINDOW_MEDIAL) && window_class_of(0) == (WINDOW_DIACRITIC | WINDOW_FINAL));
static_assert((window_class_of(' ') & (WINDOW_FIXED | WINDOW_FINAL)) == (WINDOW_FIXED | WINDOW_FINAL));
static_assert(window_class_of('*') == WINDOW_STAR && window_class_of('-') == WINDOW_MEDIAL && window_value_of('/') == ACCENT_ACUTE);
static_assert(window_forms.entry['A' * WINDOW_COLUMNS + ACCENT_ACUTE] == window_entry_of(vowels.form[VOWEL_ROW_FIRST][ACCENT_ACUTE]));
static_assert(window_forms.entry['S' * WINDOW_COLUMNS + 1] == window_entry_of(FINAL_SIGMA_FORM));
static_assert(window_forms.entry[')' * WINDOW_COLUMNS] == 0 && window_forms.entry['N' * WINDOW_COLUMNS] >> WINDOW_LENGTH_SHIFT == 2);
static_assert(window_forms.entry[(128 + 'A') * WINDOW_COLUMNS + ACCENT_SMOOTH] == window_entry_of(capitals.form[VOWEL_ROW_FIRST][ACCENT_SMOOTH]));
static_assert(window_forms.entry[(128 + 'P') * WINDOW_COLUMNS + 5] == window_entry_of(utf8_form_of(capital_character('P', 0))));
static_assert(window_value_of('S') == 0 && window_value_of('a') == WINDOW_CAPITAL_LETTER);

namespace {

// Every form the planes hold fits them: at most three bytes, its length
// the one its first byte gives; and the rows that the final sigma and the
// plain line start borrow are no capital letter's.
constexpr bool forms_fit_planes(const window_form_table &t)
{
    for (const uint32_t e : t.entry) {
        const uint32_t length = e >> WINDOW_LENGTH_SHIFT;
        if (length > WINDOW_PLANES || window_length_by_lead(static_cast<uint8_t>(e & 0xFF)) != length)
            return false;
    }
    return (window_value_of('S') & WINDOW_CAPITAL_LETTER) == 0
           && (window_value_of(LEAD_NEXT_LINE & 0x7F) & WINDOW_CAPITAL_LETTER) == 0;
}

} // namespace

static_assert(forms_fit_planes(window_forms) && forms_fit_planes(tonos_window_forms));
static_assert(ACCENTED_CHAR_COUNT == 8 && WINDOW_VOWEL_KEYS == 512, "the vowel keys fill four 128-byte tables");
