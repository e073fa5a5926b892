// The text translator: one run of Beta Code text, up to the next byte with
// the high bit set, into Unicode characters through output_utf.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "accent_reader.h"
#include "hellenic.h"
#include "morva.h"

namespace {

inline constexpr int32_t SMALL_SIGMA = 0x03C3;
inline constexpr int32_t FINAL_SIGMA = 0x03C2;
inline constexpr int32_t LUNATE_SIGMA = 0x03F2;
inline constexpr int32_t CAPITAL_SIGMA = 0x03A3;
inline constexpr int32_t CAPITAL_LUNATE_SIGMA = 0x03F9;
inline constexpr int32_t SIGMA_LOOK_AHEAD = 10;

constexpr bool is_upper(int32_t b) { return b >= 'A' && b <= 'Z'; }
constexpr bool is_lower(int32_t b) { return b >= 'a' && b <= 'z'; }
constexpr bool is_letter(int32_t b) { return is_upper(b) || is_lower(b); }
constexpr bool is_digit(int32_t b) { return b >= '0' && b <= '9'; }

// The plain lookup of a byte from 32 to 127.
constexpr int32_t plain_lookup(int32_t b) { return hellenic[static_cast<size_t>(b - 32)]; }
// The capital lookup of a byte from 0 to 95: the entry 32 above it.
constexpr int32_t capital_lookup(int32_t b) { return hellenic[static_cast<size_t>(b)]; }

// With -N, a hyphen followed by blanks and an ID byte is a line-end hyphen:
// it and the blanks are dropped. Returns 1 with iptr on the ID byte, or 0
// with iptr unchanged (just after the hyphen).
int32_t skip_line_end_hyphen()
{
    int32_t pos = iptr;
    while (pos <= INPUT_LAST && input_buffer[pos] == ' ')
        pos++;
    if (pos <= INPUT_LAST && input_buffer[pos] >= 0x80) {
        iptr = pos;
        return 1;
    }
    return 0;
}

// A capital: "*", its diacritics, the letter, and (when none came before it)
// the diacritics after the letter.
void translate_capital()
{
    get_accents();
    // A "*" at the buffer end has no letter, and a byte with the high bit
    // set is left for the block scanner.
    if (iptr > INPUT_LAST || input_buffer[iptr] >= 0x80) {
        output_utf(0);
        return;
    }
    int32_t letter = input_buffer[iptr++];
    if (accents == 0)
        get_accents();

    int32_t cp = 0;
    if (const int32_t *table = vowel_table_for(letter, 1)) {
        if (opt_U370)
            mod_accents();
        cp = table[accents];
        if (cp == 0)
            cp = capital_lookup(letter);
    } else if (letter == 'S') {
        cp = getnum() == 3 ? CAPITAL_LUNATE_SIGMA : CAPITAL_SIGMA;
    } else if (is_upper(letter)) {
        cp = capital_lookup(letter);
    } else if (is_lower(letter)) {
        cp = plain_lookup(letter);
    } else if (letter >= 32 && letter <= 95) {
        cp = plain_lookup(letter);
        if (cp == 0)
            cp = capital_lookup(letter);
    }
    // NUL, control bytes, the grave accent, "~" and DEL give no character.
    output_utf(cp);
}

// Reads the diacritics at pos after a Greek vowel not preceded by "*", as
// get_accents reads them in GREEK: pos moves past them, and accents holds
// them (remapped with -U). Returns accents.
inline int32_t read_vowel_accents(int32_t &pos)
{
    const accent_run run = read_accent_run(greek_accent_steps, pos);
    pos = run.end;
    accents = run.set;
    if (opt_U370)
        mod_accents();
    return accents;
}

// The character of a Greek vowel (a member of accented_chars) with the
// diacritic set a: the entry of its small vowel table, or the bare letter.
constexpr int32_t vowel_character(int32_t letter, int32_t a)
{
    const int32_t cp = vowel_tables.small[static_cast<size_t>(letter)][static_cast<size_t>(a)];
    return cp != 0 ? cp : plain_lookup(letter);
}

// The UTF-8 forms of vowel_character for the eight vowels, in the order of
// accented_chars, and every diacritic set.
struct vowel_form_table {
    std::array<std::array<utf8_form, VOWEL_TABLE_SIZE>, 8> form{};
    constexpr vowel_form_table()
    {
        for (size_t v = 0; v < 8; v++)
            for (int32_t a = 0; a < VOWEL_TABLE_SIZE; a++)
                form[v][static_cast<size_t>(a)] = utf8_form_of(vowel_character(accented_chars[v], a));
    }
};

inline constexpr vowel_form_table vowel_forms;

static_assert(sizeof accented_chars == 9);
static_assert(vowel_forms.form[0][ACCENT_ACUTE].length == 3 && vowel_forms.form[0][0].length == 2);

void translate_greek_vowel(int32_t letter)
{
    output_utf(vowel_character(letter, read_vowel_accents(iptr)));
}

// "S" not preceded by "*": the form its number asks for, else the form the
// look-ahead chooses.
void translate_sigma()
{
    int32_t n = getnum();
    output_utf(n == 1 ? SMALL_SIGMA : n == 2 ? FINAL_SIGMA : n == 3 ? LUNATE_SIGMA : which_sigma(iptr));
}

// A Roman letter: itself, then the combining marks of its diacritics.
void translate_roman_letter(int32_t letter)
{
    get_accents();
    output_utf(letter);
    output_accents();
}

// Bytes that are neither letters nor codes: three substitutions, the rest
// as they are.
constexpr int32_t other_character(int32_t b)
{
    switch (b) {
    case ':': return 0x00B7;
    case '_': return 0x2014;
    case '`': return 0;
    default: return b;
    }
}

// What the translation loop does with a byte. The order of the tests in
// byte_action_of is the order of the translation rules.
enum class byte_action : uint8_t {
    end_of_run,   // a byte with the high bit set
    skip,         // NUL
    hyphen,       // "-": the line-end rule of -N, else an ordinary character
    escape_code,  // a member of escape_codes
    capital,      // "*" in GREEK
    greek_vowel,  // a member of accented_chars in GREEK
    sigma,        // "S" in GREEK
    roman_letter, // a letter in ROMAN
    character,    // any other byte: the one character of its fixed_form
};

constexpr byte_action byte_action_of(int32_t state, int32_t b)
{
    if (b >= 0x80)
        return byte_action::end_of_run;
    if (b == 0)
        return byte_action::skip;
    if (b == '-')
        return byte_action::hyphen;
    if (is_escape_code(b))
        return byte_action::escape_code;
    if (state == GREEK && b == '*')
        return byte_action::capital;
    if (state == GREEK && is_accented_char(b))
        return byte_action::greek_vowel;
    if (state == GREEK && b == 'S')
        return byte_action::sigma;
    if (state == ROMAN && is_letter(b))
        return byte_action::roman_letter;
    return byte_action::character;
}

// The character of a byte whose action is "character": a Greek consonant
// (or lower-case letter) in GREEK, anything else as other_character.
constexpr int32_t fixed_character(int32_t state, int32_t b)
{
    if (state == GREEK && is_letter(b))
        return plain_lookup(b);
    return other_character(b);
}

// The action and the UTF-8 form of the fixed character of every byte, for
// one text state: one lookup per byte instead of the chain of tests.
struct byte_table {
    std::array<byte_action, 256> action{};
    std::array<utf8_form, 256> fixed_form{};
    std::array<uint8_t, 256> vowel_number{}; // of a greek_vowel in accented_chars
    constexpr explicit byte_table(int32_t state)
    {
        for (uint8_t v = 0; accented_chars[v] != '\0'; v++)
            vowel_number[static_cast<unsigned char>(accented_chars[v])] = v;
        for (int32_t b = 0; b < 256; b++) {
            action[static_cast<size_t>(b)] = byte_action_of(state, b);
            fixed_form[static_cast<size_t>(b)] = utf8_form_of(b < 0x80 ? fixed_character(state, b) : 0);
        }
    }
};

inline constexpr byte_table greek_bytes{GREEK};
inline constexpr byte_table roman_bytes{ROMAN};

static_assert(greek_bytes.action['A'] == byte_action::greek_vowel);
static_assert(greek_bytes.action['a'] == byte_action::character && roman_bytes.action['A'] == byte_action::roman_letter);
static_assert(greek_bytes.action['*'] == byte_action::capital && roman_bytes.action['*'] == byte_action::character);
static_assert(greek_bytes.fixed_form['P'].length == 2 && greek_bytes.fixed_form['_'].length == 3);
static_assert(roman_bytes.fixed_form[':'].length == 2 && roman_bytes.fixed_form['`'].length == 0);

inline constexpr utf8_form SMALL_SIGMA_FORM = utf8_form_of(SMALL_SIGMA);
inline constexpr utf8_form FINAL_SIGMA_FORM = utf8_form_of(FINAL_SIGMA);

// The longest form that translate_plain_run writes for one character.
inline constexpr int32_t PLAIN_FORM_MAX = 3;

constexpr bool plain_forms_fit()
{
    for (const byte_table *t : {&greek_bytes, &roman_bytes})
        for (const utf8_form &f : t->fixed_form)
            if (f.length > PLAIN_FORM_MAX)
                return false;
    for (const auto &vowel : vowel_forms.form)
        for (const utf8_form &f : vowel)
            if (f.length > PLAIN_FORM_MAX)
                return false;
    return SMALL_SIGMA_FORM.length <= PLAIN_FORM_MAX && FINAL_SIGMA_FORM.length <= PLAIN_FORM_MAX;
}
static_assert(plain_forms_fit());

// Translates the bytes from iptr up to end that have a fixed character, the
// Greek vowels, the sigmas without a number and the Roman letters without
// diacritics, exactly as the main loop would one by one, in one loop that
// keeps the input and output positions in registers: that is nearly all
// text. It leaves the rest to the main loop: any other byte, an open
// overlay, and an output buffer that would need writing out.
void translate_plain_run(const byte_table &bytes, int32_t end)
{
    if (quasi_bracket_code != 0)
        return;
    int32_t pos = iptr;
    int32_t out = optr;
    // Every character here takes at least one input byte and at most
    // PLAIN_FORM_MAX output bytes, so up to this position the output buffer
    // keeps room for UTF8_MAX bytes before each character, as append_utf8
    // requires; from there on the main loop takes the bytes one by one.
    const int32_t room = OUTPUT_SIZE - UTF8_MAX - out;
    const int32_t limit = room < 0 ? pos : std::min(end, pos + room / PLAIN_FORM_MAX);
    while (pos < limit) {
        const int32_t b = input_buffer[pos];
        const byte_action action = bytes.action[static_cast<size_t>(b)];
        if (action == byte_action::character) {
            out = put_utf8(out, bytes.fixed_form[static_cast<size_t>(b)]);
            pos++;
        } else if (action == byte_action::greek_vowel) {
            pos++;
            const int32_t a = read_vowel_accents(pos);
            out = put_utf8(out, vowel_forms.form[bytes.vowel_number[static_cast<size_t>(b)]][static_cast<size_t>(a)]);
        } else if (action == byte_action::sigma && pos < INPUT_LAST && !is_digit(input_buffer[pos + 1])) {
            // getnum would find no digit and give 0: the look-ahead decides.
            pos++;
            out = put_utf8(out, which_sigma(pos) == FINAL_SIGMA ? FINAL_SIGMA_FORM : SMALL_SIGMA_FORM);
        } else if (action == byte_action::roman_letter && accent_run_is_empty(roman_accent_steps, pos + 1)) {
            // No diacritics follow: the letter alone, and accents as
            // get_accents leaves it.
            accents = 0;
            out = put_utf8(out, bytes.fixed_form[static_cast<size_t>(b)]);
            pos++;
        } else {
            break;
        }
    }
    iptr = pos;
    optr = out;
}

} // namespace

