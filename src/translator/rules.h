// The decisions of the text translator, one function each: what a byte is,
// which character a letter, a capital, a vowel with its diacritics or a
// sigma gives. The byte-by-byte translator (translator.cpp) calls them; the
// compile-time tables of the fast loops (tables.h) are built from them, so
// that every fast path gives what these functions give.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "accent_reader.h"
#include "hellenic.h"
#include "state.h"

inline constexpr int32_t SMALL_SIGMA = 0x03C3;
inline constexpr int32_t FINAL_SIGMA = 0x03C2;
inline constexpr int32_t LUNATE_SIGMA = 0x03F2;
inline constexpr int32_t CAPITAL_SIGMA = 0x03A3;
inline constexpr int32_t CAPITAL_LUNATE_SIGMA = 0x03F9;
inline constexpr int32_t SIGMA_LOOK_AHEAD = 10;

// Letters and digits of the POSIX locale, whatever the locale.
constexpr bool is_upper(int32_t b) { return b >= 'A' && b <= 'Z'; }
constexpr bool is_lower(int32_t b) { return b >= 'a' && b <= 'z'; }
constexpr bool is_letter(int32_t b) { return is_upper(b) || is_lower(b); }
constexpr bool is_digit(int32_t b) { return b >= '0' && b <= '9'; }

// How a byte of Greek text is read: with --lower-case (lower_case set) a
// lower-case letter is the upper-case letter that the TLG writes ("a" is
// "A", "s" the sigma "S"), so that the text as other sources write it gives
// the same characters; every other byte, and every byte without the
// option, is itself. Roman text is never read so. What the byte is read as
// decides everything after: a lower-case vowel reads its diacritics, "s"
// takes its number or the look-ahead, a lower-case letter after "*" is that
// capital. The look-aheads themselves read no letter as a letter of its
// case: the sigma look-ahead takes a letter of either case as the word
// going on, and the readers of diacritics and numbers take no letters.
constexpr int32_t greek_text_byte(int32_t b, bool lower_case) { return lower_case && is_lower(b) ? b - ('a' - 'A') : b; }

// The plain lookup of a byte from 32 to 127.
constexpr int32_t plain_lookup(int32_t b) { return hellenic[static_cast<size_t>(b - 32)]; }
// The capital lookup of a byte from 0 to 95: the entry 32 above it.
constexpr int32_t capital_lookup(int32_t b) { return hellenic[static_cast<size_t>(b)]; }

// A Greek vowel (a member of accented_chars) with the diacritic set a: the
// entry of its small vowel table, or the bare letter where the table has
// none.
constexpr int32_t vowel_character(int32_t letter, int32_t a)
{
    const int32_t cp = vowel_tables.small[static_cast<size_t>(letter)][static_cast<size_t>(a)];
    return cp != 0 ? cp : plain_lookup(letter);
}

// The byte after "*" when it is no letter: its plain lookup, then its
// capital lookup when that gives no character: "*{" gives "{" and "*}"
// "}" (their plain lookups), "*_" nothing. Control bytes, and the bytes whose capital lookup lies outside
// its domain after a plain lookup of 0 (the grave accent, "~", DEL), give
// no character.
constexpr int32_t capital_of_other_byte(int32_t b)
{
    if (b < 32 || b > 127)
        return 0;
    const int32_t cp = plain_lookup(b);
    if (cp != 0 || b > 95)
        return cp;
    return capital_lookup(b);
}

// The character of the capital "*" + letter with the diacritic set a, for
// every letter byte but "S" (which reads a number, capital_sigma): a vowel
// takes its capital vowel table, or the capital without diacritics; any
// other upper-case letter its capital lookup; a lower-case letter (outside
// the capital lookup's domain) its plain lookup, a Greek capital too.
constexpr int32_t capital_character(int32_t letter, int32_t a)
{
    if (is_accented_char(letter)) {
        const int32_t cp = vowel_tables.capital[static_cast<size_t>(letter)][static_cast<size_t>(a)];
        return cp != 0 ? cp : capital_lookup(letter);
    }
    if (is_upper(letter))
        return capital_lookup(letter);
    if (is_lower(letter))
        return plain_lookup(letter);
    return capital_of_other_byte(letter);
}

