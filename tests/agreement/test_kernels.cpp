// The window kernels: which ones the harness compares (printed, so that a
// test log says which kernels a machine checked), the test hook that
// forces them, the contract of a kernel taken on its own (it takes
// ordinary text, never a byte that needs the rules, and hands back at a
// clean cut), and generated text made of the bytes that the kernels tell
// apart, in windows at every offset, through the agreement harness; for
// the Greek and the Roman kernel.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_same_as_reference.h"
#include "morva.h"
#include "translator/kernels/kernels.h"
#include "translator/kernels/window_tables.h"
#include "translator/tables.h"

namespace {

using agreement::Words;

TEST(Kernels, EachAvailableKernelIsCompared)
{
    const std::vector<text_kernel> kernels = agreement::kernels_to_compare();
    std::printf("kernels compared with the reference path: %s (in use by default: %s)\n",
                agreement::kernel_names(kernels).c_str(), text_kernel_name(text_kernel_in_use()));
    RecordProperty("kernels", agreement::kernel_names(kernels));
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(kernels.front(), text_kernel::off);
    // The compared kernels are available ones, the widest among them
    // (MORVA_AGREEMENT_KERNELS=ends leaves out only those between).
    text_kernel widest = text_kernel::off;
    for (int32_t k = 0; k < TEXT_KERNEL_COUNT; k++)
        if (text_kernel_available(static_cast<text_kernel>(k)))
            widest = static_cast<text_kernel>(k);
    EXPECT_EQ(kernels.back(), widest);
    for (const text_kernel kernel : kernels)
        EXPECT_TRUE(text_kernel_available(kernel)) << text_kernel_name(kernel);
    for (int32_t k = 0; k < TEXT_KERNEL_COUNT; k++) {
        const auto kernel = static_cast<text_kernel>(k);
        const bool available = text_kernel_available(kernel);
        const agreement::kernel_in_force forced(kernel);
        // Forcing works exactly for the kernels the machine runs; the
        // others leave the kernel in use as it was.
        EXPECT_EQ(text_kernel_in_use() == kernel, available) << text_kernel_name(kernel);
        EXPECT_EQ(greek_window_kernel_in_use() != nullptr, available && kernel != text_kernel::off)
            << text_kernel_name(kernel);
        // The NFD and the Roman kernel follow the forced choice.
        if (available) {
            EXPECT_EQ(nfd_window_kernel_in_use(), nfd_window_for(kernel)) << text_kernel_name(kernel);
            EXPECT_EQ(roman_window_kernel_in_use(), roman_window_for(kernel)) << text_kernel_name(kernel);
        }
    }
}

// Greek text without any byte that needs the rules: letters, vowels with
// runs of one to three diacritics, capitals with diacritics before or
// after the letter, both sigma forms, punctuation and plain line starts.
const std::string ORDINARY =
    "MH=NIN A)/EIDE QEA\\ *PHLHI+A/DEW *)AXILH=OS OU)LOME/NHN, H(\\ MURI/' *)AXAIOI=S A)/LGE' E)/QHKE,"
    "\x80POLLA\\S D' I)FQI/MOUS YUXA\\S *)/AI+DI PROI+/AYEN H(RW/WN, AU)TOU\\S DE\\ E(LW/RIA TEU=XE KU/NESSIN"
    "\x80OI)WNOI=SI/ TE PA=SI, *DIO\\S D' E)TELEI/ETO BOULH/, E)C OU(= DH\\ TA\\ PRW=TA DIASTH/THN E)RI/SANTE";

// Puts text into a fresh chunk at position at.
void place(const std::string &text, int32_t at)
{
    reset_state();
    std::memset(input_buffer, 0, sizeof input_buffer);
    std::memcpy(input_buffer + at, text.data(), text.size());
}

struct kernel_run {
    int32_t taken;
    int32_t out;
    int32_t line_starts;
};

kernel_run run_kernel(text_kernel kernel, int32_t from, int32_t limit, const window_form_table &forms)
{
    const greek_window_kernel take = greek_window_for(kernel);
    const kernel_cursor c = take(input_buffer + from, input_buffer + limit, output_buffer, forms, true, nullptr);
    return {static_cast<int32_t>(c.p - input_buffer) - from, static_cast<int32_t>(c.out - output_buffer), c.line_starts};
}

// The bytes that a kernel leaves to the pair loop, each placed in the
// middle of ordinary text (a NUL after a consonant: after a vowel it
// belongs to the vowel's diacritics); with the decomposed forms of --nfd
// also the runs out of canonical order, two diacritics of one field, a NUL
// in a run, the sets that decompose otherwise (no such character), a
// capital with diacritics after its letter or of a letter that is no
// vowel.
const std::vector<std::string> RULE_BYTES = {"$", "&", "\"", "-", "#", "[", "*S", "S1", "S)", "*$", "N)", "A)/=|+",
                                             "\x81", "\x80\x80", "N" + std::string(1, '\0')};
const std::vector<std::string> DECOMPOSED_RULE_BYTES = {
    "A/)", "W|=", "H=(", "A)(", "I/+", "O//", "A)" + std::string(1, '\0') + "/", "E=", "O|", "R/", "U|", "A+",
    "*A)", "*)B", "*)/E="};

void expect_kernel_stops_before_rule_bytes(text_kernel kernel, const window_form_table &forms,
                                           const std::vector<std::string> &rule_bytes)
{
    const int32_t at = 100;
    place(ORDINARY, at);
    const int32_t end = at + static_cast<int32_t>(ORDINARY.size());
    const kernel_run whole = run_kernel(kernel, at, end, forms);
    // All but the last window's worth.
    EXPECT_GT(whole.taken, static_cast<int32_t>(ORDINARY.size()) - 64 - 8);
    EXPECT_EQ(whole.line_starts, 2);
    EXPECT_GT(whole.out, whole.taken);
    for (const std::string &rule : rule_bytes) {
        for (const size_t where : {size_t{20}, size_t{70}, size_t{131}}) {
            const std::string text = ORDINARY.substr(0, where) + rule + ORDINARY.substr(where);
            place(text, at);
            const kernel_run r = run_kernel(kernel, at, at + static_cast<int32_t>(text.size()), forms);
            EXPECT_LE(r.taken, static_cast<int32_t>(where)) << agreement::show(rule) << " at " << where;
            // A clean cut: no diacritic, and never inside a capital.
            const unsigned char next = input_buffer[at + r.taken];
            EXPECT_FALSE(is_greek_diacritic(next)) << agreement::show(rule) << " at " << where;
            EXPECT_NE(input_buffer[at + r.taken - 1], '*') << agreement::show(rule) << " at " << where;
        }
    }
}

TEST(Kernels, TakeOrdinaryTextAndStopBeforeEveryRuleByte)
{
    std::vector<std::string> decomposed_rule_bytes = RULE_BYTES;
    decomposed_rule_bytes.insert(decomposed_rule_bytes.end(), DECOMPOSED_RULE_BYTES.begin(),
                                 DECOMPOSED_RULE_BYTES.end());
    for (const text_kernel kernel : agreement::kernels_to_compare()) {
        if (kernel == text_kernel::off)
            continue;
        SCOPED_TRACE(text_kernel_name(kernel));
        expect_kernel_stops_before_rule_bytes(kernel, window_forms, RULE_BYTES);
        SCOPED_TRACE("the decomposed forms of --nfd");
        expect_kernel_stops_before_rule_bytes(kernel, decomposed_window_forms, decomposed_rule_bytes);
    }
}

// Text of the bytes that the kernels tell apart, in runs that make every
// kind of window: vowels with long and short diacritic runs, capitals in
// every shape, sigma before each kind of byte, line codes, NUL, codes.
std::string mixed_text(std::mt19937 &random, size_t size)
{
    static const std::vector<std::string> pieces = {
        "A", "E", "H", "I", "O", "U", "W", "R", "S", "N", "K", "T", "L", "P", " ", " ", " ", ",", ".", ":", "'",
        ")", "(", "/", "\\", "=", "|", "+", "*", "*", "S", "\x80", "\x80", "\"", "-", "1", "3", "$", "&", "_",
        "a", "s", std::string(1, '\0'), "\x81", "\x80\x80", "QEA\\ ", "*)/A", "*A)/", "*)AXILH=OS ",
        "W)=|", "W=|", "A/)", "*(/H|", "*)B", "*(R", "I+/", "E="};
    std::string text;
    while (text.size() < size)
        text += pieces[random() % pieces.size()];
    return text;
}

TEST(Kernels, MixedTextAgreesWithTheReference)
{
    // The work citation "001", then a few chunks of mixed text: every
    // window shape meets the window end, the chunk end and the pair loop's
    // stopping places at many offsets.
    const std::string work = "\xEF\x81\xB0\xB0\xB1\xFF";
    std::mt19937 random(23);
    for (int round = 0; round < 24; round++) {
        const std::string input = work + mixed_text(random, 2 * INPUT_SIZE + static_cast<size_t>(round) * 61);
        for (const Words &words : {Words{}, Words{"-U"}, Words{"-N"}, Words{"-b", "-x", "-z"}, Words{"-r"},
                                   Words{"--nfd"}, Words{"-U", "-b", "-x", "-z", "--nfd"}})
            agreement::expect_same_as_reference(input, words, "round " + std::to_string(round));
    }
}

// Lines of Greek with prefixed line starts, which the Greek kernel copies
// or has the loop write, and goes on after: lines shorter and longer than
// a window, several in one window, enough of them that the kept number
// gains digits, a line that turns Greek ("$", which a line start under -r
// ends), quotation codes (which the loop takes between the kernel's
// windows) at a line's start, inside it and at its end, and line codes
// that are no ordinary line (a NUL or an ID byte after them).
std::string prefixed_lines_text(std::mt19937 &random, size_t size)
{
    static const std::vector<std::string> lines = {
        "MH=NIN A)/EIDE QEA\\ *PHLHI+A/DEW *)AXILH=OS", "OU)LOME/NHN", "A", "H(\\ MURI/' *)AXAIOI=S A)/LGE' E)/QHKE,",
        "POLLA\\S D' I)FQI/MOUS YUXA\\S *)/AI+DI PROI+/AYEN H(RW/WN, AU)TOU\\S DE\\ E(LW/RIA TEU=XE KU/NESSIN OI)WNOI=SI",
        "$KAI\\ TA\\ E)/PH", "S", "TOI=S", "*)/AI+DI", std::string("KAI") + '\0', "DE\\\x81\x80",
        "\"3*)/ANDRA MOI E)/NNEPE, \"6MOU=SA\"6, POLU/TROPON\"3", "W(S E)/FAT'\""};
    std::string text;
    while (text.size() < size)
        text += lines[random() % lines.size()] + "\x80";
    return text;
}

TEST(Kernels, PrefixedLineStartsAgreeWithTheReference)
{
    const std::string work = "\xEF\x81\xB0\xB0\xB1\xFF";
    const std::string long_text(40, 'q');
    std::mt19937 random(29);
    for (int round = 0; round < 6; round++) {
        const std::string input = work + prefixed_lines_text(random, 3 * INPUT_SIZE + static_cast<size_t>(round) * 37);
        for (const Words &words : {Words{"-b", "-x", "-z"}, Words{"-x", "-z"}, Words{"-r", "-x", "-z"},
                                   Words{"-N", "-y", "-z"}, Words{"-U", "-b", "-x", "-z"}, Words{"-Z", "%!" + long_text + "%z"},
                                   Words{"-b", "-x", "-z", "--nfc"}, Words{"-b", "-x", "-z", "--nfd"}})
            agreement::expect_same_as_reference(input, words, "round " + std::to_string(round));
    }
}

// ---------------------------------------------------------------------------
// The Roman kernel
// ---------------------------------------------------------------------------

// Latin text without any byte that needs the rules: letters, blanks,
// punctuation, ":" and "_" (whose forms are not the byte), and plain line
// starts.
const std::string ORDINARY_LATIN =
    "Arma virumque cano, Troiae qui primus ab oris\x80Italiam, fato profugus, Laviniaque venit\x80"
    "litora, multum ille et terris iactatus et alto: vi superum saevae memorem Iunonis ob iram;\x80"
    "multa quoque et bello passus, dum conderet urbem_ inferretque deos Latio, genus unde Latinum,\x80"
    "Albanique patres, atque altae moenia Romae. (Musa, mihi causas memora!) 1234567890 'quo numine'";

kernel_run run_roman_kernel(text_kernel kernel, int32_t from, int32_t limit, bool plain_lines)
{
    const roman_window_kernel take = roman_window_for(kernel);
    const kernel_cursor c = take(input_buffer + from, input_buffer + limit, output_buffer, plain_lines);
    return {static_cast<int32_t>(c.p - input_buffer) - from, static_cast<int32_t>(c.out - output_buffer), c.line_starts};
}

// What the Roman table writes for the bytes [from, from + count), each
// LEAD_NEXT_LINE as a line feed.
std::string roman_forms(int32_t from, int32_t count)
{
    std::string text;
    for (int32_t i = from; i < from + count; i++) {
        const unsigned char b = input_buffer[i];
        const utf8_form &form = roman_bytes.fixed_form[b];
        text += b == LEAD_NEXT_LINE ? std::string(1, PLAIN_LINE_START) : std::string(form.bytes.data(), static_cast<size_t>(form.length));
    }
    return text;
}

TEST(Kernels, RomanKernelTakesOrdinaryTextAndStopsAtEveryRuleByte)
{
    const int32_t at = 100;
    // The bytes that the Roman loop leaves to the translator, each placed
    // in ordinary text: codes, "-", the diacritics after a letter and
    // after a blank, NUL, the line codes that are no plain line start.
    const std::vector<std::string> rule_bytes = {"$", "&", "{", "}", "[", "@", "%", "\"", "#", "^", "<", "-",
                                                 "e/", " +", "a|", "o=", "u\\", "x" + std::string(1, '\0'),
                                                 "\x81", "\x80\x80", "\x80" + std::string(1, '\0'), "\xff"};
    for (const text_kernel kernel : agreement::kernels_to_compare()) {
        if (kernel == text_kernel::off)
            continue;
        SCOPED_TRACE(text_kernel_name(kernel));
        place(ORDINARY_LATIN, at);
        const int32_t end = at + static_cast<int32_t>(ORDINARY_LATIN.size());
        const kernel_run whole = run_roman_kernel(kernel, at, end, true);
        // All but the last window's worth (and the byte after it), written
        // as the Roman table writes each byte, the line codes as plain line
        // starts.
        EXPECT_GT(whole.taken, static_cast<int32_t>(ORDINARY_LATIN.size()) - KERNEL_STORE - 1);
        EXPECT_EQ(std::string(output_buffer, static_cast<size_t>(whole.out)), roman_forms(at, whole.taken));
        EXPECT_EQ(whole.line_starts, 4);
        // Without plain line starts the first line code ends the turn.
        const kernel_run first_line = run_roman_kernel(kernel, at, end, false);
        EXPECT_EQ(first_line.taken, static_cast<int32_t>(ORDINARY_LATIN.find('\x80')));
        EXPECT_EQ(first_line.line_starts, 0);
        for (const std::string &rule : rule_bytes) {
            for (const size_t where : {size_t{0}, size_t{20}, size_t{31}, size_t{32}, size_t{70}, size_t{131}}) {
                const std::string text = ORDINARY_LATIN.substr(0, where) + rule + ORDINARY_LATIN.substr(where);
                place(text, at);
                const kernel_run r = run_roman_kernel(kernel, at, at + static_cast<int32_t>(text.size()), true);
                // It stops at the rule's first byte that the Roman table
                // leaves to the translator (a letter before a diacritic
                // is the loop's to give back).
                size_t stop = where;
                while (roman_plain.code[static_cast<unsigned char>(text[stop])] <= PLAIN_FORM_MAX)
                    stop++;
                EXPECT_EQ(r.taken, static_cast<int32_t>(stop)) << agreement::show(rule) << " at " << where;
                EXPECT_EQ(std::string(output_buffer, static_cast<size_t>(r.out)), roman_forms(at, r.taken))
                    << agreement::show(rule) << " at " << where;
            }
        }
    }
}

TEST(Kernels, RomanKernelTakesNothingPastItsLimitNorStoresPastItsRoom)
{
    // Text up to the limit, bytes that would be taken after it: the kernel
    // stops before the limit, whatever its window, leaving less than a
    // window, and stores nothing beyond the room that the limit promises
    // (PLAIN_FORM_MAX bytes for each byte before it).
    const int32_t at = 64;
    const std::string text(300, 'a');
    for (const text_kernel kernel : agreement::kernels_to_compare()) {
        if (kernel == text_kernel::off)
            continue;
        SCOPED_TRACE(text_kernel_name(kernel));
        for (int32_t length = 0; length <= 100; length++) {
            place(text, at);
            std::memset(output_buffer, 'x', 512);
            const kernel_run r = run_roman_kernel(kernel, at, at + length, true);
            EXPECT_LE(r.taken, length) << length;
            EXPECT_GT(r.taken + KERNEL_STORE + 1, length) << length;
            EXPECT_EQ(r.out, r.taken) << length;
            const std::string beyond(output_buffer + PLAIN_FORM_MAX * length, output_buffer + 512);
            EXPECT_EQ(beyond, std::string(beyond.size(), 'x')) << length;
        }
    }
}

// Latin text of the bytes that the Roman kernel tells apart, in runs that
// make every kind of window: words, diacritics after letters and after
// other bytes, ":", "_", the grave accent, line codes before every kind of
// byte, NUL, codes (among them "$" and "&", which switch the text state),
// hyphens for -N.
std::string mixed_latin(std::mt19937 &random, size_t size)
{
    static const std::vector<std::string> pieces = {
        "arma ", "virumque ", "cano", " ", " ", ",", ".", ":", "_", "`", "'", "*", ")", "(", "e/", "a+", "o=",
        "u\\", "i|", "+", "/", "=", "|", "\x80", "\x80", "\x80", "\x80\x80", "\x81", std::string(1, '\0'), "-",
        "- \x80", "$", "&", "{", "}", "[1", "]", "@1", "%3", "\"", "^2", "<", ">", "#", "1", "Troiae qui primus ab oris",
        "\x80Italiam fato profugus Laviniaque venit\x80"};
    std::string text;
    while (text.size() < size)
        text += pieces[random() % pieces.size()];
    return text;
}

TEST(Kernels, MixedLatinAgreesWithTheReference)
{
    // The work citation "001", then a few chunks of mixed Latin: every
    // window shape meets the window end, the chunk end and the Roman
    // loop's stopping places at many offsets, in every way of taking line
    // starts, and in Greek text that "&" turns Roman.
    const std::string work = "\xEF\x81\xB0\xB0\xB1\xFF";
    std::mt19937 random(1066);
    for (int round = 0; round < 24; round++) {
        const std::string input = work + mixed_latin(random, 2 * INPUT_SIZE + static_cast<size_t>(round) * 61);
        for (const Words &words : {Words{"-r"}, Words{"-r", "-N"}, Words{"-r", "-b", "-x", "-z"}, Words{"-r", "-U", "-B"},
                                   Words{}})
            agreement::expect_same_as_reference(input, words, "round " + std::to_string(round));
    }
}

TEST(Kernels, LatinLinesAgreeWhenTheOutputBufferFills)
{
    // Long Latin lines into an output buffer that keeps little room: the
    // kernel's windows must stop where the room ends, so that the loop and
    // the translator write the last characters as the reference does, and
    // its stores must stay inside the buffer (the sanitizers see them).
    std::string lines;
    while (lines.size() < 2000)
        lines += "\x80Italiam, fato profugus, Laviniaque venit litora: multum ille et terris iactatus et alto";
    lines += "a";
    std::vector<agreement::chunk> chunks;
    std::vector<int32_t> rooms = {0, 1, 2, 3, 4, 5, 6};
    for (int32_t room = 10; room <= 300; room += 17)
        rooms.push_back(room);
    for (const int32_t room : rooms)
        chunks.push_back({lines, 100, [room] {
                              std::memset(output_buffer, 'x', sizeof output_buffer);
                              optr = OUTPUT_SIZE - room;
                              output_earlier = optr;
                          }});
    for (const Words &words : {Words{"-r"}, Words{"-r", "-x", "-z"}, Words{"-r", "-N"}})
        agreement::expect_chunks_same_as_reference(chunks, words, "Latin lines, output buffer nearly full");
}

} // namespace
