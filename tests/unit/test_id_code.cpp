// The ID-code decoder in-process: the bytes of a run go into input_buffer,
// id_code decodes them, and the citation table, the work-change state, iptr
// and the result are checked. The buffer beyond the chunk end is filled with
// a code that would change level x, so that a read past the end shows.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned char POISON = 0xA5; // x = 5, if ever read beyond the chunk end

// Puts bytes at the start of a fresh chunk, as a read would.
void load_chunk(const Bytes &bytes)
{
    // The fill comes first and covers the whole buffer, so nothing of an earlier chunk survives
    // behind the new bytes. The copy then overwrites just the front; bytes must fit in
    // input_buffer.
    std::memset(input_buffer, POISON, sizeof input_buffer);
    std::memcpy(input_buffer, bytes.data(), bytes.size());
    iptr = 0;
}

// Returns what id_code returns. The argument of id_code is the number of bytes left from iptr on,
// not an end position; here the two agree, because load_chunk has just set iptr to 0. A caller
// that goes on in the same chunk must subtract iptr itself.
int32_t decode(const Bytes &bytes)
{
    load_chunk(bytes);
    return id_code(static_cast<int32_t>(bytes.size()));
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// n characters of a text operand, a b c ... with the high bit set, and the
// same characters as the decoder stores them.
Bytes text_bytes(int n)
{
    Bytes bytes;
    for (int i = 0; i < n; i++)
        bytes.push_back(static_cast<unsigned char>(0xE1 + i % 26));
    return bytes;
}
std::string text_chars(int n)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += static_cast<char>('a' + i % 26);
    return text;
}

// A level is a number in icitation and a text in citation under the same index. The text is copied
// with its terminator and must fit the row.
void set_level(int32_t level, int32_t number, const char *text)
{
    icitation[level] = number;
    std::strcpy(citation[level], text);
}

// The whole observable state of the decoder.
struct Table {
    // Holds one entry per level, indexed like icitation and citation. iptr, id_level and
    // id_pending_count are not part of it, so a test that cares about them checks them by itself.
    std::vector<int32_t> number;
    std::vector<std::string> text;
    std::string work;
    int32_t book_change;
    bool operator==(const Table &) const = default;
};

Table snapshot()
{
    Table t;
    for (int32_t level = 0; level < CITATION_LEVELS; level++) {
        t.number.push_back(icitation[level]);
        t.text.emplace_back(citation[level]);
    }
    t.work = previous_bcit[LEVEL_B];
    t.book_change = book_change;
    return t;
}

// Lets a failed comparison of two tables print readable rows. Levels with number 0 and an empty
// text are left out, so that the few rows that matter stand out among all the levels.
std::ostream &operator<<(std::ostream &os, const Table &t)
{
    for (int32_t level = 0; level < CITATION_LEVELS; level++)
        if (t.number[level] != 0 || !t.text[level].empty())
            os << "[" << level << "] " << t.number[level] << " \"" << t.text[level] << "\" ";
    return os << "work \"" << t.work << "\" book_change " << t.book_change;
}

// Tests set opt_multiple, opt_debug_cit or optr and do not put them back; they rely on this reset
// before the next test.
class IdCode : public ::testing::Test {
protected:
    void SetUp() override { reset_state(); }
};

// ---------------------------------------------------------------------------
// The example run: a work citation, a level code for x, command 0 at z.
// ---------------------------------------------------------------------------

const Bytes example = {0xEF, 0x81, 0xB0, 0xB0, 0xB1, 0xFF, 0xA2, 0x80, 'L'};

TEST_F(IdCode, ExampleRunSetsWorkXAndZAndStopsAtTheTextByte)
{
    set_level(LEVEL_N, 4, "q");
    set_level(LEVEL_CAPITAL_A + 3, 6, "old");
    EXPECT_EQ(decode(example), 0);
    EXPECT_EQ(iptr, 8);
    EXPECT_EQ(icitation[LEVEL_B], 0);
    EXPECT_STREQ(citation[LEVEL_B], "001");
    EXPECT_STREQ(previous_bcit[LEVEL_B], "001");
    EXPECT_EQ(book_change, 1);
    EXPECT_EQ(icitation[LEVEL_N], 0);
    EXPECT_STREQ(citation[LEVEL_N], "");
    // The work citation empties the text of a capital level but keeps its number, while n loses
    // both.
    EXPECT_EQ(icitation[LEVEL_CAPITAL_A + 3], 6);
    EXPECT_STREQ(citation[LEVEL_CAPITAL_A + 3], "");
    EXPECT_EQ(icitation[LEVEL_V], 0);
    EXPECT_EQ(icitation[LEVEL_W], 0);
    // The code for x sets y and z to 1 and leaves v and w, which lie outside it, at the 0 that the
    // work citation gave them. Command 0 then takes z from 1 to 2.
    EXPECT_EQ(icitation[LEVEL_X], 2);
    EXPECT_EQ(icitation[LEVEL_Y], 1);
    EXPECT_EQ(icitation[LEVEL_Z], 2);
}

