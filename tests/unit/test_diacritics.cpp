// The diacritic reader, the -U remap, the combining marks after a Roman
// letter and the choice of a vowel table, run in-process on the shared
// state.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "morva.h"
#include "vowel_tables.h"

namespace {

class Diacritics : public ::testing::Test {
protected:
    void SetUp() override { reset_state(); }

    // Places the bytes (NULs included) at position at and sets iptr there.
    static void put_input(int32_t at, const std::string &bytes)
    {
        std::memcpy(input_buffer + at, bytes.data(), bytes.size());
        iptr = at;
    }

    static std::string output() { return std::string(output_buffer, static_cast<size_t>(optr)); }
};

// --- store_accents ----------------------------------------------------------

struct store_case {
    const char *chars;
    int32_t expected;
};

// The bit of each diacritic, and bytes that are none. How the bits combine
// (order, repeats, the pairs that make the diaeresis and the circumflex) is
// tested through the binary in tests/e2e/diacritics.cases.
TEST_F(Diacritics, StoreAccentsSetsTheBitOfEachDiacritic)
{
    const store_case cases[] = {
        {")", 1},    {"(", 2},   {"+", 3},    {"\\", 4},    {"/", 8},   {"=", 12},  {"|", 16},
        // Bytes that are no diacritic add nothing.
        {"A", 0},    {"x/", 8},  {"-", 0},    {"*", 0},
    };
    for (const store_case &c : cases) {
        accents = 0;
        for (const char *p = c.chars; *p != '\0'; p++)
            store_accents(static_cast<unsigned char>(*p));
        EXPECT_EQ(accents, c.expected) << "\"" << c.chars << "\"";
    }
}

TEST_F(Diacritics, StoreAccentsKeepsTheLowFiveBits)
{
    accents = 9;
    store_accents('x');
    EXPECT_EQ(accents, 9);
    store_accents(0);
    EXPECT_EQ(accents, 9);

    accents = ACCENT_TONOS; // a remapped set: bit 5 does not survive a store
    store_accents('|');
    EXPECT_EQ(accents, 16);
}

// --- get_accents ------------------------------------------------------------

struct read_case {
    int32_t state;
    std::string bytes;
    int32_t expected_accents;
    int32_t expected_length; // bytes consumed
};

// What a run reads shows through the binary (diacritics.cases). Here: a
// read starts from an empty set and leaves a byte that is no diacritic
// unread, and a state that no input gives (neither GREEK nor ROMAN) reads
// the Greek set.
TEST_F(Diacritics, GetAccentsReadsTheRunOfTheCurrentState)
{
    const read_case cases[] = {
        {GREEK, "A", 0, 0},
        {ROMAN, "e", 0, 0},
        // Any state other than ROMAN reads the Greek set.
        {0, ")(a", 3, 2},
    };
    for (const read_case &c : cases) {
        reset_state();
        betastate = c.state;
        accents = 31; // every read starts from 0
        put_input(100, c.bytes);
        get_accents();
        SCOPED_TRACE("state " + std::to_string(c.state) + " \"" + c.bytes + "\"");
        EXPECT_EQ(accents, c.expected_accents);
        EXPECT_EQ(iptr, 100 + c.expected_length);
        EXPECT_EQ(optr, 0) << "the reader outputs nothing";
    }
}

TEST_F(Diacritics, GetAccentsRunsOverNulBytesPastTheChunk)
{
    // Past the end of the text the buffer holds zero bytes, which the run
    // skips up to the buffer end.
    put_input(10, "/");
    get_accents();
    EXPECT_EQ(accents, 8);
    EXPECT_EQ(iptr, INPUT_SIZE);
}

TEST_F(Diacritics, GetAccentsStopsAtTheBufferEnd)
{
    put_input(INPUT_LAST - 2, ")/|");
    get_accents();
    EXPECT_EQ(accents, 25);
    EXPECT_EQ(iptr, INPUT_LAST + 1);

    accents = 7;
    get_accents(); // nothing left to read
    EXPECT_EQ(accents, 0);
    EXPECT_EQ(iptr, INPUT_LAST + 1);
}

TEST_F(Diacritics, GetAccentsLeavesANonDiacriticAtTheLastPosition)
{
    put_input(INPUT_LAST - 1, "=L");
    get_accents();
    EXPECT_EQ(accents, 12);
    EXPECT_EQ(iptr, INPUT_LAST);
}

// --- mod_accents ------------------------------------------------------------

TEST_F(Diacritics, ModAccentsRemapsExactlyThreeValues)
{
    const int32_t remapped[][2] = {{8, 32}, {3, 33}, {11, 34}};
    for (const auto &r : remapped) {
        accents = r[0];
        mod_accents();
        EXPECT_EQ(accents, r[1]) << "from " << r[0];
    }
    // Everything else stays: among them the acute with a breathing (9, 10)
    // or an iota subscript (24) and the circumflex (12).
    for (int32_t value = 0; value < VOWEL_TABLE_SIZE; value++) {
        if (value == 8 || value == 3 || value == 11)
            continue;
        accents = value;
        mod_accents();
        EXPECT_EQ(accents, value);
    }
}

// --- output_accents ---------------------------------------------------------

struct marks_case {
    int32_t accents;
    const char *expected; // UTF-8
};

TEST_F(Diacritics, OutputAccentsEmitsTheMarksInFixedOrder)
{
    const marks_case cases[] = {
        {0, ""},
        {3, "\u0308"},
        {4, "\u0300"},
        {8, "\u0301"},
        {12, "\u0302"},
        {16, "\u0345"},
        {3 | 8, "\u0308\u0301"},
        {3 | 4 | 16, "\u0308\u0300\u0345"},
        {3 | 12 | 16, "\u0308\u0302\u0345"},
        {8 | 16, "\u0301\u0345"},
    };
    for (const marks_case &c : cases) {
        reset_state();
        accents = c.accents;
        output_accents();
        EXPECT_EQ(output(), c.expected) << "accents " << c.accents;
    }
}

TEST_F(Diacritics, OutputAccentsPutsTheOverlayMarkAfterEachMark)
{
    quasi_bracket_code = 0x0332;
    accents = 3 | 8;
    output_accents();
    EXPECT_EQ(output(), "\u0308\u0332\u0301\u0332");
}

// --- vowel_table_for --------------------------------------------------------

TEST_F(Diacritics, VowelTableForTheAccentedLetters)
{
    struct {
        int32_t letter;
        const int32_t *small;
        const int32_t *capital;
    } const cases[] = {
        {'A', alpha.data(), Alpha.data()},     {'E', epsilon.data(), Epsilon.data()},
        {'H', eta.data(), Eta.data()},         {'I', iota.data(), Iota.data()},
        {'O', omicron.data(), Omicron.data()}, {'U', ypsilon.data(), Ypsilon.data()},
        {'W', omega.data(), Omega.data()},     {'R', rho.data(), Rho.data()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(vowel_table_for(c.letter, 0), c.small) << static_cast<char>(c.letter);
        EXPECT_EQ(vowel_table_for(c.letter, 1), c.capital) << static_cast<char>(c.letter);
    }
    // Consonants, lower-case letters and other bytes have no table.
    for (int32_t letter : {int32_t{'B'}, int32_t{'S'}, int32_t{'Y'}, int32_t{'a'}, int32_t{'e'},
                           int32_t{'r'}, int32_t{'*'}, int32_t{')'}, 0, 0xC1}) {
        EXPECT_EQ(vowel_table_for(letter, 0), nullptr) << letter;
        EXPECT_EQ(vowel_table_for(letter, 1), nullptr) << letter;
    }
}

} // namespace
