// The text translator: one run of Beta Code text, up to the next byte with
// the high bit set, into Unicode characters through output_utf.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "accent_reader.h"
#include "hellenic.h"
#include "symbol_tables.h"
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

// The character of the letter after "*" when it is neither a vowel nor "S".
// Any other byte from 32 to 127 gives its plain lookup ("{" and "}" give
// themselves), and the capital lookup when that is 0 and the byte lies in
// its domain (up to 95). NUL, control bytes, the grave accent, "~" and DEL
// give no character (0).
constexpr int32_t capital_consonant(int32_t letter)
{
    if (is_upper(letter))
        return capital_lookup(letter);
    if (is_lower(letter))
        return plain_lookup(letter);
    if (letter >= 32 && letter <= 127) {
        const int32_t cp = plain_lookup(letter);
        return cp != 0 || letter > 95 ? cp : capital_lookup(letter);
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
    } else {
        cp = capital_consonant(letter);
    }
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

// The same for a vowel after "*": its capital vowel table, or the capital.
constexpr int32_t capital_vowel_character(int32_t letter, int32_t a)
{
    const int32_t cp = vowel_tables.capital[static_cast<size_t>(letter)][static_cast<size_t>(a)];
    return cp != 0 ? cp : capital_lookup(letter);
}

// The UTF-8 forms of vowel_character (or, for the capitals,
// capital_vowel_character) for the eight vowels and every diacritic set as
// the reader leaves it (0 to 31): as they are, or with the -U remap already
// applied. Row PLAIN_VOWEL + v holds the
// vowel at place v of accented_chars, so that the translation loop indexes
// the rows by its code for the vowel (defined below) without arithmetic;
// the rows before it stay empty.
inline constexpr size_t VOWEL_ROW_FIRST = 8;
inline constexpr size_t VOWEL_SETS = ACCENT_READ_MASK + 1;

struct vowel_form_table {
    std::array<std::array<utf8_form, VOWEL_SETS>, VOWEL_ROW_FIRST + 8> form{};
    constexpr vowel_form_table(bool tonos, bool capital)
    {
        for (size_t v = 0; v < 8; v++)
            for (int32_t a = 0; a <= ACCENT_READ_MASK; a++) {
                const int32_t set = tonos ? tonos_remap(a) : a;
                form[VOWEL_ROW_FIRST + v][static_cast<size_t>(a)] =
                    utf8_form_of(capital ? capital_vowel_character(accented_chars[v], set)
                                         : vowel_character(accented_chars[v], set));
            }
    }
};

inline constexpr vowel_form_table vowel_forms{false, false};
inline constexpr vowel_form_table tonos_vowel_forms{true, false};
inline constexpr vowel_form_table capital_vowel_forms{false, true};
inline constexpr vowel_form_table tonos_capital_vowel_forms{true, true};

static_assert(sizeof accented_chars == 9);
static_assert(vowel_forms.form[VOWEL_ROW_FIRST][ACCENT_ACUTE].length == 3
              && vowel_forms.form[VOWEL_ROW_FIRST][0].length == 2);
static_assert(tonos_vowel_forms.form[VOWEL_ROW_FIRST][ACCENT_ACUTE].bytes[1] == utf8_form_of(0x03AC).bytes[1]);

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
inline constexpr utf8_form LUNATE_SIGMA_FORM = utf8_form_of(LUNATE_SIGMA);

// The longest form that the text loops write for one character.
inline constexpr int32_t PLAIN_FORM_MAX = 3;

constexpr bool plain_forms_fit()
{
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
    return SMALL_SIGMA_FORM.length <= PLAIN_FORM_MAX && FINAL_SIGMA_FORM.length <= PLAIN_FORM_MAX
        && LUNATE_SIGMA_FORM.length <= PLAIN_FORM_MAX;
}
static_assert(plain_forms_fit());

// What the Roman loop does with a byte, in one 64-bit entry per byte: the
// low 32 bits hold the UTF-8 bytes of its fixed character, the high 32 bits
// a code. A code of 0 to PLAIN_FORM_MAX is the length of that form: the
// loop writes it and goes on, with one load and one test per byte.
// PLAIN_STOP is a byte that the main loop must take. (The capitals of the
// Greek loop use the same kind of entry, with PLAIN_VOWEL + the vowel's
// place in accented_chars for a vowel.)
inline constexpr uint32_t PLAIN_VOWEL = VOWEL_ROW_FIRST;
inline constexpr uint32_t PLAIN_STOP = 18;

static_assert(PLAIN_VOWEL > PLAIN_FORM_MAX && PLAIN_VOWEL + 8 <= PLAIN_STOP);
static_assert((ACCENT_SMOOTH | ACCENT_ROUGH | ACCENT_DIAERESIS | ACCENT_GRAVE | ACCENT_ACUTE | ACCENT_CIRCUMFLEX
               | ACCENT_IOTA_SUBSCRIPT) == ACCENT_READ_MASK);

constexpr uint64_t plain_entry(const utf8_form &form, uint32_t code)
{
    uint64_t bytes = 0;
    for (size_t i = 0; i < UTF8_MAX; i++)
        bytes |= static_cast<uint64_t>(static_cast<unsigned char>(form.bytes[i])) << (8 * i);
    return bytes | static_cast<uint64_t>(code) << 32;
}

// The entries of ROMAN. A letter is an ordinary character here, written at
// once: the bytes that would be its diacritics (and NUL, which the
// diacritic reader passes over) stop the loop instead, which then takes
// back a letter just before them for the main loop to write with its marks.
// The bytes and the code of an entry are kept apart, so that the loop
// loads each without a shift.
struct roman_table {
    std::array<uint32_t, 256> bytes{};
    std::array<uint8_t, 256> code{};
    constexpr roman_table()
    {
        for (size_t b = 0; b < 256; b++) {
            const utf8_form &form = roman_bytes.fixed_form[b];
            const byte_action action = roman_bytes.action[b];
            const bool ordinary = action == byte_action::character || action == byte_action::roman_letter;
            const bool diacritic = roman_accent_steps.step[b] != END_OF_ACCENTS;
            const uint64_t entry =
                plain_entry(form, ordinary && !diacritic ? static_cast<uint32_t>(form.length) : PLAIN_STOP);
            bytes[b] = static_cast<uint32_t>(entry);
            code[b] = static_cast<uint8_t>(entry >> 32);
        }
    }
};

inline constexpr roman_table roman_plain;

// The letter after "*" and its diacritics, in the same kind of entry: a
// vowel is PLAIN_VOWEL + its place (a row of the capital vowel forms), any
// other letter the form of capital_consonant and its length; "S" (which
// reads a number) and the bytes with the high bit set are PLAIN_STOP.
struct capital_table {
    std::array<uint64_t, 256> entry{};
    constexpr capital_table()
    {
        for (int32_t b = 0; b < 256; b++) {
            const utf8_form form = utf8_form_of(b < 0x80 ? capital_consonant(b) : 0);
            uint32_t code = static_cast<uint32_t>(form.length);
            if (b == 'S' || b >= 0x80)
                code = PLAIN_STOP;
            for (uint32_t v = 0; accented_chars[v] != '\0'; v++)
                if (b == accented_chars[v])
                    code = PLAIN_VOWEL + v;
            entry[static_cast<size_t>(b)] = plain_entry(form, code);
        }
    }
};

inline constexpr capital_table capital_letters;

static_assert(capital_letters.entry['A'] >> 32 == PLAIN_VOWEL && capital_letters.entry['P'] >> 32 == 2);
static_assert(capital_letters.entry['S'] >> 32 == PLAIN_STOP && capital_letters.entry['`'] >> 32 == 0);

constexpr bool roman_letters_take_one_byte()
{
    for (int32_t b = 0; b < 256; b++)
        if (is_letter(b) && roman_plain.code[static_cast<size_t>(b)] != 1)
            return false;
    return true;
}
static_assert(roman_letters_take_one_byte());

static_assert(roman_plain.code['a'] == 1 && roman_plain.code['$'] == PLAIN_STOP);
static_assert(roman_plain.code['/'] == PLAIN_STOP && roman_plain.code[' '] == 1);
static_assert(roman_plain.code[0x80] == PLAIN_STOP && roman_plain.code[0] == PLAIN_STOP);

// The decision of which_sigma from the one byte after the sigma when that
// byte settles it: a letter or a hyphen, medial; a word end, final; 0 when
// the look-ahead must go on (which_sigma is then called).
struct sigma_table {
    std::array<uint8_t, 256> decision{};
    constexpr sigma_table()
    {
        for (int32_t b = 0; b < 256; b++)
            decision[static_cast<size_t>(b)] = b == '-' || is_letter(b) ? 1
                                               : b > 127 || b < 32 || is_punctuation_code(b) ? 2
                                                                                              : 0;
    }
};

inline constexpr sigma_table sigma_after;

static_assert(sigma_after.decision['A'] == 1 && sigma_after.decision[' '] == 2 && sigma_after.decision[')'] == 0);

// Writes the UTF-8 bytes of a plain entry at out (room for UTF8_MAX bytes).
inline void put_entry(char *out, uint64_t entry)
{
    const uint32_t bytes = static_cast<uint32_t>(entry);
    std::memcpy(out, &bytes, UTF8_MAX);
}

// Writes a UTF-8 form at out (room for UTF8_MAX bytes); returns the end.
inline char *put_form(char *out, const utf8_form &form)
{
    std::memcpy(out, form.bytes.data(), UTF8_MAX);
    return out + form.length;
}

// The diacritics from q on as get_accents reads them (NUL passed over, up
// to the buffer end): their set, and the position after them. Their values
// OR to at most ACCENT_READ_MASK, so the set needs no mask.
struct diacritic_run {
    const unsigned char *end;
    size_t set;
};

inline diacritic_run read_diacritics(const std::array<int8_t, 256> &steps, const unsigned char *q,
                                     const unsigned char *buffer_end)
{
    size_t set = 0;
    for (; q < buffer_end; q++) {
        const int8_t step = steps[*q];
        if (step == END_OF_ACCENTS)
            break;
        set |= static_cast<size_t>(step);
    }
    return {q, set};
}

// ---------------------------------------------------------------------------
// Greek text: one step per byte, chosen by the byte and the byte before it
// ---------------------------------------------------------------------------
//
// The character of a Greek vowel depends on the diacritics after it, and
// that of a sigma on the byte after it. The Greek loop therefore holds a
// vowel or a sigma back until it sees the next byte: each step looks up the
// pair (byte before, byte) and writes what that pair settles, which is the
// held-back vowel or sigma before (if any) and the byte's own character
// (unless it is held back in its turn). A vowel and one diacritic after it
// are written as the one character of the pair. The ID code of an ordinary
// line, the lone LEAD_NEXT_LINE, is held back the same way, when the loop
// may take line starts: followed by a text byte, it is the line feed of the
// line start. One table lookup, one store and one test per byte, without a
// branch that depends on the text. Everything the pair does not settle is a
// slow step: a second diacritic, a capital, a code or a hyphen, a sigma that
// needs more than one byte of look-ahead or has a number, any other ID code.

// What an ordinary step writes is stored as 4 bytes at once: at most a
// held-back character (2 bytes) and a fixed character (2; the few 3-byte
// ones after a held-back character are slow steps). Four bytes an entry
// keep the table that the text uses small enough for the first-level
// cache.
inline constexpr int32_t PAIR_STORE = 4;
inline constexpr size_t PAIR_COUNT = 256 * 256;

// The step of a pair: 0 or more is the number of bytes to write (the pair's
// bytes, then the next byte); a negative value is a slow step.
inline constexpr int8_t PAIR_STOP = -1;    // write what is held back; the main loop takes the byte
inline constexpr int8_t PAIR_GIVE_BACK = -2; // the main loop takes the held-back byte
inline constexpr int8_t PAIR_RUN = -3;     // a diacritic (or NUL) after a diacritic (or NUL)
inline constexpr int8_t PAIR_CAPITAL = -4; // "*", after what is held back
inline constexpr int8_t PAIR_QUOTATION = -5; // the code character "\"", after what is held back
inline constexpr int8_t PAIR_SIGMA_NUMBER = -6; // a digit after a held-back sigma
inline constexpr int8_t PAIR_LINE = -7;      // a text byte after LEAD_NEXT_LINE, when the line start has a prefix

// Where a slow step keeps the length of what is held back: the last of
// its 4 bytes (the bytes held back are at most 2).
inline constexpr int32_t HELD_LENGTH_SHIFT = 24;

// A byte that the diacritic reader takes in Greek (NUL, which it passes
// over, included).
constexpr bool is_greek_diacritic(int32_t b) { return greek_accent_steps.step[static_cast<size_t>(b)] != END_OF_ACCENTS; }

// The text bytes whose character waits for the next byte.
constexpr bool is_held_back(int32_t b) { return b == 'S' || is_accented_char(b); }

// A byte before the first one of a run, that settles nothing: a byte with
// the high bit set other than LEAD_NEXT_LINE.
inline constexpr int32_t NO_BYTE_BEFORE = 0x81;

static_assert(!is_greek_diacritic(NO_BYTE_BEFORE) && !is_held_back(NO_BYTE_BEFORE) && NO_BYTE_BEFORE != LEAD_NEXT_LINE);

struct pair_bytes {
    uint32_t bytes = 0;
    int32_t length = 0;
    constexpr void append(const utf8_form &form)
    {
        for (int32_t i = 0; i < form.length; i++)
            bytes |= static_cast<uint32_t>(static_cast<unsigned char>(form.bytes[static_cast<size_t>(i)]))
                     << (8 * (length + i));
        length += form.length;
    }
    // The bytes with their length in the last byte when that is free, where
    // a slow step finds it (an ordinary step ignores what it stores past
    // its length).
    constexpr uint32_t with_length() const
    {
        return length < PAIR_STORE ? bytes | static_cast<uint32_t>(length) << HELD_LENGTH_SHIFT : bytes;
    }
};

struct pair_step {
    uint32_t bytes;
    int8_t step;
};

constexpr pair_step ordinary_step(const pair_bytes &b) { return {b.with_length(), static_cast<int8_t>(b.length)}; }
constexpr pair_step slow_step(const pair_bytes &b, int8_t step) { return {b.with_length(), step}; }

// The step of the pair (before, byte), with the vowel forms of one -U
// setting; with lines, the lone LEAD_NEXT_LINE is held back.
constexpr pair_step pair_step_of(int32_t before, int32_t byte, const vowel_form_table &forms, bool lines)
{
    pair_bytes held;
    if (is_accented_char(before)) {
        const size_t row = VOWEL_ROW_FIRST + greek_bytes.vowel_number[static_cast<size_t>(before)];
        if (is_greek_diacritic(byte)) {
            held.append(forms.form[row][static_cast<size_t>(greek_accent_steps.step[static_cast<size_t>(byte)])]);
            return ordinary_step(held);
        }
        held.append(forms.form[row][0]);
    } else if (before == 'S') {
        // translate_sigma: a digit starts a number; otherwise the
        // look-ahead, when this byte settles it.
        const uint8_t decision = sigma_after.decision[static_cast<size_t>(byte)];
        if (is_digit(byte))
            return slow_step(held, PAIR_SIGMA_NUMBER);
        if (decision == 0)
            return slow_step(held, PAIR_GIVE_BACK);
        held.append(decision == 2 ? FINAL_SIGMA_FORM : SMALL_SIGMA_FORM);
    } else if (is_greek_diacritic(before) && is_greek_diacritic(byte)) {
        return slow_step(held, PAIR_RUN);
    } else if (before == LEAD_NEXT_LINE) {
        // Only reached with lines. A text byte after it: the line start
        // (the block scanner's fast path); anything else goes to the
        // ID-code decoder.
        if (byte == 0 || byte >= 0x80)
            return slow_step(held, PAIR_GIVE_BACK);
        held.append(utf8_form_of('\n'));
    }
    switch (greek_bytes.action[static_cast<size_t>(byte)]) {
    case byte_action::end_of_run:
        return lines && byte == LEAD_NEXT_LINE ? ordinary_step(held) : slow_step(held, PAIR_STOP);
    case byte_action::capital:
        return slow_step(held, PAIR_CAPITAL);
    case byte_action::escape_code:
        return slow_step(held, byte == '"' ? PAIR_QUOTATION : PAIR_STOP);
    case byte_action::hyphen:
    case byte_action::roman_letter:
        return slow_step(held, PAIR_STOP);
    case byte_action::greek_vowel:
    case byte_action::sigma:
    case byte_action::skip:
        break;
    case byte_action::character:
        if (held.length + greek_bytes.fixed_form[static_cast<size_t>(byte)].length > PAIR_STORE)
            return slow_step(held, PAIR_STOP);
        held.append(greek_bytes.fixed_form[static_cast<size_t>(byte)]);
        break;
    }
    return ordinary_step(held);
}

// The pairs, indexed by the byte before | the byte << 8, for one -U
// setting (the vowels' forms, and so the lengths of some steps, differ):
// the bytes, and the steps for each way of taking line starts. The bytes
// are the same either way (the pairs after LEAD_NEXT_LINE are only reached
// with lines), which the table checks as it is built.
struct greek_pair_table {
    std::array<uint32_t, PAIR_COUNT> bytes{};
    std::array<int8_t, PAIR_COUNT> step{};
    std::array<int8_t, PAIR_COUNT> line_step{};
    std::array<int8_t, PAIR_COUNT> prefixed_line_step{};
    bool same_bytes = true;
    constexpr explicit greek_pair_table(const vowel_form_table &forms)
    {
        for (int32_t byte = 0; byte < 256; byte++)
            for (int32_t before = 0; before < 256; before++) {
                const size_t index = static_cast<size_t>(before | byte << 8);
                const pair_step with_lines = pair_step_of(before, byte, forms, true);
                const pair_step without = pair_step_of(before, byte, forms, false);
                bytes[index] = with_lines.bytes;
                line_step[index] = with_lines.step;
                step[index] = without.step;
                // A line start that prints more than the line feed is a
                // slow step, whatever the text byte.
                prefixed_line_step[index] =
                    before == LEAD_NEXT_LINE && byte != 0 && byte < 0x80 ? PAIR_LINE : with_lines.step;
                if (before != LEAD_NEXT_LINE && without.bytes != with_lines.bytes)
                    same_bytes = false;
            }
    }
};

inline constexpr greek_pair_table greek_pairs{vowel_forms};
inline constexpr greek_pair_table tonos_greek_pairs{tonos_vowel_forms};

static_assert(greek_pairs.same_bytes && tonos_greek_pairs.same_bytes);

constexpr size_t pair_index(int32_t before, int32_t byte) { return static_cast<size_t>(before | byte << 8); }


static_assert(greek_pairs.step[pair_index('A', ')')] == 3 && greek_pairs.step[pair_index('A', 'N')] == 4);
static_assert(greek_pairs.step[pair_index('S', ' ')] == 3 && greek_pairs.step[pair_index('S', '1')] == PAIR_SIGMA_NUMBER);
static_assert(greek_pairs.step[pair_index('S', ')')] == PAIR_GIVE_BACK && greek_pairs.step[pair_index('N', '"')] == PAIR_QUOTATION);
static_assert(greek_pairs.step[pair_index(')', '/')] == PAIR_RUN && greek_pairs.step[pair_index('N', '/')] == 1);
static_assert(greek_pairs.step[pair_index('N', 'A')] == 0 && greek_pairs.step[pair_index('A', 0x80)] == PAIR_STOP);
static_assert(greek_pairs.line_step[pair_index('A', 0x80)] == 2 && greek_pairs.line_step[pair_index(0x80, 'N')] == 3);
static_assert(greek_pairs.line_step[pair_index(0x80, 0)] == PAIR_GIVE_BACK);
static_assert(greek_pairs.prefixed_line_step[pair_index(0x80, '*')] == PAIR_LINE
              && greek_pairs.prefixed_line_step[pair_index(0x80, 0x80)] == PAIR_GIVE_BACK);
static_assert(greek_pairs.bytes[pair_index('A', 0x80)] >> HELD_LENGTH_SHIFT == 2);
static_assert(tonos_greek_pairs.step[pair_index('A', '/')] == 2 && greek_pairs.step[pair_index('A', '/')] == 3);

// The pair index of the bytes at p - 1 and p, in one 16-bit load.
inline size_t pair_at(const unsigned char *p)
{
    uint16_t pair;
    std::memcpy(&pair, p - 1, sizeof pair);
    if constexpr (std::endian::native == std::endian::big)
        pair = static_cast<uint16_t>(pair >> 8 | pair << 8);
    return pair;
}

// Writes the bytes of a step at out (room for PAIR_STORE bytes).
inline void put_pair(char *out, uint32_t bytes) { std::memcpy(out, &bytes, PAIR_STORE); }

// The bytes LEAD_NEXT_LINE between from and to. With SSE2, 64 at a time in
// four vectors of byte sums: each lane of a sum counts one column, for at
// most 255 rows, and sums of absolute differences add the lanes up.
int32_t count_line_codes(const unsigned char *from, const unsigned char *to)
{
    int32_t count = 0;
#if defined(__SSE2__)
    const __m128i lead = _mm_set1_epi8(static_cast<char>(LEAD_NEXT_LINE));
    const __m128i zero = _mm_setzero_si128();
    // A lane that holds the byte compares as all ones: minus one.
    auto count_row = [&](__m128i sums, const unsigned char *row) {
        return _mm_sub_epi8(sums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), lead));
    };
    auto add_lanes = [&](__m128i sums) {
        const __m128i total = _mm_sad_epu8(sums, zero);
        return _mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total));
    };
    while (to - from >= 64) {
        const unsigned char *rows_end = from + std::min<ptrdiff_t>((to - from) / 64, 255) * 64;
        __m128i a = zero, b = zero, c = zero, d = zero;
        for (; from < rows_end; from += 64) {
            a = count_row(a, from);
            b = count_row(b, from + 16);
            c = count_row(c, from + 32);
            d = count_row(d, from + 48);
        }
        count += add_lanes(a) + add_lanes(b) + add_lanes(c) + add_lanes(d);
    }
    if (to - from >= 16) {
        __m128i sums = zero;
        for (; to - from >= 16; from += 16)
            sums = count_row(sums, from);
        count += add_lanes(sums);
    }
