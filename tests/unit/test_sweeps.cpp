// Exhaustive byte sweeps through the whole converter, in-process: every byte
// 0..255 after "*", after each code character, inside ID codes (as the lead
// byte, as the level selector of an ID escape, as every operand byte) and at
// the chunk boundary (positions 8190, 8191 and 8192 of the input, alone and
// after a letter, "*", "S", a code character or an ID lead byte), each with
// and without -r. No output is hard-coded; every input must convert with
// status 0 into valid UTF-8, from a pipe fed in random pieces exactly as
// from the file, and without a file outside the output directory, and the
// fast paths must agree with the reference path in everything the
// agreement harness compares (files, messages, traces, state). Run them in
// the sanitizer build to catch reads and writes outside the buffers.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_same_as_reference.h"
#include "morva.h"

namespace {

using namespace conversion_check;

using Words = std::vector<std::string>;

const std::vector<Words> WITH_AND_WITHOUT_ROMAN = {{}, {"-r"}};
const std::string CODE_CHARACTERS = "$&%\"@#^[]<>{}";

std::string byte(int b)
{
    return std::string(1, static_cast<char>(b));
}

using agreement::joined;
using test_support::show;

class Sweep : public testing::Test {
protected:
    std::vector<std::string> failures;
    size_t inputs = 0;
    int saved_stderr = -1;

