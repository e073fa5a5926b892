// The records as the records layer gives them (records.h): most texts are
// read where the converter wrote them, a line longer than a chunk comes
// in pieces that leave the output buffer before it ends, and a record that
// ICU changes is copied. Joined, the texts are the output in each form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files.h"
#include "line_records.h"
#include "morva.h"
#include "records.h"
#include "session.h"

namespace {

TEST(ReadRecords, TextsReadInPlaceInPiecesOrNormalisedJoinToTheOutput)
{
    const std::string work = "\xef\x81\xb0\xb0\xb1\xff"; // b = 001
    // A heading, a line of 40000 output bytes (the buffer is written out
    // after every chunk of 8192 input bytes), a Roman accented letter that
    // NFC composes and NFD leaves as it is, and a line of Greek.
    const std::string input = work + "\x91" "{1TITLE}1" "\x81" + std::string(20000, 'A') + "\x81"
                              "&E/TIAM$ KAI\\" "\x81" "LO/GOS";
    test_support::ScratchDirectory dir;
    test_support::write_file(dir / "in", input);
    const struct {
        records::text_form form;
        int32_t normal_form;
    } forms[] = {{records::text_form::raw, NORMAL_NONE},
                 {records::text_form::nfc, NORMAL_NFC},
                 {records::text_form::nfd, NORMAL_NFD}};
    for (const auto &f : forms) {
        SCOPED_TRACE(f.normal_form);
        {
            conversion_session session;
            opt_normal_form = f.normal_form;
            ASSERT_EQ(morva((dir / "in").c_str(), (dir / "out").c_str()), 0);
        }
        records::conversion what;
        what.input = dir / "in";
        what.form = f.form;
        std::string joined, error;
        std::vector<size_t> sizes;
        const auto take = [&](const records::line_record &r) {
            joined += (r.after_line_start ? "\n" : "") + std::string(r.text);
            sizes.push_back(r.text.size());
        };
        ASSERT_EQ(records::read_records(what, take, error), 0) << error;
        const std::string output = test_support::read_file(dir / "out");
        const auto differ = std::mismatch(joined.begin(), joined.end(), output.begin(), output.end());
        EXPECT_TRUE(joined == output) << "the records joined (" << joined.size() << " bytes) and the output ("
                                      << output.size() << ") differ from byte " << differ.first - joined.begin();
        ASSERT_EQ(sizes.size(), 4u);
        EXPECT_EQ(sizes[1], 40000u) << "the long line whole, its pieces joined";
    }
}

// The count of work changes moves exactly where a record's work differs
// from the record's before, back to an earlier work too: the exporters
// begin a work there by the count alone.
TEST(ReadRecords, WorkChangesCountEachRecordWhoseWorkDiffersFromTheOneBefore)
{
    const auto work = [](char last) { return std::string("\xef\x81\xb0\xb0") + last + "\xff"; };
    const std::string input = work('1') + "\x81" "A" "\x81" "B" + work('2') + "\x81" "C" + work('1') + "\x81" "D"
                              "\x81" "E";
    test_support::ScratchDirectory dir;
    test_support::write_file(dir / "in", input);
    records::conversion what;
    what.input = dir / "in";
    std::vector<std::string> works;
    std::vector<uint64_t> changes;
    const auto take = [&](const records::line_record &r) {
        if (!r.after_line_start)
            return;
        works.push_back(r.work);
        changes.push_back(r.work_changes);
    };
    std::string error;
    ASSERT_EQ(records::read_records(what, take, error), 0) << error;
    EXPECT_EQ(works, (std::vector<std::string>{"001", "001", "002", "001", "001"}));
    for (size_t i = 1; i < works.size(); i++)
        EXPECT_EQ(changes[i] != changes[i - 1], works[i] != works[i - 1]) << "record " << i;
}

// A citation as one line: author, work, then v..z, each number and text.
std::string citation_line(const std::string &author, const std::string &work, const int32_t *numbers,
                          const std::string *texts, int32_t levels)
{
    std::string line = author + "/" + work + " " + std::to_string(levels);
    for (int32_t i = 0; i < LINE_LEVELS; i++)
        line += " " + std::to_string(numbers[i]) + texts[i];
    return line;
}

void citation_opened(void *context, const line_citation &c, bool after_line_start)
{
    std::string texts[LINE_LEVELS];
    for (int32_t i = 0; i < LINE_LEVELS; i++)
        texts[i] = c.text[i];
    static_cast<std::vector<std::string> *>(context)->push_back(
        (after_line_start ? "" : "before: ") + citation_line(c.author, c.work, c.number, texts, c.levels));
}

void citation_closed(void *, const char *, int32_t, bool, bool) {}

// The records layer keeps each record's citation and, where the converter
// says that only next-line steps came since the record before, reads level
// z alone: the citations it gives are still those of the whole table at
// every line, on the corpus files' book and work changes, headings and
// line runs.
TEST(ReadRecords, CitationsAreTheTablesAtEveryLine)
{
    for (const auto &[file, roman] : {std::pair{"homer-tlg0012.txt", false}, std::pair{"vergil-lat0690.txt", true},
                                      std::pair{"caesar-lat0448.txt", true}}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(MORVA_CORPUS_DIR) + "/" + file;
        std::vector<std::string> table;
        {
            conversion_session session;
            opt_roman = roman;
            const line_record_sink sink{citation_opened, nullptr, citation_closed, &table, nullptr};
            ASSERT_EQ(convert_to_records(path.c_str(), &sink), 0);
        }
        records::conversion what;
        what.input = path;
        if (roman)
            what.options.push_back("-r");
        std::vector<std::string> given;
        const auto take = [&](const records::line_record &r) {
            int32_t numbers[LINE_LEVELS];
            std::string texts[LINE_LEVELS];
            for (int32_t i = 0; i < LINE_LEVELS; i++) {
                numbers[i] = r.levels[static_cast<size_t>(i)].number;
                texts[i] = r.levels[static_cast<size_t>(i)].text;
            }
            given.push_back((r.after_line_start ? "" : "before: ")
                            + citation_line(r.author, r.work, numbers, texts, r.used_levels));
        };
        std::string error;
        ASSERT_EQ(records::read_records(what, take, error), 0) << error;
        ASSERT_GT(table.size(), 1000u);
        ASSERT_EQ(given.size(), table.size());
        for (size_t i = 0; i < table.size(); i++)
            ASSERT_EQ(given[i], table[i]) << "record " << i;
    }
}

} // namespace