#endif
    for (; from < to; from++)
        count += *from == LEAD_NEXT_LINE;
    return count;
}

// What the block scanner's fast path for the ordinary line code does to the
// state, for each LEAD_NEXT_LINE that a text loop took between from and
// to: command 0 on level z (a count, or the last letter of its text, moves
// on by one for each), and the line start.
void take_line_count(int32_t lines);

void take_line_codes(const unsigned char *from, const unsigned char *to)
{
    take_line_count(count_line_codes(from, to));
}

// The same for a count of line codes taken.
void take_line_count(int32_t lines)
{
    if (lines == 0)
        return;
    id_process = 1;
    id_command = 0;
    id_level = LEVEL_Z;
    advance_citation_by(LEVEL_Z, lines);
    start_new_line = 0;
}

// The most that a line start with a prefix writes: the line feed and the
// longest prefix.
inline constexpr int32_t LINE_START_MAX = 1 + OUTBUF_SIZE;

// The line start of the ID code LEAD_NEXT_LINE, as the block scanner's fast
// path and open_line write it when the options give it a prefix: command 0
// on level z, the line feed (none with -N) and the citation prefix, into
// output_buffer at optr (room for LINE_START_MAX bytes). The prefix may
// print a message, which writes out the output of earlier scans first and
// so moves the rest of the buffer: the caller passes its output position
// in optr and takes it back from there.
void take_prefixed_line_start()
{
    id_process = 1;
    id_command = 0;
    id_level = LEVEL_Z;
    advance_citation(LEVEL_Z);
    if (!opt_nospace)
        output_buffer[optr++] = '\n';
    append_citation_prefix();
    start_new_line = 0;
    betastate = opt_roman ? ROMAN : GREEK;
}

