// The ASCII-to-Greek table of the text translator and its character sets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One code point for each byte from 32 to 127, at index byte - 32. Upper-case
// ASCII letters give small Greek letters, lower-case ones capitals; 0 is no
// character. The capital lookup of a letter reads the entry 32 above it.
// clang-format off
inline constexpr std::array<int32_t, 96> hellenic = {
    //  32..39   blank ! " # $ % & '
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    //  40..47   ( ) * + , - . /
    0x002F, 0x002F, 0x000A, 0x002F, 0x002C, 0x002D, 0x002E, 0x002F,
    //  48..55   0 1 2 3 4 5 6 7
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    //  56..63   8 9 : ; < = > ?
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    //  64..71   @ A B C D E F G
    0x0040, 0x03B1, 0x03B2, 0x03BE, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    //  72..79   H I J K L M N O
    0x03B7, 0x03B9, 0x03C2, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
    //  80..87   P Q R S T U V W
    0x03C0, 0x03B8, 0x03C1, 0x03C2, 0x03C4, 0x03C5, 0x03DD, 0x03C9,
    //  88..95   X Y Z [ \ ] ^ _
    0x03C7, 0x03C8, 0x03B6, 0x0054, 0x0055, 0x0056, 0x0057, 0,
    //  96..103  ` a b c d e f g
    0,      0x0391, 0x0392, 0x039E, 0x0394, 0x0395, 0x03A6, 0x0393,
    // 104..111  h i j k l m n o
    0x0397, 0x0399, 0x03A3, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    // 112..119  p q r s t u v w
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03DC, 0x03A9,
    // 120..127  x y z { | } ~ DEL
    0x03A7, 0x03A8, 0x0396, 0x007B, 0x007C, 0x007D, 0,      0,
};
// clang-format on

static_assert(hellenic['A' - 32] == 0x03B1 && hellenic['Z' - 32] == 0x03B6);
static_assert(hellenic['a' - 32] == 0x0391 && hellenic['z' - 32] == 0x0396);
static_assert(hellenic['S' - 32] == 0x03C2 && hellenic['J' - 32] == 0x03C2);

// The bytes that start an escape code.
inline constexpr char escape_codes[] = "$&%\"@#^[]<>{}";
// The letters that carry diacritics in Greek and have a vowel table.
inline constexpr char accented_chars[] = "AEHIOUWR";
// How many there are: the vowels with their tables, and rho.
inline constexpr size_t ACCENTED_CHAR_COUNT = sizeof accented_chars - 1;
// The bytes that end a word for the sigma look-ahead.
inline constexpr char punctuation_codes[] = " .,:;_\"%{}$&";

// Membership of a byte in a NUL-terminated set, as a 256-entry table built
// at compile time; the terminating NUL is never a member.
struct byte_set {
    std::array<bool, 256> member{};
    constexpr explicit byte_set(const char *chars)
    {
        for (const char *c = chars; *c != '\0'; c++)
            member[static_cast<unsigned char>(*c)] = true;
    }
    constexpr bool operator()(int32_t byte) const
    {
        return byte >= 0 && byte < 256 && member[static_cast<size_t>(byte)];
    }
};

inline constexpr byte_set is_escape_code{escape_codes};
inline constexpr byte_set is_accented_char{accented_chars};
inline constexpr byte_set is_punctuation_code{punctuation_codes};

static_assert(!is_escape_code(0) && is_escape_code('}') && is_escape_code('"'));
static_assert(!is_punctuation_code(0) && is_punctuation_code(' '));
