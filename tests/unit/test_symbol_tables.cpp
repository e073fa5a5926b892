// The symbol tables of the escape codes, checked against facts that do not
// come from the tables themselves: how many entries each table lists, the
// entries at the ends and in the listed ranges, and the Unicode character
// database of ICU for what the entries are.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "symbol_tables.h"

namespace {

struct table_info {
    const char *name;
    std::span<const int32_t> entries;
    int32_t fallback;       // the code character itself
    std::size_t size;       // entries, numbers 0..size-1
    std::size_t listed;     // entries that hold something other than the default
    int32_t first;          // entry 0
    int32_t last;           // entry size-1
};

const std::vector<table_info> &all_tables()
{
    static const std::vector<table_info> tables = {
        {"punctuation", punctuation, 0x0025, 190, 111, 0x2020, 0x0025},
        {"text_symbols", text_symbols, 0x0023, 1530, 431, 0x0374, 0x2227},
        {"quotation_open_symbol", quotation_open_symbol, 0x0022, 61, 9, 0x201C, 0x0022},
        {"quotation_close_symbol", quotation_close_symbol, 0x0022, 61, 9, 0x201D, 0x0022},
        {"bracket_open_symbol", bracket_open_symbol, 0x005B, 90, 31, 0x005B, 0x005B},
        {"bracket_close_symbol", bracket_close_symbol, 0x005D, 90, 31, 0x005D, 0x005D},
        {"quasi_bracket_open_symbol", quasi_bracket_open_symbol, 0x003C, 101, 17, 0x0305, 0x003C},
        {"quasi_bracket_close_symbol", quasi_bracket_close_symbol, 0x003E, 101, 6, 0x003E, 0x003E},
        {"non_text_open_symbol", non_text_open_symbol, 0x007B, 72, 0, 0x007B, 0x007B},
        {"non_text_close_symbol", non_text_close_symbol, 0x007D, 72, 0, 0x007D, 0x007D},
    };
    return tables;
}

std::string hex(int32_t cp)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

TEST(SymbolTables, SizesEndsAndNumberOfListedEntries)
{
    for (const table_info &t : all_tables()) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(t.entries.size(), t.size);
        EXPECT_EQ(hex(t.entries.front()), hex(t.first));
        EXPECT_EQ(hex(t.entries.back()), hex(t.last));
        auto listed = std::count_if(t.entries.begin(), t.entries.end(),
                                    [&](int32_t cp) { return cp != t.fallback; });
        EXPECT_EQ(static_cast<std::size_t>(listed), t.listed);
    }
}

// Single entries, both ends of rising ranges, ranges that hold one code
// point, and gaps between listed entries that keep the default.
struct spot {
    std::span<const int32_t> table;
    const char *name;
    int32_t index;
    int32_t code_point;
};

