// Failures around the real binary that the end-to-end case format cannot set
// up: standard streams closed or on a full device, a reader that leaves the
// pipe early, a per-work file that cannot be created in the middle of a -W
// run; and one very large output, which must arrive whole in constant
// memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"
#include "support.h"

namespace {

using test_support::read_file;
using test_support::Stream;
using test_support::write_file;

struct Invocation {
    std::vector<std::string> words;
    std::vector<std::string> wrapper; // a program that runs morva, with its words ("stdbuf", "-oL")
    std::string input;           // written to standard input when it is a pipe
    Stream in = Stream::pipe;
    Stream out = Stream::pipe;
    Stream err = Stream::pipe;
    std::string dir = "/tmp";    // working directory of the child
    size_t read_limit = SIZE_MAX; // standard output is closed after this many bytes
    // When set, standard output is handed over piece by piece instead of kept.
    std::function<void(std::string_view)> on_output;
};

struct Outcome {
    int exit_status = -1; // when it exited
    int signal = 0;       // when a signal ended it
    std::string out, err;
    long peak_rss_kb = 0;
};

Outcome run_morva(const Invocation &run)
{
    test_support::StartOptions options;
    options.in = run.in;
    options.out = run.out;
    options.err = run.err;
    options.input = run.input;
    options.pieces = test_support::random_pieces(7, 8192);
    options.directory = run.dir;
    options.on_output = run.on_output;
    std::vector<std::string> words = run.wrapper;
    words.push_back(MORVA_BINARY);
    words.insert(words.end(), run.words.begin(), run.words.end());
    test_support::RunningProgram program = test_support::start_program(words, options);
    if (run.read_limit != SIZE_MAX) {
        const size_t limit = run.read_limit;
        auto enough = [limit](const test_support::RunningProgram &p) { return p.out.size() >= limit; };
        test_support::read_until(program, enough, std::chrono::minutes(10));
        test_support::stop_reading_output(program);
    }
    test_support::ProgramRun ended = test_support::finish_program(program);
    Outcome o;
    o.signal = ended.signal;
    o.exit_status = ended.signal == 0 ? ended.status : -1;
    o.out = std::move(ended.out);
    o.err = std::move(ended.err);
    o.peak_rss_kb = ended.peak_rss_kb;
    return o;
}

// A scratch directory of one test.
using TempDir = test_support::ScratchDirectory;

const std::string WRITE_FAILED_FULL = "\nmorva output file write: No space left on device\n";

TEST(Faults, StandardOutputOnAFullDevice)
{
    // With text the write of the converted text fails; without, the final
    // line feed. Either is reported once, with status 1.
    for (const std::string input : {"\x80LO/GOS\x80KAI\\", ""}) {
        Invocation run;
        run.input = input;
        run.out = Stream::full_device;
        Outcome o = run_morva(run);
        EXPECT_EQ(o.signal, 0) << input;
        EXPECT_EQ(o.exit_status, 1) << input;
        EXPECT_EQ(o.err, WRITE_FAILED_FULL) << input;
    }
}

std::string repeated(const std::string &piece, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; i++)
        s += piece;
    return s;
}

// Runs morva with standard output and standard error on one file, as
// "morva IN 2>&1 >FILE" would, and returns what the file holds.
std::string merged_streams(const std::vector<std::string> &words, const test_support::fs::path &path)
{
    test_support::StartOptions options;
    options.out = Stream::file;
    options.output_file = path;
    options.err = Stream::same_as_output;
    std::vector<std::string> command_line{MORVA_BINARY};
    command_line.insert(command_line.end(), words.begin(), words.end());
    test_support::run_program(command_line, options);
    return read_file(path);
}

TEST(Faults, MessageFollowsTheTextOfEarlierScans)
{
    // The converted text is written in large batches, but a message still
    // comes after all the text of the scans before the one that prints it
    // and before the text of that scan, as when every scan's text was
    // written at its end: four chunks of alpha, beta, gamma and delta,
    // where the third ends in a number that the chunk end cuts.
    TempDir t;
    std::string input = "\x80" + std::string(INPUT_SIZE - 1, 'A') + std::string(INPUT_SIZE, 'B')
                        + std::string(INPUT_SIZE - 5, 'G') + "#1234" + std::string(100, 'D');
    write_file(t / "in", input);
    const std::string merged = merged_streams({t / "in"}, t / "merged");
    const size_t message = merged.find("did not complete number");
    ASSERT_NE(message, std::string::npos);
    const std::string before = merged.substr(0, message);
    // The text of the first two chunks, whole, then the message's line feed.
    EXPECT_EQ(before, "\n" + repeated("\u03B1", INPUT_SIZE - 1) + repeated("\u03B2", INPUT_SIZE) + "\n");
    EXPECT_NE(merged.find(repeated("\u03B3", INPUT_SIZE - 5), message), std::string::npos);
}

