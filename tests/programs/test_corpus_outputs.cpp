// Where morva-corpus puts things in DEST_DIR, through the built program:
// the names of the outputs (never one name for two inputs, nor one the run
// keeps for itself, nor a hidden or empty one), what a publish may replace
// (never SOURCE_DIR), the catalogue's own files, and one run at a time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using namespace test_support;

// A text of one work, "001", in a few bytes of Greek.
const std::string one_work("\xEF\x81" "001\xFF\x80MHNIN", 12);

ProgramRun corpus_run(const std::vector<std::string> &words)
{
    std::vector<std::string> all{MORVA_CORPUS_BINARY};
    all.insert(all.end(), words.begin(), words.end());
    return run_program(all);
}

// An author table of one library, *TLG, with one author (a file name of
// at most 8 bytes, a name in plain letters), laid out as on a disc.
std::string author_table(const std::string &file, const std::string &name)
{
    std::string entry = file + std::string(8 - file.size(), ' ') + name + "\x83g\xFF";
    if (entry.size() % 2 != 0)
        entry += '\xFF';
    const std::string title = "Greek\xFF";
    const uint32_t length = static_cast<uint32_t>(8 + title.size() + entry.size());
    std::string library = "*TLG";
    for (int shift = 24; shift >= 0; shift -= 8)
        library += static_cast<char>((length >> shift) & 0xFF);
    return library + title + entry + std::string("*END\0\0\0\0", 8);
}

// The output files that the catalogue names, each relative to DEST_DIR.
std::vector<std::string> catalogue_outputs(const fs::path &dest)
{
    std::vector<std::string> outputs;
    const nlohmann::json json = nlohmann::json::parse(read_file(dest / "catalogue.json"));
    for (const nlohmann::json &work : json["works"])
        for (const nlohmann::json &output : work["outputs"])
            outputs.push_back(output);
    return outputs;
}

// Inputs of one directory and a run of them.
struct NamingCase {
    const char *what;
    std::vector<std::string> files;    // given one_work as text
    std::vector<std::string> options;  // before the directories; "-W" goes after "--"
    std::string refusal;               // the message, or empty when the run converts
};

std::vector<std::string> run_words(const NamingCase &c, const fs::path &source, const fs::path &dest)
{
    std::vector<std::string> words{"-q"};
    bool per_work = false;
    for (const std::string &option : c.options)
        if (option == "-W")
            per_work = true;
        else
            words.push_back(option);
    words.insert(words.end(), {source.string(), dest.string()});
    if (per_work)
        words.insert(words.end(), {"--", "-W"});
    return words;
}

