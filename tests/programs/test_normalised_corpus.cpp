// The real binary's --nfc and --nfd output of the corpus files, with and
// without -W, is ICU's normal form of its default output, byte for byte.
// (That the normaliser writes the normal form whatever the pieces it is
// given is tested in-process in tests/unit/test_normalised_output.cpp.)
#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "icu_normal_form.h"
#include "morva.h"
#include "support.h"

namespace {

using test_support::icu_normal_form;
using test_support::names_in;
using test_support::read_file;

// A scratch directory of one test; t / "name" is the path of a file in it.
struct TempDir {
    test_support::ScratchDirectory scratch;
    std::string operator/(const std::string &name) const { return (scratch / name).string(); }
};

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

TEST(NormalisedOutput, ReturningWorkIsNormalisedWithTheEndOfItsFile)
{
    // Work 001 ends inside a run of marks that its return continues, with
    // work 002 between them. With -N nothing separates the two appends, so
    // the file of 001 must be the normal form of its whole text: marks put
    // in canonical order across the append, a letter and a later acute
    // composed, marks of a decomposed letter ordered.
    struct Case {
        const char *what;
        std::string before; // the text of 001 before 002
        std::string after;  // the text of 001 after 002
        int32_t form;
        std::string expected; // the file of 001
    } cases[] = {
        {"low line, then a stroke overlay", "a<32", "<31u", NORMAL_NFC, "a\xCC\xB6\xCC\xB2u"},
        {"low line, then a stroke overlay", "a<32", "<31u", NORMAL_NFD, "a\xCC\xB6\xCC\xB2u"},
        {"a letter, then an acute", "e", "%20x", NORMAL_NFC, "\xC3\xA9x"},
        {"a letter, then an acute", "e", "%20x", NORMAL_NFD, "e\xCC\x81x"},
        {"an acute, then a diaeresis below", "e%20", "%29x", NORMAL_NFD, "e\xCC\xA4\xCC\x81x"},
    };
    const std::string work_001 = "\xEF\x81\xB0\xB0\xB1\xFF\x80";
    const std::string work_002 = "\xEF\x81\xB0\xB0\xB2\xFF\x80";
    for (const auto &c : cases) {
        TempDir t;
        test_support::write_file(t / "in", work_001 + c.before + work_002 + "x" + work_001 + c.after);
        ASSERT_TRUE(run_binary({"-r", "-N", "-W", t / "in", t / "plain"})) << c.what;
        const std::string option = c.form == NORMAL_NFC ? "--nfc" : "--nfd";
        ASSERT_TRUE(run_binary({"-r", "-N", "-W", option, t / "in", t / "out"})) << c.what;
        const std::string file = read_file(t / "out-001.txt");
        EXPECT_EQ(file, c.expected) << c.what << " " << option;
        EXPECT_EQ(file, icu_normal_form(read_file(t / "plain-001.txt"), c.form)) << c.what << " " << option;
        EXPECT_EQ(read_file(t / "out-002.txt"), "x") << c.what << " " << option;
    }
}

} // namespace
