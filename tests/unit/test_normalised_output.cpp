// The normalised output of --nfc and --nfd: whatever the pieces in which the
// converted text reaches the normaliser, the bytes written are those of
// ICU's normalisation of the whole text. (The binary's normalised output of
// the corpus files is tested in tests/programs/test_normalised_corpus.cpp.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include "icu_normal_form.h"
#include "morva.h"
#include "files.h"
#include "quotation.h"
#include "symbol_tables.h"
#include "translator/kernels/kernels.h"
#include "translator/tables.h"

namespace {

using test_support::icu_normal_form;
using test_support::read_file;

// A scratch directory of one test; t / "name" is the path of a file in it.
struct TempDir {
    test_support::ScratchDirectory scratch;
    std::string operator/(const std::string &name) const { return (scratch / name).string(); }
};

// How the normaliser is told what may need normalising: not at all (every
// character may, as when the reference path produced the text), or by a
// note at each character that ICU says the normal form may change or that
// may change what comes before it, as the converter notes its combining
// marks and symbols on the fast paths. (With --nfd the normaliser
// decomposes the Greek letters between the notes itself.)
enum class notes { none, every_unstable_character };

// True when the normal form neither changes the character nor lets it
// interact with what comes before it, by ICU's character properties:
// combining class 0 and quick check "yes".
bool stable_in(int32_t form, UChar32 c)
{
    const UProperty check = form == NORMAL_NFD ? UCHAR_NFD_QUICK_CHECK : UCHAR_NFC_QUICK_CHECK;
    return c >= 0 && u_getCombiningClass(c) == 0 && u_getIntPropertyValue(c, check) == UNORM_YES;
}

// The start of every character (and stray byte) of text that is not
// stable_in the form.
std::vector<int32_t> unstable_characters(const std::string &text, int32_t form)
{
    std::vector<int32_t> starts;
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c;
        U8_NEXT(bytes, at, length, c);
        if (!stable_in(form, c))
            starts.push_back(start);
    }
    return starts;
}

// Feeds text to the normaliser in the pieces that the cut positions give,
// as the driver's write-out does, and returns what reached the output.
std::string normalise_in_pieces(const std::string &text, const std::vector<size_t> &cuts, int32_t form,
                                const std::string &scratch, notes noted = notes::none)
{
    reset_state();
    opt_normal_form = form;
    fast_paths = noted == notes::none ? 0 : 1;
    EXPECT_EQ(start_normaliser(), 0);
    EXPECT_EQ(converter_notes_spans(), noted != notes::none);
    const std::vector<int32_t> marks =
        noted == notes::none ? std::vector<int32_t>{} : unstable_characters(text, form);
    output_fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<size_t> ends = cuts;
    ends.push_back(text.size());
    size_t from = 0;
    for (size_t end : ends) {
        for (int32_t mark : marks)
            if (static_cast<size_t>(mark) >= from && static_cast<size_t>(mark) < end)
                note_unnormalised(mark - static_cast<int32_t>(from));
        EXPECT_EQ(write_normalised(text.data() + from, static_cast<int32_t>(end - from)), 0);
        from = end;
    }
    EXPECT_EQ(flush_normalised(), 0);
    close(output_fd);
    output_fd = -1;
    return read_file(scratch);
}

// Texts where a cut in the wrong place changes the result: letters with
// marks to compose or decompose, marks out of canonical order (a dot below
// after an acute), a Hangul syllable made of two jamo, the Greek oxia
// forms, and bytes that are not well-formed UTF-8 (a lone 0xFF, a
// character cut short) between them.
const std::vector<std::string> FIXTURES = {
    "a\xCC\x81\xCC\xA3 e\xCC\x88",
    "\xE1\xBD\xB1\xE1\xBD\xB3\xCE\xB1\xCC\x93\xCC\x81\xCD\x85",
    "\xE1\x84\x80\xE1\x85\xA1 o\xCC\x9B\xCC\x81",
    "x\xFF\xCC\x81y\xE1\x80z\xCC\x81\n\xCC\xB2",
};

// The characters of UTF-8 bytes that the converter writes: each must be
// stable_in NFC. Returns the first that is not, or "" when all are.
std::string first_unstable(const std::string &bytes)
{
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(b, at, length, c);
        if (!stable_in(NORMAL_NFC, c)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
            return hex;
        }
    }
    return "";
}

