// The vowel tables of the diacritic reader and its two character sets.
//
// A Greek vowel or rho together with its diacritics becomes one precomposed
// character: the translator looks the letter's table up at the index given
// by the diacritic set `accents`. The index has three fields: bits 0-1 the
// breathing or diaeresis (1 smooth, 2 rough, 3 diaeresis), bits 2-3 the
// accent (1 grave, 2 acute, 3 circumflex) and bit 4 the iota subscript; the
// -U remap adds 32 (tonos), 33 (dialytika) and 34 (dialytika with tonos).
//
// Entry 0 is the bare letter. Entries 1-31 are the precomposed characters
// of the Greek Extended block (of the Greek and Coptic block for iota and
// upsilon with diaeresis alone), with the acute as oxia and, for a capital,
// the iota subscript as prosgegrammeni; entries 32-34 are the tonos and
// dialytika letters of the Greek and Coptic block. A 0 means that Unicode has no such character, and the translator
// then falls back to the bare letter. The one exception is entry 12 of
// Omega: Unicode has no capital omega with circumflex alone, and the table
// holds the bare capital omega there.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hellenic.h"

// Values that the diacritic characters OR into `accents`.
inline constexpr int32_t ACCENT_SMOOTH = 1;          // ")"
inline constexpr int32_t ACCENT_ROUGH = 2;           // "("
inline constexpr int32_t ACCENT_DIAERESIS = 3;       // "+"
inline constexpr int32_t ACCENT_GRAVE = 4;           // "\\"
inline constexpr int32_t ACCENT_ACUTE = 8;           // "/"
inline constexpr int32_t ACCENT_CIRCUMFLEX = 12;     // "="
inline constexpr int32_t ACCENT_IOTA_SUBSCRIPT = 16; // "|"
inline constexpr int32_t ACCENT_READ_MASK = 0x1F;    // what the reader can produce: 0..31
// The tonos forms that the -U remap produces.
inline constexpr int32_t ACCENT_TONOS = 32;           // from acute alone (8)
inline constexpr int32_t ACCENT_DIALYTIKA = 33;       // from diaeresis alone (3)
inline constexpr int32_t ACCENT_DIALYTIKA_TONOS = 34; // from diaeresis and acute (11)

// One entry for every value of `accents`, 0..34.
inline constexpr int32_t VOWEL_TABLE_SIZE = 35;

// The diacritic characters read after a Greek letter: smooth and rough
// breathing, diaeresis, acute, grave, circumflex, iota subscript.
inline constexpr char accent_chars[] = ")(+/\\=|";
// The diacritic characters read after a Roman letter, which takes no
// breathings: ")" and "(" there are ordinary text.
inline constexpr char latin_accent_chars[] = "+/\\=|";

inline constexpr byte_set is_accent_char{accent_chars};
inline constexpr byte_set is_latin_accent_char{latin_accent_chars};

static_assert(sizeof accent_chars == 8 && sizeof latin_accent_chars == 6);
static_assert(!is_accent_char(0) && !is_latin_accent_char(0), "the terminator is no member");
static_assert(is_accent_char(')') && is_accent_char('(') && is_accent_char('\\') && is_accent_char('|'));
static_assert(!is_latin_accent_char(')') && !is_latin_accent_char('('));
static_assert(is_latin_accent_char('+') && is_latin_accent_char('/') && is_latin_accent_char('='));

// Each table is written through std::to_array, so that a table with one
// entry too many or too few does not compile (a plain brace list would be
// padded with zeros without a word).

// small alpha
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> alpha = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03B1, 0x1F00, 0x1F01, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F70, 0x1F02, 0x1F03, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F71, 0x1F04, 0x1F05, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0x1FB6, 0x1F06, 0x1F07, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0x1FB3, 0x1F80, 0x1F81, 0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0x1FB2, 0x1F82, 0x1F83, 0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0x1FB4, 0x1F84, 0x1F85, 0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0x1FB7, 0x1F86, 0x1F87, 0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03AC, 0,      0,
});

// capital Alpha
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Alpha = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x0391, 0x1F08, 0x1F09, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FBA, 0x1F0A, 0x1F0B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FBB, 0x1F0C, 0x1F0D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0x1F0E, 0x1F0F, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0x1FBC, 0x1F88, 0x1F89, 0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0x1F8A, 0x1F8B, 0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0x1F8C, 0x1F8D, 0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0x1F8E, 0x1F8F, 0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x0386, 0,      0,
});

