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

// The decomposed forms of the pair loop (tables.cpp), built again here.
constexpr decomposed_vowel_table decomposed_vowels{false, false};
constexpr decomposed_vowel_table decomposed_capitals{false, true};

} // namespace

constexpr window_form_table decomposed_window_forms{decomposed_vowels, decomposed_capitals};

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

static_assert(forms_fit_planes(window_forms) && forms_fit_planes(tonos_window_forms)
              && forms_fit_planes(decomposed_window_forms));

namespace {

// What a kernel takes with the decomposed forms: a small vowel and a run
// of up to three diacritics, each of a later field (window_mark_field)
// than the one before it (NUL, of no field, only alone), whose set has a
// form in the table.
struct mark_run {
    std::array<int32_t, 3> bytes{};
    size_t length = 0;
};

constexpr int32_t set_of_run(const mark_run &run)
{
    int32_t set = 0;
    for (size_t i = 0; i < run.length; i++)
        set |= greek_accent_steps.step[static_cast<size_t>(run.bytes[i])];
    return set & ACCENT_READ_MASK;
}

constexpr bool run_in_order(const mark_run &run)
{
    for (size_t i = 1; i < run.length; i++) {
        const int32_t before = window_mark_field(greek_accent_steps.step[static_cast<size_t>(run.bytes[i - 1])]);
        const int32_t field = window_mark_field(greek_accent_steps.step[static_cast<size_t>(run.bytes[i])]);
        if (before < 0 || field <= before)
            return false;
    }
    return true;
}

// The bytes of an entry appended to a form.
constexpr void append_entry(decomposed_form &form, uint32_t entry)
{
    for (uint32_t i = 0; i < entry >> WINDOW_LENGTH_SHIFT; i++)
        form.bytes[static_cast<size_t>(form.length++)] = static_cast<char>(entry >> (8 * i) & 0xFF);
}

// The forms a kernel writes byte by byte for the vowel at place v and the
// run (after a small vowel; for a capital, between its "*", where the
// letter is written, and the letter) are the vowel's decomposed form with
// the run's set, wherever it takes them.
constexpr bool run_writes_decomposed_form(size_t v, const mark_run &run, bool capital)
{
    const int32_t set = set_of_run(run);
    const auto b = static_cast<size_t>(static_cast<unsigned char>(accented_chars[v])) + (capital ? 128 : 0);
    const uint32_t letter = decomposed_window_forms.entry[b * WINDOW_COLUMNS + static_cast<size_t>(set)];
    if (!run_in_order(run) || letter == 0)
        return true;
    decomposed_form written;
    append_entry(written, letter);
    for (size_t i = 0; i < run.length; i++)
        append_entry(written, decomposed_window_forms.entry[static_cast<size_t>(run.bytes[i]) * WINDOW_COLUMNS]);
    const decomposed_vowel_table &forms = capital ? decomposed_capitals : decomposed_vowels;
    const decomposed_form &form = forms.form[VOWEL_ROW_FIRST + v][static_cast<size_t>(set)];
    return written.length == form.length && written.bytes == form.bytes;
}

// Every vowel, small and capital, with every run of up to three
// diacritics (NUL included).
constexpr bool every_taken_run_writes_its_decomposed_form()
{
    std::array<int32_t, 8> diacritics{};
    size_t count = 0;
    for (int32_t b = 0; b < 128; b++)
        if (is_greek_diacritic(b))
            diacritics[count++] = b;
    if (count != diacritics.size())
        return false;
    for (size_t v = 0; v < ACCENTED_CHAR_COUNT; v++)
        for (size_t n = 0; n < 4 * 8 * 8 * 8; n++) {
            // The length (0 to 3) in the top bits of n, the bytes in its
            // three octal digits.
            mark_run run;
            run.length = n >> 9;
            for (size_t i = 0; i < run.length; i++)
                run.bytes[i] = diacritics[(n >> (3 * i)) & 7];
            if (!run_writes_decomposed_form(v, run, false) || !run_writes_decomposed_form(v, run, true))
                return false;
        }
    return true;
}

// Each diacritic value is of one field; a plain vowel and the common runs
// are taken (the checks above do not hold vacuously).
constexpr bool fields_part_the_values()
{
    for (int32_t b = 1; b < 128; b++) {
        const int32_t value = greek_accent_steps.step[static_cast<size_t>(b)];
        if (!is_greek_diacritic(b))
            continue;
        int32_t fields = 0;
        for (const uint8_t field : WINDOW_MARK_FIELDS)
            fields += (value & field) != 0 ? 1 : 0;
        if (fields != 1 || window_mark_of(b).length != 2)
            return false;
    }
    return window_mark_field(0) == -1 && window_mark_of(0).length == 0;
}

} // namespace

static_assert(fields_part_the_values() && every_taken_run_writes_its_decomposed_form());
// Taken: alpha with smooth breathing and acute, omega with circumflex and
// iota subscript; left to the pair loop: epsilon with circumflex, rho with
// an acute (no such characters).
static_assert(decomposed_window_forms.entry['A' * WINDOW_COLUMNS + (ACCENT_SMOOTH | ACCENT_ACUTE)] == window_entry_of(decomposed_vowels.form[VOWEL_ROW_FIRST][0]));
static_assert(decomposed_window_forms.entry['W' * WINDOW_COLUMNS + (ACCENT_CIRCUMFLEX | ACCENT_IOTA_SUBSCRIPT)] != 0);
static_assert(decomposed_window_forms.entry['E' * WINDOW_COLUMNS + ACCENT_CIRCUMFLEX] == 0
              && decomposed_window_forms.entry['R' * WINDOW_COLUMNS + ACCENT_ACUTE] == 0);
static_assert(decomposed_window_forms.entry['/' * WINDOW_COLUMNS] == window_entry_of(utf8_form_of(0x0301))
              && decomposed_window_forms.marks_by_byte && !window_forms.marks_by_byte);
static_assert(ACCENTED_CHAR_COUNT == 8 && WINDOW_VOWEL_KEYS == 512, "the vowel keys fill four 128-byte tables");
