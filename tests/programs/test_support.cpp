// The shared test support: a program that fills both of its output pipes
// in turn is read to the end of both, with its status; the standard
// streams, working directory, mask and limits that a test asks for reach
// the program; standard input arrives whole, in the pieces asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

TEST(TestSupport, BothOutputStreamsAreReadWhileTheProgramRuns)
{
    // Each burst is larger than a pipe holds: reading one stream to its end
    // before the other would leave the program blocked for ever.
    const std::string script =
        "head -c 300000 /dev/zero | tr '\\0' o; head -c 300000 /dev/zero | tr '\\0' e >&2; "
        "head -c 300000 /dev/zero | tr '\\0' O; exit 3";
    test_support::ProgramRun run = test_support::run_program({"/bin/sh", "-c", script});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, std::string(300000, 'o') + std::string(300000, 'O'));
    EXPECT_EQ(run.err, std::string(300000, 'e'));
}

TEST(TestSupport, DescriptorLimitAndTerminalReachTheProgram)
{
    test_support::StartOptions options;
    options.max_descriptors = 40;
    options.err = test_support::Stream::terminal;
    test_support::ProgramRun run =
        test_support::run_program({"/bin/sh", "-c", "ulimit -n; if [ -t 2 ]; then echo tty >&2; fi"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "40\n");
    EXPECT_EQ(run.err, "tty\r\n");      // the terminal turns a line feed into CR LF
}

// What descriptors 0, 1 and 2 of a started shell lead to, as the links of
// /proc name them ("closed" when there is none). The shell reports them
// itself: each look runs in a subshell, a child that reads the shell's own
// descriptors ($$ stays the shell's number) and opens the report file by a
// redirection of its own, so the shell's streams stay as they were put in
// place. The report is read once the shell has ended, when nothing can
// change it any more.
std::vector<std::string> streams_of_started_shell(const test_support::StartOptions &options,
                                                  const fs::path &report)
{
    const std::string script =
        "for n in 0 1 2; do "
        "(readlink /proc/$$/fd/$n 2>/dev/null || echo closed) >>\"$0\"; "
        "done";
    test_support::ProgramRun run = test_support::run_program({"/bin/sh", "-c", script, report.string()}, options);
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> targets;
    std::string contents = test_support::read_file(report);
    for (size_t start = 0, end; (end = contents.find('\n', start)) != std::string::npos; start = end + 1)
        targets.push_back(contents.substr(start, end - start));
    fs::remove(report);
    return targets;
}

TEST(TestSupport, StandardStreamsAreWhatTheTestAsks)
{
    using test_support::Stream;
    test_support::ScratchDirectory scratch;
    struct {
        Stream in, out, err;
        std::vector<std::string> targets;   // the beginnings of the links of 0, 1, 2
    } cases[] = {
        {Stream::null_device, Stream::pipe, Stream::pipe, {"/dev/null", "pipe:", "pipe:"}},
        {Stream::pipe, Stream::null_device, Stream::full_device, {"pipe:", "/dev/null", "/dev/full"}},
        {Stream::closed, Stream::full_device, Stream::closed, {"closed", "/dev/full", "closed"}},
        {Stream::null_device, Stream::closed, Stream::pipe, {"/dev/null", "closed", "pipe:"}},
        {Stream::null_device, Stream::file, Stream::same_as_output, {"/dev/null", (scratch / "out").string(),
                                                                     (scratch / "out").string()}},
        {Stream::null_device, Stream::pipe, Stream::terminal, {"/dev/null", "pipe:", "/dev/pts/"}},
    };
    for (const auto &c : cases) {
        test_support::StartOptions options;
        options.in = c.in;
        options.out = c.out;
        options.err = c.err;
        options.output_file = scratch / "out";
        std::vector<std::string> targets = streams_of_started_shell(options, scratch / "report");
        ASSERT_EQ(targets.size(), 3u);
        for (size_t fd = 0; fd < 3; fd++)
            EXPECT_EQ(targets[fd].substr(0, c.targets[fd].size()), c.targets[fd]) << "descriptor " << fd;
    }
}

TEST(TestSupport, OutputToAFileWithStandardErrorBesideIt)
{
    test_support::ScratchDirectory scratch;
    test_support::StartOptions options;
    options.out = test_support::Stream::file;
    options.output_file = scratch / "merged";
    test_support::write_file(options.output_file, "old text, longer than the new");
    options.err = test_support::Stream::same_as_output;
    test_support::ProgramRun run = test_support::run_program({"/bin/sh", "-c", "echo one; echo two >&2; echo three"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(test_support::read_file(scratch / "merged"), "one\ntwo\nthree\n");
}

TEST(TestSupport, DirectoryAndMaskReachTheProgram)
{
    test_support::ScratchDirectory scratch;
    test_support::StartOptions options;
    options.directory = scratch.path();
    options.file_mask = 027;
    test_support::ProgramRun run = test_support::run_program({"/bin/sh", "-c", "pwd; umask; : > made"}, options);
    EXPECT_EQ(run.out, scratch.path().string() + "\n0027\n");
    EXPECT_EQ(fs::status(scratch / "made").permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                            fs::perms::group_read);
}

TEST(TestSupport, InputArrivesWholeInTheAskedPieces)
{
    // Every byte value, many times over: more than a pipe holds, so the
    // input must be written while the output is read.
    std::string input;
    for (int i = 0; i < 300000; i++)
        input += static_cast<char>(i * 7 % 256);
    test_support::StartOptions options;
    options.in = test_support::Stream::pipe;
    options.input = input;
    options.pieces = test_support::random_pieces(5, 3000);
    test_support::ProgramRun run = test_support::run_program({"/bin/cat"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out == input);

    // Ten pieces, each read before the next is written: the reader sees
    // each in a read of its own (dd counts the short reads as partial
    // records), however the two processes are scheduled.
    options.input = std::string(10000, 'x');
    options.pieces = [] { return test_support::Piece{1000, true}; };
    run = test_support::run_program({"/bin/dd", "bs=1M"}, options);
    EXPECT_EQ(run.out, options.input);
    EXPECT_EQ(run.err.rfind("0+10 records in\n", 0), 0u) << run.err;
}

TEST(TestSupport, RandomPiecesRepeatForTheSameSeedAndStayInRange)
{
    test_support::PieceSource a = test_support::random_pieces(9, 40), b = test_support::random_pieces(9, 40);
    test_support::PieceSource other = test_support::random_pieces(10, 40);
    std::set<size_t> sizes;
    bool differs = false;
    for (int i = 0; i < 2000; i++) {
        size_t size = a().size;
        EXPECT_EQ(b().size, size);
        differs = differs || other().size != size;
        sizes.insert(size);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(sizes.size(), 40u);
    EXPECT_EQ(*sizes.begin(), 1u);
    EXPECT_EQ(*sizes.rbegin(), 40u);
}

TEST(TestSupport, ProgramThatReadsNothingLeavesTheTestRunning)
{
    test_support::StartOptions options;
    options.in = test_support::Stream::pipe;
    options.input = std::string(1 << 20, 'x');
    test_support::ProgramRun run = test_support::run_program({"/bin/sh", "-c", "exit 4"}, options);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.signal, 0);
}

TEST(TestSupport, ReaderLeavingEarlyEndsTheProgramBySigpipe)
{
    // Even when the test ignores SIGPIPE, the program gets its default.
    std::signal(SIGPIPE, SIG_IGN);
    test_support::RunningProgram program = test_support::start_program({"/usr/bin/yes"});
    auto enough = [](const test_support::RunningProgram &p) { return p.out.size() >= 4096; };
    ASSERT_TRUE(test_support::read_until(program, enough, std::chrono::seconds(20)));
    test_support::stop_reading_output(program);
    test_support::ProgramRun run = test_support::finish_program(program);
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    EXPECT_GT(run.peak_rss_kb, 0);
}

TEST(TestSupport, HandedOverOutputIsNotKept)
{
    test_support::StartOptions options;
    size_t seen = 0, lines = 0;
    options.on_output = [&seen, &lines](std::string_view piece) {
        seen += piece.size();
        lines += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
    };
    test_support::ProgramRun run = test_support::run_program({"/bin/sh", "-c", "seq 100000; echo done >&2"}, options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "done\n");
    EXPECT_EQ(lines, 100000u);
    EXPECT_EQ(seen, 588895u);   // 9*2 + 90*3 + 900*4 + 9000*5 + 90000*6 + 7 bytes
}

} // namespace