// The line start that the next LEAD_NEXT_LINE of a run of the Greek or the
// Roman loop writes, kept when the options' prefix ends in the number of level z (at
// least 1, no text) and a tab: up to the next line start of the run only z
// moves on (the run takes no other ID code), so each line start is the one
// before with that number one higher. The loop copies NEXT_LINE_MAX bytes
// at once and counts only length of them.
inline constexpr int32_t NEXT_LINE_MAX = 32;

// The room that a line start from next takes, in input bytes of
// PLAIN_FORM_MAX output bytes.
inline constexpr int32_t NEXT_LINE_COST = (NEXT_LINE_MAX + PLAIN_FORM_MAX - 1) / PLAIN_FORM_MAX;

// The highest number of level z from which a kept line start is used: one
// run takes fewer line codes than a chunk has bytes, so up to the end of
// the run z's number stays below the limit where counting stops, and the
// copies of the line start that add one each time stay right.
inline constexpr int32_t NEXT_LINE_NUMBER_MAX = CITATION_NUMBER_MAX - INPUT_SIZE;

struct next_line_start {
    bool kept;      // the options' prefix ends in z's number
    bool ready;     // bytes hold the next line start
    int32_t length; // the line feed (none with -N) and the prefix
    alignas(16) char bytes[NEXT_LINE_MAX];
};

