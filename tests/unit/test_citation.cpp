// The work header and the line-start citation prefixes, driven in-process
// through the citation table and the option flags: table contents that no
// input reaches (negative numbers, full rows) and state that no output shows.
// What the forms print for an input is tested through the binary in
// tests/e2e/citations.cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "morva.h"

namespace {

// Sets a level (a-z, A-Z) to a number and a text.
void set_level(char letter, int32_t number, const char *text)
{
    int32_t row = letter >= 'a' ? letter - 'a' : LEVEL_CAPITAL_A + (letter - 'A');
    icitation[row] = number;
    std::memset(citation[row], 0, CITATION_WIDTH);
    std::strncpy(citation[row], text, CITATION_TEXT_MAX);
}

void set_text(char *target, const std::string &text)
{
    ASSERT_LE(text.size(), static_cast<size_t>(PARAMETER_MAX));
    std::memset(target, 0, PARAMETER_SIZE);
    std::memcpy(target, text.data(), text.size());
}

void set_ecite(const std::string &text)
{
    opt_ecit_blank = 1;
    set_text(ecite, text);
}

std::string output_text() { return std::string(output_buffer, static_cast<size_t>(optr)); }

class Citation : public ::testing::Test {
protected:
    void SetUp() override { reset_state(); }
};

// --- Precedence of the five forms ----------------------------------------

struct PrecedenceCase {
    const char *name;
    int32_t blank, cprefix, ebook_x, ebook_y;
    const char *changed_text; // what the changed form prints once it is alone
};

// Which form wins is tested through the binary (citations.cases). What only
// an in-process test sees: a -X or -Y form that lost to -B or -Z leaves its
// memory of the last printed levels as it was, so that it would still print.
TEST_F(Citation, LosingChangedFormKeepsItsMemory)
{
    const PrecedenceCase cases[] = {
        {"B over X", 1, 0, 1, 0, "\n[4.5] "},
        {"B over Y", 1, 0, 0, 1, "\n[5.6] "},
        {"Z over X", 0, 1, 1, 0, "\n[4.5] "},
        {"Z over Y", 0, 1, 0, 1, "\n[5.6] "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset_state();
        set_level('w', 4, "");
        set_level('x', 5, "");
        set_level('y', 6, "");
        set_text(cformat, "custom");
        opt_blank = c.blank;
        opt_cprefix = c.cprefix;
        opt_ebook_cit_x = c.ebook_x;
        opt_ebook_cit_y = c.ebook_y;
        EXPECT_EQ(std::string(citation_prefix()), c.blank ? "\t" : "custom");
        EXPECT_EQ(prev_cit_w, 0);
        EXPECT_EQ(prev_cit_x, 0);
        EXPECT_EQ(prev_cit_y, 0);
        opt_blank = opt_cprefix = 0;
        EXPECT_EQ(std::string(citation_prefix()), c.changed_text);
    }
}

// --- The -v..-z form -----------------------------------------------------

TEST_F(Citation, NumbersAtEveryLength)
{
    // The short numbers take their own path; every length and both signs
    // must print as "%d" does.
    const int32_t numbers[] = {1,   9,    10,    11,     99,     100,        101,        109,       110,
                               999, 1000, 1001,  9999,   65536,  2147483647, -1,         -9,        -10,
                               -99, -100, -1000, -12345, -2147483647 - 1};
    for (int32_t n : numbers) {
        reset_state();
        opt_zcit = 1;
        set_level('z', n, "");
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d\t", n);
        EXPECT_EQ(std::string(citation_prefix()), expected) << n;
    }
}

TEST_F(Citation, ChosenLevelsPrefixAtItsLongest)
{
    const std::string text31(CITATION_TEXT_MAX, 'k');
    for (char letter : {'v', 'w', 'x', 'y'})
        set_level(letter, -2147483647 - 1, text31.c_str());
    set_level('z', 0, "");
    std::string blank;
    for (int32_t i = 0; i < PARAMETER_MAX; ++i)
        blank += static_cast<char>('A' + i % 26);
    set_ecite(blank);
    opt_vcit = opt_wcit = opt_xcit = opt_ycit = opt_zcit = 1;

    std::string piece = "-2147483648" + text31 + ".";
    EXPECT_EQ(std::string(citation_prefix()), piece + piece + piece + piece + blank + "\t");
}

// --- The -X and -Y forms -------------------------------------------------

struct ChangeStep {
    int32_t outer, inner; // w and x for -X, x and y for -Y
    const char *expected;
};

void run_change_steps(int32_t outer_row, int32_t inner_row, const std::vector<ChangeStep> &steps)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        icitation[outer_row] = steps[i].outer;
        icitation[inner_row] = steps[i].inner;
        EXPECT_EQ(std::string(citation_prefix()), steps[i].expected);
    }
}

TEST_F(Citation, ChangedYPrefixFollowsXAndY)
{
    opt_ebook_cit_y = 1;
    icitation[LEVEL_W] = 9;
    run_change_steps(LEVEL_X, LEVEL_Y,
                     {
                         {4, 0, ""},          // y still 0: nothing, and x is not taken
                         {0, 1, "\n[1] "},
                         {1, 1, ""},          // x changed but y did not: nothing
                         {1, 2, "\n[1.2] "}, // the x change is seen with the next y
                         {1, 2, ""},
                         {1, 3, "\n[3] "},
                         {3, 3, ""},
                         {3, 1, "\n[3.1] "},
                     });
    EXPECT_EQ(prev_cit_x, 3);
    EXPECT_EQ(prev_cit_y, 1);
    EXPECT_EQ(prev_cit_w, 0); // -Y never looks at w
}