// With opt_multiple set, a change of work ends the call with -2 once its code is consumed, so iptr
// stands on 0xA2 and x is still 0. The caller can deal with the new work and call again for the
// rest of the same chunk.
TEST_F(IdCode, ExampleRunWithMultipleStopsRightAfterTheWorkCitation)
{
    opt_multiple = 1;
    EXPECT_EQ(decode(example), -2);
    EXPECT_EQ(iptr, 6);
    EXPECT_STREQ(previous_bcit[LEVEL_B], "001");
    EXPECT_EQ(icitation[LEVEL_X], 0);
    // The next call continues with the level code for x.
    EXPECT_EQ(id_code(static_cast<int32_t>(example.size()) - iptr), 0);
    EXPECT_EQ(iptr, 8);
    EXPECT_EQ(icitation[LEVEL_X], 2);
    EXPECT_EQ(icitation[LEVEL_Z], 2);
}

// ---------------------------------------------------------------------------
// The 16 commands, at level z (which resets nothing), each from a level with
// an empty text and from one with the text "12"; the number starts at 5.
// ---------------------------------------------------------------------------

struct CommandCase {
    const char *name;
    // The code without a text byte after it; the test appends one, so that the length of the code
    // is also the expected iptr.
    Bytes code;
    int32_t number_after_empty;
    const char *text_after_empty;
    int32_t number_after_text;
    const char *text_after_text;
};

// The high half 8 of the first byte is level z, the low half the command. Operand bytes lose their
// high bit: 0xF0 gives 112. Two of them make one number, high part first: 0x81 0x94 is 1 * 128 +
// 20 = 148, and the largest is 127 * 128 + 127 = 16383. Command 0 advances the text if there is
// one and the number otherwise; command 14 replaces the text and keeps the number; command 15 sets
// the number to 0.
const CommandCase command_cases[] = {
    {"0_next", {0x80}, 6, "", 5, "13"},
    {"1", {0x81}, 1, "", 1, ""},
    {"4", {0x84}, 4, "", 4, ""},
    {"7", {0x87}, 7, "", 7, ""},
    {"8_N", {0x88, 0x8C}, 12, "", 12, ""},
    {"8_N_low_byte", {0x88, 0x0C}, 12, "", 12, ""},
    {"8_N_F0_is_an_operand", {0x88, 0xF0}, 112, "", 112, ""},
    {"8_N_FE_is_an_operand", {0x88, 0xFE}, 126, "", 126, ""},
    {"8_N_FF_is_an_operand", {0x88, 0xFF}, 127, "", 127, ""},
    {"9_N_K", {0x89, 0x84, 0xE1}, 4, "a", 4, "a"},
    {"10_N_text", {0x8A, 0x8A, 0xF8, 0xF9, 0xFF}, 10, "xy", 10, "xy"},
    {"10_N_empty_text", {0x8A, 0x83, 0xFF}, 3, "", 3, ""},
    {"10_text_of_low_bytes", {0x8A, 0x81, 'a', 'b', 0xFF}, 1, "ab", 1, "ab"},
    {"11_H_L", {0x8B, 0x81, 0x94}, 148, "", 148, ""},
    {"11_H_L_largest", {0x8B, 0xFF, 0xFF}, 16383, "", 16383, ""},
    {"12_H_L_K", {0x8C, 0x81, 0x94, 0xE2}, 148, "b", 148, "b"},
    {"13_H_L_text", {0x8D, 0x82, 0x80, 0xE1, 0xE2, 0xFF}, 256, "ab", 256, "ab"},
    {"14_K", {0x8E, 0xF4}, 5, "t", 5, "t"},
    {"15_text", {0x8F, 0xF1, 0xFF}, 0, "q", 0, "q"},
    {"15_empty_text", {0x8F, 0xFF}, 0, "", 0, ""},
};

// GoogleTest finds this overload by the type of the parameter and shows the name of the case in
// its messages; without it the object would be printed as raw bytes.
void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.name; }

