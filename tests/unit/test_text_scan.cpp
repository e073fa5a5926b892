// The per-work counts of a text file, taken from the conversion itself:
// the corpus files give the line counts of the corpus README, the
// citations of their first and last lines, and bytes that add up to the
// file; a work that returns later in a file goes on counting.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "text_scan.h"

namespace {

std::string corpus_path(const std::string &name)
{
    return std::string(MORVA_CORPUS_DIR) + "/" + name;
}

// Lines of a work in the Unicode sources (every line but the header).
int64_t source_lines(const std::string &name)
{
    std::ifstream in(corpus_path("text/" + name));
    int64_t lines = 0;
    for (std::string line; std::getline(in, line);)
        lines += line.rfind("# ", 0) != 0;
    return lines;
}

struct expected_work {
    const char *work;
    int64_t lines;
    const char *source;
    const char *first, *last; // as morva -x -y -z prints them, without empty outer levels
};

struct expected_file {
    const char *file;
    bool roman;
    const char *author;
    std::vector<expected_work> works;
};

const std::vector<expected_file> corpus_files = {
    {"homer-tlg0012.txt", false, "0012",
     {{"001", 15710, "tlg0012.tlg001.txt", "1.1t", "24.804"},
      {"002", 12131, "tlg0012.tlg002.txt", "1.1t", "24.548"},
      {"003", 127, "tlg0012.tlg003.txt", "1.1t", "17.4"}}},
    {"vergil-lat0690.txt", true, "0690",
     {{"001", 840, "phi0690.phi001.txt", "1.1t", "10.77"},
      {"002", 2188, "phi0690.phi002.txt", "1.1", "4.566"},
      {"003", 9897, "phi0690.phi003.txt", "1.1", "12.952"}}},
    {"caesar-lat0448.txt", true, "0448", {{"001", 2158, "phi0448.phi001.txt", "1.1.1t", "8.55.2"}}},
};

TEST(TextScan, CorpusFilesGiveTheLinesAndCitationsOfEachWork)
{
    for (const expected_file &file : corpus_files) {
        SCOPED_TRACE(file.file);
        disc::text_scan scan = disc::scan_text(corpus_path(file.file), file.roman);
        ASSERT_EQ(scan.error, "");
        ASSERT_EQ(scan.works.size(), file.works.size());
        uint64_t bytes = 0;
        for (size_t i = 0; i < file.works.size(); i++) {
            const disc::work_scan &work = scan.works[i];
            const expected_work &want = file.works[i];
            SCOPED_TRACE(want.work);
            EXPECT_EQ(work.work, want.work);
            EXPECT_EQ(work.author, file.author);
            EXPECT_EQ(work.lines, want.lines);
            EXPECT_EQ(work.lines, source_lines(want.source));
            EXPECT_EQ(disc::format_citation(work.first, {}), want.first);
            EXPECT_EQ(disc::format_citation(work.last, {}), want.last);
            EXPECT_GT(work.bytes, 0u);
            bytes += work.bytes;
        }
        std::ifstream in(corpus_path(file.file), std::ios::binary | std::ios::ate);
        EXPECT_EQ(scan.bytes, static_cast<uint64_t>(in.tellg()));
        EXPECT_EQ(bytes, scan.bytes);
    }
}

// Four lines: work 001 (two lines), work 002 (one), 001 again (one).
TEST(TextScan, AWorkThatReturnsGoesOnCounting)
{
    const std::string bytes = std::string("\xef\x80\xb1\xff\xef\x81\xb0\xb0\xb1\xff\x91" "A\x80" "B"
                                          "\xef\x81\xb0\xb0\xb2\xff\x91" "C"
                                          "\xef\x81\xb0\xb0\xb1\xff\x92" "D\xf0");
    char name[] = "/tmp/morva-scan-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    disc::text_scan scan = disc::scan_text(name, false);
    std::remove(name);
    ASSERT_EQ(scan.works.size(), 2u);
    EXPECT_EQ(scan.works[0].work, "001");
    EXPECT_EQ(scan.works[0].lines, 3);
    EXPECT_EQ(disc::format_citation(scan.works[0].first, {}), "1.1");
    EXPECT_EQ(disc::format_citation(scan.works[0].last, {}), "2.1");
    EXPECT_EQ(scan.works[1].work, "002");
    EXPECT_EQ(scan.works[1].lines, 1);
    EXPECT_EQ(scan.works[0].bytes + scan.works[1].bytes, bytes.size());
}

TEST(TextScan, AMissingFileIsAnError)
{
    disc::text_scan scan = disc::scan_text("/nonexistent/morva/file.txt", false);
    EXPECT_NE(scan.error.find("/nonexistent/morva/file.txt"), std::string::npos);
    EXPECT_TRUE(scan.works.empty());
}

} // namespace
