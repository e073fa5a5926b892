// The converter's fast paths (whole runs of text in one loop, the Greek
// loop taking a vowel and its first diacritic, a sigma and the byte after
// it, and ordinary line starts at once) against its reference path, which
// takes every byte one at a time through the rules: whole conversions of
// the corpus and of generated inputs must leave the same files with the
// same bytes and the same status, with the options that change what the
// loops do.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/conversion_check.h"
#include "morva.h"

namespace {

using namespace conversion_check;

using Words = std::vector<std::string>;

const std::vector<Words> OPTION_SETS = {
    {}, {"-U"}, {"-r"}, {"-N"}, {"-b", "-x", "-z"}, {"-W"}, {"-Z", "%y.%z|"}, {"-r", "-U", "-B"}, {"-S", "-T"},
    {"-Z", "%Q%z|"}, {"-r", "-x", "-z"}, {"-N", "-y", "-z"}, {"-r", "-N", "-y", "-z"}, {"-z", "-e", "(none)"},
};

std::string joined(const Words &words)
{
    std::string s;
    for (const auto &w : words)
        s += w + " ";
    return s;
}

// Where fast and reference runs differ: the first differing file and the
// byte offset, or the statuses.
std::string difference(const run_result &fast, const run_result &reference)
{
    if (fast.status != reference.status)
        return "status " + std::to_string(fast.status) + " against " + std::to_string(reference.status);
    if (fast.files.size() != reference.files.size())
        return std::to_string(fast.files.size()) + " files against " + std::to_string(reference.files.size());
    for (size_t i = 0; i < fast.files.size(); i++) {
        const auto &[name, bytes] = fast.files[i];
        const auto &[other_name, other_bytes] = reference.files[i];
        if (name != other_name)
            return "file " + name + " against " + other_name;
        if (bytes == other_bytes)
            continue;
        size_t at = 0;
        while (at < bytes.size() && at < other_bytes.size() && bytes[at] == other_bytes[at])
            at++;
        return name + " differs at byte " + std::to_string(at) + " (" + std::to_string(bytes.size()) + " against "
               + std::to_string(other_bytes.size()) + " bytes): "
               + ::testing::PrintToString(bytes.substr(at > 20 ? at - 20 : 0, 60)) + " against "
               + ::testing::PrintToString(other_bytes.substr(at > 20 ? at - 20 : 0, 60));
    }
    return "";
}

class FastPaths : public ::testing::Test {
protected:
    scratch dir{"/dev/shm"};

    void expect_same(const std::string &input, const Words &words, const std::string &what)
    {
        dir.clear();
        ASSERT_TRUE(write_file(dir.input, input));
        // The messages on standard error and the traces of -S and -T on
        // standard output must agree too.
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const run_result fast = run_from_file(words, dir.input, dir.a);
        const std::string fast_messages = ::testing::internal::GetCapturedStderr();
        const std::string fast_traces = ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const run_result reference = run_from_file(words, dir.input, dir.b, true);
        const std::string reference_messages = ::testing::internal::GetCapturedStderr();
        const std::string reference_traces = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fast.files.empty()) << what;
        EXPECT_EQ(difference(fast, reference), "") << what << ", options " << joined(words);
        EXPECT_EQ(fast_messages, reference_messages) << what << ", options " << joined(words);
        EXPECT_TRUE(fast_traces == reference_traces) << what << ", options " << joined(words);
    }
};

TEST_F(FastPaths, ConvertTheCorpusLikeTheReferencePath)
{
    for (const char *name : {"homer-tlg0012.txt", "sample-homer.txt", "vergil-lat0690.txt", "caesar-lat0448.txt"}) {
        const std::string input = read_file(std::string(MORVA_CORPUS_DIR) + "/" + name);
        ASSERT_GT(input.size(), 10000u) << name;
        for (const Words &words : OPTION_SETS)
            expect_same(input, words, name);
    }
}

// Pieces of Greek text with what the Greek loop treats apart: vowels with
// one, two and three diacritics (in every order), NULs inside and after a
// run, capitals with diacritics before and after the letter, sigmas before
// every kind of byte and with numbers, hyphens, code characters, the ID
// codes of ordinary and other lines, and stray diacritics after consonants.
const std::vector<std::string> PIECES = {
    "MH=NIN ", "A)/EIDE ", "QEA\\ ", "*PHLHI+A/DEW ", "*)AXILH=OS", "TW=| ", "H(=|", "A)/|", "I+/", "U(/",
    "W)=|", "R(", "A)(/\\=+|", "E)\0/", std::string("A\0\0)", 4), std::string("O\0", 2), "*)/A", "*A)/",
    "*)A/", "*)A//N", "*(=W|", "*R(", "*S", "*S3", "**A", "*", "S ", "S,", "SS", "S1", "S2 ", "S3", "S)",
    "S'", "S-", "S\x80", "S*A", "S/", "S0", "S4", "S12", "S1S", "N/", "N//A", "K)(", "T=", " - ", "-", "$", "&Arma e/ $", "[1",
    "]1", "<1MH=NIN>1", "\"3TE\"3", "\"", "\"60", "\"61", "\"123", "\"7", "@1", "#4", "%1", "^1", "{1}1", "`", "_:;.,'", "1234", "a)b/",
    "\x80", "\x80", "\x80", "\x80", std::string("\x80\0", 2), "\x81", "\x90", "\x8A\x82\xE1\xFF",
    "\xEF\x81\xF7\xEB\xB1\xFF", "\xEF\x81\xF7\xEB\xB2\xFF", "\xFE", "\xFF",
};

std::string generated_input(std::mt19937 &random, size_t size)
{
    std::uniform_int_distribution<size_t> pick(0, PIECES.size() - 1);
    std::string input = "\x80";
    while (input.size() < size)
        input += PIECES[pick(random)];
    return input;
}

TEST_F(FastPaths, ConvertGeneratedTextLikeTheReferencePath)
{
    // Inputs of a few chunks, so that every kind of piece also meets the
    // chunk end and the loops' own stopping places.
    std::mt19937 random(11);
    for (int round = 0; round < 60; round++) {
        const std::string input = generated_input(random, 3 * INPUT_SIZE + round * 97);
        for (const Words &words : OPTION_SETS)
            expect_same(input, words, "round " + std::to_string(round));
    }
}

} // namespace
