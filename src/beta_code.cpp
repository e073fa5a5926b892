// The text translator: one run of Beta Code text, up to the next byte with
// the high bit set, into Unicode characters through output_utf.
#include <cstdio>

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
inline int32_t plain_lookup(int32_t b) { return hellenic[static_cast<size_t>(b - 32)]; }
// The capital lookup of a byte from 0 to 95: the entry 32 above it.
inline int32_t capital_lookup(int32_t b) { return hellenic[static_cast<size_t>(b)]; }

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

// A Greek letter not preceded by "*".
void translate_greek_letter(int32_t letter)
{
    int32_t cp = 0;
    if (const int32_t *table = vowel_table_for(letter, 0)) {
        get_accents();
        if (opt_U370)
            mod_accents();
        cp = table[accents];
    } else if (letter == 'S') {
        int32_t n = getnum();
        cp = n == 1 ? SMALL_SIGMA : n == 2 ? FINAL_SIGMA : n == 3 ? LUNATE_SIGMA : which_sigma(iptr);
    }
    if (cp == 0)
        cp = plain_lookup(letter);
    output_utf(cp);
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
inline int32_t other_character(int32_t b)
{
    switch (b) {
    case ':': return 0x00B7;
    case '_': return 0x2014;
    case '`': return 0;
    default: return b;
    }
}

} // namespace

void beta_code(int32_t size)
{
    const int32_t end = iptr + size;
    while (iptr < end && iptr <= INPUT_LAST) {
        int32_t byte = input_buffer[iptr++];
        if (byte == '-' && opt_nospace && skip_line_end_hyphen())
            return;
        if (byte >= 0x80) {
            iptr--;
            return;
        }
        if (byte == 0)
            continue;
        if (is_escape_code(byte)) {
            int32_t n = getnum();
            handle_escape_codes(byte, n);
        } else if (betastate == GREEK && byte == '*') {
            translate_capital();
        } else if (betastate == GREEK && is_letter(byte)) {
            translate_greek_letter(byte);
        } else if (betastate == ROMAN && is_letter(byte)) {
            translate_roman_letter(byte);
        } else {
            output_utf(other_character(byte));
        }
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
