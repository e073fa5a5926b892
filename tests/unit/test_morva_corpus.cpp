// morva-corpus end to end: a directory made of the corpus files (upper-case
// names, an index file, an unreadable entry) converted by the built program,
// and every output compared with a single-file morva run with the same
// options (and -r for the Latin files); then the entries, names, signals,
// limits and progress that a whole disc and its user bring.
#include <gtest/gtest.h>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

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
    // The name in the corpus directory and the one SetUp gives the copy in the source directory.
    // Tests derive the expected output name from the second, as stem_of(to) + ".txt".
    std::string from, to;
    // Decides whether the single-file reference run gets -r. The corpus program is not told this,
    // so a wrong guess of the language shows up as differing output.
    bool latin;
};
// Two Greek and two Latin files. converted_names, the summary's "4 converted (2 Greek, 2 Latin)"
// and the count of four outputs in the jobs test restate this table, so a file added here must be
// added there too.
const std::vector<CorpusFile> corpus_files = {
    {"sample-homer.txt", "SAMPLE-HOMER.TXT", false},
    {"homer-tlg0012.txt", "HOMER-TLG0012.TXT", false},
    {"vergil-lat0690.txt", "VERGIL-LAT0690.TXT", true},
    {"caesar-lat0448.txt", "CAESAR-LAT0448.TXT", true},
};

// A regular file whose reading fails (EIO at offset 0 of the reader's own
// memory): the conversion of a file that cannot be read.
constexpr const char *unreadable_target = "/proc/self/mem";

// The expected names keep the stem and take a lower-case extension: HOMER-TLG0012.TXT gives
// HOMER-TLG0012.txt. BROKEN.txt is left out because a failed conversion must leave no file behind.
const std::set<std::string> converted_names = {"CAESAR-LAT0448.txt", "HOMER-TLG0012.txt", "SAMPLE-HOMER.txt",
                                               "VERGIL-LAT0690.txt"};

// Cuts the last four bytes without looking at them, so it serves ".TXT" and ".txt" alike. The name
// must end in such an extension; "HOMER-TLG0012.TXT" gives "HOMER-TLG0012".
std::string stem_of(const std::string &name)
{
    return name.substr(0, name.size() - 4);
}

// GoogleTest builds a new fixture for each test, so a test may add files to the source directory
// or fill the destination without disturbing another. With the source tree of SetUp a complete run
// ends with status 1, not 0, because BROKEN.TXT fails each time.
class MorvaCorpus : public ::testing::Test {
protected:
    test_support::ScratchDirectory scratch;
    // SetUp creates source and reference but leaves dest missing on purpose: successful runs must
    // make it themselves, and refused runs are checked by its absence.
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
        std::ofstream(source / "TLG0012.IDT") << "\xEF\x80 index";
        std::ofstream(source / "AUTHTAB.DIR") << "index";
        std::ofstream(source / ".hidden.txt") << "hidden";
        // A corpus name that cannot be read: its conversion fails.
        fs::create_symlink(unreadable_target, source / "BROKEN.TXT");
    }

    // Takes the words by value because the program's path is put in front of them; callers pass
    // the arguments alone.
    ProgramRun corpus(std::vector<std::string> words)
    {
        words.insert(words.begin(), MORVA_CORPUS_BINARY);
        return run_program(words);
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
        // ASSERT_EQ works only in functions returning void, so a failed run is recorded here and
        // the path is returned all the same.
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        return reference / output;
    }

    // Every output of DEST_DIR equals the single-file morva run, with -r
    // for the Latin files.
    void expect_outputs_equal_morva(const std::vector<std::string> &options)
    {
        // Comparing whole sets catches an output too many, such as one for AUTHTAB.DIR, as well as
        // a missing one.
        EXPECT_EQ(names_in(dest), converted_names);
        for (const CorpusFile &file : corpus_files) {
            const std::string &name = file.to;
            // A fresh copy per file keeps the -r of a Latin file from reaching the next one. If
            // options already holds -r, the Greek references are converted with it too, and the
            // Latin ones get it twice.
            std::vector<std::string> with_language = options;
            if (file.latin)
                with_language.push_back("-r");
            fs::path alone = convert_alone(name, with_language, stem_of(name) + ".txt");
            std::string expected = read_file(alone);
            // Two empty files would compare equal, so the reference must first prove to have real
            // content.
            EXPECT_GT(expected.size(), 1000u) << name;
            // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps a failure from printing two
            // whole texts.
            EXPECT_TRUE(read_file(dest / (stem_of(name) + ".txt")) == expected) << name;
        }
    }
};

