// Whole conversions of the real corpus files, compared line for line with
// the Unicode sources of their works (corpus/text/). Each corpus file is
// converted with -W, one output file per work; after NFC normalisation of
// both sides, with every ":" read as "·" and the form feeds of the book
// headings dropped, each output line must equal the text column of the
// source, in order. The sample holds excerpts: its lines are compared with
// the source lines of the excerpted passages.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

const fs::path corpus_dir = MORVA_CORPUS_DIR;

// A passage of a work, by the citations of its first and last line.
struct excerpt {
    const char *first;
    const char *last;
};

struct work {
    const char *citation; // level b: names the output file out-<citation>.txt
    const char *source;   // file of corpus/text/
    std::vector<excerpt> excerpts; // empty: the whole work
    std::size_t lines;             // lines of the work in the corpus file
};

struct corpus_case {
    const char *name;
    const char *file;
    const char *options;  // one option word, or ""
    std::vector<work> works;
};

std::ostream &operator<<(std::ostream &out, const corpus_case &c)
{
    return out << c.name;
}

struct source_line {
    std::string citation;
    std::string text;
};

std::vector<source_line> read_source(const fs::path &path)
{
    std::vector<source_line> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0)
            continue;
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            lines.push_back({line, ""});
        else
            lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

// The source lines of the excerpts, in order; fails the test when a
// citation of an excerpt is missing.
std::vector<std::string> select_lines(const std::vector<source_line> &source, const work &w)
{
    std::vector<std::string> texts;
    if (w.excerpts.empty()) {
        for (const source_line &l : source)
            texts.push_back(l.text);
        return texts;
    }
    for (const excerpt &e : w.excerpts) {
        std::size_t i = 0;
        while (i < source.size() && source[i].citation != e.first)
            ++i;
        EXPECT_LT(i, source.size()) << w.source << ": no line " << e.first;
        for (; i < source.size(); ++i) {
            texts.push_back(source[i].text);
            if (source[i].citation == e.last)
                break;
        }
        EXPECT_LT(i, source.size()) << w.source << ": no line " << e.last;
    }
    return texts;
}

using test_support::read_file;

// NFC, then ":" as "·" and no form feed: the differences that a correct
// conversion shows against the sources.
std::string comparable(const std::string &utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    icu::UnicodeString text = nfc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    text.findAndReplace(icu::UnicodeString(u":"), icu::UnicodeString(u"\u00B7"));
    text.findAndReplace(icu::UnicodeString(u"\f"), icu::UnicodeString());
    std::string result;
    return text.toUTF8String(result);
}

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

class CorpusReference : public testing::TestWithParam<corpus_case> {
protected:
    test_support::ScratchDirectory scratch;
    const fs::path dir = scratch.path();
};

TEST_P(CorpusReference, EveryWorkMatchesItsSource)
{
    const corpus_case &c = GetParam();
    const fs::path out = dir / "out";
    std::vector<std::string> words{MORVA_BINARY};
    if (*c.options != '\0')
        words.push_back(c.options);     // one option word, or none
    words.insert(words.end(), {"-W", (corpus_dir / c.file).string(), out.string()});
    test_support::ProgramRun run = test_support::run_program(words);
    ASSERT_EQ(run.status, 0) << "stderr: " << run.err;
    EXPECT_EQ(run.err, "");

    // Exactly one file per work; the file named on the command line stays
    // empty and is removed at the first work change.
    std::set<std::string> expected_files, files;
    for (const work &w : c.works)
        expected_files.insert(std::string("out-") + w.citation + ".txt");
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind("out", 0) == 0)
            files.insert(entry.path().filename().string());
    EXPECT_EQ(files, expected_files);

    for (const work &w : c.works) {
        SCOPED_TRACE(std::string(c.file) + " work " + w.citation + " against " + w.source);
        const fs::path converted = dir / (std::string("out-") + w.citation + ".txt");
        ASSERT_TRUE(fs::exists(converted)) << converted;
        std::vector<std::string> lines = split_lines(read_file(converted));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "") << "the output does not begin with a line feed";
        lines.erase(lines.begin());

        const std::vector<std::string> expected = select_lines(read_source(corpus_dir / "text" / w.source), w);
        ASSERT_EQ(expected.size(), w.lines) << "source lines selected";
        std::size_t common = std::min(lines.size(), expected.size());
        for (std::size_t i = 0; i < common; ++i) {
            std::string got = comparable(lines[i]);
            std::string want = comparable(expected[i]);
            if (got != want) {
                ADD_FAILURE() << "first difference at output line " << i + 1 << "\n  converted: " << lines[i]
                              << "\n  source:    " << expected[i];
                break;
            }
        }
        EXPECT_EQ(lines.size(), expected.size()) << "output lines against source lines";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusReference,
    testing::Values(
        corpus_case{"homer", "homer-tlg0012.txt", "",
                    {{"001", "tlg0012.tlg001.txt", {}, 15710},
                     {"002", "tlg0012.tlg002.txt", {}, 12131},
                     {"003", "tlg0012.tlg003.txt", {}, 127}}},
        // The excerpts that the corpus README lists for the sample.
        corpus_case{"sample", "sample-homer.txt", "",
                    {{"001",
                      "tlg0012.tlg001.txt",
                      {{"1.t", "1.148"}, {"2.t", "2.76"}, {"3.112", "3.117"}, {"4.127", "4.132"}, {"8.542", "8.565"}},
                      262},
                     {"002", "tlg0012.tlg002.txt", {{"1.t", "1.124"}, {"1.126", "1.131"}, {"14.55", "14.71"}}, 148},
                     {"003", "tlg0012.tlg003.txt", {}, 127}}},
        corpus_case{"vergil", "vergil-lat0690.txt", "-r",
                    {{"001", "phi0690.phi001.txt", {}, 840},
                     {"002", "phi0690.phi002.txt", {}, 2188},
                     {"003", "phi0690.phi003.txt", {}, 9897}}},
        corpus_case{"caesar", "caesar-lat0448.txt", "-r", {{"001", "phi0448.phi001.txt", {}, 2158}}}),
    [](const testing::TestParamInfo<corpus_case> &info) { return std::string(info.param.name); });

} // namespace
