// The normalised output of --nfc and --nfd: whatever the pieces in which the
// converted text reaches the normaliser, the bytes written are those of
// ICU's normalisation of the whole text. (The binary's normalised output of
// the corpus files is tested in tests/programs/test_normalised_corpus.cpp.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "icu_normal_form.h"
#include "morva.h"
#include "files.h"

namespace {

using test_support::icu_normal_form;
using test_support::read_file;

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

} // namespace
