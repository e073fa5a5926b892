// The modes of the output files of a run, in-process: only a file that this
// run created gets 0644, never a file that existed nor the file that a link
// names (the case format cannot set up modes of its own or links).
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_check.h"
#include "files.h"

namespace {

using test_support::read_file;
using test_support::write_file;

using TempDir = test_support::ScratchDirectory;

struct Conversion {
    int32_t status = -1;
    std::string err;
};

// Converts input_path to output_path in this process under the file-creation
// mask, with standard error captured.
Conversion convert(const std::vector<std::string> &options, const std::string &input_path,
            const std::string &output_path, mode_t mask = 022)
{
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    Conversion r;
    if (!conversion_check::set_command_line(options, input_path, output_path, &in, &out))
        return r;
    const mode_t saved = umask(mask);
    testing::internal::CaptureStderr();
    r.status = morva(in, out);
    r.err = testing::internal::GetCapturedStderr();
    umask(saved);
    return r;
}

mode_t mode_of(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Two works, 001 and 002, in Roman text.
const std::string TWO_WORKS = "\xEF\x81\xB0\xB0\xB1\xFF\x80one\xEF\x81\xB0\xB0\xB2\xFF\x80two";

TEST(OutputFiles, OnlyFilesThisRunCreatedGetTheMode0644)
{
    // Each case prepares a file with a mode of its own, either at the name
    // that the run writes to or as "private" with a link to it at that
    // name. The file must receive the converted text and keep its mode,
    // while a file that the run creates still gets 0644 under the mask 077.
    struct Case {
        const char *what;
        std::vector<std::string> options;
        const char *written;  // the name the text of interest goes to
        bool through_link;    // a link at written names "private"
        mode_t file_mode;
        const char *text;     // what the prepared file holds after the run
        const char *created;  // a file the run creates, or nullptr
    } cases[] = {
        {"existing output file", {"-r"}, "out", false, 0600, "\none\ntwo", nullptr},
        {"existing output file 0640", {"-r"}, "out", false, 0640, "\none\ntwo", nullptr},
        {"link given as the output", {"-r"}, "out", true, 0600, "\none\ntwo", nullptr},
        {"link at the first work's name", {"-r", "-W"}, "out-001.txt", true, 0600, "\none", "out-002.txt"},
        {"link at the last work's name", {"-r", "-W"}, "out-002.txt", true, 0600, "\ntwo", "out-001.txt"},
        {"existing file of the last work", {"-r", "-W"}, "out-002.txt", false, 0600, "\ntwo", "out-001.txt"},
    };
    for (const auto &c : cases) {
        TempDir t;
        write_file(t / "in", TWO_WORKS);
        const std::string file = c.through_link ? t / "private" : t / c.written;
        write_file(file, "old text of the prepared file");
        ASSERT_EQ(chmod(file.c_str(), c.file_mode), 0);
        if (c.through_link) {
            ASSERT_EQ(symlink(file.c_str(), (t / c.written).c_str()), 0);
        }
        Conversion r = convert(c.options, t / "in", t / "out", 077);
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(read_file(file), c.text) << c.what;
        EXPECT_EQ(mode_of(file), c.file_mode) << c.what;
        if (c.through_link) {
            EXPECT_TRUE(is_link(t / c.written)) << c.what;
        }
        if (c.created != nullptr) {
            EXPECT_EQ(mode_of(t / c.created), 0644u) << c.what;
        }
    }
}

TEST(OutputFiles, LinkToAMissingFileCreatesThatFile)
{
    // Creating exclusively fails at the link and opening fails at the
    // missing file, every time: the run must still end, with the text in
    // the file the link names.
    TempDir t;
    write_file(t / "in", "ABG");
    ASSERT_EQ(symlink((t / "target").c_str(), (t / "out").c_str()), 0);
    Conversion r = convert({}, t / "in", t / "out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(t / "target"), "αβγ");
    EXPECT_TRUE(is_link(t / "out"));
}

TEST(OutputFiles, ReturningWorkKeepsTheMode0644)
{
    // The file of work 001 is created, closed with 0644, and opened again
    // for appending when the work returns: still 0644 under the mask 077.
    TempDir t;
    write_file(t / "in", TWO_WORKS + "\xEF\x81\xB0\xB0\xB1\xFF\x80three");
    Conversion r = convert({"-r", "-W"}, t / "in", t / "out", 077);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(t / "out-001.txt"), "\none\nthree");
    EXPECT_EQ(mode_of(t / "out-001.txt"), 0644u);
    EXPECT_EQ(mode_of(t / "out-002.txt"), 0644u);
}

} // namespace