// small epsilon
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> epsilon = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03B5, 0x1F10, 0x1F11, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F72, 0x1F12, 0x1F13, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F73, 0x1F14, 0x1F15, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03AD, 0,      0,
});

// capital Epsilon
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Epsilon = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x0395, 0x1F18, 0x1F19, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FC8, 0x1F1A, 0x1F1B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FC9, 0x1F1C, 0x1F1D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x0388, 0,      0,
});

// small eta
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> eta = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03B7, 0x1F20, 0x1F21, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F74, 0x1F22, 0x1F23, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F75, 0x1F24, 0x1F25, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0x1FC6, 0x1F26, 0x1F27, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0x1FC3, 0x1F90, 0x1F91, 0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0x1FC2, 0x1F92, 0x1F93, 0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0x1FC4, 0x1F94, 0x1F95, 0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0x1FC7, 0x1F96, 0x1F97, 0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03AE, 0,      0,
});

// capital Eta
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Eta = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x0397, 0x1F28, 0x1F29, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FCA, 0x1F2A, 0x1F2B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FCB, 0x1F2C, 0x1F2D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0x1F2E, 0x1F2F, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0x1FCC, 0x1F98, 0x1F99, 0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0x1F9A, 0x1F9B, 0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0x1F9C, 0x1F9D, 0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0x1F9E, 0x1F9F, 0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x0389, 0,      0,
});

// small iota
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> iota = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03B9, 0x1F30, 0x1F31, 0x03CA,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F76, 0x1F32, 0x1F33, 0x1FD2,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F77, 0x1F34, 0x1F35, 0x1FD3,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0x1FD6, 0x1F36, 0x1F37, 0x1FD7,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03AF, 0x03CA, 0x0390,
});

// capital Iota
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Iota = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x0399, 0x1F38, 0x1F39, 0x03AA,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FDA, 0x1F3A, 0x1F3B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FDB, 0x1F3C, 0x1F3D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0x1F3E, 0x1F3F, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x038A, 0x03AA, 0,
});

// small omicron
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> omicron = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03BF, 0x1F40, 0x1F41, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F78, 0x1F42, 0x1F43, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F79, 0x1F44, 0x1F45, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03CC, 0,      0,
});

// capital Omicron
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Omicron = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x039F, 0x1F48, 0x1F49, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FF8, 0x1F4A, 0x1F4B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FF9, 0x1F4C, 0x1F4D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x038C, 0,      0,
});

// small upsilon
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> ypsilon = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03C5, 0x1F50, 0x1F51, 0x03CB,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F7A, 0x1F52, 0x1F53, 0x1FE2,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F7B, 0x1F54, 0x1F55, 0x1FE3,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0x1FE6, 0x1F56, 0x1F57, 0x1FE7,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03CD, 0x03CB, 0x03B0,
});

// capital Upsilon
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Ypsilon = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03A5, 0,      0x1F59, 0x03AB,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FEA, 0,      0x1F5B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FEB, 0,      0x1F5D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0x1F5F, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x038E, 0x03AB, 0,
});

// small omega
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> omega = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03C9, 0x1F60, 0x1F61, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1F7C, 0x1F62, 0x1F63, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1F7D, 0x1F64, 0x1F65, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0x1FF6, 0x1F66, 0x1F67, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0x1FF3, 0x1FA0, 0x1FA1, 0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0x1FF2, 0x1FA2, 0x1FA3, 0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0x1FF4, 0x1FA4, 0x1FA5, 0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0x1FF7, 0x1FA6, 0x1FA7, 0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x03CE, 0,      0,
});

// capital Omega
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Omega = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03A9, 0x1F68, 0x1F69, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0x1FFA, 0x1F6A, 0x1F6B, 0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0x1FFB, 0x1F6C, 0x1F6D, 0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0x03A9, 0x1F6E, 0x1F6F, 0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0x1FFC, 0x1FA8, 0x1FA9, 0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0x1FAA, 0x1FAB, 0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0x1FAC, 0x1FAD, 0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0x1FAE, 0x1FAF, 0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0x038F, 0,      0,
});

// small rho
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> rho = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03C1, 0x1FE4, 0x1FE5, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0,      0,      0,      0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0,      0,      0,
});