TEST_F(MorvaCorpus, EveryOutputEqualsASingleMorvaRunAndTheUnreadableFileFails)
{
    // In the third set the doubled backslash passes a backslash and a "t" to the program, not a
    // tab character. "%b %y.%z\t" and "[NONE]" are the parameters of the options before them.
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"-r", "-y", "-z"},
        {"-Z", "%b %y.%z\\t", "-e", "[NONE]"},
        {"-b", "-p", "-U"},
    };
    for (const std::vector<std::string> &options : option_sets) {
        SCOPED_TRACE(::testing::PrintToString(options));
        // Outputs left by the previous option set would let the check of the names pass even if
        // this run wrote nothing.
        fs::remove_all(dest);
        std::vector<std::string> words{source.string(), dest.string(), "--"};
        words.insert(words.end(), options.begin(), options.end());
        ProgramRun run = corpus(words);
        // Status 1 means that the run went through but a file failed. A run without failures gives
        // 0, and a usage error gives 2.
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
    // Sums the convertible files alone; the unreadable one and the index files add nothing to the
    // expected total.
    for (const CorpusFile &file : corpus_files)
        bytes_in += fs::file_size(source / file.to);
    for (const std::string &name : converted_names)
        bytes_out += fs::file_size(dest / name);
    // The five files are the four converted ones and BROKEN.TXT; TLG0012.IDT, AUTHTAB.DIR and
    // .hidden.txt are not counted. The expected text stops after "bytes out; ", so whatever
    // follows is left unchecked.
    std::string summary = "morva-corpus: 5 files: 4 converted (2 Greek, 2 Latin), 1 failed; " + std::to_string(bytes_in) +
                          " bytes in, " + std::to_string(bytes_out) + " bytes out; ";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;

    // Runs again into the filled destination. The exact comparison below shows that -q drops the
    // summary but keeps the message of the failure.
    ProgramRun quiet = corpus({"-q", source.string(), dest.string()});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "morva-corpus: BROKEN.TXT: not converted: cannot read it: Input/output error\n");
}

TEST_F(MorvaCorpus, OneJobAndFourJobsGiveTheSameFilesAndMessages)
{
    // A second failure is needed for the order of messages to mean anything.
    fs::create_symlink(unreadable_target, source / "ALSO-BROKEN.txt");
    std::string messages[2];
    std::map<std::string, std::string> outputs[2];
    const char *jobs[2] = {"1", "4"};
    for (int k = 0; k < 2; ++k) {
        fs::path to = root / ("out-j" + std::string(jobs[k]));
        ProgramRun run = corpus({"-q", "-j", jobs[k], source.string(), to.string(), "--", "-r", "-x", "-y", "-z"});
        EXPECT_EQ(run.status, 1);
        messages[k] = run.err;
        // A directory iterator gives entries in no fixed order, so the contents are keyed by name
        // before the two runs are compared.
        for (const fs::directory_entry &entry : fs::directory_iterator(to))
            outputs[k][entry.path().filename().string()] = read_file(entry.path());
    }
    EXPECT_EQ(outputs[0].size(), 4u);
    EXPECT_TRUE(outputs[0] == outputs[1]);
    // Messages in the order of the names, whatever the order of completion.
    EXPECT_EQ(messages[0], messages[1]);
    // The search is case-sensitive: "ALSO-BROKEN.txt" does not contain "BROKEN.TXT", so the second
    // find reaches the other file's message and not the tail of the first.
    EXPECT_LT(messages[0].find("ALSO-BROKEN.txt"), messages[0].find("BROKEN.TXT")) << messages[0];
}

