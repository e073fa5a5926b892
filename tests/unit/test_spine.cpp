// In-process tests of the UTF-8 encoder, the number reader, the sigma
// look-ahead and the option parser.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"
#include "session.h"
#include "support.h"

namespace {

std::string output()
{
    return std::string(output_buffer, static_cast<size_t>(optr));
}

// Resets the state and puts bytes at the start of the chunk.
void load(const std::string &bytes)
{
    reset_state();
    std::memcpy(input_buffer, bytes.data(), bytes.size());
}

TEST(Encoder, BoundariesOfEachSequenceLength)
{
    struct { int32_t cp; std::string bytes; } cases[] = {
        {0x41, "\x41"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0xD800, "\xED\xA0\x80"}, // surrogates are not refused
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0, ""},
        {-61, "\xC3"}, // a negative value is its low byte
    };
    for (const auto &c : cases) {
        reset_state();
        output_utf(c.cp);
        EXPECT_EQ(output(), c.bytes) << std::hex << c.cp;
    }
}

TEST(Encoder, OverlayMarkFollowsEveryCharacter)
{
    reset_state();
    quasi_bracket_code = 0x0332;
    output_utf(0x61);
    output_utf(0);
    output_utf(0x110000);
    output_utf2(0x62);
    EXPECT_EQ(output(), "a\xCC\xB2" "\xCC\xB2" "\xCC\xB2" "b");
}

TEST(Encoder, OutputStringPassesUtf8Through)
{
    reset_state();
    output_string("\xC3\xA9-x");
    EXPECT_EQ(output(), "\xC3\xA9-x");
    reset_state();
    quasi_bracket_code = 0x0305;
    output_string("\n");
    EXPECT_EQ(output(), "\n\xCC\x85");
}

TEST(Encoder, FullBufferIsWrittenOutNotDropped)
{
    reset_state();
    FILE *sink = std::tmpfile();
    ASSERT_NE(sink, nullptr);
    output_fd = fileno(sink);
    const int32_t characters = OUTPUT_SIZE; // three bytes each: three buffers' worth
    for (int32_t i = 0; i < characters; i++)
        output_utf(0x20AC);
    ASSERT_EQ(write_output_buffer(), 0);
    EXPECT_EQ(write_failed, 0);
    std::fseek(sink, 0, SEEK_END);
    EXPECT_EQ(std::ftell(sink), 3L * characters);
    std::rewind(sink);
    char first[6];
    ASSERT_EQ(std::fread(first, 1, 6, sink), 6u);
    EXPECT_EQ(std::string(first, 6), "\xE2\x82\xAC\xE2\x82\xAC");
    std::fclose(sink);
    reset_state();
}

TEST(Encoder, AnIdCodeAfterTheBufferFilledToItsLastByteWaitsForTheWriteOut)
{
    // The line feed and n / 4 + 1 blanks of "^n" leave UTF8_MAX bytes
    // free, and the 4-byte symbol of "#20" fills the buffer to its last
    // byte. The decoder takes no code into a full buffer: the scan must
    // end there, for the driver to write the buffer out, rather than
    // offer the ID byte to the decoder again and again.
    const int32_t blanks = OUTPUT_SIZE - UTF8_MAX - 1;
    const std::string input = "\x80^" + std::to_string((blanks - 1) * 4) + "#20\x80" "A";
    const std::string expected = "\n" + std::string(static_cast<size_t>(blanks), ' ') + "\xF0\x90\x85\xB5\n\xCE\xB1";
    test_support::ScratchDirectory dir;
    test_support::write_file(dir / "in", input);
    for (int32_t fast : {1, 0}) {
        conversion_session session;
        fast_paths = fast;
        EXPECT_EQ(morva((dir / "in").c_str(), (dir / "out").c_str()), 0);
        EXPECT_EQ(test_support::read_file(dir / "out"), expected) << "fast_paths " << fast;
    }
}