// Moves the number of level z in next on by one; next is no longer ready
// when the number would take one more digit.
void bump_line_number_carrying(next_line_start &next);

inline void bump_line_number(next_line_start &next)
{
    char &last = next.bytes[next.length - 2];
    if (last != '9') [[likely]]
        ++last;
    else
        bump_line_number_carrying(next);
}

[[gnu::noinline]] void bump_line_number_carrying(next_line_start &next)
{
    char *const first = next.bytes + (opt_nospace ? 0 : 1);
    char *digit = next.bytes + next.length - 2;
    while (digit >= first && *digit == '9')
        *digit-- = '0';
    next.ready = digit >= first && is_digit(*digit);
    if (next.ready)
        ++*digit;
}

// The line start in next, at out (room for NEXT_LINE_MAX bytes, which
// spare gives up): z's number moves on, and next with it. Returns the new
// output position.
inline char *put_next_line_start(char *out, next_line_start &next, int32_t &spare)
{
    std::memcpy(out, next.bytes, NEXT_LINE_MAX);
    icitation[LEVEL_Z]++;
    spare -= NEXT_LINE_COST;
    out += next.length;
    bump_line_number(next);
    return out;
}

// The line start of LEAD_NEXT_LINE with a prefix, at out (room for
// LINE_START_MAX bytes), written through take_prefixed_line_start; returns
// the new output position. When the options' prefix ends in z's number,
// the line start is kept in next, one number higher, for the next line of
// the run. Out of line: the loop's registers stay free.
[[gnu::noinline]] char *open_prefixed_line(char *out, next_line_start &next)
{
    optr = static_cast<int32_t>(out - output_buffer);
    take_prefixed_line_start();
    char *const line = out;
    out = output_buffer + optr;
    // Only a custom prefix can print a message (and so move the buffer);
    // a kept prefix is never one.
    next.ready = false;
    if (next.kept && citation[LEVEL_Z][0] == '\0' && icitation[LEVEL_Z] >= 1
        && icitation[LEVEL_Z] <= NEXT_LINE_NUMBER_MAX && out - line <= NEXT_LINE_MAX) {
        next.length = static_cast<int32_t>(out - line);
        std::memcpy(next.bytes, line, static_cast<size_t>(next.length));
        next.ready = true;
        bump_line_number(next);
    }
    return out;
}