TEST_F(MorvaCorpus, PerWorkOptionGivesOneDirectoryPerInputAndReplacesItOnARerun)
{
    // The first run's directories are replaced by those of the second.
    ASSERT_EQ(corpus({"-q", source.string(), dest.string(), "--", "-W", "-r"}).status, 1);
    // Other options than in the first run, so that a file left over from it would differ from the
    // reference below.
    ProgramRun run = corpus({"-q", source.string(), dest.string(), "--", "-W", "-y", "-z"});
    EXPECT_EQ(run.status, 1) << run.err;
    std::set<std::string> dirs;
    // names_in marks a directory with a trailing slash, so the comparison also proves that these
    // entries are directories.
    for (const std::string &name : converted_names)
        dirs.insert(stem_of(name) + "/");
    EXPECT_EQ(names_in(dest), dirs);
    for (const CorpusFile &file : corpus_files) {
        const std::string stem = stem_of(file.to);
        SCOPED_TRACE(stem);
        fs::path alone_dir = reference / stem;
        fs::create_directory(alone_dir);
        // With -W the last argument is the stem of the output names, not a file: HOMER-TLG0012
        // leads to HOMER-TLG0012-001.txt and so on. Hence the separate directory, whose listing is
        // then exactly the works of one input.
        std::vector<std::string> words{MORVA_BINARY, "-W", "-y", "-z", (source / file.to).string(),
                                       (alone_dir / stem).string()};
        if (file.latin)
            words.insert(words.begin() + 1, "-r");
        ASSERT_EQ(run_program(words).status, 0);
        std::set<std::string> works = names_in(alone_dir);
        EXPECT_EQ(names_in(dest / stem), works);
        // Guards against two equal but empty listings, and fixes the form of the names.
        EXPECT_TRUE(works.count(stem + "-001.txt") == 1);
        for (const std::string &work : works)
            EXPECT_TRUE(read_file(dest / stem / work) == read_file(alone_dir / work)) << work;
    }
    EXPECT_EQ(names_in(dest / "HOMER-TLG0012").size(), 3u);
}

// The text as ICU reads it, and whether it is in the given form.
bool is_normalized(const std::string &text, const icu::Normalizer2 &form)
{
    // ICU functions return at once if the code passed in already holds an error, so it must start
    // as U_ZERO_ERROR.
    UErrorCode code = U_ZERO_ERROR;
    bool result = form.isNormalized(icu::UnicodeString::fromUTF8(text), code);
    EXPECT_TRUE(U_SUCCESS(code));
    return result;
}

std::string normalize(const std::string &text, const icu::Normalizer2 &form)
{
    UErrorCode code = U_ZERO_ERROR;
    std::string result;
    // toUTF8String appends to its argument, so result has to be empty before the call.
    form.normalize(icu::UnicodeString::fromUTF8(text), code).toUTF8String(result);
    EXPECT_TRUE(U_SUCCESS(code));
    return result;
}