std::string bytes_of(const utf8_form &form)
{
    return std::string(form.bytes.data(), static_cast<size_t>(form.length));
}

// The first length bytes stored in the low bytes of a table entry.
std::string bytes_of(uint64_t entry, int32_t length)
{
    std::string s;
    for (int32_t i = 0; i < length; i++)
        s += static_cast<char>((entry >> (8 * i)) & 0xFF);
    return s;
}

// The pieces the converter writes from tables whatever the normal form:
// the fixed characters of both text states, the Roman letters, the
// capitals of other bytes, the sigma forms and the quotation marks.
void add_pieces_of_every_form(std::vector<std::pair<std::string, std::string>> &written)
{
    for (size_t b = 0; b < 256; b++) {
        written.push_back({"Greek fixed " + std::to_string(b), bytes_of(greek_bytes.fixed_form[b])});
        written.push_back({"Roman fixed " + std::to_string(b), bytes_of(roman_bytes.fixed_form[b])});
        if (roman_plain.code[b] <= PLAIN_FORM_MAX)
            written.push_back({"Roman " + std::to_string(b), bytes_of(roman_plain.bytes[b], roman_plain.code[b])});
        const uint64_t capital = capital_letters.entry[b];
        if ((capital >> 32) <= PLAIN_FORM_MAX)
            written.push_back({"capital " + std::to_string(b),
                               bytes_of(capital, static_cast<int32_t>(capital >> 32))});
    }
    for (int32_t n = 0; n < 100; n++) {
        written.push_back({"sigma " + std::to_string(n), bytes_of(utf8_form_of(sigma_of_number(n)))});
        written.push_back({"capital sigma " + std::to_string(n), bytes_of(utf8_form_of(capital_sigma(n)))});
    }
    written.push_back({"sigma forms", bytes_of(SMALL_SIGMA_FORM) + bytes_of(FINAL_SIGMA_FORM)});
    for (int32_t n = 0; n < QUOTATION_NUMBERS; n++)
        for (const auto *marks : {&quotation_open_symbol, &quotation_close_symbol})
            written.push_back({"quotation " + std::to_string(n),
                               bytes_of(utf8_form_of((*marks)[static_cast<size_t>(n)]))});
}

TEST(NormalisedOutput, WhatTheConverterWritesUnnotedWithNfcIsNfcByIcu)
{
    // With --nfc on the fast paths only combining marks, overlays and the
    // symbols that ICU says NFC may change are noted (and normalised by
    // ICU); everything else the converter writes goes out as it is. So
    // every character of the tables it then writes from must be NFC on its
    // own and unable to interact with what precedes it, by ICU: the tonos
    // forms of the vowels and capitals, the byte pairs of the Greek loop
    // built from them, the fixed characters of both text states, the Roman
    // letters, the capitals of other bytes, the sigma forms, and the
    // quotation marks that the Greek loop writes itself.
    std::vector<std::pair<std::string, std::string>> written; // what, bytes
    for (const vowel_form_table *table : {&tonos_vowel_forms, &tonos_capital_vowel_forms})
        for (size_t row = VOWEL_ROW_FIRST; row < VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT; row++)
            for (size_t set = 0; set < VOWEL_SETS; set++)
                written.push_back({"vowel form " + std::to_string(row) + "/" + std::to_string(set),
                                   bytes_of(table->form[row][set])});
    for (size_t index = 0; index < PAIR_COUNT; index++)
        if (tonos_greek_pairs.step[index] >= 0)
            written.push_back({"pair " + std::to_string(index),
                               bytes_of(tonos_greek_pairs.bytes[index], tonos_greek_pairs.step[index])});
    add_pieces_of_every_form(written);
    size_t bytes_seen = 0;
    std::string all;
    for (const auto &[what, bytes] : written) {
        EXPECT_EQ(first_unstable(bytes), "") << what;
        bytes_seen += bytes.size();
        all += bytes;
    }
    // The pairs alone write some 40,000 bytes: the tables were all read.
    EXPECT_GT(bytes_seen, 40000u);
}

std::string bytes_of(const decomposed_form &form)
{
    return std::string(form.bytes.data(), static_cast<size_t>(form.length));
}

