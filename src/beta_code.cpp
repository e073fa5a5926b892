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

// The character of the letter after "*" when it is neither a vowel nor "S".
// NUL, control bytes, the grave accent, "~" and DEL give no character (0).
constexpr int32_t capital_consonant(int32_t letter)
{
    if (is_upper(letter))
        return capital_lookup(letter);
    if (is_lower(letter))
        return plain_lookup(letter);
    if (letter >= 32 && letter <= 95) {
        const int32_t cp = plain_lookup(letter);
        return cp != 0 ? cp : capital_lookup(letter);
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

// The longest form that translate_plain_run writes for one character.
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
    return SMALL_SIGMA_FORM.length <= PLAIN_FORM_MAX && FINAL_SIGMA_FORM.length <= PLAIN_FORM_MAX;
}
static_assert(plain_forms_fit());

// What translate_plain_run does with a byte, in one 64-bit entry per byte:
// the low 32 bits hold the UTF-8 bytes of its fixed character, the high 32
// bits a code. A code of 0 to PLAIN_FORM_MAX is the length of that form: the
// loop writes it and goes on, with one load and one test per byte. Larger
// codes name the other kinds of plain text, and PLAIN_STOP a byte that the
// main loop must take.
inline constexpr uint32_t PLAIN_VOWEL = VOWEL_ROW_FIRST; // + the vowel's place in accented_chars
inline constexpr uint32_t PLAIN_SIGMA = 16;
inline constexpr uint32_t PLAIN_CAPITAL = 17; // "*" in GREEK
inline constexpr uint32_t PLAIN_STOP = 18;

static_assert(PLAIN_VOWEL > PLAIN_FORM_MAX && PLAIN_VOWEL + 8 <= PLAIN_SIGMA);
static_assert((ACCENT_SMOOTH | ACCENT_ROUGH | ACCENT_DIAERESIS | ACCENT_GRAVE | ACCENT_ACUTE | ACCENT_CIRCUMFLEX
               | ACCENT_IOTA_SUBSCRIPT) == ACCENT_READ_MASK);

// The length of every bare vowel's form (no diacritics, no -U remap, which
// leaves the empty set alone): the loop adds it without a lookup.
inline constexpr int32_t BARE_VOWEL_LENGTH = 2;

constexpr bool bare_vowels_have_one_length()
{
    for (size_t v = 0; v < 8; v++)
        if (vowel_forms.form[VOWEL_ROW_FIRST + v][0].length != BARE_VOWEL_LENGTH
            || tonos_vowel_forms.form[VOWEL_ROW_FIRST + v][0].length != BARE_VOWEL_LENGTH
            || greek_bytes.fixed_form[static_cast<unsigned char>(accented_chars[v])].bytes
                   != vowel_forms.form[VOWEL_ROW_FIRST + v][0].bytes)
            return false;
    return true;
}
static_assert(bare_vowels_have_one_length());

constexpr uint64_t plain_entry(const utf8_form &form, uint32_t code)
{
    uint64_t bytes = 0;
    for (size_t i = 0; i < UTF8_MAX; i++)
        bytes |= static_cast<uint64_t>(static_cast<unsigned char>(form.bytes[i])) << (8 * i);
    return bytes | static_cast<uint64_t>(code) << 32;
}

// The entries of one text state. In ROMAN a letter is an ordinary
// character here, written at once: the bytes that would be its diacritics
// (and NUL, which the diacritic reader passes over) stop the loop instead,
// which then takes back a letter just before them for the main loop to
// write with its marks.
struct plain_table {
    std::array<uint64_t, 256> entry{};
    constexpr plain_table(const byte_table &bytes, int32_t state)
    {
        for (size_t b = 0; b < 256; b++) {
            const utf8_form &form = bytes.fixed_form[b];
            switch (bytes.action[b]) {
            case byte_action::character:
            case byte_action::roman_letter:
                entry[b] = plain_entry(form, static_cast<uint32_t>(form.length));
                break;
            case byte_action::greek_vowel:
                entry[b] = plain_entry(form, PLAIN_VOWEL + bytes.vowel_number[b]);
                break;
            case byte_action::sigma:
                entry[b] = plain_entry(form, PLAIN_SIGMA);
                break;
            case byte_action::capital:
                entry[b] = plain_entry(form, PLAIN_CAPITAL);
                break;
            default:
                entry[b] = plain_entry(form, PLAIN_STOP);
                break;
            }
            if (state == ROMAN && roman_accent_steps.step[b] != END_OF_ACCENTS)
                entry[b] = plain_entry(form, PLAIN_STOP);
        }
    }
};

inline constexpr plain_table greek_plain{greek_bytes, GREEK};
inline constexpr plain_table roman_plain{roman_bytes, ROMAN};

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
        if (is_letter(b) && roman_plain.entry[static_cast<size_t>(b)] >> 32 != 1)
            return false;
    return true;
}
static_assert(roman_letters_take_one_byte());

