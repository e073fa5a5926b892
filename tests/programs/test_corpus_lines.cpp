// Whole conversions through the real binary: the corpus files give one
// output line per line of their Unicode sources, with the sources' citations,
// and -W splits them into one file per work that together equal the
// single-file output; an ID code cut by the 8192-byte chunk boundary gives
// the citation that the same code gives inside a chunk.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string corpus = MORVA_CORPUS_DIR;

using test_support::read_file;
using test_support::write_file;

// Runs morva with args in dir; standard output goes to dir/stdout.
int run_morva(const fs::path &dir, const std::vector<std::string> &args)
{
    test_support::StartOptions options;
    options.out = test_support::Stream::file;
    options.output_file = dir / "stdout";
    options.directory = dir;
    std::vector<std::string> words{MORVA_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    return test_support::run_program(words, options).status;
}

// The TEXT lines of a corpus source file (without its "# " header), as
// CITATION<TAB>TEXT.
std::vector<std::string> source_lines(const std::string &name)
{
    std::ifstream in(corpus + "/text/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# ", 0) != 0 && !line.empty())
            lines.push_back(line);
    return lines;
}

// The lines of a conversion: each line start opens with a line feed, so the
// output is "\n" line "\n" line ...; standard output adds a final "\n".
std::vector<std::string> output_lines(const std::string &out, bool from_stdout)
{
    std::string body = out;
    if (from_stdout) {
        EXPECT_FALSE(body.empty());
        EXPECT_EQ(body.back(), '\n') << "standard output ends with a line feed";
        body.pop_back();
    }
    EXPECT_EQ(body.substr(0, 1), "\n") << "every line opens with a line feed";
    std::vector<std::string> lines;
    std::size_t start = 1;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos)
            end = body.size();
        lines.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class BinaryRun : public ::testing::Test {
protected:
    test_support::ScratchDirectory scratch;
    const fs::path dir = scratch.path();
};

// ---------------------------------------------------------------------------
// Corpus files
// ---------------------------------------------------------------------------

struct CorpusCase {
    const char *name;
    const char *file;
    std::vector<std::string> options;
    std::vector<std::string> works;     // work citations, in the order of the file
    std::vector<std::size_t> lines;     // text lines of each work
};

// The Vergil counts are those of the Unicode sources (checked below); the
// sample holds excerpts, whose line counts the corpus README gives.
const CorpusCase corpus_cases[] = {
    {"vergil", "vergil-lat0690.txt", {"-r"}, {"001", "002", "003"},
     {source_lines("phi0690.phi001.txt").size(), source_lines("phi0690.phi002.txt").size(),
      source_lines("phi0690.phi003.txt").size()}},
    {"sample_homer", "sample-homer.txt", {}, {"001", "002", "003"}, {262, 148, 127}},
};

void PrintTo(const CorpusCase &c, std::ostream *os) { *os << c.name; }

class CorpusLines : public BinaryRun, public ::testing::WithParamInterface<CorpusCase> {};