// Why the bytes that the converter writes as one piece with --nfd are not
// fit to go out as they are next to any other such piece: not ICU's NFD,
// or beginning with a character that is not a starter NFD leaves alone
// (which the marks before it could reorder or that could change with
// them). "" when they are fit.
std::string unfit_for_nfd(const std::string &bytes)
{
    if (icu_normal_form(bytes, NORMAL_NFD) != bytes)
        return "not NFD";
    if (bytes.empty())
        return "";
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    int32_t at = 0;
    UChar32 c;
    U8_NEXT(b, at, static_cast<int32_t>(bytes.size()), c);
    return stable_in(NORMAL_NFD, c) ? "" : "begins with a mark";
}

TEST(NormalisedOutput, WhatTheConverterWritesUnnotedWithNfdIsNfdByIcu)
{
    // With --nfd on the fast paths the converter writes the vowels and
    // capitals decomposed, and only what it notes goes through ICU. So
    // every piece of the tables it then writes from must be NFD and begin
    // with a starter: the decomposed vowel and capital forms, the byte
    // pairs of the Greek loop built from them (both readings), the fixed
    // characters of both text states, the Roman letters, the capitals of
    // other bytes, the sigma forms and the quotation marks.
    std::vector<std::pair<std::string, std::string>> written; // what, bytes
    for (const decomposed_vowel_table *table : {&decomposed_vowel_forms, &decomposed_capital_vowel_forms})
        for (size_t row = VOWEL_ROW_FIRST; row < VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT; row++)
            for (size_t set = 0; set < VOWEL_SETS; set++)
                written.push_back({"vowel form " + std::to_string(row) + "/" + std::to_string(set),
                                   bytes_of(table->form[row][set])});
    for (const greek_pair_table *pairs : {&decomposed_greek_pairs, &lower_case_decomposed_greek_pairs})
        for (size_t index = 0; index < PAIR_COUNT; index++)
            if (pairs->step[index] >= 0)
                written.push_back({"pair " + std::to_string(index),
                                   bytes_of(pairs->bytes[index], pairs->step[index])});
    add_pieces_of_every_form(written);
    size_t marks_seen = 0;
    std::string all;
    for (const auto &[what, bytes] : written) {
        EXPECT_EQ(unfit_for_nfd(bytes), "") << what;
        marks_seen += bytes.find('\xCC') != std::string::npos || bytes.find('\xCD') != std::string::npos;
        all += bytes;
    }
    // Some 330 of the pieces hold combining marks (the vowel forms with
    // diacritics, and the pairs of a vowel and one): the decomposed tables
    // were read.
    EXPECT_GT(marks_seen, 300u);
    // Unnoted, the text goes out as it is, whole and in pieces: ICU's NFD.
    TempDir t;
    std::vector<size_t> cuts;
    for (size_t cut = 4099; cut < all.size(); cut += 4099)
        cuts.push_back(cut);
    const std::string expected = icu_normal_form(all, NORMAL_NFD);
    EXPECT_EQ(normalise_in_pieces(all, {}, NORMAL_NFD, t / "out", notes::every_unstable_character), expected);
    EXPECT_EQ(normalise_in_pieces(all, cuts, NORMAL_NFD, t / "out", notes::every_unstable_character), expected);
}

TEST(NormalisedOutput, TonosFormsAreTheNfcOfThePlainForms)
{
    // --nfc writes the tonos forms where the plain output has the oxia
    // forms: for every vowel and capital and every diacritic set, ICU's NFC
    // of the plain form is the tonos form.
    for (const auto &[plain, tonos] : {std::pair{&vowel_forms, &tonos_vowel_forms},
                                       std::pair{&capital_vowel_forms, &tonos_capital_vowel_forms}})
        for (size_t row = VOWEL_ROW_FIRST; row < VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT; row++)
            for (size_t set = 0; set < VOWEL_SETS; set++)
                EXPECT_EQ(icu_normal_form(bytes_of(plain->form[row][set]), NORMAL_NFC),
                          bytes_of(tonos->form[row][set]))
                    << "row " << row << ", set " << set;
}

