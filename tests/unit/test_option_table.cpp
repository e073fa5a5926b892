// The option table against what the options do: the options it marks as
// changing a line start are exactly those whose line start is more or less
// than a bare line feed, as the citation rules write it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "line_start.h"
#include "morva.h"
#include "option_table.h"

namespace {

// The line start that open_line writes after reading the option (with its
// parameter), with levels w, x, y and z at 1. The choice of text paths is
// left unmade, so that the line start is built by the citation rules and
// not by the shortcut that the table's traits choose.
std::string line_start_with(const option_row &row)
{
    reset_state();
    std::vector<std::string> words = {"morva", row.word};
    if (row.kind == option_kind::parameter)
        words.push_back("%z");
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const char *in = nullptr, *out = nullptr;
    EXPECT_EQ(read_options(static_cast<int>(words.size()), argv.data(), &in, &out), -1) << row.word;
    for (int32_t level : {LEVEL_W, LEVEL_X, LEVEL_Y, LEVEL_Z})
        icitation[level] = 1;
    optr = 0;
    open_line();
    return std::string(output_buffer, static_cast<size_t>(optr));
}

TEST(OptionTable, LineStartTraitMarksTheOptionsThatChangeALineStart)
{
    for (const option_row &row : morva_options) {
        if (row.kind != option_kind::flag && row.kind != option_kind::parameter)
            continue;
        const bool changes = line_start_with(row) != "\n";
        EXPECT_EQ(changes, (row.traits & OPTION_LINE_START) != 0) << row.word;
    }
    reset_state();
}

} // namespace