class Command : public IdCode, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Command, NumberAndTextOfTheLevel)
{
    const CommandCase &c = GetParam();
    for (const char *before : {"", "12"}) {
        SCOPED_TRACE(std::string("text before: \"") + before + "\"");
        // SetUp runs once for the whole test, but the loop has two rounds; without this reset the
        // second would start from what the first left.
        reset_state();
        set_level(LEVEL_Z, 5, before);
        EXPECT_EQ(decode(concat({c.code, {'A'}})), 0);
        EXPECT_EQ(iptr, static_cast<int32_t>(c.code.size())) << "stops on the text byte";
        EXPECT_EQ(id_level, LEVEL_Z);
        // These codes carry the command in the low half of the first byte, for example 0x8C & 15 =
        // 12.
        EXPECT_EQ(id_command, c.code[0] & 15);
        bool empty = before[0] == '\0';
        EXPECT_EQ(icitation[LEVEL_Z], empty ? c.number_after_empty : c.number_after_text);
        EXPECT_STREQ(citation[LEVEL_Z], empty ? c.text_after_empty : c.text_after_text);
        EXPECT_EQ(book_change, 0);
    }
}

// The names become part of the test names, where GoogleTest takes letters, digits and underscores,
// each name once per suite. New rows must keep to that.
INSTANTIATE_TEST_SUITE_P(IdCode, Command, ::testing::ValuesIn(command_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Only the last character moves, 15a to 15b, and the number beside the text stays at 7. No text
// byte follows here, so the run ends at the chunk end.
TEST_F(IdCode, CommandZeroAdvancesTheLastCharacterOfALongerText)
{
    set_level(LEVEL_Z, 7, "15a");
    decode({0x80});
    EXPECT_EQ(icitation[LEVEL_Z], 7);
    EXPECT_STREQ(citation[LEVEL_Z], "15b");
}

// ---------------------------------------------------------------------------
// Level reset: every level starts at 9 with the text "s"; command 1 (or 0)
// on one level, then every row is compared with what the reset should leave.
// ---------------------------------------------------------------------------

struct ResetCase {
    const char *name;
    Bytes code;
    int32_t level;
    int32_t level_number; // what the command leaves in its own level
    const char *level_text;
    std::vector<int32_t> zeroed; // number 0, text empty
    std::vector<int32_t> oned;   // number 1, text empty
    bool capitals_emptied;       // A-Z: text empty, number kept
};

// What a code at level a or b sets to zero. Level b itself is not in the list: a code at level a
// leaves it as it was.
const std::vector<int32_t> n_to_z = {LEVEL_N, LEVEL_V, LEVEL_W, LEVEL_X, LEVEL_Y, LEVEL_Z};

// Levels a, b and n zero the levels inside them, while v, w, x and y set theirs to 1. Level z, the
// letters c, d, f and h and the capitals reset nothing else. Command 0 resets the inner levels
// just as command 1 does: x keeps its 9, its text goes from s to t, and y and z still become 1.
const ResetCase reset_cases[] = {
    {"a", {0xE1, 0x00}, LEVEL_A, 1, "", n_to_z, {}, true},
    {"b", {0xE1, 0x01}, LEVEL_B, 1, "", n_to_z, {}, true},
    {"n", {0xD1}, LEVEL_N, 1, "", {LEVEL_V, LEVEL_W, LEVEL_X, LEVEL_Y, LEVEL_Z}, {}, false},
    {"v", {0xC1}, LEVEL_V, 1, "", {}, {LEVEL_W, LEVEL_X, LEVEL_Y, LEVEL_Z}, false},
    {"w", {0xB1}, LEVEL_W, 1, "", {}, {LEVEL_X, LEVEL_Y, LEVEL_Z}, false},
    {"x", {0xA1}, LEVEL_X, 1, "", {}, {LEVEL_Y, LEVEL_Z}, false},
    {"x_command_0", {0xA0}, LEVEL_X, 9, "t", {}, {LEVEL_Y, LEVEL_Z}, false},
    {"y", {0x91}, LEVEL_Y, 1, "", {}, {LEVEL_Z}, false},
    {"z", {0x81}, LEVEL_Z, 1, "", {}, {}, false},
    {"c", {0xE1, 0x02}, LEVEL_C, 1, "", {}, {}, false},
    {"d", {0xE1, 0x03}, LEVEL_D, 1, "", {}, {}, false},
    {"f", {0xE1, 0x05}, 5, 1, "", {}, {}, false},
    {"h", {0xE1, 0x07}, 7, 1, "", {}, {}, false},
    {"capital_A", {0xE1, 0x61}, LEVEL_CAPITAL_A, 1, "", {}, {}, false},
    {"capital_Z", {0xE1, 0x7A}, CITATION_LEVELS - 1, 1, "", {}, {}, false},
};

void PrintTo(const ResetCase &c, std::ostream *os) { *os << c.name; }

class LevelReset : public IdCode, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(LevelReset, ResetsExactlyTheLevelsInside)
{
    const ResetCase &c = GetParam();
    // The start value 9 with s differs from both reset values, 0 and 1 with an empty text, so a
    // level that is reset wrongly or not at all shows up.
    for (int32_t level = 0; level < CITATION_LEVELS; level++)
        set_level(level, 9, "s");
    EXPECT_EQ(decode(c.code), 0);

    // The snapshot gives the vectors their size, and its work and book_change come from the result
    // itself. The comparison at the end therefore tests the rows of the levels, each of which is
    // overwritten below.
    Table expected = snapshot();
    for (int32_t level = 0; level < CITATION_LEVELS; level++) {
        expected.number[level] = 9;
        expected.text[level] = "s";
    }
    if (c.capitals_emptied)
        for (int32_t level = LEVEL_CAPITAL_A; level < CITATION_LEVELS; level++)
            expected.text[level] = "";
    for (int32_t level : c.zeroed) {
        expected.number[level] = 0;
        expected.text[level] = "";
    }
    for (int32_t level : c.oned) {
        expected.number[level] = 1;
        expected.text[level] = "";
    }
    // The level of the command comes last, so that its own result stands over whatever the lists
    // above put there.
    expected.number[c.level] = c.level_number;
    expected.text[c.level] = c.level_text;
    EXPECT_EQ(snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(IdCode, LevelReset, ::testing::ValuesIn(reset_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Level selectors of ID escapes (command 8, N = 5).
// ---------------------------------------------------------------------------

struct SelectorCase {
    unsigned char selector;
    int32_t level;
};

// The high bit is dropped first. Below 0x60 the low three bits give the level, with 4 taken as 3:
// 0x0C & 7 = 4, so level 3. From 0x61 on the capitals follow, 26 + (selector - 0x61), which makes
// 0x64 level 29. Whatever lies above 0x7A stays at 51, the last row, so no selector reaches beyond
// the table.
const SelectorCase selector_cases[] = {
    {0x00, 0},  {0x01, 1},  {0x02, 2},  {0x03, 3},  {0x04, 3} /* d, not e */,
    {0x05, 5},  {0x06, 6},  {0x07, 7},  {0x08, 0},  {0x0C, 3},
    {0x5F, 7},  {0x60, 0},  {0x61, 26}, {0x64, 29} /* D */,   {0x7A, 51},
    {0x7B, 51}, {0x7F, 51} /* Z */,     {0x84, 3},  {0xE1, 26} /* high bit ignored */,
};

// The cast makes the selector print as a number; an unsigned char would go to the stream as a
// character.
void PrintTo(const SelectorCase &c, std::ostream *os) { *os << "selector " << int(c.selector); }

class Selector : public IdCode, public ::testing::WithParamInterface<SelectorCase> {};

TEST_P(Selector, SelectsTheLevel)
{
    const SelectorCase &c = GetParam();
    // 0xE8 is an escape with command 8, so the selector byte comes between the command and its
    // operand 0x85, which is 5.
    EXPECT_EQ(decode({0xE8, c.selector, 0x85}), 0);
    EXPECT_EQ(id_level, c.level);
    EXPECT_EQ(icitation[c.level], 5);
    EXPECT_EQ(iptr, 3);
}

INSTANTIATE_TEST_SUITE_P(IdCode, Selector, ::testing::ValuesIn(selector_cases),
                         [](const auto &info) {
                             char name[16];
                             // The hexadecimal selector is the test name, for example s0c, so two
                             // rows with one selector would clash.
                             std::snprintf(name, sizeof name, "s%02x", info.param.selector);
                             return std::string(name);
                         });

// ---------------------------------------------------------------------------
// Text operands of 31 characters and more.
// ---------------------------------------------------------------------------

TEST_F(IdCode, ThirtyOneCharactersThenFFStoresThemAndReadsTheFFAsEndOfString)
{
    opt_debug_cit = 1;
    testing::internal::CaptureStdout();
    // The text ends by its count after 31 characters, at position 2 + 31 = 33, without a closing
    // byte. The 0xFF is then a code of its own and brings iptr to 34.
    EXPECT_EQ(decode(concat({{0xEF, 0x02}, text_bytes(31), {0xFF, 'A'}})), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(iptr, 34);
    EXPECT_EQ(citation[LEVEL_C], text_chars(31));
    EXPECT_EQ(citation[LEVEL_C][CITATION_TEXT_MAX], '\0');
    // Positions are traced in hexadecimal: 21 is 33. It appears twice because the text operand
    // stops right before the 0xFF and the EOS line gives the place of that byte.
    EXPECT_EQ(out, "morva: Escape ef ID level: 2\n"
                   "morva: Command: f ID level: 2, Binary: 0, ASCII: " + text_chars(31) + " iptr++ 21\n"
                   "morva: 2 " + text_chars(31) + "\n"
                   "morva: EOS 21\n ");
}

TEST_F(IdCode, ThirtyOneCharactersThenALevelCodeTakesTheCode)
{
    // Since a full text needs no 0xFF, the byte after it is decoded as the next code. Had the
    // decoder skipped one byte as a terminator, x would have stayed at 0.
    EXPECT_EQ(decode(concat({{0xEF, 0x02}, text_bytes(31), {0xA2, 'A'}})), 0);
    EXPECT_EQ(citation[LEVEL_C], text_chars(31));
    EXPECT_EQ(icitation[LEVEL_X], 2);
    EXPECT_EQ(iptr, 34);
}

TEST_F(IdCode, ThirtyCharactersThenFFIsAnOrdinaryText)
{
    // One character short of the limit, the 0xFF does belong to the text. Three bytes of code, 30
    // characters and the 0xFF make 34.
    EXPECT_EQ(decode(concat({{0xEA, 0x02, 0x83}, text_bytes(30), {0xFF, 'A'}})), 0);
    EXPECT_EQ(citation[LEVEL_C], text_chars(30));
    EXPECT_EQ(icitation[LEVEL_C], 3);
    EXPECT_EQ(iptr, 34);
}

// ---------------------------------------------------------------------------
// Codes without a command.
// ---------------------------------------------------------------------------

TEST_F(IdCode, EndOfTextIsConsumedAndStopsAtOnce)
{
    // 0xF0 is consumed, so iptr is 2, and the call returns -1 at once. The 0xA3 behind it has not
    // run, which is why x is still 2 and y still has the 1 that the code for x gave it.
    EXPECT_EQ(decode({0xA2, 0xF0, 0xA3, 0x91, 'A'}), -1);
    EXPECT_EQ(iptr, 2);
    EXPECT_EQ(icitation[LEVEL_X], 2);
    EXPECT_EQ(icitation[LEVEL_Y], 1);
}

TEST_F(IdCode, CodesWithoutEffectChangeNothing)
{
    opt_debug_cit = 1;
    Table before = snapshot();
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode({0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFC, 0xFD, 'A'}), 0);
    // With the citation trace switched on, these codes still print nothing; they are just stepped
    // over, all eleven of them.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(iptr, 11);
    EXPECT_EQ(snapshot(), before);
}

struct PaddingCase {
    const char *name;
    Bytes chunk;
    int32_t size; // the chunk end, which may lie before the end of chunk
    int32_t iptr_after;
    const char *trace;
};

const PaddingCase padding_cases[] = {
    // What the binary shows of the end of block is in tests/e2e/id_codes.cases;
    // a chunk end short of the zeros is only set up here.
    {"zeros_past_the_chunk_end_are_left", {0xFE, 0, 0, 0, 0, 0}, 3, 3, "morva: EOB 2\n"},
};

void PrintTo(const PaddingCase &c, std::ostream *os) { *os << c.name; }

class Padding : public IdCode, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(Padding, EndOfBlockSkipsZerosUpToTheChunkEnd)
{
    const PaddingCase &c = GetParam();
    opt_debug_cit = 1;
    // decode would pass the length of the whole chunk; here the size must be smaller than what was
    // loaded, so the two steps are done apart.
    load_chunk(c.chunk);
    testing::internal::CaptureStdout();
    EXPECT_EQ(id_code(c.size), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.trace);
    EXPECT_EQ(iptr, c.iptr_after);
}

INSTANTIATE_TEST_SUITE_P(IdCode, Padding, ::testing::ValuesIn(padding_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Where a run stops.
// ---------------------------------------------------------------------------

TEST_F(IdCode, RunStopsAtTheChunkEndAndTheNextCallGoesOn)
{
    load_chunk({0xA2, 0x91, 0x80, 'A'});
    // The first call may use two bytes and stops with z at 1, as the code for y left it. The
    // second gets the two remaining ones, 0x80 and 'A', runs the first and stops on the text byte.
    EXPECT_EQ(id_code(2), 0);
    EXPECT_EQ(iptr, 2);
    EXPECT_EQ(icitation[LEVEL_Z], 1);
    EXPECT_EQ(id_code(2), 0);
    EXPECT_EQ(iptr, 3);
    EXPECT_EQ(icitation[LEVEL_Z], 2);
}

// If the zero were skipped, the 0x80 after it would run and z would be 2.
TEST_F(IdCode, ZeroByteEndsTheRunLikeATextByte)
{
    EXPECT_EQ(decode({0xA2, 0x00, 0x80}), 0);
    EXPECT_EQ(iptr, 1);
    EXPECT_EQ(icitation[LEVEL_Z], 1);
}

TEST_F(IdCode, FullOutputBufferLeavesTheLeadByteUnread)
{
    // The call still returns 0 when it can do nothing, so a caller sees it only by iptr, which has
    // not moved.
    optr = 0xFFFFF;
    EXPECT_EQ(decode({0xA2, 'A'}), 0);
    EXPECT_EQ(iptr, 0);
    EXPECT_EQ(icitation[LEVEL_X], 0);
    optr = 0xFFFFE; // the largest fill that still lets codes through
    EXPECT_EQ(decode({0xA2, 'A'}), 0);
    EXPECT_EQ(iptr, 1);
    EXPECT_EQ(icitation[LEVEL_X], 2);
}

// ---------------------------------------------------------------------------
// The work check.
// ---------------------------------------------------------------------------

struct WorkCase {
    const char *name;
    const char *previous;
    int32_t multiple;
    int32_t verbose;
    Bytes run;
    int32_t result;
    int32_t iptr_after;
    const char *work_after;
    int32_t book_change;
    int32_t x_after; // tells whether the code after the work citation ran
    const char *out;
};

// The citation of work 002 takes six bytes, so a stop right after it leaves iptr at 6; if decoding
// goes on, 0xA2 sets x to 2 and iptr is 7.
const Bytes work_002 = {0xEF, 0x81, 0xB0, 0xB0, 0xB2, 0xFF, 0xA2, 'A'};

// book_change becomes 1 for any command 15 at level b, even when the work is the same; the
// comparison with the previous work decides only about the stop. A new work is recorded with or
// without opt_multiple, but it stops the run, and is reported under opt_verbose, only with it.
// Command 15 at level a and command 10 at level b touch neither.
const WorkCase work_cases[] = {
    {"same_work_never_stops", "002", 1, 1, work_002, 0, 7, "002", 1, 2, ""},
    {"new_work_without_multiple_is_recorded", "001", 0, 1, work_002, 0, 7, "002", 1, 2, ""},
    {"new_work_with_multiple_stops_after_the_code", "001", 1, 0, work_002, -2, 6, "002", 1, 0, ""},
    {"new_work_with_multiple_and_verbose_reports", "001", 1, 1, work_002, -2, 6, "002", 1, 0,
     "\nmorva: book citation: 002, previous: 001"},
    {"first_work_citation_is_a_change", "", 1, 0, work_002, -2, 6, "002", 1, 0, ""},
    {"command_15_at_level_a_is_no_work_citation", "001", 1, 1,
     {0xEF, 0x80, 0xB0, 0xB0, 0xB2, 0xFF, 0xA2, 'A'}, 0, 7, "001", 0, 2, ""},
    {"other_command_at_level_b_is_no_work_citation", "001", 1, 1,
     {0xEA, 0x81, 0x82, 0xB0, 0xB0, 0xB2, 0xFF, 0xA2, 'A'}, 0, 8, "001", 0, 2, ""},
};

void PrintTo(const WorkCase &c, std::ostream *os) { *os << c.name; }

class WorkCheck : public IdCode, public ::testing::WithParamInterface<WorkCase> {};

TEST_P(WorkCheck, ResultWorkAndBookChange)
{
    const WorkCase &c = GetParam();
    // The work before the run is planted directly, so that the run under test holds a single work
    // citation.
    std::strcpy(previous_bcit[LEVEL_B], c.previous);
    opt_multiple = c.multiple;
    opt_verbose = c.verbose;
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode(c.run), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(iptr, c.iptr_after);
    EXPECT_STREQ(previous_bcit[LEVEL_B], c.work_after);
    EXPECT_EQ(book_change, c.book_change);
    EXPECT_EQ(icitation[LEVEL_X], c.x_after);
}

INSTANTIATE_TEST_SUITE_P(IdCode, WorkCheck, ::testing::ValuesIn(work_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The work must be kept with all its 31 characters and the terminator. If the kept copy were
// shorter, the same citation would compare as different, and the last call here would return -2
// again instead of 0.
TEST_F(IdCode, LongestWorkCitationIsKeptWhole)
{
    opt_multiple = 1;
    Bytes run = concat({{0xEF, 0x81}, text_bytes(31), {0xFF}});
    EXPECT_EQ(decode(run), -2);
    EXPECT_EQ(iptr, 33) << "the code ends after the 31st character";
    EXPECT_EQ(previous_bcit[LEVEL_B], text_chars(31));
    EXPECT_EQ(previous_bcit[LEVEL_B][CITATION_TEXT_MAX], '\0');
    // The 0xFF left over is an end-of-string code; the same citation again
    // is no change.
    EXPECT_EQ(id_code(1), 0);
    EXPECT_EQ(iptr, 34);
    load_chunk(run);
    EXPECT_EQ(id_code(static_cast<int32_t>(run.size())), 0);
}

// ---------------------------------------------------------------------------
// Codes split between two or three chunks give what the unsplit run gives.
// ---------------------------------------------------------------------------

struct Outcome {
    Table table;
    // Positions count from the start of the run, not of a chunk, so that they can be compared
    // between different cuts.
    std::vector<std::pair<int32_t, int32_t>> stops; // (position in the run, result) of -1 and -2
    int32_t end;                                    // position in the run where decoding stopped
    std::string trace;                              // -C lines, positions blanked
};

// Feeds run in the pieces that cuts mark, calling id_code as the block
// scanner does: on a byte of 0x80 or above, or whenever a code is pending.
Outcome run_in_pieces(const Bytes &run, const std::vector<size_t> &cuts, int32_t multiple)
{
    reset_state();
    opt_debug_cit = 1;
    opt_multiple = multiple;
    Outcome outcome{};
    testing::internal::CaptureStdout();
    std::vector<size_t> bounds = cuts;
    bounds.push_back(run.size());
    size_t offset = 0;
    bool text_reached = false;
    for (size_t bound : bounds) {
        Bytes chunk(run.begin() + static_cast<std::ptrdiff_t>(offset),
                    run.begin() + static_cast<std::ptrdiff_t>(bound));
        // A code cut off here is followed by poison, so a decoder that read on instead of holding
        // it would produce a different table.
        load_chunk(chunk);
        const int32_t size = static_cast<int32_t>(chunk.size());
        // A call can end early with -1 or -2, so the rest of the chunk needs further calls. The
        // loop counts on each call moving iptr on; a full output buffer would hold it in place.
        while (iptr < size) {
            // While a code is pending, a byte below 0x80 can be its operand, such as the 'a' after
            // 0x8A 0x81, and must go to id_code. Without the test of id_pending_count it would be
            // taken for text.
            if (id_pending_count == 0 && input_buffer[iptr] < 0x80) {
                text_reached = true;
                break;
            }
            int32_t r = id_code(size - iptr);
            // iptr is read after the call. In the first split case the work stop is at 7 for the
            // whole run, and with a cut at 4 it is 4 + 3 = 7 again.
            if (r != 0)
                outcome.stops.emplace_back(static_cast<int32_t>(offset) + iptr, r);
        }
        // This must come before offset moves on, since iptr still belongs to the chunk just
        // decoded.
        outcome.end = static_cast<int32_t>(offset) + iptr;
        offset = bound;
        if (text_reached)
            break;
    }
    std::string trace = testing::internal::GetCapturedStdout();
    // The trace gives positions within the chunk, which depend on the cuts; with the numbers
    // blanked, the rest must match exactly.
    outcome.trace = std::regex_replace(trace, std::regex("(iptr\\+\\+|EOS|EOB) [0-9a-f]+"), "$1 #");
    outcome.table = snapshot();
    return outcome;
}

struct SplitCase {
    const char *name;
    Bytes run; // ends with a text byte
};

// Together these cover operands of fixed length, texts closed by 0xFF and a text that ends by its
// count. In the last row 0xF0, 0xFF and the first 0xFE are operands (0x82 0xFE is 2 * 128 + 126 =
// 382); the second 0xFE is a code.
const SplitCase split_cases[] = {
    {"escape_with_text", {0xA2, 0xEF, 0x81, 0xB0, 0xB0, 0xB2, 0xFF, 0x80, 'A'}},
    {"command_11_H_L", {0x91, 0x8B, 0x81, 0x94, 0x80, 'A'}},
    {"command_9_N_K", {0x8E, 0xF4, 0x89, 0x85, 0xE1, 0x80, 'A'}},
    {"command_10_low_operand_bytes", {0xA3, 0x8A, 0x81, 'a', 'b', 0xFF, 0x80, 'A'}},
    {"escape_13_with_31_characters", concat({{0xED, 0x7A, 0x81, 0x94}, text_bytes(31), {0xFF, 0x80, 'A'}})},
    {"operands_that_look_like_marks", {0x88, 0xF0, 0x8B, 0x82, 0xFE, 0x88, 0xFF, 0xFE, 0x80, 'A'}},
};

void PrintTo(const SplitCase &c, std::ostream *os) { *os << c.name; }

// Needs no IdCode fixture, because run_in_pieces resets the state at the start of each pass.
class SplitCode : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCode, EverySplitGivesTheTableOfTheWholeRun)
{
    const Bytes &run = GetParam().run;
    for (int32_t multiple : {0, 1}) {
        Outcome whole = run_in_pieces(run, {}, multiple);
        // A whole run that stopped elsewhere would make the comparisons below worthless, so the
        // test ends here in that case.
        ASSERT_EQ(whole.end, static_cast<int32_t>(run.size()) - 1) << "the run ends at its text byte";
        for (size_t i = 1; i < run.size(); i++) {
            // j equal to i means a single cut. A run of 9 bytes is thus split in 8 ways with one
            // cut and 28 with two, including cuts between any two bytes of an operand.
            for (size_t j = i; j < run.size(); j++) {
                std::vector<size_t> cuts = {i};
                if (j > i)
                    cuts.push_back(j);
                SCOPED_TRACE("multiple " + std::to_string(multiple) + ", cut at " + std::to_string(i) +
                             (j > i ? " and " + std::to_string(j) : ""));
                Outcome split = run_in_pieces(run, cuts, multiple);
                EXPECT_EQ(split.table, whole.table);
                EXPECT_EQ(split.stops, whole.stops);
                EXPECT_EQ(split.end, whole.end);
                EXPECT_EQ(split.trace, whole.trace);
            }
        }
    }
    reset_state();
}

INSTANTIATE_TEST_SUITE_P(IdCode, SplitCode, ::testing::ValuesIn(split_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IdCode, SplitCodeIsHeldAndCompletedFromTheNextChunk)
{
    opt_debug_cit = 1;
    opt_multiple = 1;
    testing::internal::CaptureStdout();
    load_chunk({0xA2, 0xEF, 0x81, 0xB0});
    EXPECT_EQ(id_code(4), 0);
    // The three bytes 0xEF 0x81 0xB0 count as read, although their code is incomplete. The next
    // load overwrites input_buffer, so they have to be held outside it.
    EXPECT_EQ(iptr, 4);
    EXPECT_EQ(id_pending_count, 3);
    EXPECT_STREQ(citation[LEVEL_B], "") << "nothing of the cut code is executed yet";
    std::string first = testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    load_chunk({0xB0, 0xB2, 0xFF, 0x80, 'A'});
    // The held 0xB0 and the new 0xB0 0xB2 make 002, a change from the empty work, hence -2. iptr
    // counts the new chunk alone: three bytes are used and the 0x80 waits for another call.
    EXPECT_EQ(id_code(5), -2);
    EXPECT_EQ(iptr, 3);
    EXPECT_EQ(id_pending_count, 0);
    EXPECT_STREQ(citation[LEVEL_B], "002");
    EXPECT_STREQ(previous_bcit[LEVEL_B], "002");
    // The first call traces just the code for x. The escape line comes with the second call, so a
    // cut code is traced once, when it is complete.
    EXPECT_EQ(first, "morva: IDchar a2 case 2\n"
                     "morva: Command: 2 ID level: 23, Binary: 2, ASCII:  iptr++ 1\n");
    // The trace of the completed code shows the position in the new chunk.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "morva: Escape ef ID level: 1\n"
              "morva: Command: f ID level: 1, Binary: 0, ASCII: 002 iptr++ 3\n");
}

} // namespace
