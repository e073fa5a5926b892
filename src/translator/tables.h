// The compile-time tables of the text loops, built from the decisions of
// rules.h: per-byte actions and UTF-8 forms, the forms of the vowels with
// every diacritic set, the Roman and capital entries, the first byte of the
// sigma look-ahead (all in tables.cpp), and the byte-pair steps of the
// Greek loop (greek_pairs.cpp and tonos_pairs.cpp, see pair_tables.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decomposed_forms.h"
#include "state.h"
#include "utf8.h"
#include "translator/rules.h"

// ---------------------------------------------------------------------------
// Bytes and vowels
// ---------------------------------------------------------------------------

// The action and the UTF-8 form of the fixed character of every byte, for
// one text state: one lookup per byte instead of the chain of tests of
// byte_action_of.
struct byte_table {
    std::array<byte_action, 256> action{};
    std::array<utf8_form, 256> fixed_form{};
    std::array<uint8_t, 256> vowel_number{}; // place of a greek_vowel in accented_chars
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

extern const byte_table greek_bytes;
extern const byte_table roman_bytes;

// The table of a text state.
inline const byte_table &text_bytes(int32_t state) { return state == ROMAN ? roman_bytes : greek_bytes; }

// The UTF-8 forms of vowel_character (or, for the capitals,
// capital_character) for the letters of accented_chars and every diacritic set as the
// reader leaves it (0 to 31): as they are, or with the -U remap applied.
// Row VOWEL_ROW_FIRST + v holds the vowel at place v of accented_chars, so
// that the loops index the rows by their entry codes (PLAIN_VOWEL + v)
// without arithmetic; the rows before it stay empty.
inline constexpr size_t VOWEL_ROW_FIRST = 8;
inline constexpr size_t VOWEL_SETS = ACCENT_READ_MASK + 1;

// The character of a vowel table's cell: accented vowel v with the
// diacritics a, small or capital, with the tonos forms when asked. Both the
// precomposed and the decomposed tables are built from it.
constexpr int32_t vowel_table_character(size_t v, int32_t a, bool tonos, bool capital)
{
    const int32_t set = tonos ? tonos_remap(a) : a;
    const int32_t letter = accented_chars[v];
    return capital ? capital_character(letter, set) : vowel_character(letter, set);
}

struct vowel_form_table {
    std::array<std::array<utf8_form, VOWEL_SETS>, VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT> form{};
    constexpr vowel_form_table(bool tonos, bool capital)
    {
        for (size_t v = 0; v < ACCENTED_CHAR_COUNT; v++)
            for (int32_t a = 0; a <= ACCENT_READ_MASK; a++) {
                form[VOWEL_ROW_FIRST + v][static_cast<size_t>(a)] =
                    utf8_form_of(vowel_table_character(v, a, tonos, capital));
            }
    }
};

extern const vowel_form_table vowel_forms;
extern const vowel_form_table tonos_vowel_forms;
extern const vowel_form_table capital_vowel_forms;
extern const vowel_form_table tonos_capital_vowel_forms;

// The same forms decomposed, for --nfd (nfd_from_decomposed_forms): the
// NFD of each, from the table of decomposed_forms.h. Up to DECOMPOSED_MAX
// bytes each. The -U remap changes none of them (tables.cpp checks it), so
// one table of each serves both settings.
struct decomposed_vowel_table {
    std::array<std::array<decomposed_form, VOWEL_SETS>, VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT> form{};
    constexpr decomposed_vowel_table(bool tonos, bool capital)
    {
        for (size_t v = 0; v < ACCENTED_CHAR_COUNT; v++)
            for (int32_t a = 0; a <= ACCENT_READ_MASK; a++) {
                form[VOWEL_ROW_FIRST + v][static_cast<size_t>(a)] =
                    decomposed_form_of(vowel_table_character(v, a, tonos, capital));
            }
    }
};

extern const decomposed_vowel_table decomposed_vowel_forms;
extern const decomposed_vowel_table decomposed_capital_vowel_forms;

inline constexpr utf8_form SMALL_SIGMA_FORM = utf8_form_of(SMALL_SIGMA);
inline constexpr utf8_form FINAL_SIGMA_FORM = utf8_form_of(FINAL_SIGMA);

// The longest form that the text loops write for one character (checked
// where the tables are built).
inline constexpr int32_t PLAIN_FORM_MAX = 3;

// How the Greek loop reads each byte with --lower-case: greek_text_byte.
struct byte_reading {
    std::array<uint8_t, 256> byte{};
    constexpr explicit byte_reading(bool lower_case)
    {
        for (int32_t b = 0; b < 256; b++)
            byte[static_cast<size_t>(b)] = static_cast<uint8_t>(greek_text_byte(b, lower_case));
    }
};

inline constexpr byte_reading lower_case_reading{true};

static_assert(lower_case_reading.byte['a'] == 'A' && lower_case_reading.byte['s'] == 'S');
static_assert(lower_case_reading.byte['A'] == 'A' && lower_case_reading.byte['{'] == '{');

// ---------------------------------------------------------------------------
// Roman bytes and capital letters
// ---------------------------------------------------------------------------
//
// One entry per byte: the UTF-8 bytes of its character and a code. A code
// of 0 to PLAIN_FORM_MAX is the length of that form: the loop writes it and
// goes on. PLAIN_VOWEL + v is the vowel at place v of accented_chars (a row
// of the vowel forms); PLAIN_STOP a byte that the loop leaves to the
// byte-by-byte translator.
inline constexpr uint32_t PLAIN_VOWEL = VOWEL_ROW_FIRST;
inline constexpr uint32_t PLAIN_STOP = 18;

// The bytes of Roman text. A letter is an ordinary character here, written
// at once: the bytes that would be its diacritics (and NUL, which the
// diacritic reader passes over) stop the loop instead, which then gives
// back a letter just before them. Bytes and codes apart, so that the loop
// loads each without a shift.
//
// A byte is ordinary here when it is a character or a letter and no byte
// that the diacritic reader takes after a letter.
constexpr bool roman_byte_is_plain(int32_t b)
{
    const byte_action action = byte_action_of(ROMAN, b);
    return (action == byte_action::character || action == byte_action::roman_letter)
           && roman_accent_steps.step[static_cast<size_t>(b)] == END_OF_ACCENTS;
}

struct roman_table {
    std::array<uint32_t, 256> bytes{};
    std::array<uint8_t, 256> code{};
    constexpr roman_table();
};

extern const roman_table roman_plain;

// The letter after "*" and its diacritics: a vowel is PLAIN_VOWEL + its
// place (a row of the capital vowel forms), any other byte the form of
// capital_character and its length; "S" (which reads a number) and the
// bytes with the high bit set are PLAIN_STOP. Bytes in the low 32 bits,
// the code in the high ones.
struct capital_table {
    std::array<uint64_t, 256> entry{};
    constexpr capital_table();
};

extern const capital_table capital_letters;

// ---------------------------------------------------------------------------
// Greek byte pairs
// ---------------------------------------------------------------------------
//
// The character of a Greek vowel depends on the diacritics after it, and
// that of a sigma on the byte after it. The Greek loop therefore holds a
// vowel or a sigma back until it sees the next byte: each step looks up the
// pair (byte before, byte) and writes what that pair settles, which is the
// held-back vowel or sigma before (if any) and the byte's own character
// (unless it is held back in its turn). A vowel and one diacritic after it
// are written as the one character of the pair. The ID code of an ordinary
// line, the lone LEAD_NEXT_LINE, is held back the same way when the loop
// may take line starts: followed by a text byte, it is a line start.
// Everything the pair does not settle is a slow step: a second diacritic, a
// capital, a code or a hyphen, a sigma that needs more than one byte of
// look-ahead or has a number, any other ID code.

// What an ordinary step writes is stored as 4 bytes at once: at most a
// held-back character (2 bytes) and a fixed character (2; the few 3-byte
// ones after a held-back character are slow steps).
inline constexpr int32_t PAIR_STORE = 4;
inline constexpr size_t PAIR_COUNT = 256 * 256;

// The step of a pair: 0 or more is the number of bytes to write (the pair's
// bytes, then the next byte); a negative value is a slow step.
inline constexpr int8_t PAIR_STOP = -1;         // write what is held back; the byte goes to the translator
inline constexpr int8_t PAIR_GIVE_BACK = -2;    // the held-back byte goes to the translator
inline constexpr int8_t PAIR_RUN = -3;          // a diacritic (or NUL) after a diacritic (or NUL)
inline constexpr int8_t PAIR_CAPITAL = -4;      // "*", after what is held back
inline constexpr int8_t PAIR_QUOTATION = -5;    // the code character "\"", after what is held back
inline constexpr int8_t PAIR_SIGMA_NUMBER = -6; // a digit after a held-back sigma
inline constexpr int8_t PAIR_LINE = -7;         // a text byte after LEAD_NEXT_LINE, when the line start has a prefix

// Where a slow step keeps the length of what is held back: the last of
// its 4 bytes (the bytes held back are at most 2).
inline constexpr int32_t HELD_LENGTH_SHIFT = 24;

// A byte before the first one of a run, that settles nothing: a byte with
// the high bit set other than LEAD_NEXT_LINE.
inline constexpr int32_t NO_BYTE_BEFORE = 0x81;

// A byte that the diacritic reader takes in Greek (NUL, which it passes
// over, included).
constexpr bool is_greek_diacritic(int32_t b)
{
    return greek_accent_steps.step[static_cast<size_t>(b)] != END_OF_ACCENTS;
}

// The text bytes whose character waits for the next byte.
constexpr bool is_held_back(int32_t b) { return b == 'S' || is_accented_char(b); }

// The kernel maps a program's pages in aligned blocks around each page it
// reads (64 KiB, or a whole large folio of the page cache). A pair table
// starts on a 64 KiB boundary and each of its arrays fills whole blocks of
// that size, so that a run, which reads the bytes and one array of steps,
// maps no more of the table beside them.
inline constexpr size_t PAIR_TABLE_ALIGNMENT = 64 * 1024;
static_assert(PAIR_COUNT % PAIR_TABLE_ALIGNMENT == 0, "each array of a pair table fills whole blocks");

// The pairs, indexed by the byte before | the byte << 8, for one -U
// setting: the bytes, and the steps for each way of taking line starts.
struct alignas(PAIR_TABLE_ALIGNMENT) greek_pair_table {
    std::array<uint32_t, PAIR_COUNT> bytes{};
    std::array<int8_t, PAIR_COUNT> step{};
    std::array<int8_t, PAIR_COUNT> line_step{};
    std::array<int8_t, PAIR_COUNT> prefixed_line_step{};
    // Forms: vowel_form_table, or decomposed_vowel_table (whose forms of a
    // vowel with one diacritic are 4 bytes at most).
    template <typename Forms>
    constexpr explicit greek_pair_table(const Forms &forms);
    // The pairs of bytes as reading reads them: each entry that of the
    // pair of the bytes read (for --lower-case).
    constexpr greek_pair_table(const greek_pair_table &pairs, const byte_reading &reading);
};

// The sections of the pair tables' definitions, apart from the other
// constants, which every run reads and which so lie together in fewer
// blocks; the tables of --lower-case in a section of their own, away from
// the tables they are built from, which a run without the option reads.
#define PAIR_TABLE_SECTION [[gnu::section("morva_pair_tables")]]
#define LOWER_CASE_PAIR_TABLE_SECTION [[gnu::section("morva_lower_case_pair_tables")]]

extern const greek_pair_table greek_pairs;
extern const greek_pair_table tonos_greek_pairs;
// The same with --lower-case.
extern const greek_pair_table lower_case_greek_pairs;
extern const greek_pair_table lower_case_tonos_greek_pairs;
// With the decomposed forms of --nfd (decomposed_pairs.cpp).
extern const greek_pair_table decomposed_greek_pairs;
extern const greek_pair_table lower_case_decomposed_greek_pairs;

constexpr size_t pair_index(int32_t before, int32_t byte) { return static_cast<size_t>(before | byte << 8); }