TEST(NormalisedOutput, DecomposedFormsAreTheNfdOfThePlainAndTonosForms)
{
    // --nfd writes the decomposed forms where the output has the plain (or,
    // with -U, the tonos) forms: for every vowel and capital and every
    // diacritic set, ICU's NFD of either is the decomposed form.
    for (const auto &[decomposed, plain, tonos] :
         {std::tuple{&decomposed_vowel_forms, &vowel_forms, &tonos_vowel_forms},
          std::tuple{&decomposed_capital_vowel_forms, &capital_vowel_forms, &tonos_capital_vowel_forms}})
        for (size_t row = VOWEL_ROW_FIRST; row < VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT; row++)
            for (size_t set = 0; set < VOWEL_SETS; set++) {
                const std::string expected = bytes_of(decomposed->form[row][set]);
                EXPECT_EQ(icu_normal_form(bytes_of(plain->form[row][set]), NORMAL_NFD), expected)
                    << "row " << row << ", set " << set;
                EXPECT_EQ(icu_normal_form(bytes_of(tonos->form[row][set]), NORMAL_NFD), expected)
                    << "row " << row << ", set " << set << " (-U)";
            }
}

// Converted text as it reaches the normaliser with --nfc on the fast
// paths: the tonos forms, Roman letters with their marks (two of them out
// of canonical order), an overlay mark after every character, a U+0374
// that NFC replaces, and marks at the very start.
const std::string CONVERTED = "\xCC\x81\xCE\xAC\xE1\xBC\x84 e\xCC\x81\xCC\xA3x\xCC\xB2\n\xCC\xB2\xCD\xB4" "a";

TEST(NormalisedOutput, EveryTwoCutsGiveTheWholeTextsNormalForm)
{
    TempDir t;
    struct Run {
        int32_t form;
        notes noted;
    };
    std::vector<std::string> noted_texts = FIXTURES;
    noted_texts.push_back(CONVERTED);
    for (const Run run : {Run{NORMAL_NFC, notes::none}, Run{NORMAL_NFD, notes::none},
                          Run{NORMAL_NFC, notes::every_unstable_character},
                          Run{NORMAL_NFD, notes::every_unstable_character}}) {
        for (const auto &text : run.noted == notes::none ? FIXTURES : noted_texts) {
            const std::string expected = icu_normal_form(text, run.form);
            for (size_t i = 0; i <= text.size(); i++) {
                for (size_t j = i; j <= text.size(); j++) {
                    ASSERT_EQ(normalise_in_pieces(text, {i, j}, run.form, t / "out", run.noted), expected)
                        << "form " << run.form << (run.noted == notes::none ? "" : ", noted") << ", cuts at " << i
                        << " and " << j << " of \"" << text << "\"";
                }
            }
        }
    }
}

