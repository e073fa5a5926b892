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
#include <stdexcept>
#include <string>
#include <vector>

#include "symbol_tables.h"

namespace {

// One table together with the values it is expected to have, written out by hand so that a changed
// table disagrees with them. The span only views the table's storage and owns nothing. The name
// serves as the lookup key of table_named and as the label in failure messages, so it has to be
// unique.
struct table_info {
    const char *name;
    std::span<const int32_t> entries;
    // The size test counts the entries that differ from this value. The named-character tests use
    // the Unicode name of the same default instead, so a changed default has to be changed in both
    // places.
    int32_t fallback;       // the code character itself
    std::size_t size;       // entries, numbers 0..size-1
    // Counted by value: an entry that is set on purpose to the default character does not count.
    // That is why the quasi-bracket pair has 17 opening entries but only 6 closing ones, although
    // both tables are described by the same 17 rows; 11 of those rows close with the default
    // U+003E.
    std::size_t listed;     // entries that hold something other than the default
    int32_t first;          // entry 0
    int32_t last;           // entry size-1
};

// The expectations are in one place, and the tests that cover every table loop over them. A table
// added here is therefore also checked for combining marks, assigned characters and supplementary
// code points, not just for its size.
const std::vector<table_info> &all_tables()
{
    // Built on the first call and kept until the program ends, so the references that table_named
    // hands out stay valid for a whole test. Each row gives name, span, default, size, listed
    // count, first entry and last entry, in the order of the fields of table_info.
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

// Writes a code point in the usual U+ notation, with at least four digits: 0x25 becomes U+0025 and
// 0x1D510 becomes U+1D510.
std::string hex(int32_t cp)
{
    // Large enough for any 32-bit value: two characters of prefix, at most eight hexadecimal
    // digits and the terminating null make 11 bytes.
    char text[16];
    // The cast is needed because %X takes an unsigned argument.
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

// Catches entries that were added, dropped or shifted without knowing which characters they hold.
// The count also covers numbers that no named block below walks through.
TEST(SymbolTables, SizesEndsAndNumberOfListedEntries)
{
    for (const table_info &t : all_tables()) {
        SCOPED_TRACE(t.name);
        // This has to stop the test on a mismatch, because front() and back() must not be called
        // on an empty span. Stopping also means that the tables after the failing one are not
        // looked at in that run.
        ASSERT_EQ(t.entries.size(), t.size);
        // The strings are compared rather than the numbers so that a failure prints U+2020 and not
        // 8224.
        EXPECT_EQ(hex(t.entries.front()), hex(t.first));
        EXPECT_EQ(hex(t.entries.back()), hex(t.last));
        // The lambda compares with the default of the current table, so the count follows each
        // row's own fallback.
        auto listed = std::count_if(t.entries.begin(), t.entries.end(),
                                    [&](int32_t cp) { return cp != t.fallback; });
        EXPECT_EQ(static_cast<std::size_t>(listed), t.listed);
    }
}

// The Unicode name of a character, "" when it has none.
std::string char_name(UChar32 cp)
{
    // A name that does not fit makes ICU report an overflow error, which comes back as an empty
    // string and so fails the comparison with the expected name.
    char name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(cp, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    // The string is built from the returned length, not from a terminating null: a name that
    // exactly fills the buffer is a success with a warning in ICU, and it leaves no room for the
    // null.
    return U_SUCCESS(status) ? std::string(name, static_cast<std::size_t>(length)) : std::string();
}

// The index is the position in the whole table, not the offset within a block: {172, ...} in the
// block 172-189 means entry 172.
struct named_entry {
    int32_t index;
    const char *name; // the Unicode name of the character the entry must hold
};

// Indices first..last of a table: the entries named in the list hold those
// characters, every other one the table's default.
struct named_block {
    int32_t first;
    // Inclusive, so a block of one entry has first equal to last, as in 697-697.
    int32_t last;
    // Must be in ascending order of index without duplicates, since expect_named_block goes
    // through the list once, in step with the entries.
    std::vector<named_entry> names;
};

// Walks the block and the list of names side by side. In the punctuation block 0-99, after entry 7
// the next name is the one for 9, so entry 8 is expected to hold the fallback, and entry 9 then
// takes its name and moves the list on. The whole block must lie inside the table, because the
// entries are indexed without a range check.
void expect_named_block(const table_info &t, const named_block &block, const char *fallback_name)
{
    // The position of the first name not yet used. It moves only on a match, so one name whose
    // index is out of reach blocks all names after it, and the final check reports that.
    std::size_t next = 0;
    for (int32_t i = block.first; i <= block.last; ++i) {
        std::string expected = fallback_name;
        // The size is tested first because next reaches the end of the list while entries may
        // still follow, as with 189 after the last name at 188.
        if (next < block.names.size() && block.names[next].index == i)
            expected = block.names[next++].name;
        // Names are compared instead of code points, so the expected values can be read and
        // checked without a code chart; the code point is added to the message for finding the
        // entry.
        const int32_t cp = t.entries[static_cast<std::size_t>(i)];
        EXPECT_EQ(char_name(cp), expected) << t.name << "[" << i << "] " << hex(cp);
    }
    // A name outside the block, or out of order, would never be compared.
    EXPECT_EQ(next, block.names.size()) << t.name << " block " << block.first << "-" << block.last;
}

// Finds a row by the text of its name. The reference points into the static vector of all_tables,
// so callers may keep it.
const table_info &table_named(const char *name)
{
    // The name is wrapped in a std::string because comparing two const char pointers would compare
    // addresses, not text.
    for (const table_info &t : all_tables())
        if (std::string(t.name) == name)
            return t;
    // A misspelt name in a test ends in an exception, which GoogleTest by default reports as a
    // failure of that test, instead of quietly checking nothing.
    throw std::invalid_argument(name);
}

// The characters of the punctuation and text symbols, by their Unicode names:
// each block is checked entry by entry, gaps included. The blocks are the
// punctuation and diacritical marks, and the text symbols' Greek numeral
// signs, Attic acrophonic numerals, astronomical and zodiac signs, musical
// and metrical signs, acrophonic talents and staters, obols and modern signs.
TEST(SymbolTables, PunctuationAndTextSymbolsHoldTheNamedCharacters)
{
    // The two blocks name 56 and 16 characters, 72 of the 111 listed entries. The other 39
    // therefore belong to the numbers 100-171, which are covered here by neither block but by the
    // count and by the tests that go through all entries.
    const named_block punctuation_blocks[] = {
        {0, 99, {
            {0, "DAGGER"}, {1, "QUESTION MARK"}, {2, "ASTERISK"}, {3, "SOLIDUS"},
            {4, "EXCLAMATION MARK"}, {5, "VERTICAL LINE"}, {6, "EQUALS SIGN"}, {7, "PLUS SIGN"},
            {9, "AMPERSAND"}, {10, "COLON"}, {11, "BULLET"}, {12, "REFERENCE MARK"},
            {13, "DOUBLE DAGGER"}, {14, "SECTION SIGN"}, {15, "MODIFIER LETTER VERTICAL LINE"},
            {16, "BROKEN BAR"}, {17, "DOUBLE VERTICAL LINE"}, {18, "APOSTROPHE"}, {19, "EN DASH"},
            {20, "COMBINING ACUTE ACCENT"}, {21, "COMBINING GRAVE ACCENT"},
            {22, "COMBINING CIRCUMFLEX ACCENT"}, {23, "COMBINING DIAERESIS"},
            {24, "COMBINING GREEK PERISPOMENI"}, {25, "COMBINING CEDILLA"},
            {26, "COMBINING MACRON"}, {27, "COMBINING BREVE"}, {28, "COMBINING DIAERESIS"},
            {29, "COMBINING DIAERESIS BELOW"}, {30, "MODIFIER LETTER APOSTROPHE"},
            {31, "MODIFIER LETTER REVERSED COMMA"}, {32, "ACUTE ACCENT"}, {33, "GRAVE ACCENT"},
            {34, "GREEK PERISPOMENI"}, {35, "GREEK PSILI AND OXIA"}, {36, "GREEK DASIA AND OXIA"},
            {37, "GREEK DASIA AND VARIA"}, {38, "GREEK DASIA AND PERISPOMENI"}, {39, "DIAERESIS"},
            {40, "METRICAL BREVE"}, {41, "EN DASH"}, {42, "METRICAL TWO SHORTS OVER LONG"},
            {43, "MULTIPLICATION SIGN"}, {44, "METRICAL LONG OVER SHORT"},
            {45, "METRICAL SHORT OVER LONG"}, {46, "METRICAL LONG OVER TWO SHORTS"},
            {47, "EQUALS SIGN"}, {91, "COMBINING CYRILLIC DASIA PNEUMATA"},
            {92, "COMBINING CYRILLIC PSILI PNEUMATA"}, {93, "COMBINING DOTTED GRAVE ACCENT"},
            {94, "COMBINING DOT ABOVE"}, {95, "COMBINING DOTTED ACUTE ACCENT"},
            {96, "COMBINING DOUBLE BREVE BELOW"}, {97, "COMBINING DOT ABOVE"},
            {98, "QUOTATION MARK"}, {99, "ALMOST EQUAL TO"},
        }},
        {172, 189, {
            {172, "MODIFIER LETTER APOSTROPHE"}, {173, "MODIFIER LETTER REVERSED COMMA"},
            {174, "ACUTE ACCENT"}, {175, "GRAVE ACCENT"}, {176, "GREEK PERISPOMENI"},
            {177, "COMBINING COMMA ABOVE"}, {178, "COMBINING REVERSED COMMA ABOVE"},
            {179, "COMBINING DOT BELOW"}, {180, "COMBINING X ABOVE"},
            {181, "COMBINING CIRCUMFLEX ACCENT BELOW"}, {182, "COMBINING DOUBLE INVERTED BREVE"},
            {183, "COMBINING DOUBLE BREVE"}, {184, "COMBINING DOUBLE MACRON"},
            {185, "TURNED NOT SIGN"}, {187, "NOT SIGN"}, {188, "COMBINING LEFT ANGLE ABOVE"},
        }},
    };
    // Numbers missing from a list but inside its block, such as 7, 28 or 243, are required to hold
    // the default. The last block starts at 1528 for this reason: it checks that the default
    // stands right before the final entry 1529.
    const named_block text_symbol_blocks[] = {
        {0, 29, {
            {0, "GREEK NUMERAL SIGN"}, {1, "GREEK LETTER KOPPA"}, {2, "GREEK LETTER STIGMA"},
            {3, "GREEK LETTER ARCHAIC KOPPA"}, {4, "GREEK LETTER KOPPA"}, {5, "GREEK LETTER SAMPI"},
            {6, "PARAGRAPHOS"}, {8, "FORKED PARAGRAPHOS"}, {9, "COMBINING ACUTE ACCENT"},
            {10, "GREEK CAPITAL REVERSED LUNATE SIGMA SYMBOL"},
            {11, "GREEK CAPITAL REVERSED DOTTED LUNATE SIGMA SYMBOL"}, {12, "EM DASH"},
            {13, "REFERENCE MARK"}, {14, "DOTTED RIGHT-POINTING ANGLE"}, {15, "GREATER-THAN SIGN"},
            {16, "GREEK CAPITAL DOTTED LUNATE SIGMA SYMBOL"}, {17, "SOLIDUS"},
            {18, "LESS-THAN SIGN"}, {19, "COMBINING GRAVE ACCENT"}, {20, "GREEK ONE HALF SIGN"},
            {21, "GREEK ONE HALF SIGN ALTERNATE FORM"}, {22, "GREEK LOWER NUMERAL SIGN"},
            {23, "GREEK LETTER ARCHAIC KOPPA"}, {24, "GREEK ONE HALF SIGN ALTERNATE FORM"},
            {25, "GREEK ONE HALF SIGN ALTERNATE FORM"}, {26, "PARAGRAPHOS"}, {27, "SQUARE ROOT"},
            {29, "MIDDLE DOT"},
        }},
        {60, 69, {
            {60, "GREEK CAPITAL LETTER IOTA"}, {61, "GREEK ACROPHONIC ATTIC ONE DRACHMA"},
            {62, "GREEK ACROPHONIC ATTIC FIVE"}, {63, "GREEK CAPITAL LETTER DELTA"},
            {64, "GREEK ACROPHONIC ATTIC FIFTY"}, {65, "GREEK CAPITAL LETTER ETA"},
            {66, "GREEK ACROPHONIC ATTIC FIVE HUNDRED"}, {67, "GREEK CAPITAL LETTER CHI"},
            {68, "GREEK ACROPHONIC ATTIC FIVE THOUSAND"}, {69, "GREEK CAPITAL LETTER MU"},
        }},
        {200, 247, {
            {200, "JUPITER"}, {201, "WHITE SQUARE"}, {202, "SCORPIUS"}, {203, "VIRGO"},
            {204, "FEMALE SIGN"}, {205, "SAGITTARIUS"}, {206, "SATURN"}, {207, "SUN"},
            {208, "MERCURY"}, {209, "LAST QUARTER MOON"}, {210, "MALE SIGN"}, {211, "CAPRICORN"},
            {212, "LEO"}, {213, "ARIES"}, {214, "LIBRA"}, {215, "GEMINI"}, {216, "CANCER"},
            {217, "PISCES"}, {218, "AQUARIUS"}, {219, "TAURUS"}, {220, "OPPOSITION"},
            {221, "FIRST QUARTER MOON"}, {222, "CONJUNCTION"}, {223, "BLACK STAR"},
            {240, "GREEK TWO THIRDS SIGN"}, {241, "DESCENDING NODE"}, {242, "CAPRICORN"},
            {244, "LEO"}, {245, "LIBRA"}, {246, "OHM SIGN"}, {247, "INVERTED OHM SIGN"},
        }},
        {563, 565, {
            {563, "COMBINING GREEK MUSICAL TRISEME"}, {564, "COMBINING GREEK MUSICAL TETRASEME"},
            {565, "COMBINING GREEK MUSICAL PENTASEME"},
        }},
        {697, 697, {
            {697, "GREEK MUSICAL LEIMMA"},
        }},
        {723, 733, {
            {723, "MATHEMATICAL FRAKTUR CAPITAL S"}, {724, "BLACK-LETTER CAPITAL H"},
            {725, "MATHEMATICAL FRAKTUR CAPITAL M"}, {730, "EM DASH"}, {731, "METRICAL TRISEME"},
            {732, "METRICAL TETRASEME"}, {733, "METRICAL PENTASEME"},
        }},
        {812, 831, {
            {812, "GREEK ACROPHONIC ATTIC FIVE TALENTS"},
            {813, "GREEK ACROPHONIC ATTIC TEN TALENTS"},
            {814, "GREEK ACROPHONIC ATTIC FIFTY TALENTS"},
            {815, "GREEK ACROPHONIC ATTIC ONE HUNDRED TALENTS"},
            {816, "GREEK ACROPHONIC ATTIC FIVE HUNDRED TALENTS"},
            {817, "GREEK ACROPHONIC ATTIC ONE THOUSAND TALENTS"},
            {818, "GREEK ACROPHONIC ATTIC FIVE THOUSAND TALENTS"},
            {822, "GREEK ACROPHONIC ATTIC FIVE STATERS"},
            {823, "GREEK ACROPHONIC ATTIC TEN STATERS"},
            {824, "GREEK ACROPHONIC ATTIC FIFTY STATERS"},
            {825, "GREEK ACROPHONIC ATTIC ONE HUNDRED STATERS"},
            {826, "GREEK ACROPHONIC ATTIC FIVE HUNDRED STATERS"},
            {827, "GREEK ACROPHONIC ATTIC ONE THOUSAND STATERS"},
            {829, "GREEK ACROPHONIC ATTIC TEN THOUSAND STATERS"},
            {830, "GREEK ACROPHONIC ATTIC FIFTY THOUSAND"},
            {831, "GREEK ACROPHONIC ATTIC FIFTY THOUSAND"},
        }},
        {846, 848, {
            {846, "AEGEAN NUMBER TEN"}, {847, "GREEK ACROPHONIC EPIDAUREAN TWO DRACHMAS"},
            {848, "AEGEAN NUMBER THIRTY"},
        }},
        {1000, 1005, {
            {1000, "GREEK OBOL SIGN"}, {1001, "GREEK TWO OBOLS SIGN"},
            {1002, "GREEK THREE OBOLS SIGN"}, {1003, "GREEK FOUR OBOLS SIGN"},
            {1004, "GREEK FIVE OBOLS SIGN"}, {1005, "GREEK CAPITAL LETTER CHI"},
        }},
        {1200, 1230, {
            {1200, "CENT SIGN"}, {1201, "DOUBLE DAGGER"}, {1202, "LIRA SIGN"},
            {1203, "LATIN SMALL LETTER SHARP S"}, {1204, "DEGREE SIGN"},
            {1209, "LATIN SMALL LETTER H WITH STROKE"}, {1213, "LATIN CAPITAL LIGATURE OE"},
            {1214, "LATIN SMALL LIGATURE OE"}, {1215, "LATIN CAPITAL LETTER AE"},
            {1216, "LATIN SMALL LETTER AE"}, {1219, "DOLLAR SIGN"}, {1220, "COMMERCIAL AT"},
            {1221, "LATIN SMALL LETTER DOTLESS I"}, {1222, "LATIN CAPITAL LETTER I WITH DOT ABOVE"},
            {1224, "CIRCLED PLUS"}, {1225, "COPYRIGHT SIGN"}, {1226, "HEAVY ASTERISK"},
            {1227, "DOUBLE DAGGER"}, {1230, "WHITE RECTANGLE"},
        }},
        {1528, 1529, {
            {1529, "LOGICAL AND"},
        }},
    };
    // PERCENT SIGN is the name of U+0025, the fallback given for this table in all_tables.
    for (const named_block &block : punctuation_blocks)
        expect_named_block(table_named("punctuation"), block, "PERCENT SIGN");
    // Likewise NUMBER SIGN is U+0023, the fallback of the text symbols.
    for (const named_block &block : text_symbol_blocks)
        expect_named_block(table_named("text_symbols"), block, "NUMBER SIGN");
}

// A row of a pair of tables: the characters of its opening and its closing
// entry, by their Unicode names.
struct named_row {
    // One number for both tables, since an opening and its closing entry share the same index.
    int32_t n;
    const char *opening;
    const char *closing;
};

// The tables are given by name and resolved through table_named, and the defaults as Unicode names
// because that is what expect_named_block compares.
struct table_pair {
    const char *opening_table;
    const char *closing_table;
    const char *opening_default;
    const char *closing_default;
    // In ascending order of n, because the rows are copied in this order into the two blocks.
    std::vector<named_row> rows; // every other row holds the two defaults
};

// The quotation marks, brackets and quasi-brackets, every entry of both
// tables of each pair.
TEST(SymbolTables, PairedTablesHoldTheNamedCharactersInEveryRow)
{
    // A row always gives both characters, even if one of them is the default, as for quasi-bracket
    // 0 with its GREATER-THAN SIGN. The numbers of rows, 9, 31 and 17, agree with the listed
    // counts of the opening tables; bracket 0 has no row and holds the plain square brackets.
    const table_pair pairs[] = {
        {"quotation_open_symbol", "quotation_close_symbol",
         "QUOTATION MARK", "QUOTATION MARK",
         {
             {0, "LEFT DOUBLE QUOTATION MARK", "RIGHT DOUBLE QUOTATION MARK"},
             {1, "DOUBLE LOW-9 QUOTATION MARK", "RIGHT DOUBLE QUOTATION MARK"},
             {2, "LEFT DOUBLE QUOTATION MARK", "RIGHT DOUBLE QUOTATION MARK"},
             {3, "LEFT SINGLE QUOTATION MARK", "RIGHT SINGLE QUOTATION MARK"},
             {4, "SINGLE LOW-9 QUOTATION MARK", "RIGHT SINGLE QUOTATION MARK"},
             {5, "SINGLE HIGH-REVERSED-9 QUOTATION MARK", "RIGHT SINGLE QUOTATION MARK"},
             {6, "LEFT-POINTING DOUBLE ANGLE QUOTATION MARK",
              "RIGHT-POINTING DOUBLE ANGLE QUOTATION MARK"},
             {7, "SINGLE LEFT-POINTING ANGLE QUOTATION MARK",
              "SINGLE RIGHT-POINTING ANGLE QUOTATION MARK"},
             {8, "LEFT DOUBLE QUOTATION MARK", "DOUBLE LOW-9 QUOTATION MARK"},
         }},
        {"bracket_open_symbol", "bracket_close_symbol",
         "LEFT SQUARE BRACKET", "RIGHT SQUARE BRACKET",
         {
             {1, "LEFT PARENTHESIS", "RIGHT PARENTHESIS"},
             {2, "LEFT-POINTING ANGLE BRACKET", "RIGHT-POINTING ANGLE BRACKET"},
             {3, "LEFT CURLY BRACKET", "RIGHT CURLY BRACKET"},
             {4, "MATHEMATICAL LEFT WHITE SQUARE BRACKET",
              "MATHEMATICAL RIGHT WHITE SQUARE BRACKET"},
             {5, "BOTTOM LEFT HALF BRACKET", "BOTTOM RIGHT HALF BRACKET"},
             {6, "TOP LEFT HALF BRACKET", "TOP RIGHT HALF BRACKET"},
             {7, "TOP LEFT HALF BRACKET", "BOTTOM RIGHT HALF BRACKET"},
             {8, "BOTTOM LEFT HALF BRACKET", "TOP RIGHT HALF BRACKET"},
             {9, "HYPHENATION POINT", "HYPHENATION POINT"},
             {11, "SUBSCRIPT LEFT PARENTHESIS", "SUBSCRIPT RIGHT PARENTHESIS"},
             {12, "RIGHTWARDS ARROW", "LEFTWARDS ARROW"},
             {16, "MATHEMATICAL LEFT WHITE SQUARE BRACKET",
              "MATHEMATICAL RIGHT WHITE SQUARE BRACKET"},
             {17, "LEFT WHITE CORNER BRACKET", "RIGHT WHITE CORNER BRACKET"},
             {18, "MATHEMATICAL LEFT DOUBLE ANGLE BRACKET",
              "MATHEMATICAL RIGHT DOUBLE ANGLE BRACKET"},
             {20, "LEFT CURLY BRACKET UPPER HOOK", "RIGHT CURLY BRACKET UPPER HOOK"},
             {21, "CURLY BRACKET EXTENSION", "CURLY BRACKET EXTENSION"},
             {22, "LEFT CURLY BRACKET MIDDLE PIECE", "RIGHT CURLY BRACKET MIDDLE PIECE"},
             {23, "LEFT CURLY BRACKET LOWER HOOK", "RIGHT CURLY BRACKET LOWER HOOK"},
             {30, "LEFT PARENTHESIS UPPER HOOK", "RIGHT PARENTHESIS UPPER HOOK"},
             {31, "LEFT PARENTHESIS EXTENSION", "RIGHT PARENTHESIS EXTENSION"},
             {32, "LEFT PARENTHESIS LOWER HOOK", "RIGHT PARENTHESIS LOWER HOOK"},
             {70, "LEFT SUBSTITUTION BRACKET", "RIGHT SUBSTITUTION BRACKET"},
             {71, "LEFT DOTTED SUBSTITUTION BRACKET", "RIGHT DOTTED SUBSTITUTION BRACKET"},
             {72, "LEFT TRANSPOSITION BRACKET", "RIGHT TRANSPOSITION BRACKET"},
             {73, "RAISED SQUARE", "LEFT RAISED OMISSION BRACKET"},
             {80, "SOLIDUS", "SOLIDUS"},
             {81, "DOUBLE SOLIDUS OPERATOR", "DOUBLE SOLIDUS OPERATOR"},
             {82, "LEFT VERTICAL BAR WITH QUILL", "RIGHT VERTICAL BAR WITH QUILL"},
             {83, "RIGHT VERTICAL BAR WITH QUILL", "LEFT VERTICAL BAR WITH QUILL"},
             {84, "LEFT SIDEWAYS U BRACKET", "RIGHT SIDEWAYS U BRACKET"},
             {85, "LEFT DOUBLE PARENTHESIS", "RIGHT DOUBLE PARENTHESIS"},
         }},
        {"quasi_bracket_open_symbol", "quasi_bracket_close_symbol",
         "LESS-THAN SIGN", "GREATER-THAN SIGN",
         {
             {0, "COMBINING OVERLINE", "GREATER-THAN SIGN"},
             {1, "COMBINING LOW LINE", "GREATER-THAN SIGN"},
             {2, "REVERSED PRIME", "PRIME"},
             {3, "COMBINING DOUBLE INVERTED BREVE", "GREATER-THAN SIGN"},
             {4, "COMBINING DOUBLE BREVE BELOW", "GREATER-THAN SIGN"},
             {5, "COMBINING DOUBLE BREVE", "GREATER-THAN SIGN"},
             {8, "COMBINING DOUBLE LOW LINE", "GREATER-THAN SIGN"},
             {16, "REVERSED PRIME", "PRIME"},
             {17, "COMBINING DOUBLE LOW LINE", "GREATER-THAN SIGN"},
             {18, "COMBINING LONG STROKE OVERLAY", "GREATER-THAN SIGN"},
             {19, "REVERSED PRIME", "PRIME"},
             {31, "COMBINING LONG STROKE OVERLAY", "GREATER-THAN SIGN"},
             {32, "COMBINING LOW LINE", "GREATER-THAN SIGN"},
             {33, "SQUARE ROOT", "GREATER-THAN SIGN"},
             {70, "BLACK RIGHT-POINTING POINTER", "BLACK LEFT-POINTING POINTER"},
             {71, "LEFT PARENTHESIS", "RIGHT PARENTHESIS"},
             {72, "LEFT PARENTHESIS", "RIGHT PARENTHESIS"},
         }},
    };
    for (const table_pair &pair : pairs) {
        const table_info &opening = table_named(pair.opening_table);
        const table_info &closing = table_named(pair.closing_table);
        // The end is inclusive, hence the minus one: 61 quotation entries give the block 0-60. The
        // size used is the expected one, which the first test compares with the real length of the
        // span.
        named_block opening_block{0, static_cast<int32_t>(opening.size) - 1, {}};
        named_block closing_block{0, static_cast<int32_t>(closing.size) - 1, {}};
        // Splits each row into one name per table, so that both sides go through the same walk and
        // each failure names the table it is in.
        for (const named_row &row : pair.rows) {
            opening_block.names.push_back({row.n, row.opening});
            closing_block.names.push_back({row.n, row.closing});
        }
        expect_named_block(opening, opening_block, pair.opening_default);
        expect_named_block(closing, closing_block, pair.closing_default);
    }
}

// The Arabic-Indic digits one to nine, then zero.
TEST(SymbolTables, TextSymbols751To760AreTheArabicIndicDigits)
{
    for (int32_t n = 751; n <= 760; ++n) {
        const UChar32 cp = text_symbols[static_cast<std::size_t>(n)];
        SCOPED_TRACE(std::to_string(n) + " " + hex(cp));
        EXPECT_EQ(u_charType(cp), U_DECIMAL_DIGIT_NUMBER);
        // Digits of other scripts have the same type and digit values, an ASCII 1 for example, so
        // the block is what ties the entry to Arabic.
        EXPECT_EQ(ublock_getCode(cp), UBLOCK_ARABIC);
        // The modulo puts the zero at the end: 751 gives 1, 759 gives 9, and 760 gives 10 % 10 =
        // 0.
        EXPECT_EQ(u_charDigitValue(cp), (n - 750) % 10);
    }
}

// The combining marks are exactly where they are meant to be: the diacritical
// marks of the punctuation, the accents and musical marks among the text
// symbols, and the quasi-brackets' overlay marks and the two marks that are
// printed; no other entry of any table combines with the character before it.
TEST(SymbolTables, CombiningMarksOnlyWhereListed)
{
    // Only tables that have marks are given here. The numbers must ascend, because they are
    // compared with a list collected in table order.
    const struct {
        const char *table;
        std::vector<int32_t> marks;
    } expected[] = {
        {"punctuation", {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 91, 92, 93, 94, 95, 96, 97,
                         127, 128, 130, 147, 148, 149, 162, 170, 177, 178, 179, 180, 181, 182,
                         183, 184, 188}},
        {"text_symbols", {9, 19, 80, 531, 534, 562, 563, 564, 565}},
        {"quasi_bracket_open_symbol", {0, 1, 3, 4, 5, 8, 17, 18, 31, 32}},
    };
    // Collects the marks from the table itself and compares whole lists, so a missing mark and an
    // unexpected one both fail, and the message shows both lists.
    for (const table_info &t : all_tables()) {
        std::vector<int32_t> marks;
        for (std::size_t n = 0; n < t.entries.size(); ++n)
            if (u_charType(t.entries[n]) == U_NON_SPACING_MARK)
                marks.push_back(static_cast<int32_t>(n));
        // Stays empty for a table without a row above, such as the brackets, which means that a
        // single mark in it is a failure.
        std::vector<int32_t> want;
        for (const auto &e : expected)
            if (std::string(e.table) == t.name)
                want = e.marks;
        EXPECT_EQ(marks, want) << t.name;
    }
}

TEST(SymbolTables, TextSymbols1400To1499HoldTheDefault)
{
    // Both ends are included, 100 entries in all, and they lie within the 1530 entries of the
    // table.
    for (std::size_t n = 1400; n <= 1499; ++n)
        EXPECT_EQ(text_symbols[n], 0x0023) << n;
}

// Every entry is an assigned, printable character: no control, surrogate,
// private-use or unassigned code point; U+0021 is the smallest.
TEST(SymbolTables, EveryEntryIsAnAssignedCharacter)
{
    // Starts at the highest Unicode code point, so that the first entry examined can replace it.
    int32_t smallest = 0x10FFFF;
    for (const table_info &t : all_tables()) {
        for (std::size_t n = 0; n < t.entries.size(); ++n) {
            UChar32 cp = t.entries[n];
            SCOPED_TRACE(std::string(t.name) + "[" + std::to_string(n) + "] " + hex(cp));
            // An undefined code point ends the whole test here, before the remaining entries and
            // the final minimum are looked at.
            ASSERT_TRUE(u_isdefined(cp));
            int8_t type = u_charType(cp);
            EXPECT_NE(type, U_UNASSIGNED);
            EXPECT_NE(type, U_CONTROL_CHAR);
            EXPECT_NE(type, U_SURROGATE);
            EXPECT_NE(type, U_PRIVATE_USE_CHAR);
            smallest = std::min(smallest, cp);
        }
    }
    // The minimum also rules out a space, U+0020, which the category checks above would let
    // through. U+0021 itself is the EXCLAMATION MARK at punctuation number 4.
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
            // Everything that fits in 16 bits is skipped, so the checks below see only the entries
            // that need a surrogate pair in UTF-16.
            if (cp <= 0xFFFF)
                continue;
            SCOPED_TRACE(std::string(t.name) + "[" + std::to_string(n) + "] " + hex(cp));
            EXPECT_STREQ(t.name, "text_symbols");
            // The two single values are the Fraktur capitals M and S of text symbols 725 and 723.
            // The black-letter H at 724 is U+210C, inside the Basic Multilingual Plane, and never
            // gets this far.
            bool known = (cp >= 0x10110 && cp <= 0x1018A) || (cp >= 0x1D200 && cp <= 0x1D245) ||
                         cp == 0x1D510 || cp == 0x1D516;
            EXPECT_TRUE(known);
        }
    }
}

// Ties the list of overlay numbers to the two quasi-bracket tables: the number of an overlay must
// open with a combining mark and close with the default.
TEST(SymbolTables, OverlayMarksAreNonSpacingMarks)
{
    // Quasi-brackets 31 and 32 open with combining marks too but are not overlay numbers, so this
    // list is shorter than the one in CombiningMarksOnlyWhereListed.
    const int32_t expected_numbers[] = {0, 1, 3, 4, 5, 8, 17, 18};
    // With both end iterators given, std::equal also compares the lengths, so an extra or a
    // missing number fails. It has to stop the test, because the numbers are used as indices below
    // without a range check.
    ASSERT_TRUE(std::equal(overlay_numbers.begin(), overlay_numbers.end(),
                           std::begin(expected_numbers), std::end(expected_numbers)));
    for (int32_t n : overlay_numbers) {
        SCOPED_TRACE(n);
        const auto entry = static_cast<std::size_t>(n); // one of the numbers checked above
        EXPECT_EQ(u_charType(quasi_bracket_open_symbol[entry]), U_NON_SPACING_MARK)
            << hex(quasi_bracket_open_symbol[entry]);
        // An overlay is closed by any ">", so its closing entry is never printed.
        EXPECT_EQ(quasi_bracket_close_symbol[entry], 0x003E);
    }
}

} // namespace
