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

} // namespace
