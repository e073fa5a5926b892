// The progress line of morva-corpus from its figures: within the terminal's
// width whatever the width, and a full bar when the bytes done pass the
// total (an input that grew during the run).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "progress_line.h"

namespace {

// The characters that the terminal shows: those between the carriage
// return and the code that erases the rest of the line.
std::string shown(const std::string &line)
{
    EXPECT_EQ(line.rfind("\r", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 3), "\033[K") << line;
    return line.substr(1, line.size() - 4);
}

TEST(ProgressLine, NeverWiderThanTheTerminalLessOneColumn)
{
    const progress_figures figures{3, 10, 1.5e9, 4.0e9, 20.0};
    for (int columns : {1, 2, 10, 24, 39, 40, 50, 61, 70, 80, 120, 300}) {
        SCOPED_TRACE(columns);
        const std::string text = shown(progress_line(figures, columns));
        EXPECT_LE(text.size(), static_cast<size_t>(std::max(columns - 1, 0)));
        EXPECT_EQ(text.rfind("[", 0), columns > 1 ? 0u : std::string::npos);
    }
    // Wide enough, the whole line with a bar of at most 50.
    const std::string whole = shown(progress_line(figures, 300));
    EXPECT_TRUE(std::regex_match(whole, std::regex(R"(\[#{18}-{32}\] 3/10 files  1\.50 GB/4\.00 GB  75\.0 MB/s  0:33 left)")))
        << whole;
}

TEST(ProgressLine, BytesPastTheTotalGiveAFullBarAndNoTimeLeft)
{
    struct Case {
        progress_figures figures;
        std::string expected;
    };
    const std::vector<Case> cases = {
        // An input that grew: 1.02 GB of 1.00 GB, and far past it.
        {{1, 2, 1.02e9, 1.0e9, 10.0}, R"(\[#+\] 1/2 files  1\.02 GB/1\.00 GB  102\.0 MB/s  0:00 left)"},
        {{1, 2, 9.0e6, 1.0e6, 1.0}, R"(\[#+\] 1/2 files  9\.0 MB/1\.0 MB  9\.0 MB/s  0:00 left)"},
        // Just done, and nothing listed at all (by files then).
        {{2, 2, 1.0e6, 1.0e6, 1.0}, R"(\[#+\] 2/2 files  1\.0 MB/1\.0 MB  1\.0 MB/s  0:00 left)"},
        {{1, 2, 0, 0, 1.0}, R"(\[#{17}-{17}\] 1/2 files  0\.0 kB/0\.0 kB  0\.0 kB/s  \? left)"},
        {{0, 0, 0, 0, 0}, R"(\[-+\] 0/0 files  0\.0 kB/0\.0 kB  0\.0 kB/s  \? left)"},
    };
    for (const Case &c : cases) {
        const std::string text = shown(progress_line(c.figures, 80));
        EXPECT_TRUE(std::regex_match(text, std::regex(c.expected))) << text;
    }
}

} // namespace
