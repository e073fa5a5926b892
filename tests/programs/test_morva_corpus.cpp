// morva-corpus end to end: a directory made of the corpus files (upper-case
// names, an index file, an unreadable entry) converted by the built program,
// and every output compared with a single-file morva run with the same
// options (and -r for the Latin files); then the entries, names, signals,
// limits and progress that a whole disc and its user bring.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <regex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "greek_lower_case.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using test_support::names_in;
using test_support::ProgramRun;
using test_support::read_file;
using test_support::run_program;

// The corpus files under upper-case names; none of the names tells the
// language, so their text does.
struct CorpusFile {
    std::string from, to;
    bool latin;
};
const std::vector<CorpusFile> corpus_files = {
    {"sample-homer.txt", "SAMPLE-HOMER.TXT", false},
    {"homer-tlg0012.txt", "HOMER-TLG0012.TXT", false},
    {"vergil-lat0690.txt", "VERGIL-LAT0690.TXT", true},
    {"caesar-lat0448.txt", "CAESAR-LAT0448.TXT", true},
};

// A regular file whose reading fails (EIO at offset 0 of the reader's own
// memory): the conversion of a file that cannot be read.
constexpr const char *unreadable_target = "/proc/self/mem";

const std::set<std::string> converted_names = {"CAESAR-LAT0448.txt", "HOMER-TLG0012.txt", "SAMPLE-HOMER.txt",
                                               "VERGIL-LAT0690.txt"};

std::string stem_of(const std::string &name)
{
    return name.substr(0, name.size() - 4);
}

// A file of Beta Code of about the given size: Homer again and again.
void write_large_input(const fs::path &path, size_t bytes)
{
    const std::string homer = read_file(fs::path(MORVA_CORPUS_DIR) / "homer-tlg0012.txt");
    std::string text;
    while (text.size() < bytes)
        text += homer;
    test_support::write_file(path, text);
}

class MorvaCorpus : public ::testing::Test {
protected:
    test_support::ScratchDirectory scratch;
    fs::path root, source, dest, reference;

    void SetUp() override
    {
        root = scratch.path();
        source = root / "TLG";
        dest = root / "out";
        reference = root / "reference";
        fs::create_directory(source);
        fs::create_directory(reference);
        for (const CorpusFile &file : corpus_files)
            fs::copy_file(fs::path(MORVA_CORPUS_DIR) / file.from, source / file.to);
        // Not corpus text files: an index, a directory file, a hidden file.
        // (Not the disc's tables either, which give a catalogue: see
        // test_catalogue.cpp.)
        test_support::write_file(source / "TLG0012.IDX", "\xEF\x80 index");
        test_support::write_file(source / "INDEX.DIR", "index");
        test_support::write_file(source / ".hidden.txt", "hidden");
        // A corpus name that cannot be read: its conversion fails.
        fs::create_symlink(unreadable_target, source / "BROKEN.TXT");
    }

    ProgramRun corpus(std::vector<std::string> words)
    {
        words.insert(words.begin(), MORVA_CORPUS_BINARY);
        return run_program(words);
    }

    // A SOURCE_DIR of one Greek file of 1 MiB, for the runs that a stand-in
    // for morva holds in the middle (StandInMorva): more than it takes
    // before it waits and more than the pipe to it holds.
    fs::path held_source()
    {
        const fs::path large = root / "LARGE";
        fs::create_directory(large);
        write_large_input(large / "TLG0012.TXT", 1u << 20);
        return large;
    }

    // morva's own conversion of one source file, into the reference directory.
    fs::path convert_alone(const std::string &name, const std::vector<std::string> &options,
                           const std::string &output)
    {
        std::vector<std::string> words{MORVA_BINARY};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back((source / name).string());
        words.push_back((reference / output).string());
        ProgramRun run = run_program(words);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        return reference / output;
    }

    // Every output of DEST_DIR equals the single-file morva run, with -r
    // for the Latin files.
    void expect_outputs_equal_morva(const std::vector<std::string> &options)
    {
        EXPECT_EQ(names_in(dest), converted_names);
        for (const CorpusFile &file : corpus_files) {
            const std::string &name = file.to;
            std::vector<std::string> with_language = options;
            if (file.latin)
                with_language.push_back("-r");
            fs::path alone = convert_alone(name, with_language, stem_of(name) + ".txt");
            std::string expected = read_file(alone);
            EXPECT_GT(expected.size(), 1000u) << name;
            EXPECT_TRUE(read_file(dest / (stem_of(name) + ".txt")) == expected) << name;
        }
    }
};

TEST_F(MorvaCorpus, EveryOutputEqualsASingleMorvaRunAndTheUnreadableFileFails)
{
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-r", "-y", "-z"},
        {"-Z", "%b %y.%z\\t", "-e", "[NONE]"},
        {"-b", "-p", "-U"},
    };
    for (const std::vector<std::string> &options : option_sets) {
        SCOPED_TRACE(::testing::PrintToString(options));
        fs::remove_all(dest);
        std::vector<std::string> words{source.string(), dest.string(), "--"};
        words.insert(words.end(), options.begin(), options.end());
        ProgramRun run = corpus(words);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("morva-corpus: BROKEN.TXT: not converted: cannot read it: Input/output error\n"),
                  std::string::npos)
            << run.err;
        // No output, partial or temporary, for the failed file, and none for
        // the index files.
        expect_outputs_equal_morva(options);
    }
}

TEST_F(MorvaCorpus, SummaryCountsFilesLanguagesAndBytesAndQuietDropsIt)
{
    ProgramRun run = corpus({"-j", "2", source.string(), dest.string()});
    ASSERT_EQ(run.status, 1);
    uintmax_t bytes_in = 0, bytes_out = 0;
    for (const CorpusFile &file : corpus_files)
        bytes_in += fs::file_size(source / file.to);
    for (const std::string &name : converted_names)
        bytes_out += fs::file_size(dest / name);
    std::string summary = "morva-corpus: 5 files: 4 converted (2 Greek, 2 Latin), 1 failed; " + std::to_string(bytes_in) +
                          " bytes in, " + std::to_string(bytes_out) + " bytes out; ";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;

    ProgramRun quiet = corpus({"-q", source.string(), dest.string()});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "morva-corpus: BROKEN.TXT: not converted: cannot read it: Input/output error\n");
}

TEST_F(MorvaCorpus, OneJobAndFourJobsGiveTheSameFilesAndMessages)
{
    fs::create_symlink(unreadable_target, source / "ALSO-BROKEN.txt");
    std::string messages[2];
    std::map<std::string, std::string> outputs[2];
    const char *jobs[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        fs::path to = root / ("out-j" + std::string(jobs[k]));
        ProgramRun run = corpus({"-q", "-j", jobs[k], source.string(), to.string(), "--", "-r", "-x", "-y", "-z"});
        EXPECT_EQ(run.status, 1);
        messages[k] = run.err;
        for (const fs::directory_entry &entry : fs::directory_iterator(to))
            outputs[k][entry.path().filename().string()] = read_file(entry.path());
    }
    EXPECT_EQ(outputs[0].size(), 4u);
    EXPECT_TRUE(outputs[0] == outputs[1]);
    // Messages in the order of the names, whatever the order of completion.
    EXPECT_EQ(messages[0], messages[1]);
    EXPECT_LT(messages[0].find("ALSO-BROKEN.txt"), messages[0].find("BROKEN.TXT")) << messages[0];
}

