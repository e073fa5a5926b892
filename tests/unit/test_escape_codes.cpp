// The escape-code handler, called in-process, for what the binary cannot
// show: the state that a code leaves behind (text state, diacritics, overlay,
// quotation flags) and characters that are not codes at all. What each code
// outputs is tested through the binary in tests/e2e/escape_codes.cases, and
// outputs too large for a case file in tests/programs/test_driver.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "morva.h"
#include "session.h"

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
};

// A number outside its code's range, or a character that is no code, leaves
// every piece of state as it was, an open quotation and overlay included.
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

// blanks_asked_at, by which the disc-table reader and the fuzz target bound
// a text, reads the digits after "^" as the converter does: it counts the
// blanks that converting the text writes: at the end of the text, with
// leading zeros, with 31 digits and after 32 (an incomplete number, one
// blank).
TEST(BlanksAsked, AreTheBlanksTheConversionWrites)
{
    const std::string texts[] = {"^", "a^", "^a", "^3", "a^4b", "^8", "^400", "^0004", "^12&a",
                                 "^" + std::string(30, '0') + "8a", "^" + std::string(40, '9')};
    for (const std::string &text : texts) {
        std::string converted;
        {
            conversion_session session;
            std::memcpy(input_buffer, text.data(), text.size());
            input_buffer[text.size()] = 0; // as a chunk ends
            testing::internal::CaptureStderr();
            beta_code(static_cast<int32_t>(text.size()));
            testing::internal::GetCapturedStderr();
            converted.assign(output_buffer, static_cast<size_t>(optr));
        }
        const auto blanks = std::count(converted.begin(), converted.end(), ' ');
        EXPECT_EQ(blanks_asked_at(text, text.find('^')), blanks) << text;
    }
}

} // namespace
