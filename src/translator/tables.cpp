// The compile-time tables of the text loops (see tables.h), each built from
// the decisions of rules.h, and the checks of what the loops assume of them;
// all but the byte-pair tables of the Greek loop, which greek_pairs.cpp and
// tonos_pairs.cpp build (see pair_tables.h).
#include "translator/tables.h"

#include "symbol_tables.h"

// ---------------------------------------------------------------------------
// Bytes and vowels
// ---------------------------------------------------------------------------

constexpr byte_table greek_bytes{GREEK};
constexpr byte_table roman_bytes{ROMAN};

// "A" is a letter as well, so its vowel action rests on byte_action_of testing the diacritic
// vowels before it falls through to "character".
static_assert(greek_bytes.action['A'] == byte_action::greek_vowel);
static_assert(greek_bytes.action['a'] == byte_action::character && roman_bytes.action['A'] == byte_action::roman_letter);
static_assert(greek_bytes.action['*'] == byte_action::capital && roman_bytes.action['*'] == byte_action::character);
// "P" becomes a Greek letter of two UTF-8 bytes, and "_" becomes U+2014, which takes three.
static_assert(greek_bytes.fixed_form['P'].length == 2 && greek_bytes.fixed_form['_'].length == 3);
static_assert(roman_bytes.fixed_form[':'].length == 2 && roman_bytes.fixed_form['`'].length == 0);

// The first flag chooses the tonos forms, the second the capitals.
constexpr vowel_form_table vowel_forms{false, false};
constexpr vowel_form_table tonos_vowel_forms{true, false};
constexpr vowel_form_table capital_vowel_forms{false, true};
constexpr vowel_form_table tonos_capital_vowel_forms{true, true};

// Without the tonos flag, the acute takes the three-byte oxia form, while the bare vowel takes two
// bytes.
static_assert(vowel_forms.form[VOWEL_ROW_FIRST][ACCENT_ACUTE].length == 3
              && vowel_forms.form[VOWEL_ROW_FIRST][0].length == 2);
// U+03AC is CE AC in UTF-8; its second byte is enough to tell it from the oxia form.
static_assert(tonos_vowel_forms.form[VOWEL_ROW_FIRST][ACCENT_ACUTE].bytes[1] == utf8_form_of(0x03AC).bytes[1]);

constexpr decomposed_vowel_table decomposed_vowel_forms{false, false};
constexpr decomposed_vowel_table decomposed_capital_vowel_forms{false, true};

namespace {

// NFD takes the tonos and the oxia forms to the same letter and marks, so
// that the decomposed forms need no -U twin.
constexpr bool same_forms(const decomposed_vowel_table &a, const decomposed_vowel_table &b)
{
    // The whole byte arrays are compared, so bytes past a form's length must agree too.
    for (size_t row = 0; row < a.form.size(); row++)
        for (size_t set = 0; set < VOWEL_SETS; set++)
            if (a.form[row][set].length != b.form[row][set].length || a.form[row][set].bytes != b.form[row][set].bytes)
                return false;
    return true;
}
static_assert(same_forms(decomposed_vowel_forms, decomposed_vowel_table{true, false}));
static_assert(same_forms(decomposed_capital_vowel_forms, decomposed_vowel_table{true, true}));

} // namespace

namespace {

// Every form that the loops write for one character fits PLAIN_FORM_MAX.
constexpr bool plain_forms_fit()
{
    // A length above PLAIN_FORM_MAX would read as a stop or a vowel code, since the loops tell
    // these apart by that bound alone.
    for (const byte_table *t : {&greek_bytes, &roman_bytes})
        for (const utf8_form &f : t->fixed_form)
            if (f.length > PLAIN_FORM_MAX)
                return false;
    for (const vowel_form_table *t :
         {&vowel_forms, &tonos_vowel_forms, &capital_vowel_forms, &tonos_capital_vowel_forms})
        for (const auto &vowel : t->form)
            for (const utf8_form &f : vowel)
                if (f.length > PLAIN_FORM_MAX)
                    return false;
    for (const auto *marks : {&quotation_open_symbol, &quotation_close_symbol})
        for (int32_t mark : *marks)
            if (utf8_form_of(mark).length > PLAIN_FORM_MAX)
                return false;
    // The number 0 stands for every number that names no form; sigma_of_number then gives 0.
    for (int32_t n = 0; n <= 3; n++)
        if (utf8_form_of(sigma_of_number(n)).length > PLAIN_FORM_MAX)
            return false;
    return SMALL_SIGMA_FORM.length <= PLAIN_FORM_MAX && FINAL_SIGMA_FORM.length <= PLAIN_FORM_MAX;
}
static_assert(plain_forms_fit());

// The bytes of a form in the low 32 bits of an entry, the code above them.
constexpr uint64_t plain_entry(const utf8_form &form, uint32_t code)
{
    uint64_t bytes = 0;
    // The first UTF-8 byte goes lowest: U+00B7 (C2 B7) gives 0xB7C2 in the low bits. The cast to
    // unsigned char matters where char is signed: a byte such as C2 would otherwise sign-extend
    // and overwrite the code.
    for (size_t i = 0; i < UTF8_MAX; i++)
        bytes |= static_cast<uint64_t>(static_cast<unsigned char>(form.bytes[i])) << (8 * i);
    return bytes | static_cast<uint64_t>(code) << 32;
}

} // namespace