TEST_F(MorvaCorpus, PerWorkOptionGivesOneDirectoryPerInputAndReplacesItOnARerun)
{
    // The first run's directories are replaced by those of the second.
    ASSERT_EQ(corpus({"-q", source.string(), dest.string(), "--", "-W", "-r"}).status, 1);
    ProgramRun run = corpus({"-q", source.string(), dest.string(), "--", "-W", "-y", "-z"});
    EXPECT_EQ(run.status, 1) << run.err;
    std::set<std::string> dirs;
    for (const std::string &name : converted_names)
        dirs.insert(stem_of(name) + "/");
    EXPECT_EQ(names_in(dest), dirs);
    for (const CorpusFile &file : corpus_files) {
        const std::string stem = stem_of(file.to);
        SCOPED_TRACE(stem);
        fs::path alone_dir = reference / stem;
        fs::create_directory(alone_dir);
        std::vector<std::string> words{MORVA_BINARY, "-W", "-y", "-z", (source / file.to).string(),
                                       (alone_dir / stem).string()};
        if (file.latin)
            words.insert(words.begin() + 1, "-r");
        ASSERT_EQ(run_program(words).status, 0);
        std::set<std::string> works = names_in(alone_dir);
        EXPECT_EQ(names_in(dest / stem), works);
        EXPECT_TRUE(works.count(stem + "-001.txt") == 1);
        for (const std::string &work : works)
            EXPECT_TRUE(read_file(dest / stem / work) == read_file(alone_dir / work)) << work;
    }
    EXPECT_EQ(names_in(dest / "HOMER-TLG0012").size(), 3u);
}

// The text as ICU reads it, and whether it is in the given form.
bool is_normalized(const std::string &text, const icu::Normalizer2 &form)
{
    UErrorCode code = U_ZERO_ERROR;
    bool result = form.isNormalized(icu::UnicodeString::fromUTF8(text), code);
    EXPECT_TRUE(U_SUCCESS(code));
    return result;
}

std::string normalize(const std::string &text, const icu::Normalizer2 &form)
{
    UErrorCode code = U_ZERO_ERROR;
    std::string result;
    form.normalize(icu::UnicodeString::fromUTF8(text), code).toUTF8String(result);
    EXPECT_TRUE(U_SUCCESS(code));
    return result;
}

