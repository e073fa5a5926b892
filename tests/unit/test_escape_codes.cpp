// The escape-code handler, called in-process: what each code writes into the
// output buffer, which state it changes, and its debug lines. The letters
// between codes stand for any text and are put out with output_utf directly.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "morva.h"

namespace {

std::string output()
{
    return std::string(output_buffer, static_cast<std::size_t>(optr));
}

// The state that the codes may change, to check that a call changed none.
struct escape_state {
    int32_t text_state;
    int32_t diacritics;
    int32_t overlay;
    std::array<int32_t, QUOTATION_NUMBERS> quotations;

    static escape_state now()
    {
        escape_state s{betastate, accents, quasi_bracket_code, {}};
        std::memcpy(s.quotations.data(), quotation_open, sizeof quotation_open);
        return s;
    }
    bool operator==(const escape_state &) const = default;
};

class EscapeCodes : public testing::Test {
protected:
    void SetUp() override { reset_state(); }

    // Sends the characters of text through output_utf, like translated text.
    static void text(const char *letters)
    {
        for (const char *c = letters; *c != '\0'; ++c)
            output_utf(*c);
    }

    // The debug output printed to standard output while calling the handler.
    static std::string debug_lines(int32_t ch, int32_t n)
    {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        handle_escape_codes(ch, n);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// --- Table codes -----------------------------------------------------------

struct table_case {
    char code;
    int32_t n;
    const char *utf8; // expected output, "" for none
};

TEST_F(EscapeCodes, TableCodesOutputTheirEntryWithinTheTableOnly)
{
    const table_case cases[] = {
        // bare codes use entry 0
        {'%', 0, "\u2020"},
        {'#', 0, "\u0374"},
        {'[', 0, "["},
        {']', 0, "]"},
        {'{', 0, "{"},
        {'}', 0, "}"},
        {'>', 0, ">"},
        // last entries, and one past them
        {'%', 189, "%"},
        {'%', 190, ""},
        {'#', 1529, "\u2227"},
        {'#', 1530, ""},
        {'[', 89, "["},
        {'[', 90, ""},
        {']', 89, "]"},
        {']', 90, ""},
        {'{', 71, "{"},
        {'{', 72, ""},
        {'}', 71, "}"},
        {'}', 72, ""},
        {'<', 100, "<"},
        {'<', 101, ""},
        {'>', 100, ">"},
        {'>', 101, ""},
        // negative numbers (an incomplete number)
        {'%', -1, ""},
        {'#', -1, ""},
        {'[', -1, ""},
        {']', -1, ""},
        {'{', -1, ""},
        {'}', -1, ""},
        {'<', -1, ""},
        {'>', -1, ""},
        // entries that equal code characters are plain characters
        {'%', 98, "\""},
        {'#', 18, "<"},
        // code points beyond U+FFFF as four bytes
        {'#', 20, "\xF0\x90\x85\xB5"},
        {'#', 563, "\xF0\x9D\x89\x82"},
        // a printed combining mark and an unpaired bracket row
        {'<', 31, "\u0336"},
        {'<', 2, "\u2035"},
        {'>', 2, "\u2032"},
        {'[', 73, "\u2E0B"},
        {']', 73, "\u2E0C"},
    };
    for (const table_case &c : cases) {
        reset_state();
        handle_escape_codes(c.code, c.n);
        EXPECT_EQ(output(), c.utf8) << c.code << c.n;
        EXPECT_EQ(quasi_bracket_code, 0) << c.code << c.n;
    }
}

TEST_F(EscapeCodes, OutOfRangeNumbersChangeNoState)
{
    handle_escape_codes('"', 3); // quotation 3 open
    handle_escape_codes('<', 1); // overlay open
    betastate = ROMAN;
    accents = 6;
    optr = 0;
    const escape_state before = escape_state::now();
    const struct {
        char code;
        int32_t n;
    } calls[] = {{'"', 61}, {'"', -1}, {'<', 101}, {'<', -1}, {'>', 101}, {'%', 190}, {'#', -5},
                 {'[', 90}, {'}', 1000}, {'@', 2}, {'@', -1}, {'a', 0}, {'*', 1}, {0, 0}};
    for (const auto &call : calls) {
        handle_escape_codes(call.code, call.n);
        EXPECT_EQ(output(), "") << call.code << call.n;
        EXPECT_TRUE(escape_state::now() == before) << call.code << call.n;
    }
}

// --- Quotation marks -------------------------------------------------------

TEST_F(EscapeCodes, BareQuotationAlternatesBetweenOpeningAndClosing)
{
    for (int i = 0; i < 2; ++i) {
        handle_escape_codes('"', 0);
        EXPECT_EQ(quotation_open[0], 1);
        handle_escape_codes('"', 0);
        EXPECT_EQ(quotation_open[0], 0);
    }
    EXPECT_EQ(output(), "\u201C\u201D\u201C\u201D");
}

TEST_F(EscapeCodes, EachQuotationNumberHasItsOwnState)
{
    // "3a"1b"3c"1
    handle_escape_codes('"', 3);
    text("a");
    handle_escape_codes('"', 1);
    text("b");
    handle_escape_codes('"', 3);
    text("c");
    handle_escape_codes('"', 1);
    EXPECT_EQ(output(), "\u2018a\u201Eb\u2019c\u201D");
    for (int32_t n = 0; n < QUOTATION_NUMBERS; ++n)
        EXPECT_EQ(quotation_open[n], 0) << n;
}

TEST_F(EscapeCodes, LastQuotationNumberAlternatesPlainQuotes)
{
    handle_escape_codes('"', 60);
    EXPECT_EQ(quotation_open[60], 1);
    handle_escape_codes('"', 60);
    EXPECT_EQ(quotation_open[60], 0);
    EXPECT_EQ(output(), "\"\"");
}

TEST_F(EscapeCodes, LowMarksOfRowsOneAndEight)
{
    handle_escape_codes('"', 1);
    handle_escape_codes('"', 1);
    handle_escape_codes('"', 8);
    handle_escape_codes('"', 8);
    EXPECT_EQ(output(), "\u201E\u201D\u201C\u201E");
}

// --- Quasi-brackets and overlays ---------------------------------------------

TEST_F(EscapeCodes, EveryOverlayNumberStoresItsMarkAndOutputsNothing)
{
    const struct {
        int32_t n;
        int32_t mark;
    } overlays[] = {{0, 0x0305}, {1, 0x0332}, {3, 0x0361}, {4, 0x035C},
                    {5, 0x035D}, {8, 0x0333}, {17, 0x0333}, {18, 0x0336}};
    for (const auto &o : overlays) {
        reset_state();
        handle_escape_codes('<', o.n);
        EXPECT_EQ(output(), "") << o.n;
        EXPECT_EQ(quasi_bracket_code, o.mark) << o.n;
    }
}

TEST_F(EscapeCodes, OverlayMarksEveryCharacterUntilAnyCloser)
{
    // <1ab>1c
    handle_escape_codes('<', 1);
    text("ab");
    handle_escape_codes('>', 1);
    text("c");
    EXPECT_EQ(output(), "a\u0332b\u0332c");
    EXPECT_EQ(quasi_bracket_code, 0);
}

TEST_F(EscapeCodes, SecondOverlayReplacesTheFirst)
{
    // <1a<3b>c
    handle_escape_codes('<', 1);
    text("a");
    handle_escape_codes('<', 3);
    text("b");
    handle_escape_codes('>', 0);
    text("c");
    EXPECT_EQ(output(), "a\u0332b\u0361c");
}

TEST_F(EscapeCodes, CloserWithAnotherNumberEndsTheOverlayAndPrintsNothing)
{
    // <1a>2b: no U+2032 from the closer
    handle_escape_codes('<', 1);
    text("a");
    handle_escape_codes('>', 2);
    text("b");
    EXPECT_EQ(output(), "a\u0332b");
}

TEST_F(EscapeCodes, PrintedQuasiBracketsWithoutOverlay)
{
    // <2a>2
    handle_escape_codes('<', 2);
    text("a");
    handle_escape_codes('>', 2);
    EXPECT_EQ(output(), "\u2035a\u2032");
}

TEST_F(EscapeCodes, PrintedQuasiBracketInsideAnOverlayIsMarkedToo)
{
    // <1<2a>
    handle_escape_codes('<', 1);
    handle_escape_codes('<', 2);
    text("a");
    handle_escape_codes('>', 0);
    EXPECT_EQ(output(), "\u2035\u0332a\u0332");
    EXPECT_EQ(quasi_bracket_code, 0);
}

TEST_F(EscapeCodes, CloserAbove100LeavesTheOverlayOpen)
{
    handle_escape_codes('<', 1);
    handle_escape_codes('>', 101);
    text("a");
    EXPECT_EQ(output(), "a\u0332");
    EXPECT_EQ(quasi_bracket_code, 0x0332);
}

TEST_F(EscapeCodes, NegativeCloserEndsAnOverlay)
{
    handle_escape_codes('<', 4);
    handle_escape_codes('>', -1);
    text("a");
    EXPECT_EQ(output(), "a");
    EXPECT_EQ(quasi_bracket_code, 0);
}

// --- Spacing, page breaks and blanks ----------------------------------------

TEST_F(EscapeCodes, SpacingAndPageBreak)
{
    const struct {
        int32_t n;
        int32_t page;
        const char *utf8;
    } cases[] = {{0, 0, "  "}, {0, 1, "  "}, {1, 0, ""}, {1, 1, "\f"}, {2, 1, ""}, {-1, 1, ""}};
    for (const auto &c : cases) {
        reset_state();
        opt_page = c.page;
        handle_escape_codes('@', c.n);
        EXPECT_EQ(output(), c.utf8) << "@" << c.n << " -p " << c.page;
    }
}

TEST_F(EscapeCodes, BlanksAreAQuarterOfTheNumberPlusOne)
{
    const struct {
        int32_t n;
        std::size_t blanks;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {100, 26}, {4000, 1001}};
    for (const auto &c : cases) {
        reset_state();
        handle_escape_codes('^', c.n);
        EXPECT_EQ(output(), std::string(c.blanks, ' ')) << "^" << c.n;
    }
}

TEST_F(EscapeCodes, EachBlankIsOutputOnItsOwn)
{
    // Under an overlay every blank gets the mark, so each is its own character.
    handle_escape_codes('<', 1);
    handle_escape_codes('^', 4);
    EXPECT_EQ(output(), " \u0332 \u0332");
}

// --- Text state --------------------------------------------------------------

TEST_F(EscapeCodes, DollarAndAmpersandSwitchStateClearAccentsAndIgnoreTheNumber)
{
    const struct {
        char code;
        int32_t n;
        int32_t from;
        int32_t to;
    } cases[] = {{'&', 0, GREEK, ROMAN}, {'&', 1, GREEK, ROMAN}, {'&', -1, ROMAN, ROMAN},
                 {'$', 0, ROMAN, GREEK}, {'$', 3, ROMAN, GREEK}, {'$', -1, GREEK, GREEK}};
    for (const auto &c : cases) {
        reset_state();
        betastate = c.from;
        accents = 9;
        handle_escape_codes(c.code, c.n);
        EXPECT_EQ(betastate, c.to) << c.code << c.n;
        EXPECT_EQ(accents, 0) << c.code << c.n;
        EXPECT_EQ(output(), "") << c.code << c.n;
    }
}

// --- Debug lines -------------------------------------------------------------

TEST_F(EscapeCodes, DebugLinesOfSpecialCodes)
{
    opt_debug_special = 1;
    std::strcpy(citation[LEVEL_B], "001");
    icitation[LEVEL_X] = 2;
    icitation[LEVEL_Y] = 3;
    icitation[LEVEL_Z] = 14;
    EXPECT_EQ(debug_lines('%', 5), "%5 -- 001 2.3.14\n");
    EXPECT_EQ(debug_lines('#', 2), "#2 -- 001 2.3.14\n");
    EXPECT_EQ(debug_lines('"', 0), "\"0 -- 001 2.3.14\n");
    EXPECT_EQ(debug_lines('@', 1), "@1 -- 001 2.3.14\n");
    // printed also for numbers outside the table
    EXPECT_EQ(debug_lines('%', 190), "%190 -- 001 2.3.14\n");
    EXPECT_EQ(debug_lines('"', -1), "\"-1 -- 001 2.3.14\n");
    // the bracket codes and "$", "&", "^" print nothing under -S
    for (char code : std::string("[]<>{}$&^"))
        EXPECT_EQ(debug_lines(code, 1), "") << code;
}

TEST_F(EscapeCodes, DebugLinesOfBracketCodes)
{
    opt_debug_bracket = 1;
    icitation[LEVEL_Z] = 7;
    EXPECT_EQ(debug_lines('}', 5), "}5 --  0.0.7\n");
    EXPECT_EQ(debug_lines('{', 0), "{0 --  0.0.7\n");
    EXPECT_EQ(debug_lines('[', 90), "[90 --  0.0.7\n");
    EXPECT_EQ(debug_lines(']', 1), "]1 --  0.0.7\n");
    EXPECT_EQ(debug_lines('<', 1), "<1 --  0.0.7\n");
    EXPECT_EQ(debug_lines('>', 101), ">101 --  0.0.7\n");
    for (char code : std::string("%#\"@$&^"))
        EXPECT_EQ(debug_lines(code, 1), "") << code;
}

TEST_F(EscapeCodes, EmptyWorkCitationLeavesTwoBlanks)
{
    opt_debug_special = 1;
    EXPECT_EQ(debug_lines('#', 2), "#2 --  0.0.0\n");
}

TEST_F(EscapeCodes, NoDebugLinesWithoutTheOptions)
{
    for (char code : std::string("$&%\"@#^[]<>{}"))
        EXPECT_EQ(debug_lines(code, 0), "") << code;
}

TEST_F(EscapeCodes, DebugLineDoesNotGoIntoTheOutputBuffer)
{
    opt_debug_bracket = 1;
    debug_lines('[', 1);
    EXPECT_EQ(output(), "(");
}

// --- No output lost to a full buffer (real binary) ----------------------------

// Runs the binary on input bytes, with the output in a file; returns the
// size of that file, or -1 when the run failed.
long converted_size(const std::string &input, const char *options)
{
    char dir[] = "/tmp/morva-escapes-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return -1;
    const std::string in = std::string(dir) + "/in.txt";
    const std::string out = std::string(dir) + "/out.txt";
    std::ofstream(in, std::ios::binary) << input;
    const std::string command = std::string("'") + MORVA_BINARY + "' " + options + " '" + in + "' '" +
                                out + "' >/dev/null 2>&1";
    long size = -1;
    struct stat st;
    if (std::system(command.c_str()) == 0 && stat(out.c_str(), &st) == 0)
        size = static_cast<long>(st.st_size);
    unlink(in.c_str());
    unlink(out.c_str());
    rmdir(dir);
    return size;
}

TEST(EscapeCodesThroughBinary, HugeBlankRunsArriveComplete)
{
    // ^4000000 gives 1,000,001 blanks; three of them exceed the output buffer
    // of one chunk, which must be written out as it fills.
    EXPECT_EQ(converted_size("^4000000", ""), 1000001L);
    EXPECT_EQ(converted_size("^4000000^4000000^4000000", ""), 3000003L);
    EXPECT_EQ(converted_size("a^4000000b^4000000c", "-r"), 2000005L);
}

} // namespace