void beta_code(int32_t size)
{
    // The chunk end, never beyond the buffer end.
    const int32_t end = std::min(iptr + size, INPUT_SIZE);
    while (iptr < end) {
        const int32_t byte = input_buffer[iptr++];
        const byte_table &bytes = betastate == ROMAN ? roman_bytes : greek_bytes;
        switch (bytes.action[static_cast<size_t>(byte)]) {
        case byte_action::end_of_run:
            iptr--;
            return;
        case byte_action::skip:
            break;
        case byte_action::hyphen:
            if (opt_nospace && skip_line_end_hyphen())
                return;
            output_form(bytes.fixed_form['-']);
            break;
        case byte_action::escape_code: {
            // The code may switch the text state, and with it the table.
            int32_t n = getnum();
            handle_escape_codes(byte, n);
            continue;
        }
        case byte_action::capital:
            translate_capital();
            break;
        case byte_action::greek_vowel:
            translate_greek_vowel(byte);
            break;
        case byte_action::sigma:
            translate_sigma();
            break;
        case byte_action::roman_letter:
            translate_roman_letter(byte);
            break;
        case byte_action::character:
            output_form(bytes.fixed_form[static_cast<size_t>(byte)]);
            break;
        }
        translate_plain_run(bytes, end);
    }
}

int32_t getnum()
{
    int64_t value = 0;
    int32_t digits = 0;
    int32_t result;
    for (;;) {
        if (iptr > INPUT_LAST || digits == 32) {
            result = -1;
            break;
        }
        int32_t b = input_buffer[iptr++];
        if (!is_digit(b)) {
            iptr--;
            result = static_cast<int32_t>(value);
            break;
        }
        digits++;
        // Saturate rather than overflow on a number beyond the 32-bit range.
        value = value * 10 + (b - '0');
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    if (result < 0)
        std::perror("\ndid not complete number\n");
    return result;
}

int32_t which_sigma(int32_t pos)
{
    if (pos <= INPUT_LAST && input_buffer[pos] == '-')
        return SMALL_SIGMA;
    for (int32_t k = 0; k < SIGMA_LOOK_AHEAD; k++, pos++) {
        // Undecided at the buffer end: the word ends there.
        if (pos > INPUT_LAST)
            return FINAL_SIGMA;
        int32_t b = input_buffer[pos];
        if (is_letter(b))
            return SMALL_SIGMA;
        if (b > 127 || b < 32 || is_punctuation_code(b))
            return FINAL_SIGMA;
    }
    return SMALL_SIGMA;
}
