// The shared test support: a program that fills both of its output pipes
// in turn is read to the end of both, with its status.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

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
    options.stderr_on_terminal = true;
    test_support::ProgramRun run =
        test_support::run_program({"/bin/sh", "-c", "ulimit -n; if [ -t 2 ]; then echo tty >&2; fi"}, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "40\n");
    EXPECT_EQ(run.err, "tty\r\n");      // the terminal turns a line feed into CR LF
}

} // namespace