// The ID state that a line start from next leaves: command 0 on level z
// (whose number the loop moves on itself).
void take_line_state()
{
    id_process = 1;
    id_command = 0;
    id_level = LEVEL_Z;
    start_new_line = 0;
}

// At the start of a run: the line start of the next LEAD_NEXT_LINE in
// next, when the options' prefix ends in z's number (no text) and no work
// header is due: the prefix as it stands, with that number one higher.
void prepare_next_line_start(next_line_start &next)
{
    next.ready = false;
    if (!next.kept || book_change != 0 || citation[LEVEL_Z][0] != '\0' || icitation[LEVEL_Z] < 0
        || icitation[LEVEL_Z] > NEXT_LINE_NUMBER_MAX)
        return;
    icitation[LEVEL_Z]++;
    const char *prefix = citation_prefix();
    icitation[LEVEL_Z]--;
    const int32_t feed = opt_nospace ? 0 : 1;
    const int32_t length = static_cast<int32_t>(std::strlen(prefix)) + feed;
    if (length > NEXT_LINE_MAX)
        return;
    next.bytes[0] = '\n';
    std::memcpy(next.bytes + feed, prefix, static_cast<size_t>(length - feed));
    next.length = length;
    next.ready = true;
}

// The run of Greek text from iptr up to end, step by step (see above), for
// the -U setting Tonos. With a LineMode other than LINES_NONE, ordinary
// line starts are taken here too, as the block scanner would take them:
// with LINES_PLAIN as ordinary steps (a line feed, no prefix), with
// LINES_PREFIXED as slow steps that write the line start of the options. Stops at the first byte that
// the main loop must take, and where the output buffer would need writing
// out.
template <bool Tonos, int32_t LineMode>
[[gnu::noinline]] void translate_greek_run(int32_t end)
{
    const greek_pair_table &pairs = Tonos ? tonos_greek_pairs : greek_pairs;
    const std::array<uint32_t, PAIR_COUNT> &pair_bytes = pairs.bytes;
    const std::array<int8_t, PAIR_COUNT> &pair_steps = LineMode == LINES_PLAIN      ? pairs.line_step
                                                       : LineMode == LINES_PREFIXED ? pairs.prefixed_line_step
                                                                                    : pairs.step;
    const auto &forms = (Tonos ? tonos_vowel_forms : vowel_forms).form;
    const auto &capital_forms = (Tonos ? tonos_capital_vowel_forms : capital_vowel_forms).form;
    const std::array<int8_t, 256> &steps = greek_accent_steps.step;
    const unsigned char *const buffer_end = input_buffer + INPUT_SIZE;
    const unsigned char *const start = input_buffer + iptr;
    const unsigned char *p = start;
    char *out = output_buffer + optr;
    // Every character takes at least one input byte and at most
    // PLAIN_FORM_MAX output bytes (a held-back one too, when it is
    // written), so up to this position the output buffer keeps room for the
    // PAIR_STORE bytes of every step; from there on the main loop takes the
    // bytes one by one. The loop also stops short of the buffer's last byte.
    const int32_t room = OUTPUT_SIZE - PAIR_STORE - optr;
    const int32_t stop = room < 0 ? iptr : std::min({end, iptr + room / PLAIN_FORM_MAX, INPUT_LAST});
    const unsigned char *limit = input_buffer + stop;
    // The room beyond limit, in input bytes of PLAIN_FORM_MAX output
    // bytes: a line start from next takes NEXT_LINE_COST of them.
    int32_t spare = room < 0 ? 0 : iptr + room / PLAIN_FORM_MAX - stop;

    // A diacritic (or NUL) at p after a diacritic (or NUL) at p - 1. After
    // a vowel that this loop held back, the vowel was written with the
    // run's first diacritic (or bare, after a NUL); it is written again
    // with the whole run, read as far as the reader reads it. After
    // anything else they are characters of their own.
    auto extend_run = [&] {
        // Mostly a vowel with two diacritics, after which the run ends.
        if (p - 2 >= start && p + 1 < buffer_end && is_accented_char(p[-2]) && !is_greek_diacritic(p[1])) {
            const auto &vowel = forms[VOWEL_ROW_FIRST + greek_bytes.vowel_number[p[-2]]];
            const size_t before = static_cast<size_t>(steps[p[-1]]);
            out -= vowel[before].length;
            out = put_form(out, vowel[before | static_cast<size_t>(steps[p[0]])]);
            p++;
            return;
        }
        const unsigned char *first = p - 1;
        while (first > start && is_greek_diacritic(first[-1]))
            first--;
        if (first > start && is_accented_char(first[-1])) {
            const auto &vowel = forms[VOWEL_ROW_FIRST + greek_bytes.vowel_number[first[-1]]];
            const diacritic_run before = read_diacritics(steps, first, p);
            const diacritic_run run = read_diacritics(steps, p, buffer_end);
            out -= vowel[before.set].length;
            out = put_form(out, vowel[before.set | run.set]);
            p = run.end;
        } else {
            for (; p < limit && is_greek_diacritic(*p); p++)
                out = put_form(out, greek_bytes.fixed_form[*p]);
        }
    };

    // The quotation code at p and its number, as handle_escape_codes takes
    // it: the mark of the number, opening or closing. Numbers of more than
    // two digits, or that the buffer end cuts, and the traces of -S are
    // left to the main loop (false, with nothing done).
    auto take_quotation = [&](const unsigned char *&at) {
        const unsigned char *q = at + 1;
        int32_t n = 0;
        for (int32_t digits = 0; digits < 3 && q < buffer_end && is_digit(*q); digits++, q++)
            n = n * 10 + (*q - '0');
        if (q >= buffer_end || is_digit(*q) || opt_debug_special)
            return false;
        if (n < QUOTATION_NUMBERS) {
            const size_t number = static_cast<size_t>(n);
            const int32_t mark = quotation_open[number] ? quotation_close_symbol[number] : quotation_open_symbol[number];
            quotation_open[number] = !quotation_open[number];
            out = put_form(out, utf8_form_of(mark));
        }
        at = q;
        return true;
    };

    // What a slow step holds back is written first, as its bytes give it.
    auto put_held = [](char *&at, uint32_t held) {
        put_pair(at, held);
        at += static_cast<int32_t>(held >> HELD_LENGTH_SHIFT);
    };

    // "*" at p, its diacritics, the letter, and the diacritics after it
    // when none came before, as translate_capital reads them; true with p
    // after them, before the limit. A "*" without a letter before the
    // buffer end, and a capital sigma, are left to it (false, with nothing
    // done), as is a capital that reaches the limit (false, after it).
    auto take_capital = [&](const unsigned char *&at) {
        diacritic_run run = read_diacritics(steps, at + 1, buffer_end);
        if (run.end == buffer_end)
            return false;
        const uint64_t letter = capital_letters.entry[*run.end];
        const uint32_t kind = static_cast<uint32_t>(letter >> 32);
        if (kind == PLAIN_STOP)
            return false;
        at = run.end + 1;
        const bool marked_before = run.set != 0;
        if (!marked_before) {
            run = read_diacritics(steps, at, buffer_end);
            at = run.end;
        }
        if (kind <= PLAIN_FORM_MAX) {
            put_entry(out, letter);
            out += kind;
        } else {
            out = put_form(out, capital_forms[kind][run.set]);
        }
        // Diacritics after a letter that had some before it are
        // characters of their own, and the byte after the capital owes
        // nothing to the letter.
        if (marked_before)
            for (; at < limit && is_greek_diacritic(*at); at++)
                out = put_form(out, greek_bytes.fixed_form[*at]);
        return at < limit;
    };

    // The next line start of this run, once one has been written.
    next_line_start next{LineMode == LINES_PREFIXED && !opt_roman && prefix_ends_in_level_z(), false, 0, {}};

    // True when the byte before p, if held back, is still owed.
    bool owed = false;
    // The first byte: nothing before it is held back (the main loop took
    // it), so it is looked up after NO_BYTE_BEFORE.
    size_t index = pair_index(NO_BYTE_BEFORE, p < limit ? *p : 0);
    while (p < limit) {
        int8_t step = pair_steps[index];
        if (step >= 0) [[likely]] {
            put_pair(out, pair_bytes[index]);
            out += step;
            p++;
            // Then two steps at a time while neither is slow: one test
            // and one loop end for both.
            while (p + 1 < limit) {
                const size_t first = pair_at(p);
                const size_t second = pair_at(p + 1);
                const int8_t first_step = pair_steps[first];
                const int8_t second_step = pair_steps[second];
                if ((first_step | second_step) < 0) {
                    // The first may be ordinary: taken without a branch
                    // (a slow step's bytes are written over later), so
                    // that the slow step comes next.
                    const bool first_ordinary = first_step >= 0;
                    put_pair(out, pair_bytes[first]);
                    out += first_ordinary ? first_step : 0;
                    p += first_ordinary;
                    break;
                }
                put_pair(out, pair_bytes[first]);
                out += first_step;
                put_pair(out, pair_bytes[second]);
                out += second_step;
                p += 2;
            }
            owed = true;
            index = pair_at(p);
            step = pair_steps[index];
            // Where the two-step loop ran into the limit; else the slow
            // step that stopped it follows at once.
            if (step >= 0 || p >= limit)
                continue;
        }
        // A slow step: one jump on its kind.
        owed = false;
        switch (step) {
        case PAIR_LINE:
            // The 0x80 before p opens a line with a prefix, as the block
            // scanner's fast path and open_line do it. After the first in
            // the run, mostly a copy of next: the ID state is already what
            // command 0 leaves, up to z's number.
            if (next.ready && spare >= NEXT_LINE_COST) [[likely]] {
                out = put_next_line_start(out, next, spare);
                index = pair_index(NO_BYTE_BEFORE, *p);
                continue;
            }
            // The first: when the longest line start fits the output
            // buffer and no work header is due.
            if (output_buffer + OUTPUT_SIZE - out < LINE_START_MAX + PAIR_STORE || book_change != 0) {
                p--;
                goto run_end;
            }
            out = open_prefixed_line(out, next);
            if (betastate != GREEK)
                goto run_end;
            {
                const int32_t left = OUTPUT_SIZE - PAIR_STORE - static_cast<int32_t>(out - output_buffer);
                const int32_t room_stop = static_cast<int32_t>(p - input_buffer) + left / PLAIN_FORM_MAX;
                const int32_t limit_stop = static_cast<int32_t>(limit - input_buffer);
                spare = std::max(0, room_stop - limit_stop);
                limit = input_buffer + std::min(limit_stop, room_stop);
            }
            if (p >= limit)
                goto run_end;
            index = pair_index(NO_BYTE_BEFORE, *p);
            continue;
        case PAIR_RUN:
            extend_run();
            if (p >= limit)
                goto run_end;
            index = pair_at(p);
            continue;
        case PAIR_SIGMA_NUMBER: {
            // translate_sigma with a one-digit number: 1, 2 and 3 choose
            // the form; any other number, and more digits, are left to it.
            const int32_t n = *p - '0';
            if (n < 1 || n > 3 || is_digit(p[1])) {
                p--;
                goto run_end;
            }
            out = put_form(out, n == 1 ? SMALL_SIGMA_FORM : n == 2 ? FINAL_SIGMA_FORM : LUNATE_SIGMA_FORM);
            p++;
            if (p >= limit)
                goto run_end;
            index = pair_at(p);
            continue;
        }
        case PAIR_QUOTATION:
            put_held(out, pair_bytes[index]);
            if (!take_quotation(p) || p >= limit)
                goto run_end;
            index = pair_at(p);
            continue;
        case PAIR_CAPITAL:
            put_held(out, pair_bytes[index]);
            if (!take_capital(p))
                goto run_end;
            index = pair_index(NO_BYTE_BEFORE, *p);
            continue;
        case PAIR_STOP:
            put_held(out, pair_bytes[index]);
            goto run_end;
        default: // PAIR_GIVE_BACK
            p--;
            goto run_end;
        }
    }
run_end:
    // A byte still held back at the end goes back to the main loop (or the
    // block scanner), which reads what follows it: nothing of it has been
    // written. A vowel's diacritics that go on past the end are read to
    // their end.
    if (owed && p > start) {
        if (is_held_back(p[-1]) || (LineMode != LINES_NONE && p[-1] == LEAD_NEXT_LINE))
            p--;
        else if (is_greek_diacritic(p[-1]) && is_greek_diacritic(*p))
            extend_run();
    }
    if constexpr (LineMode == LINES_PLAIN)
        take_line_codes(start, p);
    iptr = static_cast<int32_t>(p - input_buffer);
    optr = static_cast<int32_t>(out - output_buffer);
}