TEST_F(MorvaCorpus, NormalisedOutputsAreInTheirFormAndEqualWholeFileNormalisation)
{
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(code);
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(code);
    ASSERT_TRUE(U_SUCCESS(code));
    struct Case {
        const char *option;
        const icu::Normalizer2 *form;
        const icu::Normalizer2 *other;
    };
    for (const Case &c : {Case{"--nfc", nfc, nfd}, Case{"--nfd", nfd, nfc}}) {
        SCOPED_TRACE(c.option);
        fs::remove_all(dest);
        ProgramRun run = corpus({"-q", c.option, source.string(), dest.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(names_in(dest), converted_names);
        for (const CorpusFile &file : corpus_files) {
            const std::string stem = stem_of(file.to);
            std::vector<std::string> language;
            if (file.latin)
                language.push_back("-r");
            std::string raw = read_file(convert_alone(file.to, language, stem + ".raw"));
            std::string normalised = read_file(dest / (stem + ".txt"));
            EXPECT_TRUE(is_normalized(normalised, *c.form)) << stem;
            if (stem.find("HOMER") != std::string::npos) {  // Greek with accents: the forms differ
                EXPECT_FALSE(is_normalized(normalised, *c.other)) << stem;
            }
            // The Homer output is larger than a piece of the normaliser.
            EXPECT_TRUE(normalised == normalize(raw, *c.form)) << stem;
        }
        // morva's own output is in neither form: the option changed it.
        EXPECT_FALSE(is_normalized(read_file(reference / "HOMER-TLG0012.raw"), *nfc));
    }
}

TEST_F(MorvaCorpus, NormalisationInPiecesKeepsEveryCombiningMarkWithItsLetter)
{
    // Roman "e+" gives e and a combining diaeresis, 3 bytes: 1.2 MB of
    // letters each followed by its mark, normalised in pieces by morva, and
    // not one mark may be cut off from its letter (a mark ends at 1 MiB).
    // A next-line code first, as before every line of a corpus file, makes
    // it Beta Code (a file without one ID code is left alone); its line
    // feed and "abc" are the four bytes before the marks.
    fs::path latin = root / "LATIN";
    fs::create_directory(latin);
    std::string text = "\x80" "abc";
    for (int k = 0; k < 400000; ++k)
        text += "e+";
    test_support::write_file(latin / "DIAERESIS.TXT", text);
    ProgramRun run = corpus({"-q", "--nfc", latin.string(), dest.string(), "--", "-r"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string raw = read_file(convert_alone("../LATIN/DIAERESIS.TXT", {"-r"}, "DIAERESIS.raw"));
    ASSERT_EQ(raw.size(), 4u + 3u * 400000u);
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(code);
    ASSERT_TRUE(U_SUCCESS(code));
    std::string expected = "\nabc";
    for (int k = 0; k < 400000; ++k)
        expected += "\u00EB";
    EXPECT_TRUE(normalize(raw, *nfc) == expected);
    EXPECT_TRUE(read_file(dest / "DIAERESIS.txt") == expected);
}

TEST_F(MorvaCorpus, NormalisedRunsEqualMorvaNormalisingEachFile)
{
    // --nfc and --nfd before "--" or after it, once or twice; a parameter of
    // -e that reads "--nfc" stays a parameter.
    struct Case {
        std::vector<std::string> own, after, morva;
    };
    const std::vector<Case> cases = {
        {{"--nfc"}, {}, {"--nfc"}},
        {{}, {"--nfd", "-y", "-z"}, {"--nfd", "-y", "-z"}},
        {{"--nfc"}, {"-U", "--nfc"}, {"--nfc", "-U"}},
        {{"--nfd"}, {"-e", "--nfc", "-x", "-y"}, {"--nfd", "-e", "--nfc", "-x", "-y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.own) + " -- " + ::testing::PrintToString(c.after));
        fs::remove_all(dest);
        std::vector<std::string> words{"-q"};
        words.insert(words.end(), c.own.begin(), c.own.end());
        words.insert(words.end(), {source.string(), dest.string(), "--"});
        words.insert(words.end(), c.after.begin(), c.after.end());
        ProgramRun run = corpus(words);
        EXPECT_EQ(run.status, 1) << run.err;
        expect_outputs_equal_morva(c.morva);
    }
}

TEST_F(MorvaCorpus, NormalisationAppliesToEveryPerWorkFile)
{
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(code);
    ASSERT_TRUE(U_SUCCESS(code));
    ProgramRun run = corpus({"-q", "--nfc", source.string(), dest.string(), "--", "-W"});
    EXPECT_EQ(run.status, 1) << run.err;
    const std::set<std::string> works = names_in(dest / "HOMER-TLG0012");
    ASSERT_EQ(works.size(), 3u);
    const fs::path alone_dir = reference / "HOMER-TLG0012";
    fs::create_directory(alone_dir);
    ASSERT_EQ(run_program({MORVA_BINARY, "-W", "--nfc", (source / "HOMER-TLG0012.TXT").string(),
                           (alone_dir / "HOMER-TLG0012").string()}).status, 0);
    EXPECT_EQ(names_in(alone_dir), works);
    for (const std::string &work : works) {
        std::string text = read_file(dest / "HOMER-TLG0012" / work);
        EXPECT_GT(text.size(), 1000u) << work;
        EXPECT_TRUE(is_normalized(text, *nfc)) << work;
        EXPECT_TRUE(text == read_file(alone_dir / work)) << work;
    }
}

// Greek files written in lower case, under names that tell no language:
// --lower-case, given to morva-corpus or after "--", reaches morva, and
// the lower-case letters do not make the files Latin.
TEST_F(MorvaCorpus, LowerCaseGreekFilesGiveWhatTheOriginalsGive)
{
    const fs::path lowered = root / "lowered";
    fs::create_directory(lowered);
    const std::vector<std::string> originals = {"sample-homer.txt", "homer-tlg0012.txt"};
    for (const std::string &name : originals)
        test_support::write_file(lowered / name,
                                 test_support::lower_case_greek_text(read_file(fs::path(MORVA_CORPUS_DIR) / name)));
    const std::vector<std::vector<std::string>> command_lines = {
        {"--lower-case", lowered.string(), (root / "own").string()},
        {lowered.string(), (root / "passed").string(), "--", "--lower-case", "-x", "-z"},
    };
    for (const std::vector<std::string> &words : command_lines) {
        const ProgramRun run = corpus(words);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("looks"), std::string::npos) << run.err;
        const bool with_levels = words.back() == "-z";
        for (const std::string &name : originals) {
            std::vector<std::string> options;
            if (with_levels)
                options = {"-x", "-z"};
            std::vector<std::string> morva_words{MORVA_BINARY};
            morva_words.insert(morva_words.end(), options.begin(), options.end());
            morva_words.push_back((fs::path(MORVA_CORPUS_DIR) / name).string());
            const ProgramRun alone = run_program(morva_words);
            ASSERT_EQ(alone.status, 0);
            const fs::path output = fs::path(words[with_levels ? 1 : 2]) / name;
            // morva writes a last line feed to standard output only.
            EXPECT_TRUE(read_file(output) + "\n" == alone.out) << output;
        }
    }
    // An export reads the files as morva does.
    const fs::path originals_dir = root / "originals";
    fs::create_directory(originals_dir);
    for (const std::string &name : originals)
        fs::copy_file(fs::path(MORVA_CORPUS_DIR) / name, originals_dir / name);
    ASSERT_EQ(corpus({"--format", "jsonl", originals_dir.string(), (root / "jsonl").string()}).status, 0);
    ASSERT_EQ(corpus({"--format", "jsonl", "--lower-case", lowered.string(), (root / "jsonl-lower").string()}).status,
              0);
    EXPECT_EQ(names_in(root / "jsonl-lower"), names_in(root / "jsonl"));
    for (const std::string &file : names_in(root / "jsonl")) {
        const std::string expected = read_file(root / "jsonl" / file);
        EXPECT_GT(expected.size(), 1000u) << file;
        EXPECT_TRUE(read_file(root / "jsonl-lower" / file) == expected) << file;
    }
}

TEST_F(MorvaCorpus, UsageErrorsStopBeforeAnythingIsConverted)
{
    const std::string src = source.string(), out = dest.string();
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"-k", src, out}, "unknown option '-k'"},
        {{src, out, "-r"}, "unknown option '-r' (morva options go after \"--\")"},
        {{src}, "SOURCE_DIR and DEST_DIR are needed"},
        {{src, out, root.string()}, "too many directories"},
        {{"--frobnicate", src, out}, "unknown option '--frobnicate'"},
        {{"-j", "0", src, out}, "-j needs a number of jobs from 1 to 1024, not '0'"},
        {{"--jobs=1025", src, out}, "-j needs a number of jobs from 1 to 1024, not '1025'"},
        {{src, out, "-j"}, "-j needs a number of jobs from 1 to 1024\n"},
        {{"-jx", src, out}, "-j needs a number of jobs from 1 to 1024, not 'x'"},
        {{"--nfc", "--nfd", src, out}, "--nfc and --nfd exclude each other"},
        {{"--nfc", src, out, "--", "--nfd"}, "--nfc and --nfd exclude each other"},
        {{src, out, "--", "--nfd", "-y", "--nfc"}, "--nfc and --nfd exclude each other"},
        {{"--latin", "--greek", src, out}, "--greek and --latin exclude each other"},
        {{"--greek", src, out, "--", "-r"}, "--greek and the morva option -r exclude each other"},
        {{(root / "missing").string(), out}, "SOURCE_DIR '" + (root / "missing").string() + "': No such file"},
        {{(source / "TLG0012.IDX").string(), out}, "is not a directory"},
        {{src, (root / "missing" / "out").string()}, "DEST_DIR '"},
        {{src, src}, "is SOURCE_DIR"},
        {{src, src + "/."}, "is SOURCE_DIR"},
        {{src, out, "--", "out.txt"}, "'out.txt' after \"--\" is not a morva option"},
        {{src, out, "--", "-r", ""}, "'' after \"--\" is not a morva option"},
        {{src, out, "--", "-k"}, "morva has no option '-k'"},
        {{src, out, "--", "--"}, "morva has no option '--'"},
        {{src, out, "--", "--nfcx"}, "morva has no option '--nfcx'"},
        {{src, out, "--", "--help"}, "the morva option '--help' converts nothing"},
        {{src, out, "--", "-y", "--version"}, "the morva option '--version' converts nothing"},
        {{src, out, "--", "-V"}, "the morva option '-V' traces on standard output"},
        {{src, out, "--", "-C"}, "the morva option '-C' traces"},
        {{src, out, "--", "-e"}, "the morva option '-e' needs a parameter"},
        {{src, out, "--", "-Z", std::string(253, 'x')}, "longer than 252 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        ProgramRun run = corpus(c.words);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("morva-corpus: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dest));
    }
    // Parameters that look like options are parameters: this one converts.
    ProgramRun run = corpus({"-q", src, out, "--", "-e", "-V", "-Z", "x"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(names_in(dest), converted_names);
}

TEST_F(MorvaCorpus, AStandardOutputThatCannotBeWrittenFailsTheRunWithOneMessage)
{
    // The listing, the usage text and the version go to standard output:
    // a closed one, /dev/full and a disk that fills up half-way (a file
    // size limit below the output's size) each give status 1 and one line
    // that says why.
    const std::string disc = MORVA_DISC_DIR;
    struct Case {
        std::vector<std::string> words;
        test_support::Stream out;
        rlim_t max_file_size;
        std::string reason;
    };
    const test_support::Stream closed = test_support::Stream::closed, full = test_support::Stream::full_device,
                               file = test_support::Stream::file;
    std::vector<Case> cases;
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"--list", disc}, {"--list", "--json", disc}, {"--help"}, {"--version"}}) {
        cases.push_back({words, closed, 0, "Bad file descriptor"});
        cases.push_back({words, full, 0, "No space left on device"});
    }
    cases.push_back({{"--list", "--json", disc}, file, 700, "File too large"});
    cases.push_back({{"--list", disc}, file, 300, "File too large"});
    cases.push_back({{"--help"}, file, 200, "File too large"});
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words) + " " + c.reason);
        test_support::StartOptions options;
        options.out = c.out;
        options.output_file = root / "listing";
        options.max_file_size = c.max_file_size;
        std::vector<std::string> words{MORVA_CORPUS_BINARY};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ProgramRun run = run_program(words, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "morva-corpus: write error: " + c.reason + "\n");
        if (c.out == file) {
            EXPECT_EQ(fs::file_size(root / "listing"), c.max_file_size);
        }
    }
    // The same with room for them: status 0 and nothing on standard error.
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"--list", disc}, {"--list", "--json", disc}, {"--help"}, {"--version"}}) {
        std::vector<std::string> all{MORVA_CORPUS_BINARY};
        all.insert(all.end(), words.begin(), words.end());
        ProgramRun run = run_program(all);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_GT(run.out.size(), 10u);
    }
}