    // The number reader reports digits cut by the buffer end on standard
    // error; thousands of inputs do that here (outside the harness, which
    // catches what its runs print).
    void SetUp() override
    {
        std::fflush(stderr);
        saved_stderr = dup(STDERR_FILENO);
        int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    void TearDown() override
    {
        std::fflush(stderr);
        dup2(saved_stderr, STDERR_FILENO);
        close(saved_stderr);
        reset_state();
        EXPECT_GT(inputs, 0u);
        EXPECT_TRUE(failures.empty()) << failures.size() << " of " << inputs << " inputs failed, first:\n"
                                      << (failures.empty() ? "" : failures.front());
    }

    // Converts input from a file and from a pipe and records every
    // invariant that does not hold.
    void check(const Words &words, const std::string &input)
    {
        inputs++;
        // Every run takes its files out of its directory: nothing to clear.
        scratch &dir = agreement::shared_scratch();
        agreement::outcome fast;
        const std::string disagreement = agreement::difference_from_reference(input, words, dir, &fast);
        run_result from_file;
        from_file.status = fast.status.empty() ? -1 : std::stoi(fast.status);
        from_file.files = fast.files;
        run_result from_pipe = run_from_pipe(words, input, dir.c, std::hash<std::string>{}(input));
        bool must_be_utf8 = output_must_be_utf8(words);
        std::string problems;
        if (from_file.status != 0)
            problems += " status " + std::to_string(from_file.status) + ";";
        if (must_be_utf8 && !all_utf8(from_file))
            problems += " output not UTF-8;";
        if (!(from_pipe == from_file))
            problems += " pipe and file differ;";
        if (!disagreement.empty())
            problems += " " + disagreement + ";";
        if (!only_output_names(from_file) || !dir.nothing_outside())
            problems += " a file outside the output names;";
        if (!problems.empty() && failures.size() < 20)
            failures.push_back(joined(words) + show(input.size() > 200 ? input.substr(input.size() - 200) : input)
                               + ":" + problems);
        else if (!problems.empty())
            failures.push_back(problems);
    }
};

// A line of Greek text that opens the input.
const std::string LINE_START = "\x80KAI\\ ";
// Text and ID codes after the byte under test, so that whatever state the
// byte leaves behind is carried into more text, a line start and the end.
const std::string TAIL = "A)/S LO/GOS\x81*)ANH/R \"1a\"1\x82TE\xF0";

TEST_F(Sweep, EveryByteAfterStar)
{
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (int b = 0; b < 256; b++) {
            check(words, LINE_START + "*" + byte(b) + TAIL);
            check(words, LINE_START + "*" + byte(b));
            check(words, LINE_START + "$*" + byte(b) + "/" + TAIL); // "*" in Greek also under -r
        }
}

TEST_F(Sweep, EveryByteAfterEachCodeCharacter)
{
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (char code : CODE_CHARACTERS)
            for (int b = 0; b < 256; b++) {
                check(words, LINE_START + code + byte(b) + "12" + TAIL);
                check(words, LINE_START + code + "1" + byte(b) + TAIL);
                check(words, LINE_START + code + byte(b));
            }
}

// The operand bytes of each command, in order: N or H (0xB1), L (0xB2),
// K (0xE1), then a text of three characters and its 0xFF.
std::string operands_of(int command)
{
    switch (command) {
    case 8: return "\xB1";
    case 9: return "\xB1\xE1";
    case 10: return "\xB1\xB0\xB0\xB1\xFF";
    case 11: return "\xB1\xB2";
    case 12: return "\xB1\xB2\xE1";
    case 13: return "\xB1\xB2\xB0\xB0\xB1\xFF";
    case 14: return "\xE1";
    case 15: return "\xB0\xB0\xB1\xFF";
    default: return "";
    }
}

TEST_F(Sweep, EveryByteAsIdLeadByte)
{
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (int b = 0; b < 256; b++) {
            // operands that are ID bytes, then text; and text straight away
            check(words, LINE_START + byte(b) + "\xB1\xB2\xB0\xB1\xFF" + TAIL);
            check(words, LINE_START + byte(b) + TAIL);
            check(words, LINE_START + byte(b));
        }
}

TEST_F(Sweep, EveryByteAsLevelSelector)
{
    std::vector<Words> option_sets = WITH_AND_WITHOUT_ROMAN;
    option_sets.push_back({"-r", "-W"}); // work citations of every level and byte
    for (const auto &words : option_sets)
        for (int command = 0; command < 16; command++)
            for (int b = 0; b < 256; b++)
                check(words, LINE_START + byte(0xE0 | command) + byte(b) + operands_of(command) + TAIL);
}

TEST_F(Sweep, EveryByteAsEachOperandByte)
{
    struct lead { std::string bytes; Words extra; };
    const lead leads[] = {
        {"", {}},              // level code at x: 0xA0 | command
        {"\x81", {"-W"}},      // ID escape at level b, the work citation
        {"\xE1", {}},          // ID escape at level A
    };
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (const auto &l : leads)
            for (int command = 0; command < 16; command++) {
                std::string code = l.bytes.empty() ? byte(0xA0 | command) : byte(0xE0 | command) + l.bytes;
                const std::string operands = operands_of(command);
                Words w = words;
                w.insert(w.end(), l.extra.begin(), l.extra.end());
                for (size_t k = 0; k < operands.size(); k++)
                    for (int b = 0; b < 256; b++) {
                        std::string changed = operands;
                        changed[k] = static_cast<char>(b);
                        check(w, LINE_START + code + changed + TAIL);
                    }
            }
}

TEST_F(Sweep, EveryByteAfterThirtyOneTextCharacters)
{
    // A text operand ends after 31 characters; the byte after them is read
    // as the next lead byte, whatever it is.
    const std::string text31(31, '\xE1');
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (const std::string code : {"\xAF", "\xEF\x81", "\xAA\xB1"})
            for (int b = 0; b < 256; b++)
                check(words, LINE_START + code + text31 + byte(b) + TAIL);
}

// Lines of text, an ID code every line, for the last bytes before the
// chunk boundary; before them an end-of-block code and its zero padding,
// which the block scanner passes over at once. The text loops then run
// into the boundary from a few lines before it, as with a chunk of text,
// while each of the tens of thousands of inputs converts only those lines
// (seven times over, in the sweep and the agreement harness).
constexpr size_t FILLER_TEXT = 96;

// Exactly length bytes of that.
std::string filler(size_t length)
{
    const std::string line = "\x80KAI\\ TO\\N LO/GON E)/FH ";
    const size_t text = std::min(length, FILLER_TEXT);
    std::string s;
    if (length > text)
        s = "\xFE" + std::string(length - text - 1, '\0');
    while (s.size() < length)
        s += line;
    s.resize(length);
    return s;
}

TEST_F(Sweep, EveryByteAtTheChunkBoundary)
{
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (size_t position : {8190u, 8191u, 8192u})
            for (int b = 0; b < 256; b++)
                check(words, filler(position) + byte(b) + TAIL);
}

TEST_F(Sweep, EveryByteAfterALeadAtTheChunkBoundary)
{
    // What a byte at 8190, 8191 or 8192 starts, and each byte after it.
    std::vector<std::string> starts = {"A", "E", "*", "S", "-", "1", "\xEF", "\xAD", "\x8E"};
    for (char code : CODE_CHARACTERS)
        starts.push_back(std::string(1, code));
    for (const auto &words : WITH_AND_WITHOUT_ROMAN)
        for (const auto &start : starts)
            for (size_t position : {8190u, 8191u, 8192u})
                for (int b = 0; b < 256; b++)
                    check(words, filler(position) + start + byte(b) + TAIL);
}

TEST_F(Sweep, EveryByteAfterAHyphenAtTheChunkBoundaryWithNoSpace)
{
    // -N drops a hyphen before an ID byte, looking past blanks.
    for (const Words &words : {Words{"-N"}, Words{"-N", "-r"}})
        for (const std::string start : {"-", "- ", "-  "})
            for (size_t position : {8189u, 8190u, 8191u, 8192u})
                for (int b = 0; b < 256; b++)
                    check(words, filler(position) + start + byte(b) + TAIL);
}

} // namespace
