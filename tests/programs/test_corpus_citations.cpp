// Citation prefixes on real corpus files, through the real binary: every
// output line must carry the citation of the source line whose text it
// reproduces, as the Unicode sources in corpus/text give it.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support.h"

namespace {

const std::string corpus_dir = MORVA_CORPUS_DIR;

using test_support::read_file;

std::vector<std::string> split_lines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Converts a corpus file with the given options into a file and returns its
// bytes (a file, so that no final line feed is added).
std::string convert(const std::vector<std::string> &options, const std::string &corpus_file)
{
    test_support::ScratchDirectory scratch;
    std::vector<std::string> words{MORVA_BINARY};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {corpus_dir + "/" + corpus_file, (scratch / "out.txt").string()});
    test_support::StartOptions quiet;
    quiet.out = test_support::Stream::null_device;
    test_support::ProgramRun run = test_support::run_program(words, quiet);
    EXPECT_EQ(run.status, 0) << corpus_file << ": " << run.err;
    return read_file(scratch / "out.txt");
}

// The words of a command line, for messages.
std::string joined(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// The comparison rule of the corpus: NFC, Roman ":" printed as the raised
// dot, and the book headings' form feed only with -p.
std::string normalized(const std::string &utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::UnicodeString s = nfc->normalize(icu::UnicodeString::fromUTF8(utf8), status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::string out;
    s.toUTF8String(out);
    std::string result;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == ':')
            result += "\xC2\xB7";
        else if (out[i] != '\f')
            result += out[i];
    }
    return result;
}

struct SourceLine {
    std::string citation;
    std::string text;
};

// The CITATION<TAB>TEXT lines of one source file of corpus/text.
std::vector<SourceLine> read_source(const std::string &name)
{
    std::vector<SourceLine> lines;
    std::ifstream in(corpus_dir + "/text/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0)
            continue;
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

// For every block of a corpus file, the index of its first text line,
// found by counting the ID-code-to-text transitions of the raw bytes.
std::set<size_t> first_lines_of_blocks(const std::string &corpus_file)
{
    const std::string bytes = read_file(corpus_dir + "/" + corpus_file);
    std::set<size_t> firsts;
    size_t lines = 0;
    for (size_t block = 0; block * 8192 < bytes.size(); ++block) {
        firsts.insert(lines);
        for (size_t i = block * 8192; i < (block + 1) * 8192 && i < bytes.size(); ++i) {
            unsigned char b = static_cast<unsigned char>(bytes[i]);
            unsigned char prev = i > 0 ? static_cast<unsigned char>(bytes[i - 1]) : 0;
            if (b >= 1 && b < 0x80 && prev >= 0x80)
                ++lines;
        }
    }
    return firsts;
}

// --- Homer: the custom format with the work header -----------------------

struct CitedLine {
    std::string work;     // %b
    std::string citation; // %y.%z, the title's "1t" read as "t"
    std::string text;
    bool after_header;
};

TEST(CorpusCitations, EveryHomerLineCarriesItsSourceCitation)
{
    const std::string output = convert({"-b", "-Z", "%b|%y.%z\\t"}, "sample-homer.txt");
    std::vector<std::string> lines = split_lines(output);
    ASSERT_GT(lines.size(), 2u);
    ASSERT_EQ(lines[0], "");

    std::vector<CitedLine> cited;
    std::vector<std::string> header_works;
    bool header_pending = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.rfind("\f[", 0) == 0) {
            // "\f[0012]  [001]  []  []", then the empty line that the
            // opening line feed of the cited line leaves.
            ASSERT_EQ(line.substr(0, 10), "\f[0012]  [") << "line " << i;
            ASSERT_EQ(line.substr(13), "]  []  []") << "line " << i;
            header_works.push_back(line.substr(10, 3));
            ASSERT_LT(i + 1, lines.size());
            ASSERT_EQ(lines[i + 1], "") << "line " << i + 1;
            ++i;
            header_pending = true;
            continue;
        }
        size_t bar = line.find('|'), tab = line.find('\t');
        ASSERT_TRUE(bar != std::string::npos && tab != std::string::npos && bar < tab) << "line " << i << ": " << line;
        std::string work = line.substr(0, bar);
        std::string citation = line.substr(bar + 1, tab - bar - 1);
        size_t dot = citation.find('.');
        ASSERT_NE(dot, std::string::npos) << citation;
        if (citation.back() == 't')
            citation = citation.substr(0, dot + 1) + "t";
        if (header_pending) {
            EXPECT_EQ(header_works.back(), work) << "header before line " << i;
        }
        cited.push_back({work, citation, line.substr(tab + 1), header_pending});
        header_pending = false;
    }
    ASSERT_EQ(cited.size(), 537u); // 262 + 148 + 127 lines (corpus README)

    // Each line is in its work's source, in source order, with its text.
    std::map<std::string, std::vector<SourceLine>> sources;
    std::map<std::string, size_t> next_index, counts;
    for (const char *work : {"001", "002", "003"})
        sources[work] = read_source(std::string("tlg0012.tlg") + work + ".txt");
    for (size_t i = 0; i < cited.size(); ++i) {
        const CitedLine &c = cited[i];
        SCOPED_TRACE("output line " + std::to_string(i) + " " + c.work + "|" + c.citation);
        ASSERT_TRUE(sources.count(c.work));
        const auto &source = sources[c.work];
        size_t k = next_index[c.work];
        while (k < source.size() && source[k].citation != c.citation)
            ++k;
        ASSERT_LT(k, source.size()) << "citation not found after the previous line of the work";
        EXPECT_EQ(normalized(c.text), normalized(source[k].text));
        next_index[c.work] = k + 1;
        ++counts[c.work];
    }
    EXPECT_EQ(counts["001"], 262u);
    EXPECT_EQ(counts["002"], 148u);
    EXPECT_EQ(counts["003"], 127u);

    // A header stands before the first line of every block (each block
    // restates the work citation) and before every change of work.
    std::set<size_t> expected_headers = first_lines_of_blocks("sample-homer.txt");
    for (size_t i = 1; i < cited.size(); ++i)
        if (cited[i].work != cited[i - 1].work)
            expected_headers.insert(i);
    std::set<size_t> headers;
    for (size_t i = 0; i < cited.size(); ++i)
        if (cited[i].after_header)
            headers.insert(i);
    EXPECT_EQ(headers, expected_headers);
}