// capital Rho
inline constexpr std::array<int32_t, VOWEL_TABLE_SIZE> Rho = std::to_array<int32_t>({
    //  0.. 3  no accent:      -, smooth, rough, diaeresis
    0x03A1, 0,      0x1FEC, 0,
    //  4.. 7  grave:          -, smooth, rough, diaeresis
    0,      0,      0,      0,
    //  8..11  acute (oxia):   -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 12..15  circumflex:     -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 16..19  iota subscript: -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 20..23  grave, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 24..27  acute, iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 28..31  circ., iota:    -, smooth, rough, diaeresis
    0,      0,      0,      0,
    // 32..34  -U: tonos, dialytika, dialytika with tonos
    0,      0,      0,
});

// --- Invariants --------------------------------------------------------------

namespace vowel_table_checks {

constexpr bool is_scalar_or_zero(int32_t c)
{
    return c == 0 || (c > 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
}

// Every entry 0 or a Unicode scalar value; every character from the Greek
// and Coptic block (U+0370-U+03FF) or from Greek Extended (U+1F00-U+1FFF).
constexpr bool entries_are_greek(const std::array<int32_t, VOWEL_TABLE_SIZE> &table)
{
    for (int32_t c : table) {
        if (!is_scalar_or_zero(c))
            return false;
        if (c != 0 && !(c >= 0x0370 && c <= 0x03FF) && !(c >= 0x1F00 && c <= 0x1FFF))
            return false;
    }
    return true;
}

// The dialytika entry of the -U remap repeats the diaeresis entry: Unicode
// has one precomposed vowel with diaeresis, in the Greek and Coptic block.
// Entries 32-34 never come from Greek Extended.
constexpr bool tonos_entries_are_basic(const std::array<int32_t, VOWEL_TABLE_SIZE> &table)
{
    for (size_t i = ACCENT_TONOS; i <= ACCENT_DIALYTIKA_TONOS; i++)
        if (table[i] > 0x03FF)
            return false;
    return table[ACCENT_DIALYTIKA] == table[ACCENT_DIAERESIS];
}

// Unicode has no vowel with both a diaeresis and an iota subscript, so the
// entries 19, 23, 27 and 31 are 0 in every table.
constexpr bool no_diaeresis_with_iota_subscript(const std::array<int32_t, VOWEL_TABLE_SIZE> &table)
{
    return table[19] == 0 && table[23] == 0 && table[27] == 0 && table[31] == 0;
}

constexpr bool table_ok(const std::array<int32_t, VOWEL_TABLE_SIZE> &table)
{
    return table.size() == static_cast<std::size_t>(VOWEL_TABLE_SIZE) && entries_are_greek(table) &&
           tonos_entries_are_basic(table) && no_diaeresis_with_iota_subscript(table);
}

} // namespace vowel_table_checks

static_assert(vowel_table_checks::table_ok(alpha) && vowel_table_checks::table_ok(Alpha));
static_assert(vowel_table_checks::table_ok(epsilon) && vowel_table_checks::table_ok(Epsilon));
static_assert(vowel_table_checks::table_ok(eta) && vowel_table_checks::table_ok(Eta));
static_assert(vowel_table_checks::table_ok(iota) && vowel_table_checks::table_ok(Iota));
static_assert(vowel_table_checks::table_ok(omicron) && vowel_table_checks::table_ok(Omicron));
static_assert(vowel_table_checks::table_ok(ypsilon) && vowel_table_checks::table_ok(Ypsilon));
static_assert(vowel_table_checks::table_ok(omega) && vowel_table_checks::table_ok(Omega));
static_assert(vowel_table_checks::table_ok(rho) && vowel_table_checks::table_ok(Rho));

// Entry 0: the bare letter, small and capital.
static_assert(alpha[0] == 0x03B1 && Alpha[0] == 0x0391);
static_assert(epsilon[0] == 0x03B5 && Epsilon[0] == 0x0395);
static_assert(eta[0] == 0x03B7 && Eta[0] == 0x0397);
static_assert(iota[0] == 0x03B9 && Iota[0] == 0x0399);
static_assert(omicron[0] == 0x03BF && Omicron[0] == 0x039F);
static_assert(ypsilon[0] == 0x03C5 && Ypsilon[0] == 0x03A5);
static_assert(omega[0] == 0x03C9 && Omega[0] == 0x03A9);
static_assert(rho[0] == 0x03C1 && Rho[0] == 0x03A1);

// The single stand-in: capital omega with circumflex is the bare letter.
static_assert(Omega[ACCENT_CIRCUMFLEX] == Omega[0]);
// Rho takes breathings only, and has no tonos forms.
static_assert(rho[ACCENT_TONOS] == 0 && Rho[ACCENT_TONOS] == 0);
