// The translator converts most text in one loop over whole runs of plain
// text (fixed characters, Greek vowels with their diacritics, sigmas without
// a number, Roman letters without diacritics). Translating one byte per call
// of beta_code bypasses that loop: every byte then goes through the rules
// one at a time. These tests feed every short string of the bytes that
// matter to both and require the same output and the same state after.
// (Not accents: it holds one letter's diacritics from the moment they are
// read until the letter is written, and the loops do not keep it after.)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"

namespace {

struct Result {
    std::string output;
    int32_t iptr;
    int32_t betastate;
    bool operator==(const Result &) const = default;
};

struct Setting {
    int32_t state;
    int32_t u370;
    int32_t nospace;
};

// The text states, with and without -U, and -N for the hyphen rule.
const Setting SETTINGS[] = {
    {GREEK, 0, 0}, {ROMAN, 0, 0}, {GREEK, 1, 0}, {ROMAN, 1, 0}, {GREEK, 0, 1},
};

// Puts text at position at of a zeroed chunk and translates it with the
// given setting, either as one run (one call for the whole chunk rest) or
// one byte per call. Like the block scanner, both stop at a byte with the
// high bit set.
Result translate(const std::string &text, int32_t at, const Setting &s, bool byte_by_byte, int32_t filled = 0,
                 int fd = -1)
{
    reset_state();
    optr = filled;
    output_fd = fd;
    std::memcpy(input_buffer + at, text.data(), text.size());
    betastate = s.state;
    opt_U370 = s.u370;
    opt_nospace = s.nospace;
    iptr = at;
    const int32_t end = at + static_cast<int32_t>(text.size());
    if (byte_by_byte) {
        while (iptr < end && input_buffer[iptr] < 0x80)
            beta_code(1);
    } else {
        beta_code(end - iptr);
    }
    return {std::string(output_buffer, static_cast<size_t>(optr)), iptr, betastate};
}

// Where a text goes in the chunk: at a fixed position, or so that it ends
// at the buffer end.
int32_t position_of(const std::string &text, bool at_buffer_end)
{
    return at_buffer_end ? INPUT_SIZE - static_cast<int32_t>(text.size()) : 100;
}

// Translates every text both ways in every setting and compares the
// results one by one, and the reports of the number reader on standard
// error as a whole.
void expect_same(const std::vector<std::string> &texts, bool at_buffer_end)
{
    for (const Setting &s : SETTINGS) {
        std::vector<Result> run, single;
        ::testing::internal::CaptureStderr();
        for (const std::string &t : texts)
            run.push_back(translate(t, position_of(t, at_buffer_end), s, false));
        const std::string run_messages = ::testing::internal::GetCapturedStderr();
        ::testing::internal::CaptureStderr();
        for (const std::string &t : texts)
            single.push_back(translate(t, position_of(t, at_buffer_end), s, true));
        const std::string single_messages = ::testing::internal::GetCapturedStderr();

        const std::string setting = "state " + std::to_string(s.state) + (s.u370 ? ", -U" : "")
                                    + (s.nospace ? ", -N" : "") + (at_buffer_end ? ", at the buffer end" : "");
        EXPECT_EQ(run_messages, single_messages) << setting;
        int32_t differences = 0;
        for (size_t i = 0; i < texts.size() && differences < 5; i++) {
            if (run[i] == single[i])
                continue;
            differences++;
            ADD_FAILURE() << ::testing::PrintToString(texts[i]) << ", " << setting << ": output "
                          << ::testing::PrintToString(run[i].output) << " against "
                          << ::testing::PrintToString(single[i].output) << ", iptr " << run[i].iptr << " against "
                          << single[i].iptr << ", state " << run[i].betastate << " against "
                          << single[i].betastate;
        }
    }
}

// Bytes of every kind the loop distinguishes: vowels and rho, consonants,
// sigma and its number, lower-case letters, diacritics of both sets, the
// capital marker, word ends, the substituted characters, code characters
// that switch the state, NUL, a hyphen, and an ID byte.
const std::string ALPHABET = std::string("AERSPsa)(/\\=|+*1 '.:_-$&\x80", 25) + std::string(1, '\0');

// Fewer bytes, for the strings of four: letters with and without
// diacritics on both sides of a word end.
const std::string SMALL_ALPHABET = std::string("AS a+)/1\x80", 9) + std::string(1, '\0');

// Every string of up to max_length bytes of alphabet.
std::vector<std::string> strings_of(const std::string &alphabet, int max_length)
{
    std::vector<std::string> all{""};
    std::vector<std::string> last{""};
    for (int length = 1; length <= max_length; length++) {
        std::vector<std::string> next;
        for (const std::string &s : last)
            for (char c : alphabet)
                next.push_back(s + c);
        all.insert(all.end(), next.begin(), next.end());
        last = next;
    }
    return all;
}

std::vector<std::string> short_strings()
{
    std::vector<std::string> all = strings_of(ALPHABET, 3);
    std::vector<std::string> four = strings_of(SMALL_ALPHABET, 4);
    all.insert(all.end(), four.begin(), four.end());
    return all;
}

TEST(PlainRun, AgreesWithOneByteAtATimeInsideTheChunk)
{
    expect_same(short_strings(), false);
}

TEST(PlainRun, AgreesWithOneByteAtATimeAtTheBufferEnd)
{
    // The last bytes of the buffer: a sigma or a Roman letter at position
    // 8191 has no byte after it for the number or the diacritics.
    expect_same(short_strings(), true);
}

TEST(PlainRun, AgreesOnLongerWordsAndLines)
{
    const std::vector<std::string> lines = {
        "MH=NIN A)/EIDE QEA\\ *PHLHI+A/DEW *)AXILH=OS",
        "OU)LOME/NHN, H(\\ MURI/' *)AXAIOI=S A)/LGE' E)/QHKE,",
        "TW=| D' A)/RA KAI\\ DW=KEN: S1' S2 S3 S4 SS- S S",
        "Arma uirumque cano, Troiae qui primus ab oris e+ a/ o= u| i\\",
        "&Roman e/ text$ back A)/|",
        // With an overlay open the loop stands aside and every character
        // gets its mark through output_utf.
        "<1MH=NIN S Arma>1 E)/",
    };
    expect_same(lines, false);
    expect_same(lines, true);
}

std::string file_contents(FILE *f)
{
    std::string bytes;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes += static_cast<char>(c);
    return bytes;
}

TEST(PlainRun, AgreesWhenTheOutputBufferFills)
{
    // The buffer is written out when a character might not fit; the loop
    // must leave those last characters to the encoder, so that the buffer
    // is written at the same character and never overflows.
    const std::string line = "MH=NIN A)/EIDE QEA\\ _:_ Arma e+ a";
    for (int32_t room = 0; room <= 20; room++) {
        for (const Setting &s : SETTINGS) {
            Result results[2];
            std::string written[2];
            for (int way = 0; way < 2; way++) {
                FILE *f = std::tmpfile();
                ASSERT_NE(f, nullptr);
                std::memset(output_buffer, 'x', sizeof output_buffer);
                results[way] = translate(line, 0, s, way == 1, OUTPUT_SIZE - room, fileno(f));
                written[way] = file_contents(f);
                std::fclose(f);
            }
            EXPECT_EQ(results[0], results[1]) << "room " << room << ", state " << s.state;
            EXPECT_EQ(written[0], written[1]) << "room " << room << ", state " << s.state;
            EXPECT_LE(results[0].output.size(), static_cast<size_t>(OUTPUT_SIZE));
        }
    }
}

} // namespace
