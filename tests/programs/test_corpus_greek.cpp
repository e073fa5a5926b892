// The real binary on the Homer sample: the whole conversion must be valid
// UTF-8, and no diacritic character may be left behind a plain Greek vowel
// or rho, which would mean that the reader missed it or that a vowel table
// sent the letter out bare where Unicode has the precomposed form. And
// Homer with its Greek text in lower case, read with --lower-case, gives
// byte for byte what the original gives.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include "greek_lower_case.h"
#include "support.h"

namespace {

// Runs the converter with an input and an output file; returns its exit
// status.
int run_converter(const std::string &input, const std::string &output)
{
    return test_support::run_program({MORVA_BINARY, input, output}).status;
}

bool is_plain_vowel_or_rho(UChar32 c)
{
    switch (c) {
    case 0x03B1: case 0x03B5: case 0x03B7: case 0x03B9: // α ε η ι
    case 0x03BF: case 0x03C5: case 0x03C9: case 0x03C1: // ο υ ω ρ
    case 0x0391: case 0x0395: case 0x0397: case 0x0399: // Α Ε Η Ι
    case 0x039F: case 0x03A5: case 0x03A9: case 0x03A1: // Ο Υ Ω Ρ
        return true;
    default:
        return false;
    }
}

bool is_diacritic_char(UChar32 c)
{
    return c == ')' || c == '(' || c == '+' || c == '/' || c == '\\' || c == '=' || c == '|';
}

class CorpusGreek : public ::testing::Test {
protected:
    test_support::ScratchDirectory scratch;
    const std::string output_path = (scratch / "out.txt").string();
};

TEST_F(CorpusGreek, SampleConvertsToValidUtf8WithEveryDiacriticConsumed)
{
    ASSERT_EQ(run_converter(MORVA_CORPUS_DIR "/sample-homer.txt", output_path), 0);
    const std::string out = test_support::read_file(output_path);
    ASSERT_FALSE(out.empty());

    const auto *bytes = reinterpret_cast<const uint8_t *>(out.data());
    const auto length = static_cast<int32_t>(out.size());
    int32_t greek_extended = 0;
    int32_t left_behind = 0;
    int32_t line = 1;
    UChar32 previous = 0;
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        ASSERT_GE(c, 0) << "ill-formed UTF-8 at byte " << at;
        if (c >= 0x1F00 && c <= 0x1FFF)
            greek_extended++;
        if (is_plain_vowel_or_rho(previous) && is_diacritic_char(c)) {
            left_behind++;
            if (left_behind <= 10) {
                ADD_FAILURE() << "output line " << line << ": U+" << std::hex << previous << std::dec
                              << " followed by '" << static_cast<char>(c) << "'";
            }
        }
        if (c == '\n')
            line++;
        previous = c;
    }
    EXPECT_EQ(left_behind, 0);
    // The check above is empty on text without accents: the sample has plenty.
    EXPECT_GT(greek_extended, 1000);
}

TEST_F(CorpusGreek, HomerInLowerCaseWithTheOptionGivesTheOriginalsBytes)
{
    const std::string original = test_support::read_file(MORVA_CORPUS_DIR "/homer-tlg0012.txt");
    const std::string lowered = test_support::lower_case_greek_text(original);
    ASSERT_NE(lowered, original);
    const std::string lowered_path = (scratch / "homer-lower.txt").string();
    test_support::write_file(lowered_path, lowered);
    const std::string from_lowered_path = (scratch / "from-lowered.txt").string();
    ASSERT_EQ(run_converter(MORVA_CORPUS_DIR "/homer-tlg0012.txt", output_path), 0);
    ASSERT_EQ(test_support::run_program({MORVA_BINARY, "--lower-case", lowered_path, from_lowered_path}).status, 0);
    const std::string expected = test_support::read_file(output_path);
    ASSERT_GT(expected.size(), original.size() / 2);
    EXPECT_TRUE(test_support::read_file(from_lowered_path) == expected);
}

} // namespace
