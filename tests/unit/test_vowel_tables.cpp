// The vowel tables against Unicode's own data, as ICU knows it: the bare
// letters by their character names, every other entry by canonical
// composition and decomposition of the letter with the marks of its index.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "vowel_tables.h"

namespace {

struct vowel_table_case {
    const char *table_name;
    const std::array<int32_t, VOWEL_TABLE_SIZE> *table;
    const char *letter_name; // the Unicode name of the bare letter
};

const vowel_table_case vowel_table_cases[] = {
    {"alpha", &alpha, "GREEK SMALL LETTER ALPHA"},
    {"Alpha", &Alpha, "GREEK CAPITAL LETTER ALPHA"},
    {"epsilon", &epsilon, "GREEK SMALL LETTER EPSILON"},
    {"Epsilon", &Epsilon, "GREEK CAPITAL LETTER EPSILON"},
    {"eta", &eta, "GREEK SMALL LETTER ETA"},
    {"Eta", &Eta, "GREEK CAPITAL LETTER ETA"},
    {"iota", &iota, "GREEK SMALL LETTER IOTA"},
    {"Iota", &Iota, "GREEK CAPITAL LETTER IOTA"},
    {"omicron", &omicron, "GREEK SMALL LETTER OMICRON"},
    {"Omicron", &Omicron, "GREEK CAPITAL LETTER OMICRON"},
    {"ypsilon", &ypsilon, "GREEK SMALL LETTER UPSILON"},
    {"Ypsilon", &Ypsilon, "GREEK CAPITAL LETTER UPSILON"},
    {"omega", &omega, "GREEK SMALL LETTER OMEGA"},
    {"Omega", &Omega, "GREEK CAPITAL LETTER OMEGA"},
    {"rho", &rho, "GREEK SMALL LETTER RHO"},
    {"Rho", &Rho, "GREEK CAPITAL LETTER RHO"},
};

constexpr UChar32 SMOOTH = 0x0313;    // combining comma above (psili)
constexpr UChar32 ROUGH = 0x0314;     // combining reversed comma above (dasia)
constexpr UChar32 DIAERESIS = 0x0308; // combining diaeresis (dialytika)
constexpr UChar32 GRAVE = 0x0300;     // varia
constexpr UChar32 ACUTE = 0x0301;     // oxia, tonos
constexpr UChar32 PERISPOMENI = 0x0342;
constexpr UChar32 YPOGEGRAMMENI = 0x0345;

UChar32 letter_by_name(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 c = u_charFromName(U_UNICODE_CHAR_NAME, name, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << name;
    return c;
}

// The letter followed by the combining marks that the index names, in
// canonical order: breathing or diaeresis, accent, iota subscript.
icu::UnicodeString letter_with_marks(UChar32 letter, int32_t index)
{
    static constexpr UChar32 breathing_marks[] = {0, SMOOTH, ROUGH, DIAERESIS};
    static constexpr UChar32 accent_marks[] = {0, GRAVE, ACUTE, PERISPOMENI};
    icu::UnicodeString s(letter);
    if (breathing_marks[index & 3] != 0)
        s.append(breathing_marks[index & 3]);
    if (accent_marks[(index >> 2) & 3] != 0)
        s.append(accent_marks[(index >> 2) & 3]);
    if (index & 16)
        s.append(YPOGEGRAMMENI);
    return s;
}

// The -U entries: tonos, dialytika, dialytika with tonos.
icu::UnicodeString letter_with_tonos_marks(UChar32 letter, int32_t index)
{
    icu::UnicodeString s(letter);
    if (index == 33 || index == 34)
        s.append(DIAERESIS);
    if (index == 32 || index == 34)
        s.append(ACUTE);
    return s;
}

const icu::Normalizer2 &nfc()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *n = icu::Normalizer2::getNFCInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    return *n;
}

const icu::Normalizer2 &nfd()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *n = icu::Normalizer2::getNFDInstance(status);
    EXPECT_TRUE(U_SUCCESS(status));
    return *n;
}

icu::UnicodeString normalized(const icu::Normalizer2 &form, const icu::UnicodeString &s)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out = form.normalize(s, status);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

// The single code point a string consists of, or -1 when it has more or fewer.
UChar32 single_code_point(const icu::UnicodeString &s)
{
    return s.countChar32() == 1 ? s.char32At(0) : -1;
}