TEST_P(CorpusLines, OneOutputLinePerTextLineAndOneFilePerWork)
{
    const CorpusCase &c = GetParam();
    const std::string input = corpus + "/" + c.file;
    std::size_t total = 0;
    for (std::size_t n : c.lines)
        total += n;

    std::vector<std::string> args = c.options;
    args.push_back(input);
    ASSERT_EQ(run_morva(dir, args), 0);
    const std::string single = read_file(dir / "stdout");
    EXPECT_EQ(output_lines(single, true).size(), total);

    args = c.options;
    args.insert(args.end(), {"-W", input, "out"});
    ASSERT_EQ(run_morva(dir, args), 0);
    std::set<std::string> expected_files = {"out-001.txt", "out-002.txt", "out-003.txt", "stdout"};
    EXPECT_EQ(test_support::names_in(dir), expected_files) << "the empty first output file is deleted";

    std::string joined;
    for (std::size_t w = 0; w < c.works.size(); w++) {
        std::string part = read_file(dir / ("out-" + c.works[w] + ".txt"));
        EXPECT_EQ(output_lines(part, false).size(), c.lines[w]) << "work " << c.works[w];
        joined += part;
    }
    EXPECT_TRUE(joined + "\n" == single) << "the per-work files, joined, differ from the single output";
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusLines, ::testing::ValuesIn(corpus_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CorpusSources, VergilHasTheLineCountOfTheReadme)
{
    std::size_t lines = source_lines("phi0690.phi001.txt").size() + source_lines("phi0690.phi002.txt").size()
                      + source_lines("phi0690.phi003.txt").size();
    EXPECT_EQ(lines, 12925u);
}

// With -y -z every line of Vergil carries the citation of its source line:
// poem or book, then line. A title line is z with the text "t", which the
// prefix prints after z's number (1t) where the source writes just t.
TEST_F(BinaryRun, VergilLinesCarryTheCitationsOfTheSources)
{
    ASSERT_EQ(run_morva(dir, {"-r", "-y", "-z", corpus + "/vergil-lat0690.txt"}), 0);
    std::vector<std::string> out = output_lines(read_file(dir / "stdout"), true);
    std::vector<std::string> src;
    for (const char *work : {"phi0690.phi001.txt", "phi0690.phi002.txt", "phi0690.phi003.txt"}) {
        std::vector<std::string> lines = source_lines(work);
        src.insert(src.end(), lines.begin(), lines.end());
    }
    ASSERT_EQ(out.size(), src.size());
    const std::regex title_number("\\.[0-9]+t$");
    int mismatches = 0;
    for (std::size_t i = 0; i < out.size() && mismatches < 5; i++) {
        std::string cited = std::regex_replace(out[i].substr(0, out[i].find('\t')), title_number, ".t");
        std::string source = src[i].substr(0, src[i].find('\t'));
        if (cited != source) {
            ADD_FAILURE() << "line " << i + 1 << ": output cites " << cited << ", source " << source;
            mismatches++;
        }
    }
}

// ---------------------------------------------------------------------------
// An ID code across the 8192-byte boundary of an unpadded input
// ---------------------------------------------------------------------------

struct BoundaryCase {
    const char *name;
    std::string code;       // moves z
    std::string prefix;     // the -x -z prefix of the line after it
    std::string next;       // ... and of the line after a following command 0
};

const BoundaryCase boundary_cases[] = {
    {"command_11_H_L", "\x8B\x81\x94", "2.148", "2.149"},
    {"command_9_N_K", "\x89\x85\xE1", "2.5a", "2.5b"},
    {"command_10_N_text", "\x8A\x85\xE1\xE2\xFF", "2.5ab", "2.5ac"},
    {"command_13_H_L_text", "\x8D\x81\x94\xF8\xFF", "2.148x", "2.148y"},
};

// Text of n Roman letters, which -r prints unchanged.
std::string filler(std::size_t n)
{
    std::string text;
    for (std::size_t i = 0; i < n; i++)
        text += static_cast<char>('a' + i % 26);
    return text;
}

void PrintTo(const BoundaryCase &c, std::ostream *os) { *os << c.name; }

class ChunkBoundary : public BinaryRun, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(ChunkBoundary, CodeCutByTheChunkEndGivesTheSameCitation)
{
    const BoundaryCase &c = GetParam();
    // k bytes of the code lie in the first chunk; k = 0 puts it whole in the
    // second chunk, k = its length whole in the first.
    for (std::size_t k = 0; k <= c.code.size(); k++) {
        SCOPED_TRACE("bytes of the code before byte 8192: " + std::to_string(k));
        std::string line = filler(8192 - 1 - k);
        std::string input = "\xA2" + line + c.code + "after\x80next";
        ASSERT_EQ(input.find(c.code), 8192u - k);
        write_file(dir / "in", input);
        ASSERT_EQ(run_morva(dir, {"-r", "-x", "-z", "in"}), 0);
        std::string expected = "\n2.1\t" + line + "\n" + c.prefix + "\tafter\n" + c.next + "\tnext\n";
        EXPECT_TRUE(read_file(dir / "stdout") == expected) << "citations after the code are wrong";
    }
}

INSTANTIATE_TEST_SUITE_P(IdCode, ChunkBoundary, ::testing::ValuesIn(boundary_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A work citation cut by the chunk end still switches the file, and the
// levels it resets start afresh in the new work.
TEST_F(BinaryRun, WorkCitationCutByTheChunkEndSwitchesTheFile)
{
    const std::string work2 = "\xEF\x81\xB0\xB0\xB2\xFF";
    for (std::size_t k = 0; k <= work2.size(); k++) {
        SCOPED_TRACE("bytes of the code before byte 8192: " + std::to_string(k));
        const std::string head = "\xEF\x81\xB0\xB0\xB1\xFF\xA2";
        std::string line = filler(8192 - head.size() - k);
        write_file(dir / "in", head + line + work2 + "\x80" + "after");
        fs::remove(dir / "out-001.txt");
        fs::remove(dir / "out-002.txt");
        ASSERT_EQ(run_morva(dir, {"-r", "-W", "-x", "-z", "in", "out"}), 0);
        EXPECT_TRUE(read_file(dir / "out-001.txt") == "\n2.1\t" + line);
        EXPECT_EQ(read_file(dir / "out-002.txt"), "\n.1\tafter");
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

} // namespace