// Translates the Roman text from iptr up to end that the main loop would
// write byte by byte as fixed characters or letters without diacritics, in
// one loop that keeps the input and output positions in locals (a store
// into output_buffer could change any global, so the compiler would read
// them again for every byte). With a LineMode other than LINES_NONE (only
// with -r, where a line start leaves the text Roman), ordinary line codes
// are taken too, as the block scanner would take them: with LINES_PLAIN as
// a line feed, with LINES_PREFIXED from the kept next line start when there
// is one. It stops at any other byte, and where the output buffer would
// need writing out; the main loop takes it from there. Kept out of line:
// inlined into beta_code, the loop's registers would be spilled around the
// rest of the translator.
template <int32_t LineMode>
[[gnu::noinline]] void translate_roman_run(int32_t end)
{
    const std::array<uint32_t, 256> &bytes = roman_plain.bytes;
    const std::array<uint8_t, 256> &codes = roman_plain.code;
    const std::array<int8_t, 256> &roman_steps = roman_accent_steps.step;
    const unsigned char *const start = input_buffer + iptr;
    const unsigned char *p = start;
    char *out = output_buffer + optr;
    // Every character here takes one input byte and at most PLAIN_FORM_MAX
    // output bytes, so up to this position the output buffer keeps room for
    // UTF8_MAX bytes before each character, as append_utf8 requires. The
    // loop also stops short of the buffer's last byte (the main loop takes
    // it), so that the byte after the current one is always there.
    const int32_t room = OUTPUT_SIZE - UTF8_MAX - optr;
    const int32_t stop = room < 0 ? iptr : std::min({end, iptr + room / PLAIN_FORM_MAX, INPUT_LAST});
    const unsigned char *const limit = input_buffer + stop;
    // As in the Greek loop: the room beyond limit for line starts from
    // next, and whether one was taken.
    int32_t spare = room < 0 ? 0 : iptr + room / PLAIN_FORM_MAX - stop;
    next_line_start next{LineMode == LINES_PREFIXED && prefix_ends_in_level_z(), false, 0, {}};
    if constexpr (LineMode == LINES_PREFIXED)
        prepare_next_line_start(next);
    // A work header is due at the next line start: the block scanner
    // writes it.
    const bool lines = LineMode != LINES_NONE && book_change == 0;
    bool lines_taken = false;
    int32_t plain_lines = 0;
    for (;;) {
        // Two bytes at a time while neither stops the loop; of two where
        // one does, the first is taken without a branch when it may be.
        while (p + 1 < limit) {
            const uint32_t first_code = codes[p[0]];
            const uint32_t second_code = codes[p[1]];
            if ((first_code | second_code) > PLAIN_FORM_MAX) {
                const bool first_ordinary = first_code <= PLAIN_FORM_MAX;
                put_pair(out, bytes[p[0]]);
                out += first_ordinary ? first_code : 0;
                p += first_ordinary;
                break;
            }
            put_pair(out, bytes[p[0]]);
            out += first_code;
            put_pair(out, bytes[p[1]]);
            out += second_code;
            p += 2;
        }
        if (p + 1 == limit && codes[*p] <= PLAIN_FORM_MAX) {
            put_pair(out, bytes[*p]);
            out += codes[*p];
            p++;
        }
        // The lone line code before a text byte, as take_next_line_code
        // and open_line take it.
        if (!lines || p + 1 >= limit || *p != LEAD_NEXT_LINE || p[1] == 0 || p[1] >= 0x80)
            break;
        if constexpr (LineMode == LINES_PLAIN) {
            *out++ = '\n';
            plain_lines++;
        } else {
            if (!next.ready || spare < NEXT_LINE_COST)
                break;
            out = put_next_line_start(out, next, spare);
            lines_taken = true;
        }
        p++;
    }
    // A letter followed by what the diacritic reader would take goes back
    // to the main loop, which writes it with its marks (its form is its one
    // byte).
    if (p > start && is_letter(p[-1]) && roman_steps[*p] != END_OF_ACCENTS) {
        p--;
        out--;
    }
    // Every letter written here had no diacritics, as get_accents leaves
    // accents after it.
    for (const unsigned char *q = p; q > start;)
        if (is_letter(*--q)) {
            accents = 0;
            break;
        }
    if constexpr (LineMode == LINES_PLAIN)
        take_line_count(plain_lines);
    if (lines_taken)
        take_line_state();
    iptr = static_cast<int32_t>(p - input_buffer);
    optr = static_cast<int32_t>(out - output_buffer);
}

