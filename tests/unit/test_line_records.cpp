// The line records of a conversion (line_records.h): on the corpus, every
// record's citation, heading flag and normalised text against the Unicode
// sources of text/, and on small inputs the records that the corpus does
// not show (text before any ID code, a line-end hyphen under -N, the
// levels a work addresses). That the records make morva's own output is
// checked by the agreement harness on all its inputs.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "line_records.h"
#include "morva.h"
#include "session.h"
#include "files.h"

namespace {

struct record {
    bool after_line_start = false;
    std::string author, work, citation; // citation: the levels the work uses, as below
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
    bool heading = false, hyphen_joined = false;
    std::string raw, text; // as converted; in the normal form of the options
};

using records = std::vector<record>;

void opened(void *context, const line_citation &c, bool after_line_start)
{
    record r;
    r.after_line_start = after_line_start;
    r.author = c.author;
    r.work = c.work;
    for (int32_t i = LINE_LEVELS - c.levels; i < LINE_LEVELS; i++) {
        r.numbers.push_back(c.number[i]);
        r.texts.push_back(c.text[i]);
    }
    static_cast<records *>(context)->push_back(r);
}

void text_piece(void *context, const char *bytes, int32_t count)
{
    static_cast<records *>(context)->back().raw.append(bytes, static_cast<size_t>(count));
}

void append_to(void *context, const char *bytes, int32_t count)
{
    static_cast<std::string *>(context)->append(bytes, static_cast<size_t>(count));
}

void closed(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined)
{
    record &r = static_cast<records *>(context)->back();
    r.raw.append(rest, static_cast<size_t>(rest_count));
    r.heading = heading;
    r.hyphen_joined = hyphen_joined;
    ASSERT_EQ(normalise_record_text(r.raw.data(), static_cast<int32_t>(r.raw.size()), append_to, &r.text), 0);
}

// The records of the file at path; options: -r, and the normal form.
records records_of(const std::string &path, bool roman, int32_t form = NORMAL_NONE, bool nospace = false)
{
    conversion_session session;
    opt_roman = roman;
    opt_normal_form = form;
    opt_nospace = nospace;
    records got;
    const line_record_sink sink{opened, text_piece, closed, &got, nullptr};
    EXPECT_EQ(convert_to_records(path.c_str(), &sink), 0);
    return got;
}

// The source's citation of a record: each level's number and text, the
// number left out when it is 0 and there is a text; a heading's lowest
// level by its text alone.
std::string source_citation(const record &r)
{
    std::string s;
    for (size_t i = 0; i < r.numbers.size(); i++) {
        const bool lowest = i + 1 == r.numbers.size();
        const bool text_alone = (r.numbers[i] == 0 && !r.texts[i].empty()) || (lowest && r.heading);
        std::string level = (text_alone ? "" : std::to_string(r.numbers[i])) + r.texts[i];
        s += (i == 0 ? "" : ".") + level;
    }
    return s;
}

// The comparison of the corpus README: Roman colons print as the raised
// dot, and the form feed of the book headings only with -p.
std::string comparable(std::string s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == ':')
            out += "\u00b7";
        else if (s[i] != '\f')
            out += s[i];
    }
    return out;
}

struct source_line {
    std::string citation, text;
};

std::vector<source_line> source_lines(const std::string &name)
{
    std::ifstream in(std::string(MORVA_CORPUS_DIR) + "/text/" + name);
    std::vector<source_line> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0)
            continue;
        const size_t tab = line.find('\t');
        lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