TEST_F(MorvaCorpus, AnEmptySourceDirectoryIsSaidSoAndCreatesNoDestDir)
{
    fs::path empty = root / "empty";
    fs::create_directory(empty);
    test_support::write_file(empty / "AUTHTAB.DIR", "index");
    fs::create_directory(empty / "NOT-A-FILE.TXT");
    ProgramRun run = corpus({empty.string(), dest.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("no *.txt files in"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dest));
}

// ---------------------------------------------------------------------------
// What a whole disc and its user bring: mixed languages, odd entries, long
// names, signals, limits, progress.
// ---------------------------------------------------------------------------

// The first bytes of a corpus file: whole 8192-byte blocks of it.
std::string corpus_piece(const std::string &from, size_t bytes)
{
    return read_file(fs::path(MORVA_CORPUS_DIR) / from).substr(0, bytes);
}

// morva's own output for one input, written to a file beside it.
std::string morva_output(const fs::path &input, std::vector<std::string> options)
{
    const fs::path output = input.string() + ".alone";
    options.insert(options.begin(), MORVA_BINARY);
    options.push_back(input.string());
    options.push_back(output.string());
    ProgramRun run = run_program(options);
    EXPECT_EQ(run.status, 0) << input << ": " << run.err;
    return read_file(output);
}

// Waits until the condition holds, for at most the time given.
bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Runs the started program to its end, or kills it after the limit (a run
// that does not end is a failure, not a hang); whether it ended by itself.
bool finish_within(test_support::RunningProgram &program, ProgramRun &run, std::chrono::seconds limit)
{
    auto ended = [](const test_support::RunningProgram &p) { return p.out_fd < 0 && p.err_fd < 0; };
    bool finished = test_support::read_until(program, ended, limit);
    if (!finished)
        kill(program.pid, SIGKILL);
    run = test_support::finish_program(program);
    return finished;
}

// morva-corpus copied into a directory of its own beside a stand-in for
// morva (morva-corpus runs the morva beside it), for the tests that need a
// conversion caught in the middle. The stand-in records its words, takes a
// first piece of its input, writes its process number to "ready" (which
// appears whole, by a rename) and then waits in the open of the FIFO "go"
// until the test opens its other end; then it copies the rest of its input
// to its output file and ends. Until then it neither reads nor ends, so
// the state the test looks at cannot move on however fast or slow the
// machine is; a signal with the default action still ends it at once.
// With Then::real_morva it takes nothing before it waits (it says "ready"
// once morva-corpus has the input open and has started it), and once
// released it becomes the real morva with its words: the output is then
// morva's own.
class StandInMorva {
public:
    enum class Then { copy_rest, real_morva };

    explicit StandInMorva(const fs::path &directory, Then then = Then::copy_rest) : dir(directory)
    {
        fs::create_directory(dir);
        fs::copy_file(MORVA_CORPUS_BINARY, corpus_binary());
        const bool real = then == Then::real_morva;
        test_support::write_file(dir / "morva",
                                 "#!/bin/sh\n"
                                 "dir='" + dir.string() + "'\n"
                                 "printf '%s\\n' \"$@\" > \"$dir/words\"\n" +
                                 std::string(real ? "" : "head -c 65536 > /dev/null\n") +
                                 "echo $$ > \"$dir/ready.new\"\n"
                                 "mv \"$dir/ready.new\" \"$dir/ready\"\n"
                                 ": < \"$dir/go\"\n" +
                                 (real ? "exec '" + std::string(MORVA_BINARY) + "' \"$@\"\n"
                                       : "for out; do :; done\n"
                                         "exec cat > \"$out\"\n"));
        fs::permissions(dir / "morva", fs::perms::owner_all);
        fs::permissions(corpus_binary(), fs::perms::owner_all);
        if (mkfifo((dir / "go").c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + (dir / "go").string());
    }

    std::string corpus_binary() const { return (dir / "morva-corpus").string(); }

    // The stand-in's process number once it has taken its first piece and
    // waits, or -1 when it has not come that far within the limit (a
    // broken run).
    pid_t wait_until_ready(std::chrono::milliseconds limit = std::chrono::seconds(60)) const
    {
        if (!wait_until([this] { return fs::exists(dir / "ready"); }, limit))
            return -1;
        return static_cast<pid_t>(std::stol(read_file(dir / "ready")));
    }

    // The words morva-corpus started it with, after the program name.
    std::vector<std::string> words() const
    {
        std::vector<std::string> lines;
        std::istringstream in(read_file(dir / "words"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Lets the waiting stand-in go on: the open of the FIFO's writing end
    // meets its open of the reading end.
    void release() const
    {
        int fd = open((dir / "go").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
            close(fd);
    }

private:
    fs::path dir;
};


TEST_F(MorvaCorpus, EachFileIsGreekOrLatinByItsNameElseByItsText)
{
    fs::path mixed = root / "MIXED";
    fs::create_directory(mixed);
    struct Case {
        const char *name;
        const char *from;
        bool latin;                     // the language it is converted as
        bool warned;                    // its text contradicts its name
    };
    const std::vector<Case> cases = {
        {"TLG0012.TXT", "homer-tlg0012.txt", false, false},
        {"LAT0690.TXT", "vergil-lat0690.txt", true, false},
        {"civ0448.txt", "caesar-lat0448.txt", true, false},
        {"HOMER.TXT", "homer-tlg0012.txt", false, false},
        {"VERGIL.TXT", "vergil-lat0690.txt", true, false},
        {"LAT9999.TXT", "sample-homer.txt", true, true},
        {"TLG9999.TXT", "caesar-lat0448.txt", false, true},
    };
    for (const Case &c : cases)
        test_support::write_file(mixed / c.name, corpus_piece(c.from, 16384));
    ProgramRun run = corpus({mixed.string(), dest.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("7 files: 7 converted (3 Greek, 4 Latin), 0 failed"), std::string::npos) << run.err;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stem = stem_of(c.name);
        std::vector<std::string> options;
        if (c.latin)
            options.push_back("-r");
        std::string expected = morva_output(mixed / c.name, options);
        EXPECT_TRUE(read_file(dest / (stem + ".txt")) == expected);
        const std::string warning = std::string("morva-corpus: ") + c.name + ": converted as " +
                                    (c.latin ? "Latin" : "Greek") + " (by its name), but its text looks " +
                                    (c.latin ? "Greek" : "Latin") + "\n";
        EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << run.err;
    }
    EXPECT_NE(read_file(dest / "VERGIL.txt").find("Tityre, tu patulae"), std::string::npos);
}

TEST_F(MorvaCorpus, GreekLatinAndMorvaRForceOneLanguageAndWarnOfTheOthers)
{
    fs::path mixed = root / "MIXED";
    fs::create_directory(mixed);
    test_support::write_file(mixed / "LAT0690.TXT", corpus_piece("vergil-lat0690.txt", 16384));
    test_support::write_file(mixed / "HOMER.TXT", corpus_piece("homer-tlg0012.txt", 16384));
    struct Case {
        std::vector<std::string> words;
        bool latin;
        const char *warned_file;
        const char *reason;
        const char *summary;
    };
    const std::vector<Case> cases = {
        {{"--greek"}, false, "LAT0690.TXT", "by the option", "(2 Greek, 0 Latin)"},
        {{"--latin"}, true, "HOMER.TXT", "by the option", "(0 Greek, 2 Latin)"},
        {{"--", "-r"}, true, "HOMER.TXT", "by the morva option -r", "(0 Greek, 2 Latin)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        fs::remove_all(dest);
        std::vector<std::string> words = c.words;
        words.insert(words.begin() + (c.words[0] == "--" ? 0 : 1), {mixed.string(), dest.string()});
        ProgramRun run = corpus(words);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string warning = std::string("morva-corpus: ") + c.warned_file + ": converted as " +
                                    (c.latin ? "Latin" : "Greek") + " (" + c.reason + "), but its text looks " +
                                    (c.latin ? "Greek" : "Latin") + "\n";
        EXPECT_NE(run.err.find(warning), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
        for (const char *name : {"LAT0690.TXT", "HOMER.TXT"}) {
            std::vector<std::string> options;
            if (c.latin)
                options.push_back("-r");
            EXPECT_TRUE(read_file(dest / (stem_of(name) + ".txt")) == morva_output(mixed / name, options)) << name;
        }
    }
}

TEST_F(MorvaCorpus, AParameterThatLooksLikeAnOptionReachesTheExportAsItIs)
{
    // morva-corpus leaves -W and (for Latin files) -r out of the words it
    // passes to morva-export; the word after -e is -e's text, whatever it
    // looks like, and must stay. The -e text shows in no record, so the
    // export is that of the disc without it.
    fs::path disc = root / "DISC";
    fs::create_directory(disc);
    for (const char *name : {"AUTHTAB.DIR", "LAT0690.IDT", "LAT0690.TXT", "TLG0012.IDT", "TLG0012.TXT"})
        fs::copy_file(fs::path(MORVA_DISC_DIR) / name, disc / name);
    ProgramRun plain = corpus({"-q", "--format", "jsonl", disc.string(), (root / "plain").string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const char *parameter : {"-r", "-W"}) {
        SCOPED_TRACE(parameter);
        const fs::path out = root / (std::string("with") + parameter);
        ProgramRun run = corpus({"-q", "--format", "jsonl", disc.string(), out.string(), "--", "-e", parameter});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const char *name : {"LAT0690.jsonl", "TLG0012.jsonl"})
            EXPECT_TRUE(read_file(out / name) == read_file(root / "plain" / name)) << name;
    }
}

TEST_F(MorvaCorpus, EntriesThatAreNotRegularFilesAreReportedAndLeftAlone)
{
    fs::path odd = root / "ODD";
    fs::create_directory(odd);
    test_support::write_file(odd / "TLG0001.TXT", corpus_piece("sample-homer.txt", 8192));
    ASSERT_EQ(mkfifo((odd / "FIFO.TXT").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", odd / "ZERO.TXT");
    fs::create_directory(odd / "DIRECTORY.TXT");
    fs::create_symlink(odd / "missing", odd / "DANGLING.TXT");
    fs::create_symlink(odd / "TLG0001.TXT", odd / "LINKED.TXT");   // a link to a regular file is converted
    test_support::RunningProgram program =
        test_support::start_program({MORVA_CORPUS_BINARY, odd.string(), dest.string()});
    ProgramRun run;
    bool finished = finish_within(program, run, std::chrono::seconds(60));
    ASSERT_TRUE(finished) << "morva-corpus did not end: " << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char *line : {"morva-corpus: DANGLING.TXT: No such file or directory; left alone\n",
                             "morva-corpus: DIRECTORY.TXT: not a regular file; left alone\n",
                             "morva-corpus: FIFO.TXT: not a regular file; left alone\n",
                             "morva-corpus: ZERO.TXT: not a regular file; left alone\n",
                             "morva-corpus: 2 files: 2 converted (2 Greek, 0 Latin), 0 failed"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(names_in(dest), (std::set<std::string>{"LINKED.txt", "TLG0001.txt"}));
    EXPECT_TRUE(read_file(dest / "LINKED.txt") == read_file(dest / "TLG0001.txt"));
}

TEST_F(MorvaCorpus, FilesThatAreNoBetaCodeAreSkippedSaidAndCountedAndLeftOutOfTheCatalogue)
{
    // A first run's UTF-8 outputs given again as SOURCE_DIR: nothing of
    // them is converted into blank lines, and DEST_DIR gets no file.
    fs::path disc = root / "DISC";
    fs::create_directory(disc);
    for (const char *name : {"AUTHTAB.DIR", "TLG0012.IDT", "LAT0690.IDT", "LAT0448.IDT", "TLG0012.TXT", "LAT0690.TXT"})
        fs::copy_file(fs::path(MORVA_DISC_DIR) / name, disc / name);
    ProgramRun first = corpus({"-q", disc.string(), (root / "first").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    ProgramRun again = corpus({(root / "first").string(), dest.string()});
    EXPECT_EQ(again.status, 0) << again.err;
    const uintmax_t bytes_in = fs::file_size(root / "first/LAT0690.txt") + fs::file_size(root / "first/TLG0012.txt");
    EXPECT_EQ(again.err.substr(0, again.err.rfind("; ")),
              "morva-corpus: LAT0690.txt: UTF-8 text, not Beta Code; left alone\n"
              "morva-corpus: TLG0012.txt: UTF-8 text, not Beta Code; left alone\n"
              "morva-corpus: 2 files: 0 converted (0 Greek, 0 Latin), 0 failed, 2 skipped (not Beta Code); " +
                  std::to_string(bytes_in) + " bytes in, 0 bytes out");
    EXPECT_EQ(names_in(dest), std::set<std::string>{});

    // Beside a text of the disc: its Unicode source, and a text without
    // one ID code. The catalogue names an output for the converted one
    // alone, and scans neither of the others.
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / "text/tlg0012.tlg001.txt", disc / "TLG0012.TXT",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / "caesar-lat0448.txt", disc / "LAT0448.TXT");
    test_support::write_file(disc / "LAT0690.TXT", "ARMA VIRUMQUE CANO\n");
    fs::remove_all(dest);
    ProgramRun mixed = corpus({disc.string(), dest.string()});
    EXPECT_EQ(mixed.status, 0) << mixed.err;
    for (const char *line : {"morva-corpus: LAT0690.TXT: no ID codes, not Beta Code; left alone\n",
                             "morva-corpus: TLG0012.TXT: UTF-8 text, not Beta Code; left alone\n",
                             "morva-corpus: 3 files: 1 converted (0 Greek, 1 Latin), 0 failed, 2 skipped (not Beta Code); "})
        EXPECT_NE(mixed.err.find(line), std::string::npos) << line << "\n" << mixed.err;
    EXPECT_EQ(std::count(mixed.err.begin(), mixed.err.end(), '\n'), 3) << mixed.err;
    EXPECT_EQ(names_in(dest), (std::set<std::string>{"LAT0448.txt", "catalogue.json", "catalogue.tsv"}));
    const std::string catalogue = read_file(dest / "catalogue.tsv");
    EXPECT_NE(catalogue.find("\tLAT0448.txt\t"), std::string::npos) << catalogue;
    EXPECT_EQ(catalogue.find("LAT0690.txt"), std::string::npos) << catalogue;
    EXPECT_EQ(catalogue.find("TLG0012.txt"), std::string::npos) << catalogue;
}

TEST_F(MorvaCorpus, TheCatalogueRowsOfAFileLeftAloneSayWhyItWasNotRead)
{
    // The ID tables of texts that are no Beta Code: their works are
    // listed from the tables, each row saying that the text was left
    // alone and why, not that the text lacks the work.
    fs::path disc = root / "DISC";
    fs::create_directory(disc);
    for (const char *name : {"AUTHTAB.DIR", "TLG0012.IDT", "LAT0690.IDT"})
        fs::copy_file(fs::path(MORVA_DISC_DIR) / name, disc / name);
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / "text/tlg0012.tlg001.txt", disc / "TLG0012.TXT");
    test_support::write_file(disc / "LAT0690.TXT", "ARMA VIRUMQUE CANO\n");
    ProgramRun run = corpus({"-q", disc.string(), dest.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<std::string, std::string> why{{"TLG0012.TXT", "text left alone: UTF-8 text, not Beta Code"},
                                                 {"LAT0690.TXT", "text left alone: no ID codes, not Beta Code"}};
    std::istringstream tsv(read_file(dest / "catalogue.tsv"));
    std::string line;
    std::getline(tsv, line);
    ASSERT_EQ(line.substr(line.rfind('\t') + 1), "table_check");
    std::map<std::string, size_t> rows;
    while (std::getline(tsv, line)) {
        const std::string file = line.substr(0, line.find('\t'));
        ASSERT_EQ(why.count(file), 1u) << line;
        EXPECT_EQ(line.substr(line.rfind('\t') + 1), why.at(file)) << line;
        ++rows[file];
    }
    // A row for each work of the tables (three apiece), as before.
    EXPECT_EQ(rows, (std::map<std::string, size_t>{{"LAT0690.TXT", 3}, {"TLG0012.TXT", 3}}));
    const std::string json = read_file(dest / "catalogue.json");
    EXPECT_NE(json.find("\"text left alone: UTF-8 text, not Beta Code\""), std::string::npos) << json;
}

TEST_F(MorvaCorpus, NamesUpToTheLongestThatFitsConvert)
{
    // The outputs' names are 255 bytes (the file-system limit) or close to
    // it; the temporaries never have longer ones.
    struct Case {
        std::vector<std::string> morva_options;
        size_t stem_size;
        std::string output_ending;
    };
    const std::vector<Case> cases = {
        {{}, 251, ".txt"},
        {{"-W"}, 243, "-001.txt"},      // per-work files "<stem>-001.txt"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stem_size);
        fs::path long_named = root / ("LONG" + std::to_string(c.stem_size));
        fs::create_directory(long_named);
        const std::string stem = "TLG" + std::string(c.stem_size - 3, 'L');
        test_support::write_file(long_named / (stem + ".TXT"), corpus_piece("sample-homer.txt", 32768));
        fs::remove_all(dest);
        std::vector<std::string> words{"-q", long_named.string(), dest.string(), "--"};
        words.insert(words.end(), c.morva_options.begin(), c.morva_options.end());
        ProgramRun run = corpus(words);
        EXPECT_EQ(run.status, 0) << run.err;
        fs::path output = c.morva_options.empty() ? dest / (stem + c.output_ending)
                                                  : dest / stem / (stem + c.output_ending);
        ASSERT_TRUE(fs::exists(output)) << run.err;
        // morva alone, under a short name.
        fs::path alone = root / ("alone" + std::to_string(c.stem_size));
        fs::create_directory(alone);
        std::vector<std::string> alone_words{MORVA_BINARY};
        alone_words.insert(alone_words.end(), c.morva_options.begin(), c.morva_options.end());
        alone_words.push_back((long_named / (stem + ".TXT")).string());
        alone_words.push_back((alone / "S").string());
        ASSERT_EQ(run_program(alone_words).status, 0);
        const std::string expected = read_file(c.morva_options.empty() ? alone / "S" : alone / ("S" + c.output_ending));
        EXPECT_GT(expected.size(), 1000u);
        EXPECT_TRUE(read_file(output) == expected);
    }
}

TEST_F(MorvaCorpus, WithPerWorkTheTextBeforeTheFirstWorkEndsInTxt)
{
    fs::path works = root / "WORKS";
    fs::create_directory(works);
    // "PROLOGUE" before the first work citation, then the work "001".
    test_support::write_file(works / "TLG0002.TXT", std::string("\x80PROLOGUE\xEF\x81" "001\xFF\x80MHNIN", 18));
    ProgramRun run = corpus({"-q", works.string(), dest.string(), "--", "-W"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(names_in(dest / "TLG0002"), (std::set<std::string>{"TLG0002-001.txt", "TLG0002.txt"}));
    EXPECT_NE(read_file(dest / "TLG0002" / "TLG0002.txt").find("προλογυε"), std::string::npos);
}

TEST_F(MorvaCorpus, MorvaFailuresAndMessagesComeWithTheFileName)
{
    fs::path odd = root / "ODD";
    fs::create_directory(odd);
    // A work citation of 40 bytes after a 220-byte name: morva cannot
    // create a per-work file of 265 bytes, as it cannot alone.
    const std::string stem = "TLG" + std::string(217, 'W');
    test_support::write_file(odd / (stem + ".TXT"), "\xEF\x81" + std::string(40, 'C') + "\xFF\x80MHNIN");
    test_support::write_file(odd / "TLG0001.TXT", corpus_piece("sample-homer.txt", 32768));
    ProgramRun run = corpus({"-q", odd.string(), dest.string(), "--", "-W", "-Z", "%!"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("morva-corpus: " + stem + ".TXT: morva: new_file create: File name too long\n"),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("morva-corpus: " + stem + ".TXT: not converted: morva exit status 1\n"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dest / stem));
    // morva's complaint about the -Z format, once per line of the converted
    // file: 20 lines shown, the rest counted.
    EXPECT_NE(run.err.find("morva-corpus: TLG0001.TXT: unknown escape sequence: %!\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("morva-corpus: TLG0001.TXT: ("), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(dest / "TLG0001" / "TLG0001-001.txt"));
}

TEST_F(MorvaCorpus, ADestDirThatCannotBeWrittenIsOneErrorBeforeAnyWork)
{
    fs::path locked = root / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not bind the superuser; a directory of sysfs does.
    const fs::path unwritable = geteuid() == 0 ? fs::path("/sys/kernel") : locked;
    ASSERT_TRUE(fs::is_directory(unwritable));
    ProgramRun run = corpus({source.string(), unwritable.string()});
    EXPECT_EQ(run.status, 2);
    const std::string expected = "morva-corpus: DEST_DIR '" + unwritable.string() + "' cannot be written: ";
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(MorvaCorpus, AnInterruptionDuringANormalisedConversionStopsMorvaAndPublishesNothing)
{
    const fs::path large = held_source();
    StandInMorva morva(root / "held");
    test_support::RunningProgram program =
        test_support::start_program({morva.corpus_binary(), "-q", "--nfc", large.string(), dest.string()});
    // The stand-in waits in the middle of the file until it is ended: the
    // interruption comes while morva runs, with most of its input still to come.
    const pid_t child = morva.wait_until_ready();
    if (child > 0)
        kill(program.pid, SIGINT);
    ProgramRun run;
    bool finished = finish_within(program, run, std::chrono::seconds(60));
    ASSERT_GT(child, 0) << "the stand-in for morva never took its input: " << run.err;
    ASSERT_TRUE(finished) << "morva-corpus did not end after SIGINT: " << run.err;
    const std::vector<std::string> words = morva.words();
    EXPECT_NE(std::find(words.begin(), words.end(), "--nfc"), words.end()) << ::testing::PrintToString(words);
    // morva-corpus waits for its conversions before it ends: morva is gone
    // (or a zombie of a reaper) once it has.
    EXPECT_TRUE(test_support::process_ended(child));
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(dest)) << ::testing::PrintToString(names_in(dest));
}

TEST_F(MorvaCorpus, ASecondRunIntoOneDestDirIsRefusedNamingTheFirst)
{
    const fs::path large = held_source();
    fs::create_directory(dest);
    const std::string in_use = "morva-corpus: DEST_DIR '" + dest.string() +
                               "' is in use by another run of morva-corpus (process ";
    // The lock held by the test itself: nothing is made in DEST_DIR.
    int lock_fd = open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(lock_fd, LOCK_EX | LOCK_NB), 0);
    ProgramRun refused = corpus({"-q", large.string(), dest.string()});
    close(lock_fd);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, in_use + std::to_string(getpid()) + "); run again when it has ended\n");
    EXPECT_TRUE(fs::is_empty(dest)) << ::testing::PrintToString(names_in(dest));

    // A run held in the middle of its conversion holds the lock: a second
    // one is refused, and the first goes on to the end.
    StandInMorva morva(root / "held");
    test_support::RunningProgram first =
        test_support::start_program({morva.corpus_binary(), "-q", large.string(), dest.string()});
    const pid_t child = morva.wait_until_ready();
    ProgramRun second = corpus({"-q", large.string(), dest.string()});
    if (child > 0)
        morva.release();
    ProgramRun first_run;
    bool finished = finish_within(first, first_run, std::chrono::seconds(60));
    ASSERT_GT(child, 0) << "the stand-in for morva never took its input: " << first_run.err;
    ASSERT_TRUE(finished) << first_run.err;
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, in_use + std::to_string(first.pid) + "); run again when it has ended\n");
    EXPECT_EQ(first_run.status, 0) << first_run.err;
    EXPECT_EQ(names_in(dest), (std::set<std::string>{"TLG0012.txt"}));
    // Once the first has ended, DEST_DIR is free again.
    ProgramRun third = corpus({"-q", large.string(), dest.string()});
    EXPECT_EQ(third.status, 0) << third.err;
}

TEST_F(MorvaCorpus, KilledRunTakesItsMorvaAlongAndTheNextRunRemovesItsLitter)
{
    const fs::path large = held_source();
    StandInMorva morva(root / "held");
    test_support::RunningProgram program =
        test_support::start_program({morva.corpus_binary(), "-q", large.string(), dest.string()});
    // The stand-in never ends by itself: only the signal that its parent's
    // death sends can end it.
    const pid_t child = morva.wait_until_ready();
    kill(program.pid, SIGKILL);
    ProgramRun run = test_support::finish_program(program);
    ASSERT_GT(child, 0) << "the stand-in for morva never took its input: " << run.err;
    bool child_ended = wait_until([&] { return test_support::process_ended(child); }, std::chrono::seconds(60));
    if (!child_ended)
        kill(child, SIGKILL);
    EXPECT_TRUE(child_ended);
    const std::string litter = ".morva-corpus-" + std::to_string(program.pid);
    ASSERT_TRUE(fs::is_directory(dest / litter));

    // Temporaries of an older layout whose owner is gone go too. Kept: a
    // scratch directory whose lock is held (its run lives, if perhaps on
    // another machine), and one of a living process that has not taken its
    // lock yet (a run that is starting).
    const std::string old_litter = ".TLG0001.morva-corpus-" + std::to_string(program.pid) + ".tmp";
    test_support::write_file(dest / old_litter, "old");
    test_support::RunningProgram ended_program = test_support::start_program({"/bin/true"});
    const pid_t gone = ended_program.pid;
    test_support::finish_program(ended_program);
    const std::string locked = ".morva-corpus-" + std::to_string(gone);
    const std::string starting = ".morva-corpus-" + std::to_string(getpid());
    fs::create_directory(dest / locked);
    fs::create_directory(dest / starting);
    int lock_fd = open((dest / locked).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(lock_fd, LOCK_EX), 0);
    ProgramRun again = corpus({"-q", large.string(), dest.string()});
    close(lock_fd);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(names_in(dest), (std::set<std::string>{locked + "/", starting + "/", "TLG0012.txt"}));
}

TEST_F(MorvaCorpus, ParallelJobsAreCappedByTheDescriptorLimit)
{
    fs::path many = root / "MANY";
    fs::create_directory(many);
    test_support::write_file(many / "TLG0000.TXT", corpus_piece("sample-homer.txt", 32768));
    for (int k = 1; k < 40; ++k)
        fs::create_symlink(many / "TLG0000.TXT", many / ("TLG" + std::to_string(1000 + k) + ".TXT"));
    test_support::StartOptions limited;
    limited.max_descriptors = 40;
    ProgramRun run = run_program({MORVA_CORPUS_BINARY, "-q", "-j", "200", many.string(), dest.string()}, limited);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string said = "conversions at a time, not 40: only 40 file descriptors are allowed\n";
    EXPECT_NE(run.err.find(said), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(names_in(dest).size(), 40u);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__has_feature)
#define MORVA_TEST_WITHOUT_ASAN 1
#elif !defined(__SANITIZE_ADDRESS__)
#if !__has_feature(address_sanitizer)
#define MORVA_TEST_WITHOUT_ASAN 1
#endif
#endif

// The leak checker of the address sanitizer starts a thread of its own
// when a program ends, which a process limit that the program has fitted
// itself to leaves no room for: under such a limit the sanitized programs
// run without it, for as long as the object lives.
class LeakCheckerOff {
public:
    LeakCheckerOff()
    {
#if !defined(MORVA_TEST_WITHOUT_ASAN)
        const char *options = std::getenv("ASAN_OPTIONS");
        saved = options != nullptr ? options : "";
        setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
#endif
    }
    ~LeakCheckerOff()
    {
#if !defined(MORVA_TEST_WITHOUT_ASAN)
        setenv("ASAN_OPTIONS", saved.c_str(), 1);
#endif
    }
    LeakCheckerOff(const LeakCheckerOff &) = delete;
    LeakCheckerOff &operator=(const LeakCheckerOff &) = delete;

private:
    std::string saved;
};

// A SOURCE_DIR of count small Greek files (links to one), open to every
// user, in a root that is open to every user too: a run as nobody can
// read it and create DEST_DIR beside it.
fs::path many_files(const fs::path &root, int count)
{
    const fs::path many = root / "MANY";
    fs::create_directory(many);
    test_support::write_file(many / "TLG0000.TXT", corpus_piece("sample-homer.txt", 32768));
    for (int k = 1; k < count; ++k)
        fs::create_symlink(many / "TLG0000.TXT", many / ("TLG" + std::to_string(1000 + k) + ".TXT"));
    for (const fs::path &open_to_all : {root, many, many / "TLG0000.TXT"})
        fs::permissions(open_to_all, fs::perms::all, fs::perm_options::add);
    return many;
}

TEST_F(MorvaCorpus, TheProcessLimitLowersTheJobsOnceOrRefusesARunThatCannotStartOne)
{
    // Each conversion needs a thread and a morva: under ulimit -u 12 at
    // most 5 run beside morva-corpus itself, one line says so and every
    // file converts; under ulimit -u 1 none can, and nothing is touched;
    // the same for ulimit -n 8, under which no conversion has its pipes.
    struct Case {
        rlim_t tasks, descriptors;
        int status;
        std::string said;
    };
    const std::vector<Case> cases = {
        {12, 0, 0,
         R"(morva-corpus: [1-5] conversions at a time, not 40: only 12 processes are allowed, \d+ of them running\n)"},
        {1, 0, 2,
         R"(morva-corpus: only 1 processes are allowed \(ulimit -u\), \d+ are running, and a conversion needs 2 )"
         R"(more: nothing converted\n)"},
        {0, 8, 2,
         R"(morva-corpus: only 8 file descriptors are allowed \(ulimit -n\), and a conversion needs 5 beside the )"
         R"(\d+ the run holds: nothing converted\n)"},
    };
    const fs::path many = many_files(root, 40);
    LeakCheckerOff leak_checker_off;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        test_support::StartOptions limited;
        limited.max_tasks = c.tasks;
        limited.max_descriptors = c.descriptors;
        ProgramRun run = run_program({MORVA_CORPUS_BINARY, "-q", "-j", "40", many.string(), dest.string()}, limited);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.said))) << run.err;
        ASSERT_EQ(fs::exists(dest), c.status == 0);
        if (c.status == 0) {
            EXPECT_EQ(names_in(dest).size(), 40u);
        }
        fs::remove_all(dest);
    }
}

// The address sanitizer reserves more address space than any limit that
// a test can set leaves: this path is tested without it.
#if defined(MORVA_TEST_WITHOUT_ASAN)
TEST_F(MorvaCorpus, ThreadsThatCannotStartLeaveTheRunToThoseThatDidSaidOnce)
{
    // Under these limits of address space the stacks of 64 threads do not
    // fit: the run goes on with those that started, and they have the room
    // to convert every file. Threads started until one failed used to leave
    // the conversions no room: under about one limit in fifteen of these,
    // which are a megabyte apart so as to meet the last thread's stack at
    // every offset, files failed "out of memory" or a worker died of it.
    const fs::path many = many_files(root, 64);
    const std::regex said(R"(morva-corpus: \d+ conversions at a time, not 64: no more threads can be started: .+\n)");
    for (rlim_t megabytes = 136; megabytes <= 184; megabytes++) {
        SCOPED_TRACE(megabytes);
        test_support::StartOptions limited;
        limited.max_address_space = megabytes << 20;
        ProgramRun run = run_program({MORVA_CORPUS_BINARY, "-q", "-j", "64", many.string(), dest.string()}, limited);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::regex_match(run.err, said)) << run.err;
        EXPECT_EQ(names_in(dest).size(), 64u);
        fs::remove_all(dest);
    }
}
#endif

// The numbers of the progress bar lines: files done, bytes done and the
// time left ("m:ss").
struct BarLine {
    int files = -1;
    double done = -1, total = -1;
    std::string left;
};

double bytes_of(const std::string &number, const std::string &unit)
{
    return std::stod(number) * (unit == "kB" ? 1e3 : unit == "MB" ? 1e6 : 1e9);
}

std::vector<BarLine> bar_lines(const std::string &terminal)
{
    static const std::regex bar(
        R"(\] (\d+)/\d+ files  ([0-9.]+) (kB|MB|GB)/([0-9.]+) (kB|MB|GB)  [0-9.]+ [kMG]B/s  (\S+) left)");
    std::vector<BarLine> lines;
    for (std::sregex_iterator it(terminal.begin(), terminal.end(), bar), end; it != end; ++it) {
        const std::smatch &m = *it;
        lines.push_back({std::stoi(m[1]), bytes_of(m[2], m[3]), bytes_of(m[4], m[5]), m[6]});
    }
    return lines;
}

// The widths of the bar lines that the terminal was given: the
// characters after each carriage return that begin with "[", up to a line
// feed, the erase-line code left out.
std::vector<size_t> bar_widths(const std::string &terminal)
{
    std::vector<size_t> widths;
    std::istringstream lines(terminal);
    for (std::string line; std::getline(lines, line, '\r');) {
        line = line.substr(0, line.find('\n'));
        for (size_t at; (at = line.find("\033[K")) != std::string::npos;)
            line.erase(at, 3);
        if (!line.empty() && line[0] == '[')
            widths.push_back(line.size());
    }
    return widths;
}

bool every_bar_is(const std::string &terminal, const std::function<bool(size_t)> &fits)
{
    const std::vector<size_t> widths = bar_widths(terminal);
    return !widths.empty() && std::all_of(widths.begin(), widths.end(), fits);
}

TEST_F(MorvaCorpus, ProgressCountsTheBytesOfAFileWhileItIsConverted)
{
    const fs::path large = held_source();
    const double size = static_cast<double>(fs::file_size(large / "TLG0012.TXT"));
    StandInMorva morva(root / "held");
    test_support::StartOptions on_terminal;
    on_terminal.err = test_support::Stream::terminal;
    test_support::RunningProgram program =
        test_support::start_program({morva.corpus_binary(), large.string(), dest.string()}, on_terminal);
    // While the stand-in waits the file is part done: what was given to it
    // must show, with a rate and the time left.
    const pid_t child = morva.wait_until_ready();
    auto part_done = [size](const test_support::RunningProgram &p) {
        for (const BarLine &line : bar_lines(p.err))
            if (line.files == 0 && line.done > 0 && line.done < size && line.left != "?")
                return true;
        return false;
    };
    bool shown = child > 0 && test_support::read_until(program, part_done, std::chrono::seconds(60));
    if (child > 0)
        morva.release();
    ProgramRun run;
    bool finished = finish_within(program, run, std::chrono::seconds(60));
    ASSERT_GT(child, 0) << "the stand-in for morva never took its input: " << run.err;
    EXPECT_TRUE(shown) << run.err;
    ASSERT_TRUE(finished) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    // The stand-in copied the input after its first piece and what
    // morva-corpus held for it: the whole file went through.
    EXPECT_EQ(fs::file_size(dest / "TLG0012.txt"), fs::file_size(large / "TLG0012.TXT") - 65536);
}

TEST_F(MorvaCorpus, AnInputThatGrowsDuringTheRunIsConvertedWholeUnderAFullBar)
{
    // The file grows, while morva waits to start, to many times its listed
    // size (by a sparse gigabyte, which morva takes quickly): the bytes
    // given pass the total for a good while, and the run must go on, the
    // bar within the terminal's width, to the conversion of the whole
    // file. (The line itself, at every width and past the total, is
    // checked case by case in tests/unit/test_progress_line.cpp.)
    fs::path growing = root / "GROWING";
    fs::create_directory(growing);
    write_large_input(growing / "TLG0001.TXT", 1u << 20);
    const uintmax_t listed = fs::file_size(growing / "TLG0001.TXT");
    StandInMorva morva(root / "held", StandInMorva::Then::real_morva);
    test_support::StartOptions on_terminal;
    on_terminal.err = test_support::Stream::terminal;
    on_terminal.terminal_columns = 100;
    test_support::RunningProgram program =
        test_support::start_program({morva.corpus_binary(), growing.string(), dest.string()}, on_terminal);
    const pid_t child = morva.wait_until_ready();
    if (child > 0) {
        fs::resize_file(growing / "TLG0001.TXT", listed + (1u << 30));
        morva.release();
    }
    ProgramRun run;
    bool finished = finish_within(program, run, std::chrono::seconds(300));
    ASSERT_GT(child, 0) << "the stand-in for morva never started: " << run.err;
    ASSERT_TRUE(finished) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(every_bar_is(run.err, [](size_t width) { return width < 100; })) << run.err;
    EXPECT_NE(run.err.find("1 files: 1 converted"), std::string::npos) << run.err;
    EXPECT_EQ(names_in(dest), (std::set<std::string>{"TLG0001.txt"}));
    EXPECT_TRUE(read_file(dest / "TLG0001.txt") == morva_output(growing / "TLG0001.TXT", {}));
}

TEST_F(MorvaCorpus, TheBarIsCutToTheTerminalWidthAndFollowsAResize)
{
    fs::path large = root / "LARGE";
    fs::create_directory(large);
    write_large_input(large / "TLG0012.TXT", 1u << 20);
    StandInMorva morva(root / "held");
    test_support::StartOptions on_terminal;
    on_terminal.err = test_support::Stream::terminal;
    on_terminal.terminal_columns = 40;
    test_support::RunningProgram program =
        test_support::start_program({morva.corpus_binary(), large.string(), dest.string()}, on_terminal);
    // While the stand-in waits the run cannot end: a bar at 40 columns,
    // then at 25 once the terminal has narrowed and said so.
    const pid_t child = morva.wait_until_ready();
    auto a_bar = [](const test_support::RunningProgram &p) { return !bar_widths(p.err).empty(); };
    bool wide_shown = child > 0 && test_support::read_until(program, a_bar, std::chrono::seconds(60));
    const std::string at_40 = program.err;
    program.err.clear();
    test_support::set_terminal_columns(program, 25);
    kill(program.pid, SIGWINCH);
    auto narrow_bar = [](const test_support::RunningProgram &p) {
        const std::vector<size_t> widths = bar_widths(p.err);
        return std::find(widths.begin(), widths.end(), 24u) != widths.end();
    };
    bool narrow_shown = wide_shown && test_support::read_until(program, narrow_bar, std::chrono::seconds(60));
    if (child > 0)
        morva.release();
    ProgramRun run;
    bool finished = finish_within(program, run, std::chrono::seconds(60));
    ASSERT_GT(child, 0) << "the stand-in for morva never took its input: " << run.err;
    EXPECT_TRUE(wide_shown) << at_40;
    // The line is longer than either width: cut to one column less.
    EXPECT_TRUE(every_bar_is(at_40, [](size_t width) { return width == 39; })) << at_40;
    EXPECT_TRUE(narrow_shown) << run.err;
    EXPECT_TRUE(every_bar_is(run.err, [](size_t width) { return width == 39 || width == 24; })) << run.err;
    ASSERT_TRUE(finished) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(MorvaCorpus, AnInterruptionDuringTheCatalogueStopsItAndPutsNoneOfItInPlace)
{
    // Caesar's text and the sample disc's tables. While morva waits to
    // start, LAT0448.TXT, which morva-corpus has open for it, is replaced by
    // a FIFO: the catalogue's scan of the text then waits, at a known
    // point, for the test to open the FIFO; SIGINT comes while it reads.
    fs::path disc = root / "DISC";
    fs::create_directory(disc);
    for (const char *table : {"AUTHTAB.DIR", "LAT0448.IDT"})
        fs::copy_file(fs::path(MORVA_DISC_DIR) / table, disc / table);
    fs::copy_file(fs::path(MORVA_CORPUS_DIR) / "caesar-lat0448.txt", disc / "LAT0448.TXT");
    ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0644), 0);
    fs::create_directory(dest);
    test_support::write_file(dest / "catalogue.tsv", "an earlier catalogue");
    StandInMorva morva(root / "held", StandInMorva::Then::real_morva);
    test_support::RunningProgram program =
        test_support::start_program({morva.corpus_binary(), "-q", disc.string(), dest.string()});
    const pid_t child = morva.wait_until_ready();
    int writer = -1;
    if (child > 0) {
        fs::rename(root / "fifo", disc / "LAT0448.TXT");
        morva.release();
        // Opening the writing end succeeds only once the scan has the FIFO open.
        wait_until([&] { return (writer = open((disc / "LAT0448.TXT").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; },
                   std::chrono::seconds(60));
    }
    if (writer >= 0) {
        kill(program.pid, SIGINT);
        close(writer);
    }
    ProgramRun run;
    bool finished = finish_within(program, run, std::chrono::seconds(60));
    ASSERT_GT(child, 0) << "the stand-in for morva never started: " << run.err;
    ASSERT_GE(writer, 0) << "the catalogue never opened the FIFO: " << run.err;
    ASSERT_TRUE(finished) << run.err;
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.err, "morva-corpus: interrupted; the files not yet converted were left out\n");
    // The output converted before was put in place; of the catalogue
    // nothing, and the earlier one is as it was.
    EXPECT_EQ(names_in(dest), (std::set<std::string>{"LAT0448.txt", "catalogue.tsv"}));
    EXPECT_EQ(read_file(dest / "catalogue.tsv"), "an earlier catalogue");
}

} // namespace