TEST_F(Citation, ChangedPrefixIgnoresTexts)
{
    opt_ebook_cit_x = 1;
    set_level('w', 1, "a");
    set_level('x', 2, "b");
    EXPECT_EQ(std::string(citation_prefix()), "\n[1.2] ");
    set_level('x', 2, "c");
    EXPECT_EQ(std::string(citation_prefix()), "");
}

// --- Custom formats ------------------------------------------------------

struct FormatCase {
    const char *format;
    const char *ecite; // nullptr: no -e
    std::string expected;
    std::string expected_stderr;
};

TEST_F(Citation, CustomFormatItems)
{
    const FormatCase cases[] = {
        {"%x.%z\\t", nullptr, "2.14a\t", ""},
        {"%x", "[E]", "2", ""},
        {"%z", nullptr, "14a", ""},
        {"%b", nullptr, "001", ""},
        {"%n", nullptr, "nt", ""}, // text only, the number 7 is not printed
        {"%N", nullptr, "9NT", ""},
        {"%A", nullptr, "Ilias", ""}, // number 0 left out
        {"%Z", nullptr, "3", ""},
        {"%y", nullptr, "", ""},
        {"%y", "[E]", "[E]", ""},
        {"%q", nullptr, "", ""},
        {"%q", "[E]", "[E]", ""},
        {"%c", "[E]", "[E]", ""}, // a number without a text counts as empty for a-u
        {"%e", nullptr, "", ""},
        {"%%", nullptr, "%", ""},
        {"%%x", nullptr, "%x", ""},
        {"%1", nullptr, "", "unknown escape sequence: %1\n"},
        {"%1x%-", "[E]", "x", "unknown escape sequence: %1\nunknown escape sequence: %-\n"},
        {"a%", nullptr, "a", "unknown escape sequence: %\n"},
        {"\\t\\n\\r", nullptr, "\t\n\r", ""},
        {"\\x\\\\", nullptr, "x\\", ""},
        {"\\%x", nullptr, "%x", ""},
        {"ab\\", nullptr, "ab", ""},
        {"\xCE\xBB%z\xE2\x80\xA0", nullptr, "\xCE\xBB" "14a\xE2\x80\xA0", ""},
        {"word", nullptr, "word", ""},
        {"", "[E]", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("format ") + c.format);
        reset_state();
        set_level('b', 0, "001");
        set_level('c', 4, "");
        set_level('n', 7, "nt");
        set_level('x', 2, "");
        set_level('z', 14, "a");
        set_level('A', 0, "Ilias");
        set_level('N', 9, "NT");
        set_level('Z', 3, "");
        if (c.ecite)
            set_ecite(c.ecite);
        testing::internal::CaptureStderr();
        std::string result = resolve_cite_format(c.format);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected_stderr);
        EXPECT_EQ(result, c.expected);
    }
}

TEST_F(Citation, CustomFormatIsRecomputedAtEveryCall)
{
    opt_cprefix = 1;
    set_text(cformat, "%y.%z ");
    set_level('y', 1, "");
    set_level('z', 1, "");
    EXPECT_EQ(std::string(citation_prefix()), "1.1 ");
    set_level('z', 2, "");
    EXPECT_EQ(std::string(citation_prefix()), "1.2 ");
    set_level('z', 0, "");
    EXPECT_EQ(std::string(citation_prefix()), "1. ");
}

TEST_F(Citation, LongestCustomFormatArrivesWhole)
{
    std::string format;
    while (format.size() + 2 <= static_cast<size_t>(PARAMETER_MAX))
        format += "%z";
    ASSERT_EQ(format.size(), static_cast<size_t>(PARAMETER_MAX));
    std::string blank;
    for (int32_t i = 0; i < PARAMETER_MAX; ++i)
        blank += static_cast<char>('a' + i % 26);
    set_ecite(blank);
    set_text(cformat, format);
    opt_cprefix = 1;

    std::string expected;
    for (int32_t i = 0; i < PARAMETER_MAX / 2; ++i)
        expected += blank;
    ASSERT_GT(expected.size(), 4096u);

    std::string result = citation_prefix();
    EXPECT_EQ(result.size(), expected.size());
    EXPECT_EQ(result, expected);
}

TEST_F(Citation, FullRowsAreReadToTheirLastCharacter)
{
    // A row whose 32nd byte is not zero still gives at most 31 characters.
    std::memset(citation[LEVEL_Z], 'q', CITATION_WIDTH);
    icitation[LEVEL_Z] = 16383;
    std::memset(citation[LEVEL_B], 'r', CITATION_WIDTH);
    EXPECT_EQ(std::string(resolve_cite_format("%z|%b")),
              "16383" + std::string(CITATION_TEXT_MAX, 'q') + "|" + std::string(CITATION_TEXT_MAX, 'r'));
}

// --- Work header ---------------------------------------------------------

TEST_F(Citation, WorkHeaderBytes)
{
    set_level('a', 0, "0012");
    set_level('b', 0, "001");
    set_level('y', 5, "ignored");
    output_work_header();
    EXPECT_EQ(output_text(), "\n\f[0012]  [001]  []  []\n");
}

TEST_F(Citation, WorkHeaderWithFullTexts)
{
    const std::string a(CITATION_TEXT_MAX, 'a'), b(CITATION_TEXT_MAX, 'b');
    const std::string c(CITATION_TEXT_MAX, 'c'), d(CITATION_TEXT_MAX, 'd');
    set_level('a', 1, a.c_str());
    set_level('b', 2, b.c_str());
    set_level('c', 3, c.c_str());
    set_level('d', 4, d.c_str());
    output_work_header();
    EXPECT_EQ(output_text(), "\n\f[" + a + "]  [" + b + "]  [" + c + "]  [" + d + "]\n");
}

} // namespace