// ---------------------------------------------------------------------------
// Roman bytes and capital letters
// ---------------------------------------------------------------------------

static_assert(PLAIN_VOWEL > PLAIN_FORM_MAX && PLAIN_VOWEL + ACCENTED_CHAR_COUNT <= PLAIN_STOP);

constexpr roman_table::roman_table()
{
    for (size_t b = 0; b < 256; b++) {
        const utf8_form &form = roman_bytes.fixed_form[b];
        const bool plain = roman_byte_is_plain(static_cast<int32_t>(b));
        // A stopping byte keeps its form's bytes, because take_plain_bytes stores them before it
        // knows whether the byte may be taken; it then moves the output by 0.
        const uint64_t entry = plain_entry(form, plain ? static_cast<uint32_t>(form.length) : PLAIN_STOP);
        bytes[b] = static_cast<uint32_t>(entry);
        // The code is narrowed to 8 bits, so PLAIN_STOP has to fit in one byte.
        code[b] = static_cast<uint8_t>(entry >> 32);
    }
}

constexpr roman_table roman_plain;

namespace {

// finish_letters gives a letter back by moving input and output one byte each, which is right only
// while every letter writes exactly one byte.
constexpr bool roman_letters_take_one_byte()
{
    for (int32_t b = 0; b < 256; b++)
        if (is_letter(b) && roman_plain.code[static_cast<size_t>(b)] != 1)
            return false;
    return true;
}

} // namespace

static_assert(roman_letters_take_one_byte());
static_assert(roman_plain.code['a'] == 1 && roman_plain.code['$'] == PLAIN_STOP);
static_assert(roman_plain.code['/'] == PLAIN_STOP && roman_plain.code[' '] == 1);
static_assert(roman_plain.code[0x80] == PLAIN_STOP && roman_plain.code[0] == PLAIN_STOP);

// An entry's code is one of three things: the length of a finished form, PLAIN_STOP, or
// PLAIN_VOWEL plus the vowel's index in accented_chars.
constexpr capital_table::capital_table()
{
    for (int32_t b = 0; b < 256; b++) {
        // Bytes from 0x80 up take character 0 without a call, as they lie outside the vowel tables
        // and lookups.
        const utf8_form form = utf8_form_of(b < 0x80 ? capital_character(b, 0) : 0);
        uint32_t code = static_cast<uint32_t>(form.length);
        // "*S" stops because its form depends on the number after it.
        if (b == 'S' || b >= 0x80)
            code = PLAIN_STOP;
        // This runs last so that a vowel's code replaces the length set above; the bytes stay
        // those of the capital without diacritics.
        for (uint32_t v = 0; accented_chars[v] != '\0'; v++)
            if (b == accented_chars[v])
                code = PLAIN_VOWEL + v;
        entry[static_cast<size_t>(b)] = plain_entry(form, code);
    }
}

constexpr capital_table capital_letters;

// "A" comes first in accented_chars, hence PLAIN_VOWEL + 0.
static_assert(capital_letters.entry['A'] >> 32 == PLAIN_VOWEL && capital_letters.entry['P'] >> 32 == 2);
// Code 0 is not a stop: "*" and a grave accent are taken and write nothing.
static_assert(capital_letters.entry['S'] >> 32 == PLAIN_STOP && capital_letters.entry['`'] >> 32 == 0);
static_assert(capital_letters.entry['{'] >> 32 == 1 && capital_letters.entry['}'] >> 32 == 1);
