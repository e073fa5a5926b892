// The real binary on inputs that a case file of tests/e2e cannot hold: a
// pipe that delivers a corpus file in short pieces converts like the file
// itself, a first chunk of nothing but padding does not end the conversion,
// and blank runs larger than the output buffer arrive whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"
#include "support.h"

namespace {

using test_support::read_file;

// Runs the binary with the input delivered through a pipe in pieces of
// 1 to 997 bytes, every eighth of them read by morva before the next is
// written, so that reads come short.
std::string convert_through_slow_pipe(const std::string &input)
{
    test_support::StartOptions options;
    options.in = test_support::Stream::pipe;
    options.input = input;
    options.pieces = [state = 12345u]() mutable {
        state = state * 1103515245u + 12345u;
        const bool taken_first = (state >> 4) % 8 == 0;
        return test_support::Piece{1 + (state >> 8) % 997, taken_first};
    };
    return test_support::run_program({MORVA_BINARY}, options).out;
}

std::string convert_file(const std::string &path)
{
    return test_support::run_program({MORVA_BINARY, path}).out;
}

TEST(Driver, PipeInShortPiecesGivesTheSameBytesAsTheFile)
{
    const std::string path = std::string(MORVA_CORPUS_DIR) + "/sample-homer.txt";
    const std::string input = read_file(path);
    ASSERT_GT(input.size(), 30000u);
    const std::string from_file = convert_file(path);
    ASSERT_GT(from_file.size(), input.size() / 2);
    EXPECT_TRUE(convert_through_slow_pipe(input) == from_file);

    // Unpadded input, where text and codes cross every multiple of 8192.
    std::string unpadded;
    for (unsigned char ch : input)
        if (ch != 0 && ch != 0xFE)
            unpadded += static_cast<char>(ch);
    char tmpl[] = "/tmp/morva-unpadded-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, unpadded.data(), unpadded.size()), static_cast<ssize_t>(unpadded.size()));
    close(fd);
    const std::string unpadded_from_file = convert_file(tmpl);
    unlink(tmpl);
    EXPECT_TRUE(convert_through_slow_pipe(unpadded) == unpadded_from_file);
}

TEST(Driver, ChunkOfOnlyIdCodesDoesNotEndTheConversion)
{
    // A first block of nothing but padding, then a line of text.
    std::string input(INPUT_SIZE, '\0');
    input[0] = static_cast<char>(0xFE);
    input += "\x80" "ABG";
    char tmpl[] = "/tmp/morva-padding-XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    EXPECT_EQ(convert_file(tmpl), "\n\xCE\xB1\xCE\xB2\xCE\xB3\n");
    unlink(tmpl);
}

// Runs the binary on input bytes, with the output in a file; returns the
// size of that file, or -1 when the run failed.
long converted_size(const std::string &input, const char *options)
{
    test_support::ScratchDirectory scratch;
    test_support::write_file(scratch / "in.txt", input);
    std::vector<std::string> words{MORVA_BINARY};
    if (*options != '\0')
        words.push_back(options);       // one option word, or none
    words.insert(words.end(), {(scratch / "in.txt").string(), (scratch / "out.txt").string()});
    test_support::StartOptions quiet;
    quiet.out = test_support::Stream::null_device;
    quiet.err = test_support::Stream::null_device;
    if (test_support::run_program(words, quiet).status != 0)
        return -1;
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(scratch / "out.txt", missing);
    return missing ? -1 : static_cast<long>(size);
}

TEST(EscapeCodesThroughBinary, HugeBlankRunsArriveComplete)
{
    // ^4000 gives 1,001 blanks, ^4000000 1,000,001; three of those exceed the
    // output buffer of one chunk, which must be written out as it fills.
    EXPECT_EQ(converted_size("^4000", ""), 1001L);
    EXPECT_EQ(converted_size("^4000000", ""), 1000001L);
    EXPECT_EQ(converted_size("^4000000^4000000^4000000", ""), 3000003L);
    EXPECT_EQ(converted_size("a^4000000b^4000000c", "-r"), 2000005L);
}

} // namespace