// "S" with the number after it: 1, 2 and 3 choose the form; 0 for any
// other number, when the look-ahead decides.
constexpr int32_t sigma_of_number(int32_t n)
{
    switch (n) {
    case 1: return SMALL_SIGMA;
    case 2: return FINAL_SIGMA;
    case 3: return LUNATE_SIGMA;
    default: return 0;
    }
}

// "*S" with the number after it.
constexpr int32_t capital_sigma(int32_t n) { return n == 3 ? CAPITAL_LUNATE_SIGMA : CAPITAL_SIGMA; }

// What one byte of the sigma look-ahead decides.
enum class sigma_decision : uint8_t { undecided, medial, final_form };

// A byte after the first: a letter, medial; a byte outside 32..127 (NUL
// included) or a word end of punctuation_codes, final; anything else, go on.
constexpr sigma_decision sigma_decision_of(int32_t b)
{
    if (is_letter(b))
        return sigma_decision::medial;
    if (b > 127 || b < 32 || is_punctuation_code(b))
        return sigma_decision::final_form;
    return sigma_decision::undecided;
}

// The first byte after the sigma (and its digits): a hyphen there is
// medial too.
constexpr sigma_decision sigma_decision_after(int32_t b)
{
    return b == '-' ? sigma_decision::medial : sigma_decision_of(b);
}

constexpr int32_t sigma_form(sigma_decision d) { return d == sigma_decision::final_form ? FINAL_SIGMA : SMALL_SIGMA; }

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
    character,    // any other byte: its one fixed_character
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

// The character of a byte whose action is "character" (or "hyphen"): a
// Greek consonant (or lower-case letter) in GREEK, anything else as
// other_character.
constexpr int32_t fixed_character(int32_t state, int32_t b)
{
    if (state == GREEK && is_letter(b))
        return plain_lookup(b);
    return other_character(b);
}

// ---------------------------------------------------------------------------
// The readers of the bytes after a code character and after "*"
// ---------------------------------------------------------------------------

// A number has at most this many digits; one more makes it incomplete.
inline constexpr int32_t NUMBER_DIGITS_READ = 31;

// The decimal number at pos of bytes, whose last byte is at last, as getnum
// reads it: its value (0 without digits, saturated at the largest 32-bit
// number rather than overflowing), the position after its digits, and
// whether it is complete. It is not when a 32nd digit is read (those 32
// are consumed) or the digits run past last; its value is then -1.
struct number_read {
    int32_t value;
    int32_t end;
    bool complete;
};

constexpr number_read read_number_in(const unsigned char *bytes, int32_t pos, int32_t last)
{
    int64_t value = 0;
    for (int32_t digits = 0;; digits++) {
        if (pos > last || digits > NUMBER_DIGITS_READ)
            return {-1, pos, false};
        const int32_t b = bytes[pos];
        if (!is_digit(b))
            return {static_cast<int32_t>(value), pos, true};
        value = std::min<int64_t>(value * 10 + (b - '0'), INT32_MAX);
        pos++;
    }
}

// The number at the bound last, and after 32 digits.
namespace number_reading_checks {
constexpr unsigned char digits_then_letter[] = "^12a";
constexpr unsigned char digits_to_the_end[] = "^12";
constexpr unsigned char too_long[] = "^00000000000000000000000000000001 ";
static_assert(read_number_in(digits_then_letter, 1, 3).value == 12 && read_number_in(digits_then_letter, 1, 3).end == 3);
static_assert(read_number_in(digits_then_letter, 3, 3).value == 0 && read_number_in(digits_then_letter, 3, 3).complete);
static_assert(!read_number_in(digits_to_the_end, 1, 2).complete && read_number_in(digits_to_the_end, 1, 2).value == -1);
static_assert(!read_number_in(too_long, 1, 33).complete && read_number_in(too_long, 1, 33).end == 33);
} // namespace number_reading_checks

// The number at pos in input_buffer, up to the buffer end.
inline number_read read_number(int32_t pos) { return read_number_in(input_buffer, pos, INPUT_LAST); }

// The diacritics of a capital: those written between "*" and the letter
// (read_accent_run from the byte after "*"), and, only when there are
// none, those written after the letter at letter_at. Returns the set and
// the first byte after the capital. Bounded by the buffer end alone.
inline accent_run capital_diacritics(const accent_run &before, int32_t letter_at)
{
    if (before.set != 0)
        return {letter_at + 1, before.set};
    return read_accent_run(greek_accent_steps, letter_at + 1);
}