TEST(Faults, WriteFailureOpensNoFurtherPerWorkFile)
{
    // The output name is a link to a full device, so the per-work files
    // would lie beside it. Once a write has failed, the run ends: the work
    // change it had requested must not create the next work's file.
    TempDir t;
    ASSERT_EQ(symlink("/dev/full", (t / "out").c_str()), 0);
    write_file(t / "in", "pre\xEF\x81\xB0\xB0\xB1\xFF\x80one\xEF\x81\xB0\xB0\xB2\xFF\x80two");
    Invocation run;
    run.words = {"-r", "-W", t / "in", t / "out"};
    Outcome o = run_morva(run);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.err, WRITE_FAILED_FULL);
    EXPECT_EQ(test_support::names_in(t.path()), (std::set<std::string>{"in", "out"}));
}

TEST(Faults, StandardOutputClosed)
{
    // Converted text for standard output with descriptor 1 closed: no
    // crash, the failed write reported first, status 1.
    for (const std::string input : {"\x80LO/GOS", ""}) {
        Invocation run;
        run.input = input;
        run.out = Stream::closed;
        Outcome o = run_morva(run);
        EXPECT_EQ(o.signal, 0) << input;
        EXPECT_EQ(o.exit_status, 1) << input;
        EXPECT_EQ(o.err.rfind("\nmorva output file write: Bad file descriptor\n", 0), 0u) << o.err;
    }
}

TEST(Faults, StandardInputClosed)
{
    Invocation run;
    run.in = Stream::closed;
    Outcome o = run_morva(run);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.err, "\nmorva: input file read: Bad file descriptor\n");
    EXPECT_EQ(o.out, "\n");
}

TEST(Faults, StandardOutputCheckedAtExit)
{
    // What goes to the buffered standard output (the usage text, the -V
    // messages) is checked when the program ends: a full device or a
    // closed descriptor is a write error, status 1, as with the usual
    // tools. A closed standard output that nothing was written to is not.
    TempDir t;
    write_file(t / "in", "\x80" "ABG");
    const std::string full = "morva: write error: No space left on device\n";
    const std::string closed = "morva: write error: Bad file descriptor\n";
    struct {
        std::vector<std::string> words;
        Stream out;
        int status;
        std::string err;
    } cases[] = {
        {{"-h"}, Stream::full_device, 1, full},
        {{"-h"}, Stream::closed, 1, closed},
        {{"-h"}, Stream::pipe, 0, ""},
        {{"--help"}, Stream::full_device, 1, full},
        {{"--version"}, Stream::full_device, 1, full},
        {{"--version"}, Stream::closed, 1, closed},
        {{"-V", t / "in", t / "out"}, Stream::full_device, 1, full},
        {{"-V", t / "in", t / "out"}, Stream::closed, 1, closed},
        {{t / "in", t / "out"}, Stream::closed, 0, ""},
        {{t / "in", t / "out"}, Stream::full_device, 0, ""},
    };
    for (const auto &c : cases) {
        const std::string what = c.words[0] + " with standard output " + std::to_string(static_cast<int>(c.out));
        Invocation run;
        run.words = c.words;
        run.out = c.out;
        Outcome o = run_morva(run);
        EXPECT_EQ(o.signal, 0) << what;
        EXPECT_EQ(o.exit_status, c.status) << what;
        EXPECT_EQ(o.err, c.err) << what;
        if (c.out == Stream::pipe && c.words[0] == "-h") {
            EXPECT_EQ(o.out.rfind("\nmorva: TLG/PHI beta code file to Unicode translator", 0), 0u) << what;
        }
        if (c.words.size() == 3) {
            EXPECT_EQ(read_file(t / "out"), "\n\xCE\xB1\xCE\xB2\xCE\xB3") << what;
        }
    }
}

