// morva-corpus --format jsonl, tsv and tei on the sample disc, checked by
// the sources and by the exports' own consumers: the JSON Lines records
// are the lines of the Unicode sources in text/ with their citations, line
// for line in every work, and Python's json and pandas read them; the TSV
// rows give back the same fields; every TEI file is well-formed (xmllint)
// and valid TEI P5 (jing with tei_all.rng beside the checkout); --unit
// gives the sections of a chapter and the lines of a book as one record.
// Then a disc without its tables, and how morva-export run by hand
// chooses the language of a file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support.h"

namespace fs = std::filesystem;

namespace {

using test_support::ProgramRun;
using test_support::read_file;
using test_support::run_program;
using test_support::ScratchDirectory;

// The sample disc in dir: the tables, and the corpus files under the names
// they have on the disc; tables false leaves the tables out.
void make_disc(const fs::path &dir, bool tables = true)
{
    fs::create_directories(dir);
    if (tables)
        for (const char *table : {"AUTHTAB.DIR", "TLG0012.IDT", "LAT0690.IDT", "LAT0448.IDT"})
            fs::copy_file(fs::path(MORVA_DISC_DIR) / table, dir / table);
    const std::pair<const char *, const char *> texts[] = {
        {"homer-tlg0012.txt", "TLG0012.TXT"}, {"vergil-lat0690.txt", "LAT0690.TXT"}, {"caesar-lat0448.txt", "LAT0448.TXT"}};
    for (const auto &[corpus, disc_name] : texts)
        fs::copy_file(fs::path(MORVA_CORPUS_DIR) / corpus, dir / disc_name);
}

// One export of the sample disc per format (and per unit), made once;
// what it wrote on standard error in *err (nothing is expected there
// without it).
const fs::path &exported(const std::string &name, const std::vector<std::string> &options, std::string *err = nullptr)
{
    static ScratchDirectory dir;
    static std::map<std::string, fs::path> made;
    if (made.empty())
        make_disc(dir / "disc");
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    std::vector<std::string> words{MORVA_CORPUS_BINARY, "-q"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back((dir / "disc").string());
    words.push_back((dir / name).string());
    const ProgramRun run = run_program(words);
    EXPECT_EQ(run.status, 0) << run.err;
    if (err != nullptr)
        *err = run.err;
    else
        EXPECT_EQ(run.err, "");
    return made.emplace(name, dir / name).first->second;
}

std::vector<std::string> lines_of(const fs::path &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct source_line {
    std::string citation, text;
};

// The cited lines of a work in text/ (its header left out).
std::vector<source_line> source_lines(const std::string &work)
{
    std::vector<source_line> lines;
    for (const std::string &line : lines_of(fs::path(MORVA_CORPUS_DIR) / "text" / (work + ".txt"))) {
        if (line.rfind("# ", 0) == 0)
            continue;
        const size_t tab = line.find('\t');
        lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

// The comparison of the corpus README: Roman colons print as the raised
// dot, and the book headings' form feed appears only with -p.
std::string comparable(const std::string &s)
{
    std::string out;
    for (const char c : s) {
        if (c == ':')
            out += "\u00b7";
        else if (c != '\f')
            out += c;
    }
    return out;
}

// The records of a JSON Lines file, each line parsed on its own (strict JSON).
std::vector<nlohmann::ordered_json> records_of(const fs::path &path)
{
    std::vector<nlohmann::ordered_json> records;
    for (const std::string &line : lines_of(path))
        records.push_back(nlohmann::ordered_json::parse(line));
    return records;
}

// The records of one work, by its URN ("urn:cts:latinLit:phi0448.phi001").
std::vector<nlohmann::ordered_json> work_records(const std::vector<nlohmann::ordered_json> &all, const std::string &urn)
{
    std::vector<nlohmann::ordered_json> found;
    for (const auto &r : all)
        if (r["urn"].get<std::string>().rfind(urn + ":", 0) == 0)
            found.push_back(r);
    return found;
}

struct disc_work {
    const char *file, *urn, *source, *author, *title;
    std::vector<const char *> levels;
};

const std::vector<disc_work> disc_works = {
    {"TLG0012.jsonl", "urn:cts:greekLit:tlg0012.tlg001", "tlg0012.tlg001", "Homerus Epic.", "Ilias", {"Book", "line"}},
    {"TLG0012.jsonl", "urn:cts:greekLit:tlg0012.tlg002", "tlg0012.tlg002", "Homerus Epic.", "Odyssea", {"Book", "line"}},
    {"TLG0012.jsonl", "urn:cts:greekLit:tlg0012.tlg003", "tlg0012.tlg003", "Homerus Epic.", "Epigrammata", {"Epigram", "line"}},
    {"LAT0690.jsonl", "urn:cts:latinLit:phi0690.phi001", "phi0690.phi001", "P. Vergilius Maro", "Eclogae", {"poem", "line"}},
    {"LAT0690.jsonl", "urn:cts:latinLit:phi0690.phi002", "phi0690.phi002", "P. Vergilius Maro", "Georgica", {"book", "line"}},
    {"LAT0690.jsonl", "urn:cts:latinLit:phi0690.phi003", "phi0690.phi003", "P. Vergilius Maro", "Aeneis", {"book", "line"}},
    {"LAT0448.jsonl", "urn:cts:latinLit:phi0448.phi001", "phi0448.phi001", "C. Iulius Caesar", "De Bello Gallico",
     {"book", "chapter", "section"}},
};

TEST(Exports, JsonlRecordsAreTheSourceLinesWithTheirCitations)
{
    const fs::path &dir = exported("jsonl", {"--format", "jsonl"});
    size_t total = 0;
    for (const disc_work &work : disc_works) {
        SCOPED_TRACE(work.urn);
        const auto records = work_records(records_of(dir / work.file), work.urn);
        const std::vector<source_line> source = source_lines(work.source);
        ASSERT_EQ(records.size(), source.size());
        for (size_t i = 0; i < source.size(); i++) {
            const auto &r = records[i];
            ASSERT_EQ(r["urn"], std::string(work.urn) + ":" + source[i].citation) << "line " << i;
            ASSERT_EQ(r["passage"], source[i].citation);
            EXPECT_EQ(comparable(r["text"]), comparable(source[i].text)) << source[i].citation;
            EXPECT_EQ(r["head"], source[i].citation.ends_with(".t")) << source[i].citation;
            EXPECT_EQ(r["author"]["name"], work.author);
            EXPECT_EQ(r["work"]["title"], work.title);
            // The citation object: the levels in order, their values the passage's parts.
            std::vector<std::string> names, values;
            for (const auto &[name, value] : r["citation"].items()) {
                names.push_back(name);
                values.push_back(value);
            }
            ASSERT_EQ(names, std::vector<std::string>(work.levels.begin(), work.levels.end()));
            std::string joined;
            for (const std::string &v : values)
                joined += (joined.empty() ? "" : ".") + v;
            EXPECT_EQ(joined, source[i].citation);
        }
        total += records.size();
    }
    // Every record belongs to one of the seven works.
    size_t in_files = 0;
    for (const char *file : {"TLG0012.jsonl", "LAT0690.jsonl", "LAT0448.jsonl"})
        in_files += lines_of(dir / file).size();
    EXPECT_EQ(in_files, total);
}

TEST(Exports, JsonlIsReadByPythonJsonAndPandas)
{
    const fs::path &dir = exported("jsonl", {"--format", "jsonl"});
    const ProgramRun run = run_program({MORVA_PANDAS_PYTHON, MORVA_TESTS_DIR "/exports/check_jsonl.py",
                                        (dir / "TLG0012.jsonl").string(), (dir / "LAT0690.jsonl").string(),
                                        (dir / "LAT0448.jsonl").string()});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// Undoes the four escapes of a TSV field.
std::string unescaped(const std::string &field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

TEST(Exports, TsvRowsGiveBackTheRecordsFields)
{
    const fs::path &tsv = exported("tsv", {"--format", "tsv"});
    const fs::path &jsonl = exported("jsonl", {"--format", "jsonl"});
    for (const char *stem : {"TLG0012", "LAT0690", "LAT0448"}) {
        SCOPED_TRACE(stem);
        const std::vector<std::string> rows = lines_of(tsv / (std::string(stem) + ".tsv"));
        const auto records = records_of(jsonl / (std::string(stem) + ".jsonl"));
        ASSERT_EQ(rows.size(), records.size() + 1);
        EXPECT_EQ(rows[0], "urn\tcitation\ttext");
        for (size_t i = 0; i < records.size(); i++) {
            const std::string &row = rows[i + 1];
            const size_t first = row.find('\t'), second = row.find('\t', first + 1);
            ASSERT_NE(second, std::string::npos) << row;
            ASSERT_EQ(row.find('\t', second + 1), std::string::npos) << row;
            EXPECT_EQ(unescaped(row.substr(0, first)), records[i]["urn"]);
            EXPECT_EQ(unescaped(row.substr(first + 1, second - first - 1)), records[i]["passage"]);
            EXPECT_EQ(unescaped(row.substr(second + 1)), records[i]["text"]);
        }
    }
}

TEST(Exports, TeiFilesAreWellFormedAndValidTeiP5)
{
    const fs::path &dir = exported("tei", {"--format", "tei"});
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir))
        if (entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 7u); // one document per work
    ASSERT_NE(std::string(MORVA_XMLLINT), "") << "xmllint (libxml2-utils) is needed";
    std::vector<std::string> words{MORVA_XMLLINT, "--noout"};
    words.insert(words.end(), files.begin(), files.end());
    const ProgramRun wellformed = run_program(words);
    EXPECT_EQ(wellformed.status, 0) << wellformed.err;
    EXPECT_EQ(wellformed.err, "");
    const fs::path schema = fs::path(MORVA_SOURCE_DIR) / ".." / "shared" / "schemas" / "tei_all.rng";
    if (!fs::exists(schema))
        GTEST_SKIP() << "no TEI schema at " << schema << ": TEI validation skipped";
    ASSERT_NE(std::string(MORVA_JING), "") << "jing is needed to validate TEI";
    words = {MORVA_JING, schema.string()};
    words.insert(words.end(), files.begin(), files.end());
    const ProgramRun valid = run_program(words);
    EXPECT_EQ(valid.status, 0) << valid.out;
    EXPECT_EQ(valid.out, "");
}

TEST(Exports, TeiCitesEveryLineByTheUrnOfItsWork)
{
    // The Aeneid: edition div by its URN, a book div, lines by number.
    const fs::path &dir = exported("tei", {"--format", "tei"});
    const std::string xml = read_file(dir / "LAT0690" / "LAT0690-003.xml");
    EXPECT_NE(xml.find("<div type=\"edition\" n=\"urn:cts:latinLit:phi0690.phi003\">"), std::string::npos);
    EXPECT_NE(xml.find("<div type=\"textpart\" subtype=\"book\" n=\"10\">"), std::string::npos);
    EXPECT_NE(xml.find("<l n=\"62b\">"), std::string::npos);
    EXPECT_NE(xml.find("<text xml:lang=\"la\">"), std::string::npos);
    const std::string caesar = read_file(dir / "LAT0448" / "LAT0448-001.xml");
    EXPECT_NE(caesar.find("<head>{COMMENTARIUS PRIMUS}</head>\n<p n=\"1\">Gallia est omnis"), std::string::npos);
    EXPECT_NE(caesar.find("matchPattern=\"(\\w+)\\.(\\w+)\\.(\\w+)\""), std::string::npos);
}

TEST(Exports, UnitsJoinTheLinesOfAChapterAndOfABook)
{
    // Only Caesar has chapters: the other works say so and keep their lines.
    std::string err;
    const fs::path &chapters = exported("chapters", {"--format", "jsonl", "--unit", "chapter"}, &err);
    EXPECT_NE(err.find("LAT0690.TXT: work 003 has no level 'chapter'; its lines are exported one by one"),
              std::string::npos) << err;
    const auto caesar = records_of(chapters / "LAT0448.jsonl");
    // The source's sections, joined by a blank per book.chapter.
    std::vector<std::pair<std::string, std::string>> want;
    for (const source_line &line : source_lines("phi0448.phi001")) {
        if (line.citation.ends_with(".t"))
            continue;
        const std::string chapter = line.citation.substr(0, line.citation.rfind('.'));
        if (want.empty() || want.back().first != chapter)
            want.push_back({chapter, comparable(line.text)});
        else
            want.back().second += " " + comparable(line.text);
    }
    std::vector<std::pair<std::string, std::string>> have;
    for (const auto &r : caesar)
        if (!r["head"].get<bool>())
            have.push_back({r["passage"], comparable(r["text"])});
    EXPECT_EQ(have.size(), 404u);
    ASSERT_EQ(have.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(have[i], want[i]) << i;

    const fs::path &books = exported("books", {"--format", "jsonl", "--unit", "book"}, &err);
    const auto iliad = work_records(records_of(books / "TLG0012.jsonl"), "urn:cts:greekLit:tlg0012.tlg001");
    size_t units = 0;
    for (const auto &r : iliad)
        units += !r["head"].get<bool>();
    EXPECT_EQ(units, 24u);
    EXPECT_EQ(iliad.back()["urn"], "urn:cts:greekLit:tlg0012.tlg001:24");
}

TEST(Exports, ASecondExportReplacesTheFirst)
{
    // The per-work directories of TEI hold what an export writes there:
    // a later run replaces them, as it replaces the directories of -W.
    ScratchDirectory dir;
    make_disc(dir / "disc");
    for (int run = 0; run < 2; run++) {
        const ProgramRun r = run_program({MORVA_CORPUS_BINARY, "-q", "--format", "tei", "--titles",
                                          (dir / "disc").string(), (dir / "out").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_TRUE(fs::exists(dir / "out" / "LAT0690 P. Vergilius Maro" / "003 Aeneis.xml"));
}

TEST(Exports, ADiscWithoutTablesCitesByIdsAndLevelLetters)
{
    ScratchDirectory dir;
    make_disc(dir / "disc", false);
    const ProgramRun run = run_program({MORVA_CORPUS_BINARY, "-q", "--format", "jsonl", (dir / "disc").string(),
                                        (dir / "out").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto records = records_of(dir / "out" / "LAT0448.jsonl");
    ASSERT_EQ(records.size(), 2158u);
    const auto &first = records[1];
    EXPECT_EQ(first["urn"], "urn:cts:latinLit:phi0448.phi001:1.1.1");
    EXPECT_EQ(first["author"], nlohmann::ordered_json({{"id", "0448"}, {"name", nullptr}}));
    EXPECT_EQ(first["work"], nlohmann::ordered_json({{"id", "001"}, {"title", nullptr}}));
    EXPECT_EQ(first["citation"], nlohmann::ordered_json({{"x", "1"}, {"y", "1"}, {"z", "1"}}));
}

// The first record's URN of a JSON Lines export.
std::string first_urn(const fs::path &jsonl)
{
    const auto records = records_of(jsonl);
    return records.empty() ? "" : records.front()["urn"].get<std::string>();
}

TEST(Exports, RunByHandTheLanguageIsChosenAsMorvaCorpusChoosesIt)
{
    // Names that say no language: morva-corpus judges the files by their
    // text, and so does morva-export run on each of them alone.
    ScratchDirectory dir;
    fs::create_directories(dir / "texts");
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / "homer-tlg0012.txt", dir / "texts" / "homer.txt");
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / "vergil-lat0690.txt", dir / "texts" / "vergil.txt");
    const ProgramRun corpus = run_program({MORVA_CORPUS_BINARY, "-q", "--format", "jsonl",
                                           (dir / "texts").string(), (dir / "corpus").string()});
    ASSERT_EQ(corpus.status, 0) << corpus.err;
    const std::pair<const char *, const char *> files[] = {{"homer", "urn:cts:greekLit:"},
                                                           {"vergil", "urn:cts:latinLit:"}};
    for (const auto &[name, namespace_start] : files) {
        const fs::path alone = dir / (std::string(name) + "-alone.jsonl");
        const ProgramRun run = run_program({MORVA_EXPORT_BINARY, "--format", "jsonl", "--input",
                                            (dir / "texts" / (std::string(name) + ".txt")).string(), alone.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(first_urn(alone).rfind(namespace_start, 0), 0u) << name;
        EXPECT_EQ(read_file(alone), read_file(dir / "corpus" / (std::string(name) + ".jsonl"))) << name;
    }
}

TEST(Exports, RunByHandTheOptionsAndStandardInputDecideTheLanguageOrSayWhatIsMissing)
{
    ScratchDirectory dir;
    const std::string homer = std::string(MORVA_CORPUS_DIR) + "/homer-tlg0012.txt";
    const std::string vergil = std::string(MORVA_CORPUS_DIR) + "/vergil-lat0690.txt";
    const struct {
        const char *what;
        std::vector<std::string> words;
        std::string stdin_file; // the input on standard input, or ""
        int status;
        std::string urn_start, err;
    } cases[] = {
        {"the morva option -r makes the file Latin", {"--input", homer, "--", "-r"}, "", 0, "urn:cts:latinLit:phi0012.", ""},
        {"the word after -e is its text, not -r", {"--input", homer, "--", "-e", "-r"}, "", 0, "urn:cts:greekLit:", ""},
        {"--greek beside -r", {"--greek", "--input", homer, "--", "-r"}, "", 2, "",
         "morva-export: --greek and the morva option -r exclude each other\n"},
        {"standard input named for Latin", {"--name", "LAT0690.TXT"}, vergil, 0, "urn:cts:latinLit:phi0690.", ""},
        {"standard input given Latin", {"--latin"}, vergil, 0, "urn:cts:latinLit:phi0690.", ""},
        {"standard input named for no language", {"--name", "NOTES.TXT"}, homer, 1, "",
         "morva-export: NOTES.TXT: its language is not known from its name; give --greek or --latin "
         "(or the file with --input, whose text tells)\n"},
    };
    for (const auto &c : cases) {
        const fs::path out = dir / "out.jsonl";
        fs::remove(out);
        std::vector<std::string> words{MORVA_EXPORT_BINARY, "--format", "jsonl", out.string()};
        words.insert(words.end(), c.words.begin(), c.words.end());
        test_support::StartOptions options;
        if (!c.stdin_file.empty()) {
            options.in = test_support::Stream::pipe;
            options.input = read_file(c.stdin_file);
        }
        const ProgramRun run = run_program(words, options);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        EXPECT_EQ(run.err, c.err) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(first_urn(out).rfind(c.urn_start, 0), 0u) << c.what << ": " << first_urn(out);
        }
    }
}

TEST(Exports, AWorkThatComesBackRefusesTeiAndGoesOnInTheOtherFormats)
{
    // Homer's works 001, 002 and 001 again: a TEI document holds a work
    // whole, so the third work is refused (once, with the files of the
    // works before written); jsonl and tsv go on in the same file.
    ScratchDirectory dir;
    const std::string author = "\xef\x80\xb0\xb0\xb1\xb2\xff", lines = "\x81MH=NIN A)/EIDE\x80QEA\\\x80";
    const auto work = [](const char *id) {
        std::string code = "\xef\x81";
        for (const char *c = id; *c != '\0'; c++)
            code += static_cast<char>(0x80 | *c);
        return code + "\xff";
    };
    const fs::path input = dir / "TLG0012.TXT";
    test_support::write_file(input, author + work("001") + lines + work("002") + lines + work("001") + lines);
    const struct {
        const char *format;
        int status;
        std::string err;
    } cases[] = {
        {"tei", 1, "morva-export: TLG0012.TXT: work 001 comes back after another work; a TEI document holds a work whole\n"},
        {"jsonl", 0, ""},
        {"tsv", 0, ""},
    };
    for (const auto &c : cases) {
        const ProgramRun run = run_program({MORVA_EXPORT_BINARY, "--format", c.format, "--input", input.string(),
                                            (dir / c.format).string()});
        EXPECT_EQ(run.status, c.status) << c.format << ": " << run.err;
        EXPECT_EQ(run.err, c.err) << c.format;
    }
    EXPECT_NE(read_file(dir / "tei-002.xml").find("</TEI>"), std::string::npos);
    EXPECT_EQ(lines_of(dir / "jsonl").size(), 6u);
}

TEST(Exports, AnotherAuthorsWorkOfTheSameNumberIsAnotherWork)
{
    // Two lines of author 0001's work 001, then two of author 0002's
    // work 001: with a work code after the author code, and with the
    // author code alone. The second author's lines are cited by their own
    // author in jsonl and tsv; TEI, whose file of work 001 holds author
    // 0001's work, refuses the second and says whose works they are.
    ScratchDirectory dir;
    const auto code = [](const char *lead, const char *text) {
        std::string bytes = lead;
        for (const char *c = text; *c != '\0'; c++)
            bytes += static_cast<char>(0x80 | *c);
        return bytes + "\xff";
    };
    const std::string first = code("\xef\x80", "0001") + code("\xef\x81", "001") + "\x81MH=NIN\x80QEA";
    const std::string second_lines = "\x81" "A)/NDRA\x80MOI";
    const struct {
        const char *what;
        std::string input;
    } inputs[] = {
        {"a work code after the author code", first + code("\xef\x80", "0002") + code("\xef\x81", "001") + second_lines},
        {"the author code alone", first + code("\xef\x80", "0002") + second_lines},
    };
    const std::vector<std::string> urns = {"urn:cts:greekLit:tlg0001.tlg001:1", "urn:cts:greekLit:tlg0001.tlg001:2",
                                           "urn:cts:greekLit:tlg0002.tlg001:1", "urn:cts:greekLit:tlg0002.tlg001:2"};
    for (const auto &in : inputs) {
        const fs::path input = dir / "TLG0001.TXT";
        test_support::write_file(input, in.input);
        const auto exported = [&](const char *format, const fs::path &out, std::vector<std::string> more = {}) {
            std::vector<std::string> words{MORVA_EXPORT_BINARY, "--format", format, "--input", input.string()};
            words.insert(words.end(), more.begin(), more.end());
            words.push_back(out.string());
            return run_program(words);
        };
        const ProgramRun jsonl = exported("jsonl", dir / "out.jsonl");
        ASSERT_EQ(jsonl.status, 0) << in.what << ": " << jsonl.err;
        const auto records = records_of(dir / "out.jsonl");
        ASSERT_EQ(records.size(), urns.size()) << in.what;
        for (size_t i = 0; i < urns.size(); i++) {
            EXPECT_EQ(records[i]["urn"], urns[i]) << in.what;
            EXPECT_EQ(records[i]["author"]["id"], std::string(i < 2 ? "0001" : "0002")) << in.what;
        }
        // Per work, the second author's records go on in the file of
        // their work citation, each with its own URN.
        const ProgramRun per_work = exported("jsonl", dir / "each", {"--per-work"});
        ASSERT_EQ(per_work.status, 0) << in.what << ": " << per_work.err;
        const auto per_work_records = records_of(dir / "each-001.jsonl");
        ASSERT_EQ(per_work_records.size(), urns.size()) << in.what;
        EXPECT_EQ(per_work_records.back()["urn"], urns.back()) << in.what;
        const ProgramRun tsv = exported("tsv", dir / "out.tsv");
        ASSERT_EQ(tsv.status, 0) << in.what << ": " << tsv.err;
        const std::vector<std::string> rows = lines_of(dir / "out.tsv");
        ASSERT_EQ(rows.size(), urns.size() + 1) << in.what;
        for (size_t i = 0; i < urns.size(); i++)
            EXPECT_EQ(rows[i + 1].substr(0, rows[i + 1].find('\t')), urns[i]) << in.what;
        const ProgramRun tei = exported("tei", dir / "tei");
        EXPECT_EQ(tei.status, 1) << in.what;
        EXPECT_EQ(tei.err, "morva-export: TLG0001.TXT: work 001 of author 0002 would go into the document of work "
                           "001 of author 0001; a TEI document holds one work\n")
            << in.what;
    }
}

} // namespace