TEST(LineRecords, CorpusRecordsAreTheSourceLinesWithTheirCitations)
{
    const struct {
        const char *file;
        bool roman;
        const char *author;
        std::vector<std::pair<const char *, const char *>> works; // work, source
        size_t levels;
    } files[] = {
        {"homer-tlg0012.txt", false, "0012",
         {{"001", "tlg0012.tlg001.txt"}, {"002", "tlg0012.tlg002.txt"}, {"003", "tlg0012.tlg003.txt"}}, 2},
        {"vergil-lat0690.txt", true, "0690",
         {{"001", "phi0690.phi001.txt"}, {"002", "phi0690.phi002.txt"}, {"003", "phi0690.phi003.txt"}}, 2},
        {"caesar-lat0448.txt", true, "0448", {{"001", "phi0448.phi001.txt"}}, 3},
    };
    size_t headings = 0;
    for (const auto &file : files) {
        SCOPED_TRACE(file.file);
        const records got = records_of(std::string(MORVA_CORPUS_DIR) + "/" + file.file, file.roman, NORMAL_NFC);
        std::map<std::string, records> by_work;
        for (const record &r : got) {
            EXPECT_TRUE(r.after_line_start);
            EXPECT_EQ(r.author, file.author);
            EXPECT_EQ(r.numbers.size(), file.levels);
            by_work[r.work].push_back(r);
        }
        ASSERT_EQ(by_work.size(), file.works.size());
        for (const auto &[work, source] : file.works) {
            SCOPED_TRACE(work);
            const std::vector<source_line> want = source_lines(source);
            const records &have = by_work[work];
            ASSERT_EQ(have.size(), want.size());
            for (size_t i = 0; i < want.size(); i++) {
                ASSERT_EQ(source_citation(have[i]), want[i].citation) << "line " << i;
                EXPECT_EQ(have[i].heading, want[i].citation.ends_with(".t")) << want[i].citation;
                EXPECT_EQ(comparable(have[i].text), comparable(want[i].text)) << want[i].citation;
                headings += have[i].heading;
            }
        }
    }
    // The corpus README counts the title codes: 65 Homer, 10 Vergil, 8 Caesar.
    EXPECT_EQ(headings, 83u);
}

TEST(LineRecords, NormalisedRecordsAreThoseOfTheNormalisedOutput)
{
    // The normal form is taken per record; a line feed is a boundary of
    // both forms, so the records joined are the normalised output.
    const std::string path = std::string(MORVA_CORPUS_DIR) + "/sample-homer.txt";
    test_support::ScratchDirectory dir;
    for (const int32_t form : {NORMAL_NFC, NORMAL_NFD}) {
        {
            conversion_session session;
            opt_normal_form = form;
            ASSERT_EQ(morva(path.c_str(), (dir / "out").c_str()), 0);
        }
        std::string joined;
        for (const record &r : records_of(path, false, form))
            joined += "\n" + r.text;
        EXPECT_EQ(joined, test_support::read_file(dir / "out")) << form;
    }
}

// Small inputs: the records and their flags.
TEST(LineRecords, RecordsOfSmallInputs)
{
    const std::string work = "\xef\x81\xb0\xb0\xb1\xff"; // b = 001
    const struct {
        const char *what;
        std::string bytes;
        bool nospace;
        std::vector<std::tuple<bool, std::string, std::string, bool, bool>> want; // after_line_start, citation, text, heading, hyphen_joined
    } cases[] = {
        {"text before any ID code is a record not opened by a line start",
         "AB" + work + "\x91" "C", false,
         {{false, "0", "AB", false, false}, {true, "1.1", "C", false, false}}},
        {"the title code makes a heading; the next line is none",
         work + "\x91\x8e\xf4{1TITLE}1\x81" "text", false,
         {{true, "1.t", "{TITLE}", true, false}, {true, "1.1", "text", false, false}}},
        {"with -N a line-end hyphen is dropped and the record says so",
         work + "\x91" "divi-  \x80" "sa est\x80" "omnis", true,
         {{true, "1.1", "divi", false, true}, {true, "1.2", "sa est", false, false}, {true, "1.3", "omnis", false, false}}},
        {"a hyphen inside a line joins nothing",
         work + "\x91" "e-mail\x80" "x", true,
         {{true, "1.1", "e-mail", false, false}, {true, "1.2", "x", false, false}}},
        {"three levels addressed, then a new work that addresses two",
         work + "\xa1" "a\x80" "b\xef\x81\xb0\xb0\xb2\xff\x91" "c", false,
         {{true, "1.1.1", "a", false, false}, {true, "1.1.2", "b", false, false}, {true, "1.1", "c", false, false}}},
        {"a lettered line keeps its letter after the number",
         work + "\x91\x87\x8e\xe1" "x\x88\x88" "y", false,
         {{true, "1.7a", "x", false, false}, {true, "1.8", "y", false, false}}},
    };
    test_support::ScratchDirectory dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        test_support::write_file(dir / "in", c.bytes);
        const records got = records_of((dir / "in").string(), true, NORMAL_NONE, c.nospace);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); i++) {
            const auto &[after, citation, text, heading, hyphen] = c.want[i];
            EXPECT_EQ(got[i].after_line_start, after) << i;
            EXPECT_EQ(source_citation(got[i]), citation) << i;
            EXPECT_EQ(got[i].raw, text) << i;
            EXPECT_EQ(got[i].heading, heading) << i;
            EXPECT_EQ(got[i].hyphen_joined, hyphen) << i;
        }
    }
}

} // namespace