TEST(Getnum, ReadsDigitsAndLeavesTheNextByte)
{
    struct { std::string bytes; int32_t value; int32_t next; } cases[] = {
        {"12a", 12, 2},
        {"a", 0, 0},
        {"0", 0, 1},
        {"007x", 7, 3},
        {"2147483647 ", 2147483647, 10},
        {"99999999999 ", 2147483647, 11},                        // saturates
        {std::string(31, '9') + "x", 2147483647, 31},            // 31 digits still a number
        {std::string(32, '1') + "5", -1, 32},                    // 32 digits: incomplete
    };
    for (const auto &c : cases) {
        load(c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(getnum(), c.value) << c.bytes;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(iptr, c.next) << c.bytes;
        EXPECT_EQ(err.rfind("\ndid not complete number\n: ", 0) == 0, c.value < 0) << err;
    }
}

TEST(Getnum, DigitsUpToTheBufferEndAreIncomplete)
{
    reset_state();
    std::memset(input_buffer + INPUT_SIZE - 3, '7', 3);
    iptr = INPUT_SIZE - 3;
    testing::internal::CaptureStderr();
    EXPECT_EQ(getnum(), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(iptr, INPUT_SIZE);
}

TEST(WhichSigma, DecidesFromTheFollowingBytes)
{
    const int32_t medial = 0x03C3, final_sigma = 0x03C2;
    struct { std::string bytes; int32_t expected; } cases[] = {
        {"A", medial},
        {"a", medial},
        {"-A", medial},
        {"-", medial},
        {" ", final_sigma},
        {".", final_sigma},
        {"\x80", final_sigma},
        {"\x1F", final_sigma},
        {std::string("\0", 1), final_sigma},
        {"$", final_sigma},
        {"&", final_sigma},
        {"}", final_sigma},
        {"'A", medial},
        {"')", final_sigma}, // the zero after it decides
        {"1A", medial},
        {"@#^[]<>?!*A", medial},
        {"''''''''''", medial},     // ten undecided bytes
        {"''''''''' ", final_sigma}, // the tenth decides
    };
    for (const auto &c : cases) {
        load(c.bytes);
        EXPECT_EQ(which_sigma(0), c.expected) << c.bytes;
    }
}

TEST(WhichSigma, UndecidedAtTheBufferEndIsFinal)
{
    reset_state();
    std::memset(input_buffer + INPUT_SIZE - 4, '\'', 4);
    EXPECT_EQ(which_sigma(INPUT_SIZE - 4), 0x03C2);
    EXPECT_EQ(which_sigma(INPUT_SIZE), 0x03C2);
}

// Runs read_options on the words and returns its result. What the options
// do to a run (usage text, refusals, file words, parameters) is tested
// through the binary in tests/e2e/spine.cases; here only the flag that each
// letter sets.
int32_t parse(std::vector<std::string> words, const char **in, const char **out)
{
    reset_state();
    static std::vector<std::string> kept;
    kept = std::move(words);
    kept.insert(kept.begin(), "morva");
    static std::vector<char *> argv;
    argv.clear();
    for (auto &w : kept)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int32_t r = read_options(static_cast<int>(kept.size()), argv.data(), in, out);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return r;
}

TEST(Options, EveryOptionLetterSetsItsFlag)
{
    struct { const char *word; int32_t *flag; } cases[] = {
        {"-B", &opt_blank},         {"-C", &opt_debug_cit},   {"-N", &opt_nospace},
        {"-S", &opt_debug_special}, {"-T", &opt_debug_bracket}, {"-U", &opt_U370},
        {"-V", &opt_verbose},       {"-W", &opt_multiple},    {"-p", &opt_page},
        {"-r", &opt_roman},         {"-v", &opt_vcit},        {"-w", &opt_wcit},
        {"-x", &opt_xcit},          {"-y", &opt_ycit},        {"-z", &opt_zcit},
    };
    const char *in = nullptr, *out = nullptr;
    for (const auto &c : cases) {
        ASSERT_EQ(parse({c.word}, &in, &out), -1) << c.word;
        EXPECT_EQ(*c.flag, 1) << c.word;
    }
}

// A later -X turns -Y off. A run cannot show it: -X wins over a -Y left on.
// (That a later -Y turns -X off shows in a run, in tests/e2e/spine.cases.)
TEST(Options, LaterXTurnsYOff)
{
    const char *in = nullptr, *out = nullptr;
    ASSERT_EQ(parse({"-Y", "-X"}, &in, &out), -1);
    EXPECT_EQ(opt_ebook_cit_x, 1);
    EXPECT_EQ(opt_ebook_cit_y, 0);
}

} // namespace
