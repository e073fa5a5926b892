// The scoped conversion in-process: one session at a time per process, the
// state reset when one begins and when it ends, no session inside another
// on the same thread.
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"
#include "session.h"

namespace {

// Options of a conversion, set inside its session.
enum class options { none, roman_with_levels, custom_prefix };

void set_options(options chosen)
{
    switch (chosen) {
    case options::none:
        break;
    case options::roman_with_levels:
        opt_roman = 1;
        opt_xcit = opt_zcit = 1;
        break;
    case options::custom_prefix:
        opt_cprefix = 1;
        std::strcpy(cformat, "<%z> ");
        break;
    }
    betastate = opt_roman ? ROMAN : GREEK;
}

// One chunk through the block scanner in the session the caller holds;
// the converted bytes as they stand in the output buffer.
std::string scan_chunk(const std::string &bytes)
{
    std::memcpy(input_buffer, bytes.data(), bytes.size());
    iptr = 0;
    while (iptr < static_cast<int32_t>(bytes.size()))
        if (process_beta(static_cast<int32_t>(bytes.size()) - iptr) == -1)
            break;
    return std::string(output_buffer, static_cast<size_t>(optr));
}

std::string convert(options chosen, const std::string &bytes)
{
    conversion_session session;
    set_options(chosen);
    return scan_chunk(bytes);
}

// Lines of Greek and Roman text after next-line codes, with a work and
// a few levels set: enough output that two conversions running at once
// would write into each other's.
std::string lines_of(const std::string &text, int count)
{
    std::string bytes = "\x81\xA1\x82";
    for (int i = 0; i < count; i++)
        bytes += "\x80" + text;
    return bytes;
}

TEST(ConversionSession, TwoThreadsConvertingAtOnceEachGetTheirOwnOutput)
{
    const std::string greek = lines_of("MH=NIN A)/EIDE QEA\\ PHLHI+A/DEW A)XILH=OS ", 60);
    const std::string roman = lines_of("Arma virumque cano, Troiae qui primus ab oris ", 60);
    const std::string greek_expected = convert(options::custom_prefix, greek);
    const std::string roman_expected = convert(options::roman_with_levels, roman);
    ASSERT_NE(greek_expected, roman_expected);
    ASSERT_NE(greek_expected.find("<61> "), std::string::npos); // the prefix counted every line

    constexpr int rounds = 200;
    std::atomic<int> greek_wrong{0}, roman_wrong{0};
    std::thread first([&] {
        for (int i = 0; i < rounds; i++)
            greek_wrong += convert(options::custom_prefix, greek) != greek_expected;
    });
    std::thread second([&] {
        for (int i = 0; i < rounds; i++)
            roman_wrong += convert(options::roman_with_levels, roman) != roman_expected;
    });
    first.join();
    second.join();
    EXPECT_EQ(greek_wrong, 0);
    EXPECT_EQ(roman_wrong, 0);
}

TEST(ConversionSession, AnotherThreadWaitsAndBeginsOnAResetState)
{
    int32_t seen_by_other = -1;
    std::thread other;
    {
        conversion_session session;
        icitation[LEVEL_Z] = 99;
        other = std::thread([&] {
            conversion_session its_own;
            seen_by_other = icitation[LEVEL_Z];
            icitation[LEVEL_Z] = 5;
        });
        // Whatever the other thread has reached, it cannot be inside its
        // session while this one is held.
        bool kept = true;
        for (int i = 0; i < 1000; i++) {
            std::this_thread::yield();
            kept = kept && icitation[LEVEL_Z] == 99;
        }
        EXPECT_TRUE(kept);
    }
    other.join();
    EXPECT_EQ(seen_by_other, 0);
    conversion_session after;
    EXPECT_EQ(icitation[LEVEL_Z], 0);
}

// What a conversion can leave behind in the state, each a conversion of
// its own; none of it may change the conversion that follows.
struct leftover {
    const char *what;
    options chosen;
    std::string bytes;
};

TEST(ConversionSession, NothingOfOneConversionReachesTheNext)
{
    const std::string next = "\x80KAI\\ \x80S *)AXILLEU/S";
    const std::string expected = convert(options::none, next);
    const leftover cases[] = {
        {"an overlay left open", options::none, "\x80<1 A"},
        {"a quotation left open", options::none, "\x80\"3 A"},
        {"Roman text at the end", options::none, "\x80&abc"},
        {"the Roman state of -r and level prefixes", options::roman_with_levels, "\xA5\x80text"},
        {"a custom prefix", options::custom_prefix, "\x80text"},
        {"a work citation and levels", options::none, "\x81\xA7\xB3\xC9\x80" "A"},
        {"an ID code cut at the end", options::none, "\x80" "A\xEF"},
        {"a line still to open", options::none, "A\x80"},
    };
    for (const leftover &c : cases) {
        convert(c.chosen, c.bytes);
        EXPECT_EQ(convert(options::none, next), expected) << "after " << c.what;
    }
    // Text that the normaliser held back at the end of one conversion is
    // not written into the next.
    {
        conversion_session session;
        normal_held_length = 7;
        normalised_length = 3;
    }
    conversion_session session;
    EXPECT_EQ(normal_held_length, 0);
    EXPECT_EQ(normalised_length, 0);
}

TEST(ConversionSession, ASecondSessionOnTheSameThreadIsRefused)
{
    {
        conversion_session outer;
        EXPECT_TRUE(conversion_session::held_by_this_thread());
        icitation[LEVEL_Z] = 7;
        EXPECT_THROW(conversion_session inner, std::logic_error);
        // The refused session neither reset the state nor let go of it.
        EXPECT_EQ(icitation[LEVEL_Z], 7);
        EXPECT_TRUE(conversion_session::held_by_this_thread());
    }
    EXPECT_FALSE(conversion_session::held_by_this_thread());
    // And it left nothing locked.
    std::thread([] { conversion_session again; }).join();
}

} // namespace