TEST_F(MorvaCorpus, NormalisedOutputsAreInTheirFormAndEqualWholeFileNormalisation)
{
    UErrorCode code = U_ZERO_ERROR;
    // ICU owns these shared instances; they must not be deleted.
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
        // --nfc and --nfd belong to morva-corpus itself and so stand before any "--"; the
        // reference run below gets no such option.
        ProgramRun run = corpus({"-q", c.option, source.string(), dest.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(names_in(dest), converted_names);
        for (const CorpusFile &file : corpus_files) {
            const std::string stem = stem_of(file.to);
            std::vector<std::string> language;
            if (file.latin)
                language.push_back("-r");
            // The reference stays unnormalised, so that ICU can normalise it as a whole and show
            // whether working in pieces changed the result.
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
    // Roman "e+" gives e and a combining diaeresis, 3 bytes; after the 4
    // bytes of "abcd" a mark ends exactly at 1 MiB, where the normaliser
    // cuts its first piece, and its letter must not be cut off from it.
    fs::path latin = root / "LATIN";
    fs::create_directory(latin);
    std::string text = "abcd";
    // 1 MiB is 1,048,576 bytes; less the 4 of "abcd" that leaves 1,048,572, or exactly 349,524
    // pairs of 3 bytes. 400,000 pairs make 1,200,004 bytes, so the text runs well past the cut.
    for (int k = 0; k < 400000; ++k)
        text += "e+";
    std::ofstream(latin / "DIAERESIS.TXT", std::ios::binary) << text;
    ProgramRun run = corpus({"-q", "--nfc", latin.string(), dest.string(), "--", "-r"});
    ASSERT_EQ(run.status, 0) << run.err;
    // convert_alone looks in the source directory, so the name climbs out of TLG into its sibling
    // LATIN.
    std::string raw = read_file(convert_alone("../LATIN/DIAERESIS.TXT", {"-r"}, "DIAERESIS.raw"));
    // If a pair were not 3 bytes long, the cut would fall elsewhere and the test would no longer
    // reach its case.
    ASSERT_EQ(raw.size(), 4u + 3u * 400000u);
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(code);
    ASSERT_TRUE(U_SUCCESS(code));
    std::string expected = "abcd";
    for (int k = 0; k < 400000; ++k)
        expected += "\u00EB";
    // Checks the expected text against ICU first, so that a failure of the next line points to the
    // program. A letter parted from its mark at the cut would remain as two characters there
    // instead of one.
    EXPECT_TRUE(normalize(raw, *nfc) == expected);
    EXPECT_TRUE(read_file(dest / "DIAERESIS.txt") == expected);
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
    for (const std::string &work : works) {
        std::string text = read_file(dest / "HOMER-TLG0012" / work);
        // An empty text counts as normalised, so the size is checked before the form.
        EXPECT_GT(text.size(), 1000u) << work;
        EXPECT_TRUE(is_normalized(text, *nfc)) << work;
    }
}

TEST_F(MorvaCorpus, UsageErrorsStopBeforeAnythingIsConverted)
{
    const std::string src = source.string(), out = dest.string();
    struct Case {
        std::vector<std::string> words;
        // A part of the message, found anywhere in the error output.
        std::string message;
    };
    // The message for a lone "-j" ends in a line feed to prove that no ", not '...'" follows when
    // there is no value to quote. "/." after the source path is still the same directory, so
    // comparing the two paths as strings would not be enough. The 253 bytes for -Z are one over
    // the limit.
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
        {{"--latin", "--greek", src, out}, "--greek and --latin exclude each other"},
        {{"--greek", src, out, "--", "-r"}, "--greek and the morva option -r exclude each other"},
        {{(root / "missing").string(), out}, "SOURCE_DIR '" + (root / "missing").string() + "': No such file"},
        {{(source / "TLG0012.IDT").string(), out}, "is not a directory"},
        {{src, (root / "missing" / "out").string()}, "DEST_DIR '"},
        {{src, src}, "is SOURCE_DIR"},
        {{src, src + "/."}, "is SOURCE_DIR"},
        {{src, out, "--", "out.txt"}, "'out.txt' after \"--\" is not a morva option"},
        {{src, out, "--", "-r", ""}, "'' after \"--\" is not a morva option"},
        {{src, out, "--", "-k"}, "morva has no option '-k'"},
        {{src, out, "--", "--"}, "morva has no option '--'"},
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
        // Holds for each case, so no case can profit from a directory made by an earlier one.
        EXPECT_FALSE(fs::exists(dest));
    }
    // Parameters that look like options are parameters: this one converts.
    ProgramRun run = corpus({"-q", src, out, "--", "-e", "-V", "-Z", "x"});
    // The 1 comes from BROKEN.TXT alone; had "-V" been taken as an option, the status would be 2
    // as in the table above.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(names_in(dest), converted_names);
}

TEST_F(MorvaCorpus, AnEmptySourceDirectoryIsSaidSoAndCreatesNoDestDir)
{
    fs::path empty = root / "empty";
    fs::create_directory(empty);
    std::ofstream(empty / "AUTHTAB.DIR") << "index";
    // Its name matches *.TXT but it is a directory, so it must not count as a file to convert.
    fs::create_directory(empty / "NOT-A-FILE.TXT");
    ProgramRun run = corpus({empty.string(), dest.string()});
    // Finding nothing to convert is reported but is not a failure.
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("no *.txt files in"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(MorvaCorpus, TwoNamesForOneOutputAreRefused)
{
    // Both names have the stem SAMPLE-HOMER and would write the same SAMPLE-HOMER.txt. The copy
    // needs a file system that tells upper from lower case; elsewhere the two names are one file.
    fs::copy_file(source / "SAMPLE-HOMER.TXT", source / "SAMPLE-HOMER.txt");
    ProgramRun run = corpus({source.string(), dest.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("give the output 'SAMPLE-HOMER.txt'"), std::string::npos) << run.err;
    // The clash stops the whole run before any output, including that of the files whose names do
    // not collide.
    EXPECT_FALSE(fs::exists(dest));
}

} // namespace
