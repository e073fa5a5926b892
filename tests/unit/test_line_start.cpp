// The line module: the count of next-line codes is the same as the codes
// one at a time, level z's number stops at the largest 32-bit number, the
// kept line start of the text loops agrees with the line start written
// afresh near the numbers where it stops being kept, and every line start
// of every path counts in line_starts.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "line_start.h"
#include "morva.h"

namespace {

struct LevelZ {
    std::string text;
    int32_t number;
    bool operator==(const LevelZ &) const = default;
};

void set_level_z(const LevelZ &z)
{
    reset_state();
    std::memset(citation[LEVEL_Z], 0, CITATION_WIDTH);
    std::memcpy(citation[LEVEL_Z], z.text.data(), z.text.size());
    icitation[LEVEL_Z] = z.number;
}

LevelZ level_z() { return {citation[LEVEL_Z], icitation[LEVEL_Z]}; }

TEST(LineStart, CountOfNextLineCodesIsTheCodesOneByOne)
{
    // Texts whose last character wraps round to NUL after a few steps
    // (0xFE, 0xFF), after 134 ("z" is 0x7A) or never within the counts,
    // and numbers up to the largest.
    const std::vector<LevelZ> starts = {
        {"", 0}, {"", 1}, {"", 98}, {"", INT32_MAX - 3}, {"", INT32_MAX},
        {"z", 0}, {"z", 46}, {"a", 1}, {"\x7F", 0}, {"\xFE", 7}, {"\xFF", INT32_MAX - 1},
        {"2z", 0}, {"1\xFF", 3}, {"a\xFF\xFF", 0}, {"9", 99},
    };
    for (const LevelZ &start : starts)
        for (int32_t count : {0, 1, 2, 133, 134, 135, 255, 256, 700}) {
            set_level_z(start);
            for (int32_t i = 0; i < count; i++)
                next_line_step();
            const LevelZ one_by_one = level_z();
            set_level_z(start);
            next_line_steps(count);
            EXPECT_EQ(level_z(), one_by_one) << "text " << ::testing::PrintToString(start.text) << ", number "
                                             << start.number << ", " << count << " codes";
            if (count > 0) {
                EXPECT_EQ(id_level, LEVEL_Z);
                EXPECT_EQ(id_command, 0);
            }
        }
}

TEST(LineStart, CommandZeroStopsAtTheLargestNumber)
{
    set_level_z({"", INT32_MAX - 1});
    advance_citation(LEVEL_Z);
    EXPECT_EQ(icitation[LEVEL_Z], INT32_MAX);
    advance_citation(LEVEL_Z);
    EXPECT_EQ(icitation[LEVEL_Z], INT32_MAX);
    // A text moves on and leaves the number alone.
    set_level_z({"b", INT32_MAX});
    advance_citation(LEVEL_Z);
    EXPECT_EQ(level_z(), (LevelZ{"c", INT32_MAX}));
}

struct Conversion {
    std::string output;
    int64_t line_starts;
};

struct OptionSet {
    const char *name;
    void (*set)();
};

// Converts chunk with process_beta from a fresh state with the options and
// level z's number, with the fast paths or byte by byte.
Conversion convert(const std::string &chunk, const OptionSet &options, int32_t z_number, bool fast)
{
    reset_state();
    options.set();
    icitation[LEVEL_Z] = z_number;
    fast_paths = fast ? 1 : 0;
    betastate = opt_roman ? ROMAN : GREEK;
    std::memcpy(input_buffer, chunk.data(), chunk.size());
    iptr = 0;
    while (iptr < static_cast<int32_t>(chunk.size()))
        if (process_beta(static_cast<int32_t>(chunk.size()) - iptr) != 0)
            break;
    return {std::string(output_buffer, static_cast<size_t>(optr)), line_starts};
}

// Lines of Greek or Latin text, each after a lone next-line code.
std::string lines_of(const std::string &text, int32_t count)
{
    std::string chunk;
    for (int32_t i = 0; i < count; i++)
        chunk += "\x80" + text;
    return chunk;
}

const OptionSet OPTION_SETS[] = {
    {"none", [] {}},
    {"-z", [] { opt_zcit = 1; }},
    {"-x -z", [] { opt_xcit = 1; opt_zcit = 1; }},
    {"-N -z", [] { opt_nospace = 1; opt_zcit = 1; }},
    {"-r", [] { opt_roman = 1; }},
    {"-r -x -z", [] { opt_roman = 1; opt_xcit = 1; opt_zcit = 1; }},
    {"-B", [] { opt_blank = 1; }},
};

TEST(LineStart, NumbersNearTheLargestAgreeOnEveryPath)
{
    // Level z from a number where the kept line start stops being kept (ten
    // digits) and from one where the number stops counting.
    for (int32_t number : {KEPT_NUMBER_LIMIT - 4, INT32_MAX - 4})
        for (const OptionSet &options : OPTION_SETS)
            for (const std::string text : {"MH=NIN ", "arma "}) {
                const std::string chunk = "\xF1" + text + lines_of(text, 10); // 0xF1: no effect
                const Conversion fast = convert(chunk, options, number, true);
                const Conversion reference = convert(chunk, options, number, false);
                EXPECT_EQ(fast.output, reference.output) << options.name << " from " << number;
                EXPECT_EQ(fast.line_starts, reference.line_starts) << options.name << " from " << number;
            }
    // What the level prints, spelled out once: z counts on and stops at the
    // largest number.
    const OptionSet z_only{"-z", [] { opt_zcit = 1; }};
    const Conversion saturated = convert("\x80" "A" + lines_of("A", 3), z_only, INT32_MAX - 2, true);
    EXPECT_EQ(saturated.output, "\n2147483646\t\u03B1\n2147483647\t\u03B1\n2147483647\t\u03B1\n2147483647\t\u03B1");
}

TEST(LineStart, EveryLineStartCountsOnEveryPath)
{
    // Lines opened by the block scanner's fast path, inside both text loops
    // (plain and kept), after other ID codes, and after a work header.
    const std::string chunk = "\xEF\x81" "\xB0\xB0\xB1\xFF" "\x81" "A" + lines_of("MH=NIN ", 40) + "\x90" "B"
                              + lines_of("arma ", 30) + std::string(1, '\0') + "\x80" "C" + lines_of("*)A ", 5);
    for (const OptionSet &options : OPTION_SETS) {
        for (bool fast : {true, false}) {
            const Conversion c = convert(chunk, options, 0, fast);
            EXPECT_EQ(c.line_starts, 1 + 40 + 1 + 30 + 1 + 5) << options.name << (fast ? ", fast" : ", reference");
        }
    }
}

} // namespace
