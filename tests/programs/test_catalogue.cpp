// The catalogue of a disc directory through the built morva-corpus: the
// sample disc (corpus/disc: its tables, and links to the corpus files as its
// texts, or a copy of them where a test changes a table)
// checked against the corpus README's table and line counts, per-work
// files with titles against the plain conversion, --list, and a broken
// table that costs its names and nothing else. The safe names, the TSV
// escaping and the table check are tested in-process in
// tests/unit/test_catalogue_rows.cpp.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

#include "support.h"
#include "tsv_rows.h"

namespace {

using namespace test_support;

// The sample disc in dir: the tables, and the corpus files under the names
// they have on the disc.
void make_disc(const fs::path &dir)
{
    fs::create_directories(dir);
    for (const char *table : {"AUTHTAB.DIR", "TLG0012.IDT", "LAT0690.IDT", "LAT0448.IDT"})
        fs::copy_file(fs::path(MORVA_DISC_DIR) / table, dir / table);
    const std::pair<const char *, const char *> texts[] = {
        {"homer-tlg0012.txt", "TLG0012.TXT"}, {"vergil-lat0690.txt", "LAT0690.TXT"}, {"caesar-lat0448.txt", "LAT0448.TXT"}};
    for (const auto &[corpus, disc_name] : texts)
        fs::copy_file(fs::path(MORVA_CORPUS_DIR) / corpus, dir / disc_name);
}

ProgramRun corpus_run(const std::vector<std::string> &words)
{
    std::vector<std::string> all{MORVA_CORPUS_BINARY};
    all.insert(all.end(), words.begin(), words.end());
    return run_program(all);
}

struct readme_row {
    std::string file, author_number, author, language, code, library, work, title, levels, first, last;
    int64_t lines;
    std::string output;
};

// The corpus README's table of the disc, and its line counts.
const std::vector<readme_row> readme_rows = {
    {"LAT0448.TXT", "0448", "C. Iulius Caesar", "Latin", "l", "LAT", "001", "De Bello Gallico",
     "book.chapter.section", "1.1.1t", "8.55.2", 2158, "LAT0448.txt"},
    {"LAT0690.TXT", "0690", "P. Vergilius Maro", "Latin", "l", "LAT", "001", "Eclogae", "poem.line", "1.1t", "10.77",
     840, "LAT0690.txt"},
    {"LAT0690.TXT", "0690", "P. Vergilius Maro", "Latin", "l", "LAT", "002", "Georgica", "book.line", "1.1", "4.566",
     2188, "LAT0690.txt"},
    {"LAT0690.TXT", "0690", "P. Vergilius Maro", "Latin", "l", "LAT", "003", "Aeneis", "book.line", "1.1", "12.952",
     9897, "LAT0690.txt"},
    {"TLG0012.TXT", "0012", "Homerus Epic.", "Greek", "g", "TLG", "001", "Ilias", "Book.line", "1.1t", "24.804",
     15710, "TLG0012.txt"},
    {"TLG0012.TXT", "0012", "Homerus Epic.", "Greek", "g", "TLG", "002", "Odyssea", "Book.line", "1.1t", "24.548",
     12131, "TLG0012.txt"},
    {"TLG0012.TXT", "0012", "Homerus Epic.", "Greek", "g", "TLG", "003", "Epigrammata", "Epigram.line", "1.1t",
     "17.4", 127, "TLG0012.txt"},
};

TEST(Catalogue, SampleDiscRowsMatchTheCorpusReadme)
{
    ScratchDirectory scratch;
    make_disc(scratch.path() / "disc");
    ProgramRun run = corpus_run({"-q", "-j2", (scratch.path() / "disc").string(), (scratch.path() / "out").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto rows = tsv_rows(read_file(scratch.path() / "out/catalogue.tsv"));
    ASSERT_EQ(rows.size(), readme_rows.size() + 1);
    const std::vector<std::string> &header = rows[0];
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < header.size(); i++)
        column[header[i]] = i;
    std::map<std::string, uint64_t> bytes_per_file;
    for (size_t i = 0; i < readme_rows.size(); i++) {
        const readme_row &want = readme_rows[i];
        const std::vector<std::string> &row = rows[i + 1];
        SCOPED_TRACE(want.file + " " + want.work);
        ASSERT_EQ(row.size(), header.size());
        const std::pair<const char *, std::string> expected[] = {
            {"file", want.file}, {"author_number", want.author_number}, {"author", want.author},
            {"synonyms", ""}, {"language", want.language}, {"language_code", want.code},
            {"library", want.library}, {"work", want.work}, {"title", want.title},
            {"level_descriptions", want.levels}, {"first", want.first}, {"last", want.last},
            {"lines", std::to_string(want.lines)}, {"outputs", want.output}, {"table_check", ""}};
        for (const auto &[name, value] : expected)
            EXPECT_EQ(row.at(column.at(name)), value) << name;
        bytes_per_file[want.file] += std::stoull(row.at(column.at("bytes")));
    }
    for (const auto &[file, bytes] : bytes_per_file)
        EXPECT_EQ(bytes, fs::file_size(scratch.path() / "disc" / file)) << file;

    // The JSON holds the same rows.
    nlohmann::json json = nlohmann::json::parse(read_file(scratch.path() / "out/catalogue.json"));
    ASSERT_EQ(json["works"].size(), readme_rows.size());
    for (size_t i = 0; i < readme_rows.size(); i++) {
        const nlohmann::json &work = json["works"][i];
        EXPECT_EQ(work["title"], readme_rows[i].title);
        EXPECT_EQ(work["lines"], readme_rows[i].lines);
        EXPECT_EQ(work["levels"].size(), static_cast<size_t>(std::count(readme_rows[i].levels.begin(),
                                                                          readme_rows[i].levels.end(), '.') + 1));
        EXPECT_EQ(work["outputs"], nlohmann::json::array({readme_rows[i].output}));
    }
    EXPECT_TRUE(json["problems"].empty());
}

// The files of a directory in name order, joined.
std::string joined_files(const fs::path &dir)
{
    std::string all;
    for (const std::string &name : names_in(dir))
        all += read_file(dir / name);
    return all;
}

// On the shipped sample disc, corpus/disc, as the README's example runs it.
TEST(Catalogue, TitledPerWorkFilesJoinedPerAuthorEqualThePlainOutput)
{
    ScratchDirectory scratch;
    const std::string disc = MORVA_DISC_DIR;
    ProgramRun plain = corpus_run({"-q", "-j2", disc, (scratch.path() / "plain").string()});
    ProgramRun titled = corpus_run({"-q", "-j2", "--titles", disc, (scratch.path() / "titled").string(), "--", "-W"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(titled.status, 0) << titled.err;
    const std::map<std::string, std::set<std::string>> expected = {
        {"TLG0012 Homerus Epic", {"001 Ilias.txt", "002 Odyssea.txt", "003 Epigrammata.txt"}},
        {"LAT0690 P. Vergilius Maro", {"001 Eclogae.txt", "002 Georgica.txt", "003 Aeneis.txt"}},
        {"LAT0448 C. Iulius Caesar", {"001 De Bello Gallico.txt"}},
    };
    std::set<std::string> directories{"catalogue.json", "catalogue.tsv"};
    for (const auto &[directory, files] : expected) {
        SCOPED_TRACE(directory);
        directories.insert(directory + "/");
        EXPECT_EQ(names_in(scratch.path() / "titled" / directory), files);
        const std::string stem = directory.substr(0, 7);
        EXPECT_EQ(joined_files(scratch.path() / "titled" / directory), read_file(scratch.path() / "plain" / (stem + ".txt")));
    }
    EXPECT_EQ(names_in(scratch.path() / "titled"), directories);
    auto rows = tsv_rows(read_file(scratch.path() / "titled/catalogue.tsv"));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1].at(15), "LAT0448 C. Iulius Caesar/001 De Bello Gallico.txt");
}

TEST(Catalogue, NormalisedOutputsHaveTheCatalogueOfThePlainOnes)
{
    // Its names, line and byte counts come from the tables and the source
    // text, so the form of the outputs changes none of them.
    ScratchDirectory scratch;
    make_disc(scratch.path() / "disc");
    const std::string disc = (scratch.path() / "disc").string();
    // The words before the directories and after them.
    struct Words {
        std::vector<std::string> before, after;
    };
    struct Case {
        Words plain, normalised;
    };
    const std::vector<Case> cases = {
        {{{}, {}}, {{"--nfc"}, {}}},
        {{{"--titles"}, {"--", "-W"}}, {{"--titles", "--nfd"}, {"--", "-W"}}},
        {{{}, {"--", "-W"}}, {{}, {"--", "-W", "--nfc"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.normalised.before) + ::testing::PrintToString(c.normalised.after));
        std::string catalogue[2][2];
        for (int k = 0; k < 2; k++) {
            const fs::path out = scratch.path() / ("out" + std::to_string(k));
            fs::remove_all(out);
            const Words &options = k == 0 ? c.plain : c.normalised;
            std::vector<std::string> words{"-q"};
            words.insert(words.end(), options.before.begin(), options.before.end());
            words.insert(words.end(), {disc, out.string()});
            words.insert(words.end(), options.after.begin(), options.after.end());
            ProgramRun run = corpus_run(words);
            ASSERT_EQ(run.status, 0) << run.err;
            catalogue[k][0] = read_file(out / "catalogue.tsv");
            catalogue[k][1] = read_file(out / "catalogue.json");
        }
        EXPECT_EQ(catalogue[1][0], catalogue[0][0]);
        EXPECT_EQ(catalogue[1][1], catalogue[0][1]);
        EXPECT_NE(catalogue[0][0].find("\t15710\t"), std::string::npos) << catalogue[0][0];
    }
}

// The shipped sample disc, corpus/disc (the README's example): the tables
// alone, as a table and as JSON; each author's file is its text file's
// name, as in the catalogue, and each work has one ID-table section per
// book (per poem, per epigram), the first level of its last citation.
TEST(Catalogue, ListPrintsTheTablesAloneAsATableOrJson)
{
    ScratchDirectory scratch;
    ProgramRun text = corpus_run({"--list", MORVA_DISC_DIR});
    ASSERT_EQ(text.status, 0) << text.err;
    for (const readme_row &row : readme_rows) {
        EXPECT_NE(text.out.find(row.work + "  " + row.title + "  (" + row.levels + ")"), std::string::npos) << row.title;
        EXPECT_NE(text.out.find(row.author), std::string::npos) << row.author;
    }
    ProgramRun json_run = corpus_run({"--list", "--json", MORVA_DISC_DIR});
    ASSERT_EQ(json_run.status, 0) << json_run.err;
    nlohmann::json json = nlohmann::json::parse(json_run.out);
    std::vector<std::string> listed, expected;
    for (const nlohmann::json &author : json["authors"])
        for (const nlohmann::json &work : author["works"])
            listed.push_back(std::string(author["file"]) + " " + std::string(work["title"]) + " " +
                             std::to_string(int(work["sections"])));
    for (const readme_row &row : readme_rows)
        expected.push_back(row.file + " " + row.title + " " + row.last.substr(0, row.last.find('.')));
    EXPECT_EQ(listed, expected);

    ProgramRun none = corpus_run({"--list", scratch.path().string()});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no AUTHTAB.DIR"), std::string::npos);
}

// The file of an author in the JSON listing is the name its text has in
// the directory, in any letter case, and the disc's name when the tables
// are alone.
TEST(Catalogue, TheListedFileIsTheTextsNameOrTheDiscs)
{
    ScratchDirectory scratch;
    make_disc(scratch.path() / "disc");
    fs::rename(scratch.path() / "disc/LAT0448.TXT", scratch.path() / "disc/lat0448.txt");
    fs::remove(scratch.path() / "disc/LAT0690.TXT");
    ProgramRun run = corpus_run({"--list", "--json", (scratch.path() / "disc").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    std::vector<std::string> files;
    for (const nlohmann::json &author : json["authors"])
        files.push_back(author["file"]);
    EXPECT_EQ(files, (std::vector<std::string>{"lat0448.txt", "LAT0690.TXT", "TLG0012.TXT"}));
}

// A broken ID table: reported with its offset, its file's rows without
// names from it, every other row as before, and the conversion unchanged.
TEST(Catalogue, ABrokenTableCostsItsNamesAndNothingElse)
{
    ScratchDirectory scratch;
    make_disc(scratch.path() / "disc");
    std::string idt = read_file(fs::path(MORVA_DISC_DIR) / "LAT0448.IDT");
    write_file(scratch.path() / "disc/LAT0448.IDT", idt.substr(0, idt.size() / 2));
    ProgramRun run = corpus_run({"-q", "-j2", (scratch.path() / "disc").string(), (scratch.path() / "out").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("LAT0448.IDT: offset "), std::string::npos) << run.err;
    auto rows = tsv_rows(read_file(scratch.path() / "out/catalogue.tsv"));
    ASSERT_EQ(rows.size(), readme_rows.size() + 1);
    EXPECT_EQ(rows[1].at(8), "");                         // no title
    EXPECT_EQ(rows[1].at(2), "C. Iulius Caesar");        // AUTHTAB.DIR is whole
    EXPECT_EQ(rows[1].at(13), "2158");
    EXPECT_EQ(rows[1].at(16), "no readable ID table");
    EXPECT_EQ(rows[2].at(8), "Eclogae");

    ScratchDirectory bare;
    fs::create_directories(bare.path() / "disc");
    for (const char *name : {"TLG0012.TXT", "LAT0690.TXT", "LAT0448.TXT"})
        fs::copy_file(scratch.path() / "disc" / name, bare.path() / "disc" / name);
    ProgramRun without = corpus_run({"-q", "-j2", (bare.path() / "disc").string(), (bare.path() / "out").string()});
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(names_in(bare.path() / "out"), (std::set<std::string>{"LAT0448.txt", "LAT0690.txt", "TLG0012.txt"}));
    for (const char *name : {"TLG0012.txt", "LAT0690.txt", "LAT0448.txt"})
        EXPECT_EQ(read_file(scratch.path() / "out" / name), read_file(bare.path() / "out" / name)) << name;
}

// Peak resident memory above which a table was read, not refused.
constexpr long refused_table_rss_kb = 200 * 1024;

TEST(Catalogue, ATableAboveTheLimitIsRefusedUnreadAndOneBelowIsReadOnce)
{
    ScratchDirectory scratch;
    const fs::path disc = scratch.path() / "disc", out = scratch.path() / "out";
    make_disc(disc);
    // A sparse gigabyte: refused by its size, by name, before any of it
    // is read, in a conversion and in --list; the run goes on without it.
    fs::resize_file(disc / "AUTHTAB.DIR", 1u << 30);
    const std::string refused = "morva-corpus: AUTHTAB.DIR: offset 0: larger than 16 MiB (1073741824 bytes), which "
                                "no table of a disc is; its names are left out\n";
    ProgramRun run = corpus_run({"-q", "-j2", disc.string(), out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, refused);
    EXPECT_LT(run.peak_rss_kb, refused_table_rss_kb);
    EXPECT_EQ(names_in(out), (std::set<std::string>{"LAT0448.txt", "LAT0690.txt", "TLG0012.txt", "catalogue.json",
                                                    "catalogue.tsv"}));
    nlohmann::json json = nlohmann::json::parse(read_file(out / "catalogue.json"));
    EXPECT_EQ(json["works"][0]["language_code"], "");   // only AUTHTAB.DIR gives it
    EXPECT_EQ(json["works"][0]["title"], "De Bello Gallico");
    ProgramRun list = corpus_run({"--list", disc.string()});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.err, refused);
    EXPECT_LT(list.peak_rss_kb, refused_table_rss_kb);

    // Just below the limit, a broken table is read, in one copy: the run
    // takes less memory above a run with a small broken table than two
    // copies of it would.
    const size_t below = (16u << 20) - 1;
    write_file(disc / "AUTHTAB.DIR", std::string(below, 'x'));
    ProgramRun large = corpus_run({"--list", disc.string()});
    write_file(disc / "AUTHTAB.DIR", std::string(4096, 'x'));
    ProgramRun small = corpus_run({"--list", disc.string()});
    for (const ProgramRun *listed : {&large, &small}) {
        EXPECT_EQ(listed->status, 1);
        EXPECT_NE(listed->err.find("AUTHTAB.DIR: offset 0: no library name"), std::string::npos) << listed->err;
    }
    EXPECT_LT(large.peak_rss_kb - small.peak_rss_kb, static_cast<long>(below / 1024 * 3 / 2));
}

TEST(Catalogue, OptionsThatNeedEachOther)
{
    const std::vector<std::vector<std::string>> refused = {
        {"--titles", "a", "b"}, {"--json", "a", "b"}, {"--list", "a", "b"}, {"--list"},
        {"--list", "/nonexistent/morva/disc"}};
    for (const std::vector<std::string> &words : refused) {
        ProgramRun run = corpus_run(words);
        EXPECT_EQ(run.status, 2) << words[0];
        EXPECT_NE(run.err, "") << words[0];
    }
}

} // namespace

namespace {

// AUTHTAB.DIR's language code comes before the file-name rule: a table that
// calls Homer Latin has him converted with -r (and a warning from his
// text), while --greek still wins over the table.
TEST(Catalogue, TheAuthorTablesLanguageCodeComesBeforeTheFileName)
{
    ScratchDirectory scratch;
    make_disc(scratch.path() / "disc");
    std::string authtab = read_file(fs::path(MORVA_DISC_DIR) / "AUTHTAB.DIR");
    size_t code = authtab.find("\x83g\xff");
    ASSERT_NE(code, std::string::npos);
    authtab[code + 1] = 'l';
    write_file(scratch.path() / "disc/AUTHTAB.DIR", authtab);
    const std::string disc = (scratch.path() / "disc").string();
    ProgramRun run = corpus_run({"-q", "-j2", disc, (scratch.path() / "out").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("TLG0012.TXT: converted as Latin (by AUTHTAB.DIR), but its text looks Greek"),
              std::string::npos)
        << run.err;
    auto rows = tsv_rows(read_file(scratch.path() / "out/catalogue.tsv"));
    ASSERT_EQ(rows.size(), readme_rows.size() + 1);
    EXPECT_EQ(rows.back().at(0), "TLG0012.TXT");
    EXPECT_EQ(rows.back().at(4), "Latin");
    EXPECT_EQ(rows.back().at(5), "l");

    ProgramRun forced = corpus_run({"-q", "-j2", "--greek", disc, (scratch.path() / "forced").string()});
    ASSERT_EQ(forced.status, 0) << forced.err;
    rows = tsv_rows(read_file(scratch.path() / "forced/catalogue.tsv"));
    EXPECT_EQ(rows.back().at(4), "Greek");
}

} // namespace

namespace {

// A titled name that another output already has (here the text before the
// first work, "A.txt", and work "A" without a title) keeps morva's name:
// no output is written over.
TEST(Catalogue, ATitledNameThatIsTakenKeepsMorvasName)
{
    ScratchDirectory scratch;
    fs::create_directories(scratch.path() / "disc");
    write_file(scratch.path() / "disc/A.TXT", std::string("\x91" "A\xef\x81" "A\xff\x91" "B\xf0", 9));
    write_file(scratch.path() / "disc/A.IDT", std::string("\x00", 1));
    ProgramRun run = corpus_run({"-q", "--titles", (scratch.path() / "disc").string(), (scratch.path() / "out").string(),
                                 "--", "-W"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(names_in(scratch.path() / "out/A"), (std::set<std::string>{"A-A.txt", "A.txt"}));
    EXPECT_EQ(read_file(scratch.path() / "out/A/A.txt"), "\n\u03b1");   // the line before the work
    EXPECT_EQ(read_file(scratch.path() / "out/A/A-A.txt"), "\n\u03b2"); // work A
    auto rows = tsv_rows(read_file(scratch.path() / "out/catalogue.tsv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].at(15), "A/A.txt");
    EXPECT_EQ(rows[2].at(15), "A/A-A.txt");
}

} // namespace