void translate_plain_run(int32_t state, int32_t end)
{
    if (quasi_bracket_code != 0 || !fast_paths)
        return;
    if (state == ROMAN) {
        switch (roman_line_starts) {
        case LINES_NONE: translate_roman_run<LINES_NONE>(end); break;
        case LINES_PLAIN: translate_roman_run<LINES_PLAIN>(end); break;
        default: translate_roman_run<LINES_PREFIXED>(end); break;
        }
        return;
    }
    switch (line_starts_in_text * 2 + (opt_U370 ? 1 : 0)) {
    case LINES_NONE * 2: translate_greek_run<false, LINES_NONE>(end); break;
    case LINES_NONE * 2 + 1: translate_greek_run<true, LINES_NONE>(end); break;
    case LINES_PLAIN * 2: translate_greek_run<false, LINES_PLAIN>(end); break;
    case LINES_PLAIN * 2 + 1: translate_greek_run<true, LINES_PLAIN>(end); break;
    case LINES_PREFIXED * 2: translate_greek_run<false, LINES_PREFIXED>(end); break;
    default: translate_greek_run<true, LINES_PREFIXED>(end); break;
    }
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
        translate_plain_run(betastate, end);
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
    if (result < 0) {
        write_earlier_output();
        std::perror("\ndid not complete number\n");
    }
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