// --- Homer: the -v..-z form against the equivalent custom format ---------

TEST(CorpusCitations, ChosenLevelsEqualTheirCustomFormat)
{
    struct Pair {
        std::vector<std::string> levels;
        std::vector<std::string> custom;
    };
    const Pair pairs[] = {
        {{"-y", "-z"}, {"-Z", "%y.%z\\t"}},
        {{"-b", "-x", "-z"}, {"-b", "-Z", "%x.%z\\t"}}, // x is 0 and empty in Homer: a bare dot
        {{"-v", "-w", "-x", "-y", "-z"}, {"-Z", "%v.%w.%x.%y.%z\\t"}},
        {{"-z"}, {"-Z", "%z\\t"}},
    };
    const std::string plain = convert({}, "sample-homer.txt");
    for (const auto &p : pairs) {
        SCOPED_TRACE(joined(p.levels));
        std::string with_levels = convert(p.levels, "sample-homer.txt");
        std::string with_format = convert(p.custom, "sample-homer.txt");
        EXPECT_GT(with_levels.size(), plain.size());
        EXPECT_TRUE(with_levels == with_format);
    }
}

TEST(CorpusCitations, TabPrefixOpensEveryLine)
{
    const std::string plain = convert({}, "sample-homer.txt");
    std::string expected;
    for (char ch : plain) {
        expected += ch;
        if (ch == '\n')
            expected += '\t';
    }
    ASSERT_EQ(std::count(plain.begin(), plain.end(), '\n'), 537);
    EXPECT_TRUE(convert({"-B"}, "sample-homer.txt") == expected);
}

// --- Caesar: -X and -Y, the brackets where book and chapter change -------

struct Bracketed {
    std::string bracket; // "" or "[1.1]" etc.
    std::string text;
};

// Splits a -X/-Y conversion into its lines: an empty line followed by
// "[...] text" is a line with a bracket.
std::vector<Bracketed> read_bracketed(const std::string &output)
{
    std::vector<std::string> lines = split_lines(output);
    std::vector<Bracketed> result;
    EXPECT_EQ(lines[0], "");
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty() && i + 1 < lines.size() && lines[i + 1].rfind("[", 0) == 0) {
            size_t end = lines[i + 1].find("] ");
            EXPECT_NE(end, std::string::npos) << lines[i + 1];
            result.push_back({lines[i + 1].substr(0, end + 1), lines[i + 1].substr(end + 2)});
            ++i;
        } else {
            result.push_back({"", lines[i]});
        }
    }
    return result;
}

// The brackets that the source citations book.chapter.section call for:
// -X: book when it changes (w, the level outside it, stays 0); -Y: chapter
// when it changes, with the book when that changed too.
std::vector<Bracketed> expected_brackets(const std::vector<SourceLine> &source, bool by_chapter)
{
    std::vector<Bracketed> result;
    int prev_book = 0, prev_chapter = 0;
    for (const auto &line : source) {
        int book = std::atoi(line.citation.c_str());
        int chapter = std::atoi(line.citation.substr(line.citation.find('.') + 1).c_str());
        std::string bracket;
        if (!by_chapter && book != prev_book) {
            prev_book = book;
            bracket = "[" + std::to_string(book) + "]";
        } else if (by_chapter && chapter != prev_chapter) {
            prev_chapter = chapter;
            if (book != prev_book) {
                prev_book = book;
                bracket = "[" + std::to_string(book) + "." + std::to_string(chapter) + "]";
            } else {
                bracket = "[" + std::to_string(chapter) + "]";
            }
        }
        result.push_back({bracket, line.text});
    }
    return result;
}

TEST(CorpusCitations, CaesarBracketsFollowBookAndChapter)
{
    const std::vector<SourceLine> source = read_source("phi0448.phi001.txt");
    ASSERT_EQ(source.size(), 2158u);
    for (bool by_chapter : {false, true}) {
        SCOPED_TRACE(by_chapter ? "-Y" : "-X");
        std::vector<Bracketed> got = read_bracketed(convert({"-r", by_chapter ? "-Y" : "-X"}, "caesar-lat0448.txt"));
        std::vector<Bracketed> expected = expected_brackets(source, by_chapter);
        ASSERT_EQ(got.size(), expected.size());
        size_t brackets = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i) + " " + source[i].citation);
            EXPECT_EQ(got[i].bracket, expected[i].bracket);
            EXPECT_EQ(normalized(got[i].text), normalized(expected[i].text));
            brackets += !got[i].bracket.empty();
            if (HasFailure())
                return;
        }
        if (!by_chapter) {
            EXPECT_EQ(brackets, 8u); // the eight books
        }
    }
}

} // namespace