TEST(SymbolTables, SpotEntries)
{
    const spot spots[] = {
        // punctuation
        {punctuation, "punctuation", 8, 0x0025},   // gap between 7 and 9
        {punctuation, "punctuation", 30, 0x02BC},  // rising 30-31
        {punctuation, "punctuation", 31, 0x02BD},
        {punctuation, "punctuation", 44, 0x23D2},  // rising 44-46
        {punctuation, "punctuation", 46, 0x23D4},
        {punctuation, "punctuation", 48, 0x0025},  // gap 48-90
        {punctuation, "punctuation", 90, 0x0025},
        {punctuation, "punctuation", 91, 0x0485},
        {punctuation, "punctuation", 98, 0x0022},  // a code character as a plain symbol
        {punctuation, "punctuation", 111, 0x0025},
        {punctuation, "punctuation", 129, 0x2020},
        {punctuation, "punctuation", 177, 0x0313},
        {punctuation, "punctuation", 178, 0x0314},
        {punctuation, "punctuation", 186, 0x0025},
        {punctuation, "punctuation", 188, 0x031A},
        // text_symbols
        {text_symbols, "text_symbols", 7, 0x0023},
        {text_symbols, "text_symbols", 18, 0x003C},  // "<" as a plain symbol
        {text_symbols, "text_symbols", 20, 0x10175}, // rising 20-21
        {text_symbols, "text_symbols", 21, 0x10176},
        {text_symbols, "text_symbols", 24, 0x10176}, // 24-25 each
        {text_symbols, "text_symbols", 25, 0x10176},
        {text_symbols, "text_symbols", 28, 0x0023},
        {text_symbols, "text_symbols", 308, 0x0023},
        {text_symbols, "text_symbols", 309, 0x2E0E}, // 309-314 each
        {text_symbols, "text_symbols", 314, 0x2E0E},
        {text_symbols, "text_symbols", 320, 0x2629}, // 320-321 each
        {text_symbols, "text_symbols", 321, 0x2629},
        {text_symbols, "text_symbols", 563, 0x1D242}, // rising 563-565
        {text_symbols, "text_symbols", 564, 0x1D243},
        {text_symbols, "text_symbols", 565, 0x1D244},
        {text_symbols, "text_symbols", 697, 0x1D245},
        {text_symbols, "text_symbols", 723, 0x1D516},
        {text_symbols, "text_symbols", 725, 0x1D510},
        {text_symbols, "text_symbols", 751, 0x0661}, // rising 751-759
        {text_symbols, "text_symbols", 759, 0x0669},
        {text_symbols, "text_symbols", 760, 0x0660},
        {text_symbols, "text_symbols", 812, 0x10148}, // rising 812-818
        {text_symbols, "text_symbols", 818, 0x1014E},
        {text_symbols, "text_symbols", 822, 0x1014F}, // rising 822-827
        {text_symbols, "text_symbols", 827, 0x10154},
        {text_symbols, "text_symbols", 828, 0x0023},
        {text_symbols, "text_symbols", 830, 0x10147}, // 830-831 each
        {text_symbols, "text_symbols", 831, 0x10147},
        {text_symbols, "text_symbols", 846, 0x10110},
        {text_symbols, "text_symbols", 1000, 0x1017C}, // rising 1000-1004
        {text_symbols, "text_symbols", 1004, 0x10180},
        {text_symbols, "text_symbols", 1227, 0x2021},
        {text_symbols, "text_symbols", 1528, 0x0023},
        // quotation marks: low marks that open (1) and close (8), default from 9
        {quotation_open_symbol, "quotation_open_symbol", 1, 0x201E},
        {quotation_close_symbol, "quotation_close_symbol", 1, 0x201D},
        {quotation_open_symbol, "quotation_open_symbol", 3, 0x2018},
        {quotation_close_symbol, "quotation_close_symbol", 3, 0x2019},
        {quotation_open_symbol, "quotation_open_symbol", 6, 0x00AB},
        {quotation_close_symbol, "quotation_close_symbol", 6, 0x00BB},
        {quotation_open_symbol, "quotation_open_symbol", 8, 0x201C},
        {quotation_close_symbol, "quotation_close_symbol", 8, 0x201E},
        {quotation_open_symbol, "quotation_open_symbol", 9, 0x0022},
        {quotation_close_symbol, "quotation_close_symbol", 9, 0x0022},
        // brackets: unpaired and same-in-both rows
        {bracket_open_symbol, "bracket_open_symbol", 2, 0x2329},
        {bracket_close_symbol, "bracket_close_symbol", 2, 0x232A},
        {bracket_open_symbol, "bracket_open_symbol", 7, 0x2E22},
        {bracket_close_symbol, "bracket_close_symbol", 7, 0x2E25},
        {bracket_open_symbol, "bracket_open_symbol", 10, 0x005B},
        {bracket_close_symbol, "bracket_close_symbol", 10, 0x005D},
        {bracket_open_symbol, "bracket_open_symbol", 21, 0x23AA},
        {bracket_close_symbol, "bracket_close_symbol", 21, 0x23AA},
        {bracket_open_symbol, "bracket_open_symbol", 73, 0x2E0B},
        {bracket_close_symbol, "bracket_close_symbol", 73, 0x2E0C},
        {bracket_open_symbol, "bracket_open_symbol", 83, 0x2E21},
        {bracket_close_symbol, "bracket_close_symbol", 83, 0x2E20},
        {bracket_open_symbol, "bracket_open_symbol", 85, 0x2E28},
        {bracket_close_symbol, "bracket_close_symbol", 85, 0x2E29},
        {bracket_open_symbol, "bracket_open_symbol", 86, 0x005B},
        // quasi-brackets
        {quasi_bracket_open_symbol, "quasi_bracket_open_symbol", 2, 0x2035},
        {quasi_bracket_close_symbol, "quasi_bracket_close_symbol", 2, 0x2032},
        {quasi_bracket_close_symbol, "quasi_bracket_close_symbol", 1, 0x003E},
        {quasi_bracket_open_symbol, "quasi_bracket_open_symbol", 31, 0x0336},
        {quasi_bracket_open_symbol, "quasi_bracket_open_symbol", 32, 0x0332},
        {quasi_bracket_open_symbol, "quasi_bracket_open_symbol", 33, 0x221A},
        {quasi_bracket_close_symbol, "quasi_bracket_close_symbol", 33, 0x003E},
        {quasi_bracket_open_symbol, "quasi_bracket_open_symbol", 70, 0x25BA},
        {quasi_bracket_close_symbol, "quasi_bracket_close_symbol", 70, 0x25C4},
        {quasi_bracket_open_symbol, "quasi_bracket_open_symbol", 73, 0x003C},
    };
    for (const spot &s : spots)
        EXPECT_EQ(hex(s.table[s.index]), hex(s.code_point)) << s.name << "[" << s.index << "]";
}