TEST(CorpusOutputs, InputsThatWouldShareAnOutputAreRefusedNamingBothBeforeAnyWork)
{
    const std::string long_a = "TLG" + std::string(110, 'y') + "a", long_b = "TLG" + std::string(110, 'y') + "b";
    const std::vector<NamingCase> cases = {
        {"one stem, two cases of the ending", {"a.txt", "a.TXT"}, {},
         "'a.TXT' and 'a.txt' of SOURCE_DIR both give the output 'a.txt'"},
        {"the same with -W", {"a.txt", "a.TXT"}, {"-W"}, "'a.TXT' and 'a.txt' of SOURCE_DIR both give the output 'a/'"},
        {"a trailing dot dropped by --titles", {"TLG0012.txt", "TLG0012..txt"}, {"--titles", "-W"},
         "'TLG0012..txt' and 'TLG0012.txt' of SOURCE_DIR both give the output 'TLG0012/'"},
        {"a control byte made safe by --titles", {"a\x01.txt", "a_.txt"}, {"--titles", "-W"},
         "'a\x01.txt' and 'a_.txt' of SOURCE_DIR both give the output 'a_/'"},
        {"names cut at 100 bytes by --titles", {long_a + ".txt", long_b + ".txt"}, {"--titles", "-W"},
         "'" + long_a + ".txt' and '" + long_b + ".txt' of SOURCE_DIR both give the output '" +
             long_a.substr(0, 100) + "/'"},
        {"a file and its author beside a file named so", {"TLG0001.TXT", "TLG0001 X.txt"}, {"--titles", "-W"},
         "'TLG0001 X.txt' and 'TLG0001.TXT' of SOURCE_DIR both give the output 'TLG0001 X/'"},
        {"the catalogue's JSON", {"catalogue.json.txt"}, {"-W"},
         "'catalogue.json.txt' of SOURCE_DIR would give the output 'catalogue.json/', the name of the catalogue"},
        {"the catalogue's TSV with --titles", {"catalogue.tsv.txt"}, {"--titles", "-W"},
         "'catalogue.tsv.txt' of SOURCE_DIR would give the output 'catalogue.tsv/', the name of the catalogue"},
        {"two outputs that differ in case alone", {"TLG0001.TXT", "tlg0001.txt"}, {},
         "'TLG0001.TXT' and 'tlg0001.txt' of SOURCE_DIR give the outputs 'TLG0001.txt' and 'tlg0001.txt', one name "
         "where case is ignored"},
        {"the same with -W", {"Tlg0001.txt", "tLG0001.txt"}, {"-W"},
         "'Tlg0001.txt' and 'tLG0001.txt' of SOURCE_DIR give the outputs 'Tlg0001/' and 'tLG0001/', one name "
         "where case is ignored"},
        {"the catalogue's JSON in capitals", {"CATALOGUE.JSON.txt"}, {"-W"},
         "'CATALOGUE.JSON.txt' of SOURCE_DIR would give the output 'CATALOGUE.JSON/', the name of the catalogue"},
        // Names that differ without --titles are no collision.
        {"a control byte without --titles", {"a\x01.txt", "a_.txt"}, {"-W"}, ""},
        {"a trailing dot without --titles", {"TLG0012.txt", "TLG0012..txt"}, {"-W"}, ""},
        {"the catalogue's names as plain outputs", {"catalogue.json.txt", "catalogue.tsv.txt"}, {}, ""},
    };
    for (const NamingCase &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        const fs::path source = scratch / "src", dest = scratch / "out";
        fs::create_directory(source);
        write_file(source / "AUTHTAB.DIR", author_table("TLG0001", "X"));
        for (const std::string &file : c.files)
            write_file(source / file, one_work);
        ProgramRun run = corpus_run(run_words(c, source, dest));
        if (!c.refusal.empty()) {
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_EQ(run.err, "morva-corpus: " + c.refusal + "; rename " +
                                   (c.files.size() == 1 ? "it" : "one of them") + "\n");
            EXPECT_FALSE(fs::exists(dest));
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(names_in(dest).size(), c.files.size() + 2);   // and the catalogue
        for (const std::string &output : catalogue_outputs(dest))
            EXPECT_TRUE(fs::is_regular_file(dest / output)) << output;
    }
}

TEST(CorpusOutputs, TitlesThatLeaveNoNameFallBackToTheFileAndWorkNames)
{
    // A file named " .txt" (its safe name would be empty) with an empty work
    // citation (its titled name would be ".txt", hidden) and work 001.
    ScratchDirectory scratch;
    const fs::path source = scratch / "src", dest = scratch / "out";
    fs::create_directory(source);
    write_file(source / "AUTHTAB.DIR", author_table("TLG0001", "X"));
    write_file(source / " .txt", one_work + std::string("\xEF\x81\xFF\x80" "AEIDE", 9));
    ProgramRun run = corpus_run({"-q", "--titles", source.string(), dest.string(), "--", "-W"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(names_in(dest), (std::set<std::string>{" /", "catalogue.json", "catalogue.tsv"}));
    EXPECT_EQ(names_in(dest / " "), (std::set<std::string>{"001.txt", " -.txt"}));
    EXPECT_EQ(read_file(dest / " " / " -.txt"), "\n\u03b1\u03b5\u03b9\u03b4\u03b5");
    const std::vector<std::string> outputs = catalogue_outputs(dest);
    EXPECT_EQ(std::set<std::string>(outputs.begin(), outputs.end()),
              (std::set<std::string>{" /001.txt", " / -.txt"}));
}

// A text of the sample disc under its name on the disc, in dir.
void copy_disc_text(const char *corpus_name, const char *disc_name, const fs::path &dir)
{
    fs::create_directories(dir);
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / corpus_name, dir / disc_name);
}

// The disc's Homer, text and ID table, in dir.
void copy_homer(const fs::path &dir)
{
    copy_disc_text("homer-tlg0012.txt", "TLG0012.TXT", dir);
    fs::copy_file(fs::path(MORVA_DISC_DIR) / "TLG0012.IDT", dir / "TLG0012.IDT");
}

TEST(CorpusOutputs, APublishThatWouldReplaceSourceDirIsRefusedBeforeAnyWork)
{
    // SOURCE_DIR as the directory that an input's per-work files go to, or
    // below it, under the names of every scheme, also through a link.
    struct Case {
        const char *what;
        std::string source;             // relative to the scratch directory
        std::vector<std::string> words; // before the directories
        std::string replaced;           // the output in DEST_DIR that holds SOURCE_DIR
        std::string link;               // a link to SOURCE_DIR given instead, when set
    };
    const std::vector<Case> cases = {
        {"SOURCE_DIR is the output", "out/TLG0012", {"-j1"}, "TLG0012", ""},
        {"SOURCE_DIR lies inside it", "out/TLG0012/disc/copy", {}, "TLG0012", ""},
        {"the titled output", "out/TLG0012 Homerus Epic", {"--titles"}, "TLG0012 Homerus Epic", ""},
        {"given through a link", "out/TLG0012", {}, "TLG0012", "link"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        const fs::path source = scratch / c.source, dest = scratch / "out";
        copy_homer(source);
        if (c.replaced.find(' ') != std::string::npos)
            fs::copy_file(fs::path(MORVA_DISC_DIR) / "AUTHTAB.DIR", source / "AUTHTAB.DIR");
        fs::path given = source;
        if (!c.link.empty()) {
            given = scratch / c.link;
            fs::create_directory_symlink(source, given);
        }
        std::vector<std::string> words = c.words;
        words.insert(words.end(), {given.string(), dest.string(), "--", "-W"});
        ProgramRun run = corpus_run(words);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err, "morva-corpus: the output of 'TLG0012.TXT' would replace '" + (dest / c.replaced).string() +
                               "', which is or holds SOURCE_DIR; give another DEST_DIR\n");
        EXPECT_TRUE(read_file(source / "TLG0012.TXT") == read_file(fs::path(MORVA_CORPUS_DIR) / "homer-tlg0012.txt"));
        EXPECT_TRUE(fs::exists(source / "TLG0012.IDT"));
    }
}

TEST(CorpusOutputs, AnAbandonedTemporaryThatHoldsSourceDirIsLeftAlone)
{
    // The names of the temporaries of a run that is gone, now and in an
    // older layout: a later run removes them, but not with SOURCE_DIR.
    RunningProgram ended = start_program({"/bin/true"});
    const std::string gone = std::to_string(ended.pid);
    finish_program(ended);
    for (const std::string &litter : {".morva-corpus-" + gone, ".TLG0012.morva-corpus-" + gone + ".tmp"}) {
        SCOPED_TRACE(litter);
        ScratchDirectory scratch;
        const fs::path dest = scratch / "out", source = dest / litter / "src";
        copy_homer(source);
        ProgramRun run = corpus_run({"-q", source.string(), dest.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "morva-corpus: '" + (dest / litter).string() +
                               "' looks like an abandoned temporary but holds SOURCE_DIR; left alone\n");
        EXPECT_TRUE(fs::exists(source / "TLG0012.IDT"));
        EXPECT_TRUE(fs::is_regular_file(dest / "TLG0012.txt"));
    }
}

TEST(CorpusOutputs, APerWorkDirectoryIsReplacedOnlyWhenItHoldsPerWorkFilesAlone)
{
    ScratchDirectory scratch;
    const fs::path source = scratch / "src", dest = scratch / "out";
    copy_homer(source);
    copy_disc_text("caesar-lat0448.txt", "LAT0448.TXT", source);
    copy_disc_text("vergil-lat0690.txt", "LAT0690.TXT", source);
    copy_disc_text("sample-homer.txt", "TLG9999.TXT", source);
    // In DEST_DIR: a link where an output goes (the link is replaced, not
    // what it names), a directory of notes and one with a subdirectory,
    // which no run of ours wrote, and one of an earlier run in every
    // format, which is replaced.
    fs::create_directories(dest / "TLG9999");
    for (const char *earlier : {"TLG9999-001.txt", "001.jsonl", "001.tsv", "001 Ilias.xml"})
        write_file(dest / "TLG9999" / earlier, "earlier");
    const fs::path elsewhere = scratch / "elsewhere";
    fs::create_directory(elsewhere);
    write_file(elsewhere / "kept.txt", "kept");
    fs::create_directories(dest / "LAT0448" / "drafts");
    fs::create_directory(dest / "LAT0690");
    write_file(dest / "LAT0690" / "notes.md", "notes");
    fs::create_directory_symlink(elsewhere, dest / "TLG0012");
    ProgramRun run = corpus_run({"-q", source.string(), dest.string(), "--", "-W"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "morva-corpus: LAT0448.TXT: not converted: " + (dest / "LAT0448").string() +
                           " holds 'drafts', which morva-corpus does not write; left alone\n"
                           "morva-corpus: LAT0690.TXT: not converted: " + (dest / "LAT0690").string() +
                           " holds 'notes.md', which morva-corpus does not write; left alone\n");
    EXPECT_TRUE(fs::is_directory(dest / "LAT0448" / "drafts"));
    EXPECT_EQ(read_file(dest / "LAT0690" / "notes.md"), "notes");
    EXPECT_EQ(names_in(dest / "TLG0012"), (std::set<std::string>{"TLG0012-001.txt", "TLG0012-002.txt", "TLG0012-003.txt"}));
    EXPECT_EQ(read_file(elsewhere / "kept.txt"), "kept");
    EXPECT_EQ(names_in(dest / "TLG9999"), (std::set<std::string>{"TLG9999-001.txt", "TLG9999-002.txt", "TLG9999-003.txt"}));
}

// An input of many works of one letter each: rows of about 1.2 MB in
// catalogue.json and 200 kB in catalogue.tsv for 9 kB of output.
void write_many_works(const fs::path &file)
{
    std::string text;
    for (int work = 1; work <= 3000; work++) {
        const std::string number = std::to_string(10000 + work).substr(1);
        text += "\xEF\x81" + number + "\xFF\x80" "A";
    }
    write_file(file, text);
}

TEST(CorpusOutputs, TheCatalogueReplacesALinkOfItsNameNotWhatTheLinkNames)
{
    ScratchDirectory scratch;
    const fs::path source = scratch / "src", dest = scratch / "out";
    fs::create_directory(source);
    write_file(source / "AUTHTAB.DIR", author_table("TLG0001", "X"));
    write_file(source / "TLG0001.TXT", one_work);
    fs::create_directory(dest);
    write_file(scratch / "precious.txt", "precious");
    fs::create_symlink("../precious.txt", dest / "catalogue.tsv");
    fs::create_symlink(scratch / "precious.txt", dest / "catalogue.json");
    ProgramRun run = corpus_run({"-q", source.string(), dest.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(scratch / "precious.txt"), "precious");
    for (const char *name : {"catalogue.tsv", "catalogue.json"}) {
        EXPECT_FALSE(fs::is_symlink(dest / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(dest / name)) << name;
    }
    EXPECT_EQ(read_file(dest / "catalogue.tsv").rfind("file\tauthor_number\t", 0), 0u);
}

TEST(CorpusOutputs, ACatalogueThatCannotBeWrittenLeavesTheEarlierOneAndCountsAsAFailure)
{
    ScratchDirectory scratch;
    SmallDisk disk(scratch / "disk", "4m");
    if (!disk.mounted())
        GTEST_SKIP() << "no small disk to fill: " << disk.why_not();
    const fs::path source = scratch / "src", dest = scratch / "disk" / "out";
    fs::create_directory(source);
    write_file(source / "AUTHTAB.DIR", author_table("TLG0001", "X"));
    write_many_works(source / "TLG0001.TXT");
    ProgramRun first = corpus_run({"-q", source.string(), dest.string()});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string tsv = read_file(dest / "catalogue.tsv"), json = read_file(dest / "catalogue.json");
    ASSERT_GT(json.size(), 1000000u);
    // A second input doubles the catalogue. There is room for the outputs
    // and catalogue.tsv, not for catalogue.json, even in the place of the
    // earlier one.
    write_many_works(source / "TLG0002.TXT");
    const uintmax_t room = 512 * 1024;
    ASSERT_GT(disk.free_bytes(), room);
    write_file(scratch / "disk" / "filler", std::string(disk.free_bytes() - room, 'f'));
    ProgramRun second = corpus_run({source.string(), dest.string()});
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("morva-corpus: cannot write catalogue.json: No space left on device\n"), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("2 converted (2 Greek, 0 Latin), 0 failed; catalogue not written; "), std::string::npos)
        << second.err;
    // Neither file is put in place beside a broken one; nothing is left.
    EXPECT_TRUE(read_file(dest / "catalogue.tsv") == tsv);
    EXPECT_TRUE(read_file(dest / "catalogue.json") == json);
    EXPECT_EQ(names_in(dest), (std::set<std::string>{"TLG0001.txt", "TLG0002.txt", "catalogue.json", "catalogue.tsv"}));
}

TEST(CorpusOutputs, ACatalogueThatCannotBePutInPlaceIsSaidAndCounted)
{
    // A directory of the catalogue's name, which no run of ours made.
    ScratchDirectory scratch;
    const fs::path source = scratch / "src", dest = scratch / "out";
    fs::create_directory(source);
    write_file(source / "AUTHTAB.DIR", author_table("TLG0001", "X"));
    write_file(source / "TLG0001.TXT", one_work);
    fs::create_directories(dest / "catalogue.json");
    write_file(dest / "catalogue.json" / "kept", "kept");
    ProgramRun run = corpus_run({source.string(), dest.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("morva-corpus: cannot rename catalogue.json to " + (dest / "catalogue.json").string() +
                           ": Is a directory\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 converted (1 Greek, 0 Latin), 0 failed; catalogue not written; "), std::string::npos)
        << run.err;
    EXPECT_EQ(read_file(dest / "catalogue.json" / "kept"), "kept");
}

} // namespace