static_assert(greek_plain.entry['P'] >> 32 == 2 && greek_plain.entry['E'] >> 32 == PLAIN_VOWEL + 1);
static_assert(roman_plain.entry['a'] >> 32 == 1 && greek_plain.entry['$'] >> 32 == PLAIN_STOP);
static_assert(roman_plain.entry['/'] >> 32 == PLAIN_STOP && greek_plain.entry['/'] >> 32 == 1);
static_assert(greek_plain.entry[0x80] >> 32 == PLAIN_STOP && greek_plain.entry[0] >> 32 == PLAIN_STOP);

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

// The diacritic sets that translate_plain_run remembers for accents carry
// this mark when the -U remap applies to them (those of vowels).
inline constexpr int32_t REMAPPED_SET = ACCENT_READ_MASK + 1;

// Translates the bytes from iptr up to end that have a fixed character, the
// Greek vowels and capitals (other than sigma), the sigmas without a number
// and the Roman letters without diacritics, exactly as the main loop would
// one by one, in one loop that keeps the input and output positions and the
// options in locals (a store into output_buffer could change any global, so
// the compiler would read them again for every byte): that is nearly all
// text. It leaves the rest to the main loop: any other byte, an open
// overlay, and an output buffer that would need writing out. accents is
// left as the last letter would leave it. One instance per text state, each
// testing first for what its text is mostly made of (no Greek vowel,
// capital or sigma has an entry in the Roman table). Kept out of line:
// inlined into beta_code, the loop's registers would be spilled around the
// rest of the translator.
template <int32_t State>
[[gnu::noinline]] void translate_plain_run_in(int32_t end)
{
    static_assert(State == GREEK || State == ROMAN);
    const std::array<uint64_t, 256> &entries = (State == ROMAN ? roman_plain : greek_plain).entry;
    const auto &forms = (opt_U370 ? tonos_vowel_forms : vowel_forms).form;
    const auto &capital_forms = (opt_U370 ? tonos_capital_vowel_forms : capital_vowel_forms).form;
    const std::array<int8_t, 256> &greek_steps = greek_accent_steps.step;
    const std::array<int8_t, 256> &roman_steps = roman_accent_steps.step;
    const unsigned char *const buffer_end = input_buffer + INPUT_SIZE;
    const unsigned char *const start = input_buffer + iptr;
    const unsigned char *p = start;
    char *out = output_buffer + optr;
    // The diacritic set read last, -1 for none, with REMAPPED_SET for a
    // vowel's.
    int32_t last_accents = -1;
    // Every character here takes at least one input byte and at most
    // PLAIN_FORM_MAX output bytes, so up to this position the output buffer
    // keeps room for UTF8_MAX bytes before each character, as append_utf8
    // requires; from there on the main loop takes the bytes one by one.
    // The loop also stops short of the buffer's last byte (the main loop
    // takes it), so that the byte after the current one is always there to
    // look at.
    const int32_t room = OUTPUT_SIZE - UTF8_MAX - optr;
    const int32_t stop = room < 0 ? iptr : std::min({end, iptr + room / PLAIN_FORM_MAX, INPUT_LAST});
    const unsigned char *const limit = input_buffer + stop;
    while (p < limit) {
        const uint64_t entry = entries[*p];
        const uint32_t code = static_cast<uint32_t>(entry >> 32);
        if (code <= PLAIN_FORM_MAX) {
            put_entry(out, entry);
            out += code;
            p++;
            continue;
        }
        if constexpr (State == ROMAN)
            break;
        if (code < PLAIN_SIGMA) {
            // A vowel and its diacritics; the -U remap is in the forms.
            // Most vowels have none: the entry holds the bare vowel's form.
            int32_t step = greek_steps[p[1]];
            if (step == END_OF_ACCENTS) {
                last_accents = 0;
                put_entry(out, entry);
                out += BARE_VOWEL_LENGTH;
                p++;
                continue;
            }
            size_t set = static_cast<size_t>(step);
            for (p += 2; p < buffer_end; p++) {
                step = greek_steps[*p];
                if (step == END_OF_ACCENTS)
                    break;
                set |= static_cast<size_t>(step);
            }
            last_accents = static_cast<int32_t>(set) | REMAPPED_SET;
            out = put_form(out, forms[code][set]);
            continue;
        }
        if (code == PLAIN_CAPITAL) {
            // "*", its diacritics, the letter, and the diacritics after it
            // when none came before, as translate_capital reads them. A
            // "*" without a letter before the buffer end, and a capital
            // sigma, are left to it.
            diacritic_run run = read_diacritics(greek_steps, p + 1, buffer_end);
            if (run.end == buffer_end)
                break;
            const uint64_t letter = capital_letters.entry[*run.end];
            const uint32_t kind = static_cast<uint32_t>(letter >> 32);
            if (kind == PLAIN_STOP)
                break;
            p = run.end + 1;
            if (run.set == 0) {
                run = read_diacritics(greek_steps, p, buffer_end);
                p = run.end;
            }
            if (kind <= PLAIN_FORM_MAX) {
                put_entry(out, letter);
                out += kind;
                last_accents = static_cast<int32_t>(run.set);
            } else {
                out = put_form(out, capital_forms[kind][run.set]);
                last_accents = static_cast<int32_t>(run.set) | REMAPPED_SET;
            }
            continue;
        }
        if (code == PLAIN_SIGMA && !is_digit(p[1])) {
            // getnum would find no digit and give 0: the look-ahead decides,
            // mostly from the next byte alone.
            p++;
            const uint8_t decision = sigma_after.decision[*p];
            const bool final = decision == 0 ? which_sigma(static_cast<int32_t>(p - input_buffer)) == FINAL_SIGMA
                                             : decision == 2;
            out = put_form(out, final ? FINAL_SIGMA_FORM : SMALL_SIGMA_FORM);
            continue;
        }
        break;
    }
    if constexpr (State == ROMAN) {
        // A letter followed by what the diacritic reader would take goes
        // back to the main loop (its form is its one byte). Every letter
        // written here had no diacritics: accents is 0 after it, as
        // get_accents leaves it.
        if (p > start && is_letter(p[-1]) && roman_steps[*p] != END_OF_ACCENTS) {
            p--;
            out--;
        }
        for (const unsigned char *q = p; q > start;)
            if (is_letter(*--q)) {
                last_accents = 0;
                break;
            }
    }
    if (last_accents >= 0) {
        const int32_t set = last_accents & ACCENT_READ_MASK;
        accents = opt_U370 && (last_accents & REMAPPED_SET) != 0 ? tonos_remap(set) : set;
    }
    iptr = static_cast<int32_t>(p - input_buffer);
    optr = static_cast<int32_t>(out - output_buffer);
}

void translate_plain_run(int32_t state, int32_t end)
{
    if (quasi_bracket_code != 0)
        return;
    if (state == ROMAN)
        translate_plain_run_in<ROMAN>(end);
    else
        translate_plain_run_in<GREEK>(end);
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
