// The window kernels: which ones the harness compares (printed, so that a
// test log says which kernels a machine checked), the test hook that
// forces them, the contract of a kernel taken on its own (it takes
// ordinary text, never a byte that needs the rules, and hands back at a
// clean cut), and generated text made of the bytes that the kernels tell
// apart, in windows at every offset, through the agreement harness.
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
        // The NFD kernel follows the forced choice.
        if (available) {
            EXPECT_EQ(nfd_window_kernel_in_use(), nfd_window_for(kernel)) << text_kernel_name(kernel);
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

kernel_run run_kernel(text_kernel kernel, int32_t from, int32_t limit)
{
    const greek_window_kernel take = greek_window_for(kernel);
    const kernel_cursor c = take(input_buffer + from, input_buffer + limit, output_buffer, window_forms, true);
    return {static_cast<int32_t>(c.p - input_buffer) - from, static_cast<int32_t>(c.out - output_buffer), c.line_starts};
}

TEST(Kernels, TakeOrdinaryTextAndStopBeforeEveryRuleByte)
{
    const int32_t at = 100;
    // The bytes that a kernel leaves to the pair loop, each placed in the
    // middle of ordinary text (a NUL after a consonant: after a vowel it
    // belongs to the vowel's diacritics).
    const std::vector<std::string> rule_bytes = {"$", "&", "\"", "-", "#", "[", "*S", "S1", "S)", "*$", "N)", "A)/=|+",
                                                 "\x81", "\x80\x80", "N" + std::string(1, '\0')};
    for (const text_kernel kernel : agreement::kernels_to_compare()) {
        if (kernel == text_kernel::off)
            continue;
        SCOPED_TRACE(text_kernel_name(kernel));
        place(ORDINARY, at);
        const int32_t end = at + static_cast<int32_t>(ORDINARY.size());
        const kernel_run whole = run_kernel(kernel, at, end);
        // All but the last window's worth.
        EXPECT_GT(whole.taken, static_cast<int32_t>(ORDINARY.size()) - 64 - 8);
        EXPECT_EQ(whole.line_starts, 2);
        EXPECT_GT(whole.out, whole.taken);
        for (const std::string &rule : rule_bytes) {
            for (const size_t where : {size_t{20}, size_t{70}, size_t{131}}) {
                const std::string text = ORDINARY.substr(0, where) + rule + ORDINARY.substr(where);
                place(text, at);
                const kernel_run r = run_kernel(kernel, at, at + static_cast<int32_t>(text.size()));
                EXPECT_LE(r.taken, static_cast<int32_t>(where)) << agreement::show(rule) << " at " << where;
                // A clean cut: no diacritic, and never inside a capital.
                const unsigned char next = input_buffer[at + r.taken];
                EXPECT_FALSE(is_greek_diacritic(next)) << agreement::show(rule) << " at " << where;
                EXPECT_NE(input_buffer[at + r.taken - 1], '*') << agreement::show(rule) << " at " << where;
            }
        }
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
        "a", "s", std::string(1, '\0'), "\x81", "\x80\x80", "QEA\\ ", "*)/A", "*A)/", "*)AXILH=OS "};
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
        for (const Words &words : {Words{}, Words{"-U"}, Words{"-N"}, Words{"-b", "-x", "-z"}, Words{"-r"}})
            agreement::expect_same_as_reference(input, words, "round " + std::to_string(round));
    }
}

} // namespace