TEST(Faults, StandardOutputWriteErrorSaysWhyWhateverTheBuffering)
{
    // Line by line (as on a terminal) or unbuffered, every line of the
    // usage text or of the -V messages is flushed where it is printed; the
    // write error at exit still gives the failed write's reason.
    const char *stdbuf = "/usr/bin/stdbuf";
    if (access(stdbuf, X_OK) != 0)
        GTEST_SKIP() << stdbuf << " (coreutils) sets the buffering of standard output";
    TempDir t;
    write_file(t / "in", "\x80" "ABG");
    const std::vector<std::string> commands[] = {{"-h"}, {"--version"}, {"-V", t / "in", t / "out"}};
    for (const char *buffering : {"-oL", "-o0"}) {
        for (const auto &words : commands) {
            const std::string what = std::string(buffering) + " " + words[0];
            Invocation run;
            // stdbuf preloads its library ahead of AddressSanitizer's
            // runtime, which needs not come first for that one.
            const char *asan = std::getenv("ASAN_OPTIONS");
            const std::string asan_options =
                "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
            run.wrapper = {"/usr/bin/env", asan_options, stdbuf, buffering};
            run.words = words;
            run.out = Stream::full_device;
            Outcome o = run_morva(run);
            EXPECT_EQ(o.exit_status, 1) << what;
            EXPECT_EQ(o.err, "morva: write error: No space left on device\n") << what;
        }
    }
}

TEST(Faults, FilesNeverTakeTheDescriptorOfAClosedStream)
{
    // With standard output or standard error closed, the output file must
    // not be opened as descriptor 1 or 2: the -V messages and the number
    // reader's report (digits cut by the buffer end) would land in it.
    TempDir t;
    std::string input = "\x80" + std::string(8190, 'A') + "#12";
    write_file(t / "in", input);
    Invocation reference;
    reference.words = {t / "in", t / "expected"};
    Outcome ref = run_morva(reference);
    ASSERT_EQ(ref.exit_status, 0);
    ASSERT_NE(ref.err.find("did not complete number"), std::string::npos) << "the input must trigger the report";
    const std::string expected = read_file(t / "expected");

    struct { Stream out, err; const char *what; } cases[] = {
        {Stream::closed, Stream::pipe, "standard output closed"},
        {Stream::pipe, Stream::closed, "standard error closed"},
        {Stream::closed, Stream::closed, "both closed"},
    };
    for (const auto &c : cases) {
        Invocation run;
        run.words = {"-V", t / "in", t / "out"};
        run.out = c.out;
        run.err = c.err;
        Outcome o = run_morva(run);
        EXPECT_EQ(o.signal, 0) << c.what;
        // The -V messages lost with standard output are a write error.
        EXPECT_EQ(o.exit_status, c.out == Stream::closed ? 1 : 0) << c.what;
        EXPECT_EQ(read_file(t / "out"), expected) << c.what;
    }
}

TEST(Faults, ReaderLeavingEarlyEndsTheRunQuietlyBySigpipe)
{
    Invocation run;
    run.words = {std::string(MORVA_CORPUS_DIR) + "/homer-tlg0012.txt"};
    run.read_limit = 4096;
    Outcome o = run_morva(run);
    EXPECT_EQ(o.signal, SIGPIPE);
    EXPECT_EQ(o.err, "");
}