std::string hex(UChar32 c)
{
    char buf[16];
    snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// The Unicode name of a character, "" when it has none.
std::string char_name(UChar32 c)
{
    char buf[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(c, U_UNICODE_CHAR_NAME, buf, sizeof buf, &status);
    return U_SUCCESS(status) ? std::string(buf, static_cast<size_t>(length)) : std::string();
}

bool name_has(UChar32 c, const char *word) { return char_name(c).find(word) != std::string::npos; }

bool in_greek_and_coptic(UChar32 c) { return c >= 0x0370 && c <= 0x03FF; }
bool in_greek_extended(UChar32 c) { return c >= 0x1F00 && c <= 0x1FFF; }

TEST(VowelTables, EntryZeroIsTheBareLetter)
{
    for (const vowel_table_case &t : vowel_table_cases)
        EXPECT_EQ((*t.table)[0], letter_by_name(t.letter_name)) << t.table_name;
}

// Entries 1-31: the precomposed character of letter + marks, taken from
// Greek Extended where Unicode has both an oxia and a tonos form (NFC picks
// the tonos one, so those entries are compared by decomposition), and 0
// exactly where Unicode has no precomposed character.
TEST(VowelTables, EntriesOneToThirtyOneAreTheCanonicalCompositions)
{
    for (const vowel_table_case &t : vowel_table_cases) {
        const UChar32 letter = letter_by_name(t.letter_name);
        for (int32_t i = 1; i <= 31; i++) {
            SCOPED_TRACE(std::string(t.table_name) + "[" + std::to_string(i) + "]");
            const int32_t entry = (*t.table)[i];
            const icu::UnicodeString marked = letter_with_marks(letter, i);
            const UChar32 composed = single_code_point(normalized(nfc(), marked));

            if (std::string(t.table_name) == "Omega" && i == ACCENT_CIRCUMFLEX) {
                // The stand-in: capital omega with perispomeni does not exist.
                EXPECT_EQ(composed, -1);
                EXPECT_EQ(entry, letter);
                continue;
            }
            if (entry == 0) {
                EXPECT_EQ(composed, -1) << "Unicode has " << hex(composed);
                continue;
            }
            EXPECT_EQ(normalized(nfd(), icu::UnicodeString(static_cast<UChar32>(entry))),
                      normalized(nfd(), marked))
                << hex(entry) << " does not decompose to the letter and the marks";
            // An acute is taken as oxia: NFC would give the tonos letter.
            if (((i >> 2) & 3) == 2) {
                EXPECT_TRUE(name_has(entry, " OXIA")) << hex(entry) << " " << char_name(entry);
            }
            if (entry != composed) {
                // Only the oxia twin of a tonos letter may differ from NFC.
                EXPECT_TRUE(in_greek_extended(entry)) << hex(entry);
                EXPECT_TRUE(in_greek_and_coptic(composed)) << hex(composed);
                EXPECT_EQ((i >> 2) & 3, 2) << hex(entry) << " differs from NFC " << hex(composed)
                                           << " without an acute";
            }
        }
    }
}

// Entries 32-34 (-U): the tonos, dialytika and dialytika-with-tonos letters
// of the Greek and Coptic block, 0 where that block has none.
TEST(VowelTables, TonosEntriesComeFromTheGreekAndCopticBlock)
{
    for (const vowel_table_case &t : vowel_table_cases) {
        const UChar32 letter = letter_by_name(t.letter_name);
        for (int32_t i = ACCENT_TONOS; i <= ACCENT_DIALYTIKA_TONOS; i++) {
            SCOPED_TRACE(std::string(t.table_name) + "[" + std::to_string(i) + "]");
            const int32_t entry = (*t.table)[i];
            const icu::UnicodeString marked = letter_with_tonos_marks(letter, i);
            const UChar32 composed = single_code_point(normalized(nfc(), marked));
            if (entry == 0) {
                EXPECT_FALSE(composed != -1 && in_greek_and_coptic(composed))
                    << "the Greek and Coptic block has " << hex(composed);
                continue;
            }
            EXPECT_TRUE(in_greek_and_coptic(entry)) << hex(entry);
            if (i != ACCENT_DIALYTIKA) {
                EXPECT_TRUE(name_has(entry, " TONOS")) << hex(entry) << " " << char_name(entry);
            }
            EXPECT_EQ(normalized(nfd(), icu::UnicodeString(static_cast<UChar32>(entry))),
                      normalized(nfd(), marked))
                << hex(entry);
        }
    }
}

} // namespace