TEST(NormalisedOutput, TextWithoutNotesIsWrittenAsItIs)
{
    // What the converter does not note is taken to be NFC and goes out
    // untouched: here an oxia form, which NFC would replace. (It shows that
    // the notes, not a pass of ICU over everything, decide; the converter
    // never writes an oxia form unnoted with --nfc.)
    TempDir t;
    reset_state();
    opt_normal_form = NORMAL_NFC;
    ASSERT_EQ(start_normaliser(), 0);
    ASSERT_TRUE(converter_notes_spans());
    output_fd = open((t / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string text = "\xE1\xBD\xB1 e\xCC\x81";
    note_unnormalised(static_cast<int32_t>(text.size()) - 2);
    EXPECT_EQ(write_normalised(text.data(), static_cast<int32_t>(text.size())), 0);
    EXPECT_EQ(flush_normalised(), 0);
    close(output_fd);
    output_fd = -1;
    reset_state();
    EXPECT_EQ(read_file(t / "out"), "\xE1\xBD\xB1 \xC3\xA9");
}

TEST(NormalisedOutput, LongRunWithoutBoundaryIsWrittenWhole)
{
    // 100,000 acutes after one letter have no normalisation boundary
    // between them, more than the normaliser holds back (and, noted, more
    // notes than it keeps for one piece): it still writes all of them, in
    // the form of the whole text.
    TempDir t;
    std::string text = "a";
    for (int i = 0; i < 100000; i++)
        text += "\xCC\x81";
    text += "b";
    std::vector<size_t> cuts;
    for (size_t cut = 1001; cut < text.size(); cut += 1001)
        cuts.push_back(cut);
    for (int32_t form : {NORMAL_NFC, NORMAL_NFD})
        EXPECT_EQ(normalise_in_pieces(text, cuts, form, t / "out"), icu_normal_form(text, form)) << form;
    EXPECT_EQ(normalise_in_pieces(text, cuts, NORMAL_NFC, t / "out", notes::every_unstable_character),
              icu_normal_form(text, NORMAL_NFC));
    // One piece with a note at every acute.
    EXPECT_EQ(normalise_in_pieces(text, {}, NORMAL_NFC, t / "out", notes::every_unstable_character),
              icu_normal_form(text, NORMAL_NFC));
}

// Text as the converter writes it, unnoted, with --nfd: every vowel form of
// the four tables (plain and tonos, small and capital) after a gap of 0 to
// 70 ASCII bytes, so that the characters fall at every place of a window
// and across its end; with stray_bytes, a lead byte of Greek Extended
// without the rest of its character after some of them, and a text that
// ends in a lead byte.
std::string converted_for_nfd(bool stray_bytes)
{
    std::string text;
    size_t gap = 0;
    for (int round = 0; round < 3; round++)
        for (const vowel_form_table *table :
             {&vowel_forms, &capital_vowel_forms, &tonos_vowel_forms, &tonos_capital_vowel_forms})
            for (size_t row = VOWEL_ROW_FIRST; row < VOWEL_ROW_FIRST + ACCENTED_CHAR_COUNT; row++)
                for (size_t set = 0; set < VOWEL_SETS; set++) {
                    text += std::string(gap, static_cast<char>('a' + gap % 26));
                    gap = (gap + 7) % 71;
                    text += bytes_of(table->form[row][set]);
                    if (stray_bytes && set % 5 == 0)
                        text += set % 2 == 0 ? "\xE1" : "\xE1\xBC";
                }
    return stray_bytes ? text + "\xCE" : text;
}

// What the normaliser writes of text, unnoted, with --nfd on the fast
// paths and -V (where the converter writes the plain forms and the
// normaliser decomposes them by the table), in pieces of 4099 bytes.
std::string decomposed_unnoted(const std::string &text, const std::string &scratch)
{
    reset_state();
    opt_normal_form = NORMAL_NFD;
    opt_verbose = 1;
    EXPECT_EQ(start_normaliser(), 0);
    EXPECT_TRUE(converter_notes_spans());
    output_fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (size_t from = 0; from < text.size(); from += 4099) {
        const size_t count = std::min<size_t>(4099, text.size() - from);
        EXPECT_EQ(write_normalised(text.data() + from, static_cast<int32_t>(count)), 0);
    }
    EXPECT_EQ(flush_normalised(), 0);
    close(output_fd);
    output_fd = -1;
    reset_state();
    return read_file(scratch);
}

TEST(NormalisedOutput, EveryNfdKernelDecomposesAsTheTableLoop)
{
    // The NFD window kernels write what the table loop writes (each one the
    // machine runs), and that is ICU's NFD of the text.
    TempDir t;
    const text_kernel before = text_kernel_in_use();
    ASSERT_TRUE(use_text_kernel(text_kernel::off));
    EXPECT_EQ(nfd_window_kernel_in_use(), nullptr);
    const std::string plain = converted_for_nfd(false);
    const std::string stray = converted_for_nfd(true);
    const std::string by_table = decomposed_unnoted(plain, t / "out");
    EXPECT_EQ(by_table, icu_normal_form(plain, NORMAL_NFD));
    const std::string stray_by_table = decomposed_unnoted(stray, t / "out");
    int32_t compared = 0;
    for (int32_t k = 1; k < TEXT_KERNEL_COUNT; k++) {
        const auto kernel = static_cast<text_kernel>(k);
        if (!use_text_kernel(kernel))
            continue;
        ASSERT_NE(nfd_window_kernel_in_use(), nullptr) << text_kernel_name(kernel);
        EXPECT_EQ(decomposed_unnoted(plain, t / "out"), by_table) << text_kernel_name(kernel);
        EXPECT_EQ(decomposed_unnoted(stray, t / "out"), stray_by_table) << text_kernel_name(kernel);
        compared++;
    }
    use_text_kernel(before);
    std::printf("NFD kernels compared with the table loop: %d\n", compared);
}

} // namespace