TEST(Faults, PerWorkFileThatCannotBeCreated)
{
    // Work 002's file name is taken by a directory. The run stops there
    // with the report and status 1; work 001's file, written across many
    // chunks, is complete and has its permissions.
    TempDir t;
    ASSERT_EQ(mkdir((t / "out-002.txt").c_str(), 0755), 0);
    std::string input = "\xEF\x81\xB0\xB0\xB1\xFF";
    std::string expected;
    for (int line = 0; line < 5000; line++) {
        input += "\x80line";
        expected += "\nline";
    }
    input += "\xEF\x81\xB0\xB0\xB2\xFF\x80two\xEF\x81\xB0\xB0\xB3\xFF\x80three";
    write_file(t / "in", input);
    Invocation run;
    run.words = {"-r", "-W", t / "in", t / "out"};
    Outcome o = run_morva(run);
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.err, "\nmorva: new_file create: Is a directory\n");
    EXPECT_EQ(read_file(t / "out-001.txt"), expected);
    struct stat st;
    ASSERT_EQ(stat((t / "out-001.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(test_support::names_in(t.path()), (std::set<std::string>{"in", "out-001.txt", "out-002.txt/"}));
}

TEST(Faults, PerWorkFileNeverTruncatesTheInput)
{
    // The output name "x" and the work "001" name the per-work file
    // "x-001.txt", which is the input itself. Opening it for writing would
    // truncate the input after its first chunk and lose the rest.
    TempDir t;
    std::string input = "\xEF\x81\xB0\xB0\xB1\xFF";
    for (int line = 0; line < 5000; line++)
        input += "\x80line";
    write_file(t / "x-001.txt", input);
    Invocation run;
    run.words = {"-r", "-W", t / "x-001.txt", t / "x"};
    Outcome o = run_morva(run);
    EXPECT_EQ(read_file(t / "x-001.txt"), input) << "the input was overwritten";
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_NE(o.err, "");
}

// Checks a stream piece by piece against the repetitions of one line,
// without keeping it.
struct RepeatedLines {
    std::string line;
    size_t lines = 0;
    size_t seen = 0;
    bool matches = true;

    size_t expected_size() const { return line.size() * lines + 1; } // and the final line feed
    void take(const char *data, size_t size)
    {
        const size_t body = line.size() * lines;
        while (size > 0 && matches) {
            if (seen >= body) {
                matches = seen == body && size == 1 && data[0] == '\n';
                seen += size;
                return;
            }
            size_t at = seen % line.size();
            size_t piece = std::min(size, line.size() - at);
            matches = std::memcmp(data, line.data() + at, piece) == 0;
            data += piece;
            size -= piece;
            seen += piece;
        }
        seen += size;
    }
};

// The converted text of lines "\x80KAI" under -e text -Z format, where the
// format names the always empty level v 126 times: every line start is 126
// copies of the -e text.
std::string big_output_line(const std::string &blank_text)
{
    std::string line = "\n";
    for (int i = 0; i < PARAMETER_MAX / 2; i++)
        line += blank_text;
    return line + "\xCE\xBA\xCE\xB1\xCE\xB9"; // και
}

std::string many_lines(size_t lines)
{
    std::string input;
    for (size_t i = 0; i < lines; i++)
        input += "\x80KAI";
    return input;
}

// Runs the lines with the -e text and the 252-byte format; checks the
// output against the expected lines as it arrives.
Outcome run_big_output(size_t lines, const std::string &blank_text, RepeatedLines *check)
{
    std::string format;
    for (int i = 0; i < PARAMETER_MAX / 2; i++)
        format += "%v";
    Invocation run;
    run.words = {"-e", blank_text, "-Z", format};
    run.input = many_lines(lines);
    *check = RepeatedLines{big_output_line(blank_text), lines};
    run.on_output = [check](std::string_view piece) { check->take(piece.data(), piece.size()); };
    return run_morva(run);
}

TEST(BigOutput, LongestPrefixArrivesWhole)
{
    // 126 items of 252 bytes: the longest prefix that a command line can ask for.
    RepeatedLines check;
    Outcome o = run_big_output(300, std::string(PARAMETER_MAX, 'x'), &check);
    EXPECT_EQ(o.exit_status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(check.matches) << "first difference before byte " << check.seen;
    EXPECT_EQ(check.seen, check.expected_size());
}

TEST(BigOutput, HundredThousandLongLinesArriveWholeInConstantMemory)
{
    // 100,000 lines of 126 copies of a 64-byte text: 800 MB, some 800
    // times the output buffer, 16 MB from every chunk of input.
    const std::string blank_text(64, 'x');
    RepeatedLines small_check, check;
    Outcome small = run_big_output(10, blank_text, &small_check);
    ASSERT_EQ(small.exit_status, 0);
    ASSERT_TRUE(small_check.matches);

    Outcome o = run_big_output(100000, blank_text, &check);
    EXPECT_EQ(o.exit_status, 0);
    EXPECT_EQ(o.err, "");
    EXPECT_TRUE(check.matches) << "first difference before byte " << check.seen;
    EXPECT_EQ(check.seen, check.expected_size());

    // Constant memory: the big run needs no more than a run of ten lines,
    // give or take some pages; and without sanitizers less than 16 MB.
    EXPECT_LT(o.peak_rss_kb - small.peak_rss_kb, 4 * 1024) << o.peak_rss_kb << " KB against " << small.peak_rss_kb;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(o.peak_rss_kb, 16 * 1024);
#endif
}

} // namespace