TEST(SymbolTables, TextSymbols1400To1499HoldTheDefault)
{
    for (int32_t n = 1400; n <= 1499; ++n)
        EXPECT_EQ(text_symbols[n], 0x0023) << n;
}

// Every entry is an assigned, printable character: no control, surrogate,
// private-use or unassigned code point; U+0021 is the smallest.
TEST(SymbolTables, EveryEntryIsAnAssignedCharacter)
{
    int32_t smallest = 0x10FFFF;
    for (const table_info &t : all_tables()) {
        for (std::size_t n = 0; n < t.entries.size(); ++n) {
            UChar32 cp = t.entries[n];
            SCOPED_TRACE(std::string(t.name) + "[" + std::to_string(n) + "] " + hex(cp));
            ASSERT_TRUE(u_isdefined(cp));
            int8_t type = u_charType(cp);
            EXPECT_NE(type, U_UNASSIGNED);
            EXPECT_NE(type, U_CONTROL_CHAR);
            EXPECT_NE(type, U_SURROGATE);
            EXPECT_NE(type, U_PRIVATE_USE_CHAR);
            smallest = std::min(smallest, cp);
        }
    }
    EXPECT_EQ(hex(smallest), hex(0x0021));
}

// Code points beyond the Basic Multilingual Plane occur only among the text
// symbols: Greek numbers (U+10110-U+1018A), Greek musical notation
// (U+1D200-U+1D245) and two Fraktur capitals.
TEST(SymbolTables, SupplementaryCodePointsOnlyInTextSymbols)
{
    for (const table_info &t : all_tables()) {
        for (std::size_t n = 0; n < t.entries.size(); ++n) {
            int32_t cp = t.entries[n];
            if (cp <= 0xFFFF)
                continue;
            SCOPED_TRACE(std::string(t.name) + "[" + std::to_string(n) + "] " + hex(cp));
            EXPECT_STREQ(t.name, "text_symbols");
            bool known = (cp >= 0x10110 && cp <= 0x1018A) || (cp >= 0x1D200 && cp <= 0x1D245) ||
                         cp == 0x1D510 || cp == 0x1D516;
            EXPECT_TRUE(known);
        }
    }
}

TEST(SymbolTables, OverlayMarksAreNonSpacingMarks)
{
    const int32_t expected_numbers[] = {0, 1, 3, 4, 5, 8, 17, 18};
    ASSERT_TRUE(std::equal(overlay_numbers.begin(), overlay_numbers.end(),
                           std::begin(expected_numbers), std::end(expected_numbers)));
    for (int32_t n : overlay_numbers) {
        SCOPED_TRACE(n);
        EXPECT_EQ(u_charType(quasi_bracket_open_symbol[n]), U_NON_SPACING_MARK)
            << hex(quasi_bracket_open_symbol[n]);
        // An overlay is closed by any ">", so its closing entry is never printed.
        EXPECT_EQ(quasi_bracket_close_symbol[n], 0x003E);
    }
}

} // namespace
