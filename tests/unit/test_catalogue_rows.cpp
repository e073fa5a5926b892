// The catalogue's own functions, in-process: the safe names of titled
// files and their clashes, the escaping of the TSV fields, and the row's
// table check where the ID table disagrees with the text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"
#include "files.h"
#include "tsv_rows.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::ScratchDirectory;
using test_support::tsv_rows;
using test_support::write_file;

TEST(Catalogue, SafeNames)
{
    struct named {
        std::string text, safe;
    };
    const std::vector<named> cases = {
        {"001 Ilias", "001 Ilias"},
        {"TLG0012 Homerus Epic.", "TLG0012 Homerus Epic"},
        {"a/b", "a_b"},
        {std::string("nul\0here", 8), "nul_here"},
        {".hidden", "_hidden"},
        {"-option", "_option"},
        {"line\nfeed", "line_feed"},
        {"..", "_"},
        {std::string(99, 'x') + "\u03b1", std::string(99, 'x')}, // a two-byte character is not cut
        {std::string(120, 'y'), std::string(100, 'y')},
    };
    for (const named &c : cases)
        EXPECT_EQ(disc::safe_name(c.text, disc::name_bytes_max), c.safe) << c.text;

    // Names that clash (here: works ".3" and "_3" with one title) give the
    // work number alone, and when that is taken too, morva's own name;
    // the others keep their titles.
    std::vector<std::string> names = disc::titled_file_names(
        {{"001", "Fragmenta"}, {"002", "Fragmenta"}, {".3", "Varia"}, {"_3", "Varia"}, {"004", ""}, {"0/5", "x/y"}},
        {"A-001.txt", "A-002.txt", "A-.3.txt", "A-_3.txt", "A-004.txt", "A-0_5.txt"});
    EXPECT_EQ(names, (std::vector<std::string>{"001 Fragmenta.txt", "002 Fragmenta.txt", "_3.txt", "A-_3.txt", "004.txt",
                                               "0_5 x_y.txt"}));
    // The work number alone is taken as well: morva's own name is kept.
    names = disc::titled_file_names({{"001", ""}, {"001", ""}}, {"A-001.txt", "B-001.txt"});
    EXPECT_EQ(names, (std::vector<std::string>{"001.txt", "B-001.txt"}));
    // An empty work citation leaves no name but the hidden ".txt", alone or
    // shared: morva's own name; blanks and dots alone leave nothing either.
    names = disc::titled_file_names({{"", ""}, {"", ""}, {"", ""}, {" .", ""}, {"", "T"}},
                                    {"A-.txt", "B-.txt", "C-.txt", "A- ..txt", "D-.txt"});
    EXPECT_EQ(names, (std::vector<std::string>{"A-.txt", "B-.txt", "C-.txt", "A- ..txt", " T.txt"}));
}

TEST(Catalogue, TsvEscapesTabsLineFeedsAndBackslashes)
{
    disc::catalogue_row row;
    row.file = "A.TXT";
    row.title = "a\tb\nc\\d";
    row.synonyms = {"one", "two"};
    row.level_descriptions = {"book", "line"};
    auto rows = tsv_rows(disc::catalogue_tsv_header() + disc::catalogue_tsv_line(row));
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), rows[0].size());
    EXPECT_EQ(rows[1][8], "a\\tb\\nc\\\\d");
    EXPECT_EQ(rows[1][3], "one; two");
    EXPECT_EQ(rows[1][10], "book.line");
}

// The rows of Caesar's file as the catalogue is given them.
std::vector<disc::catalogue_row> rows_of(const disc::disc_tables &tables, const disc::text_scan &scan)
{
    std::vector<disc::catalogue_row> rows;
    disc::rows_for_file(tables, "LAT0448.TXT", scan, "Latin", {},
                        [&rows](const disc::catalogue_row &row) {
                            rows.push_back(row);
                            return true;
                        });
    return rows;
}

// An ID table whose last citation is not the text's: the row says so, and
// its counts still come from the text.
TEST(Catalogue, TheRowSaysWhereTheIdTableDisagreesWithTheText)
{
    ScratchDirectory scratch;
    std::string idt = read_file(fs::path(MORVA_DISC_DIR) / "LAT0448.IDT");
    const std::string last_of_book_8("\x09\xa8\x88\x98\xb7\x82", 6);
    size_t at = idt.rfind(last_of_book_8);
    ASSERT_NE(at, std::string::npos);
    idt[at + 5] = '\x83'; // section 3 for 2
    write_file(scratch.path() / "LAT0448.IDT", idt);
    disc::disc_tables tables = disc::load_tables(scratch.path());
    ASSERT_TRUE(tables.problems.empty());
    disc::text_scan scan = disc::scan_text(std::string(MORVA_CORPUS_DIR) + "/caesar-lat0448.txt", true);
    std::vector<disc::catalogue_row> rows = rows_of(tables, scan);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].table_check, "last citation: ID table 8.55.3, text 8.55.2");
    EXPECT_EQ(rows[0].last, "8.55.2");
    EXPECT_EQ(rows[0].lines, 2158);
    EXPECT_EQ(rows[0].title, "De Bello Gallico");

    // A work of the table that the text lacks has a row that says so.
    rows = rows_of(tables, disc::text_scan{});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].work, "001");
    EXPECT_EQ(rows[0].author_number, "0448");
    EXPECT_EQ(rows[0].lines, 0);
    EXPECT_EQ(rows[0].table_check, "in the ID table, not in the text");
}

} // namespace
