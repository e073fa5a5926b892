// The normalised output of --nfc and --nfd: whatever the pieces in which the
// converted text reaches the normaliser, the bytes written are those of
// ICU's normalisation of the whole text; and the real binary's output of the
// corpus files, with and without -W, is ICU's normal form of its default
// output, byte for byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "morva.h"
#include "support.h"

namespace {

using test_support::read_file;
using test_support::names_in;

// ICU's normal form of a whole text, the reference.
std::string icu_normal_form(const std::string &text, int32_t form)
{
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *n = form == NORMAL_NFD ? icu::Normalizer2::getNFDInstance(code)
                                                   : icu::Normalizer2::getNFCInstance(code);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    n->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, code);
    EXPECT_TRUE(U_SUCCESS(code)) << u_errorName(code);
    return out;
}

// A scratch directory of one test; t / "name" is the path of a file in it.
struct TempDir {
    test_support::ScratchDirectory scratch;
    std::string operator/(const std::string &name) const { return (scratch / name).string(); }
};

// Feeds text to the normaliser in the pieces that the cut positions give,
// as the driver's write-out does, and returns what reached the output.
std::string normalise_in_pieces(const std::string &text, const std::vector<size_t> &cuts, int32_t form,
                                const std::string &scratch)
{
    reset_state();
    opt_normal_form = form;
    EXPECT_EQ(start_normaliser(), 0);
    output_fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    size_t from = 0;
    for (size_t cut : cuts) {
        EXPECT_EQ(write_normalised(text.data() + from, static_cast<int32_t>(cut - from)), 0);
        from = cut;
    }
    EXPECT_EQ(write_normalised(text.data() + from, static_cast<int32_t>(text.size() - from)), 0);
    EXPECT_EQ(flush_normalised(), 0);
    close(output_fd);
    output_fd = -1;
    return read_file(scratch);
}

// Texts where a cut in the wrong place changes the result: letters with
// marks to compose or decompose, marks out of canonical order (a dot below
// after an acute), a Hangul syllable made of two jamo, the Greek oxia
// forms, and bytes that are not well-formed UTF-8 (a lone 0xFF, a
// character cut short) between them.
const std::vector<std::string> FIXTURES = {
    "a\xCC\x81\xCC\xA3 e\xCC\x88",
    "\xE1\xBD\xB1\xE1\xBD\xB3\xCE\xB1\xCC\x93\xCC\x81\xCD\x85",
    "\xE1\x84\x80\xE1\x85\xA1 o\xCC\x9B\xCC\x81",
    "x\xFF\xCC\x81y\xE1\x80z\xCC\x81\n\xCC\xB2",
};

TEST(NormalisedOutput, EveryTwoCutsGiveTheWholeTextsNormalForm)
{
    TempDir t;
    for (int32_t form : {NORMAL_NFC, NORMAL_NFD}) {
        for (const auto &text : FIXTURES) {
            const std::string expected = icu_normal_form(text, form);
            for (size_t i = 0; i <= text.size(); i++) {
                for (size_t j = i; j <= text.size(); j++) {
                    ASSERT_EQ(normalise_in_pieces(text, {i, j}, form, t / "out"), expected)
                        << "form " << form << ", cuts at " << i << " and " << j;
                }
            }
        }
    }
}

TEST(NormalisedOutput, LongRunWithoutBoundaryIsWrittenWhole)
{
    // 100,000 acutes after one letter have no normalisation boundary
    // between them, more than the normaliser holds back: it still writes
    // all of them, in the form of the whole text.
    TempDir t;
    std::string text = "a";
    for (int i = 0; i < 100000; i++)
        text += "\xCC\x81";
    text += "b";
    std::vector<size_t> cuts;
    for (size_t cut = 1001; cut < text.size(); cut += 1001)
        cuts.push_back(cut);
    for (int32_t form : {NORMAL_NFC, NORMAL_NFD})
        EXPECT_EQ(normalise_in_pieces(text, cuts, form, t / "out"), icu_normal_form(text, form)) << form;
}

// Runs the binary with the words; true when it exited with status 0.
bool run_binary(const std::vector<std::string> &words)
{
    std::vector<std::string> command_line{MORVA_BINARY};
    command_line.insert(command_line.end(), words.begin(), words.end());
    return test_support::run_program(command_line).status == 0;
}

std::vector<std::string> corpus_files()
{
    std::vector<std::string> files;
    for (const auto &name : names_in(MORVA_CORPUS_DIR))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            files.push_back(std::string(MORVA_CORPUS_DIR) + "/" + name);
    return files;
}

TEST(NormalisedOutput, CorpusFilesEqualIcusNormalFormOfTheDefaultOutput)
{
    // Each corpus file, as one output and as per-work files (-W): the
    // files of --nfc and --nfd are ICU's normal forms of the default ones.
    const std::vector<std::string> files = corpus_files();
    ASSERT_GE(files.size(), 3u);
    size_t work_files_seen = 0;
    for (const auto &input : files) {
        const bool latin = input.find("lat") != std::string::npos;
        for (bool per_work : {false, true}) {
            TempDir t;
            ASSERT_EQ(mkdir((t / "default").c_str(), 0700), 0);
            std::vector<std::string> options;
            if (latin)
                options.push_back("-r");
            if (per_work)
                options.push_back("-W");
            std::vector<std::string> words = options;
            words.insert(words.end(), {input, t / "default/out"});
            ASSERT_TRUE(run_binary(words)) << input;
            const std::set<std::string> names = names_in(t / "default");
            for (auto [form, option] : {std::pair{NORMAL_NFC, "--nfc"}, std::pair{NORMAL_NFD, "--nfd"}}) {
                const std::string dir = t / option;
                ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
                words = options;
                words.insert(words.end(), {option, input, dir + "/out"});
                ASSERT_TRUE(run_binary(words)) << input << " " << option;
                ASSERT_EQ(names_in(dir), names) << input << " " << option;
                for (const auto &name : names) {
                    const std::string plain = read_file(t / "default/" + name);
                    EXPECT_EQ(read_file(dir + "/" + name), icu_normal_form(plain, form))
                        << input << " " << option << " " << name;
                }
            }
            if (per_work)
                work_files_seen += names.size();
        }
    }
    // The -W runs must have split something, or they showed nothing.
    EXPECT_GT(work_files_seen, files.size());
}

} // namespace
