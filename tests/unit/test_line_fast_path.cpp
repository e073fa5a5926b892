// The block scanner runs the ID code of an ordinary line, the lone byte 0x80
// followed by a text byte, without the ID-code decoder, and opens the line
// at once. A NUL byte between the 0x80 and the text keeps that fast path
// out (the scanner then hands the 0x80 to the decoder and skips the NUL)
// while converting to the same text. These tests convert generated chunks
// both ways, with the options that change the line start, and require the
// same output and the same state after.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morva.h"

namespace {

// The pieces a generated chunk is made of. Codes are whole codes, so that a
// NUL is never put inside one.
struct Piece {
    std::string bytes;
    bool next_line; // the lone 0x80, which the fast path may take
};

std::string high(const std::string &ascii)
{
    std::string s;
    for (char c : ascii)
        s += static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    return s;
}

const std::vector<Piece> PIECES = {
    {"\x80", true},
    {"\x80", true},
    {"\x80", true},
    {"MH=NIN A)/EIDE ", false},
    {"QEA\\ S ", false},
    {"*)AXILH=OS", false},
    {"&Arma e/ $", false},
    {"<1MH=NIN>1 ", false},
    {"\"3TE\"3 ", false},
    {"S-", false},
    {" - ", false},
    {std::string(1, '\0'), false},
    {"\x81", false},                                      // z: 1
    {"\x90", false},                                      // y: next
    {"\x8A\x82" + high("a") + "\xFF", false},             // z: 2 and the text "a"
    {"\x8E" + high("c"), false},                          // z: the text "c"
    {"\x88\x85", false},                                  // z: 5, no text
    {"\x99\x83" + high("b"), false},                      // y: 3b
    {"\xEF\x81" + high("wk1") + "\xFF", false},           // b: a work citation
    {"\xEF\x81" + high("wk2") + "\xFF", false},           // b: another
    {"\xFF", false},                                      // end of string
    {"\xFE" + std::string(3, '\0'), false},               // end of block
};

// A chunk of random pieces, at most max_size bytes.
std::string generated_chunk(std::mt19937 &random, size_t max_size)
{
    std::uniform_int_distribution<size_t> pick(0, PIECES.size() - 1);
    std::string chunk;
    for (;;) {
        const Piece &p = PIECES[pick(random)];
        if (chunk.size() + p.bytes.size() > max_size)
            return chunk;
        chunk += p.bytes;
    }
}

// The same chunk with a NUL after every 0x80 that a text byte follows.
std::string without_fast_lines(const std::string &chunk)
{
    std::string out;
    for (size_t i = 0; i < chunk.size(); i++) {
        out += chunk[i];
        const unsigned char next = i + 1 < chunk.size() ? static_cast<unsigned char>(chunk[i + 1]) : 0;
        if (static_cast<unsigned char>(chunk[i]) == 0x80 && next != 0 && next < 0x80)
            out += '\0';
    }
    return out;
}

struct Result {
    int32_t status;
    std::string output;
    std::string citations; // every row's number and text
    // (Not accents, which holds one letter's diacritics only until the
    // letter is written.)
    int32_t id_level, id_command, betastate, start_new_line, book_change;
    bool operator==(const Result &) const = default;
};

struct Options {
    const char *name;
    void (*set)();
};

const Options OPTIONS[] = {
    {"none", [] {}},
    {"-b -x -z", [] { opt_cit_id = 'b'; opt_xcit = 1; opt_zcit = 1; }},
    {"-r", [] { opt_roman = 1; }},
    {"-r -b -x -z", [] { opt_roman = 1; opt_cit_id = 'b'; opt_xcit = 1; opt_zcit = 1; }},
    {"-r -N -y -z", [] { opt_roman = 1; opt_nospace = 1; opt_ycit = 1; opt_zcit = 1; }},
    {"-N", [] { opt_nospace = 1; }},
    {"-B", [] { opt_blank = 1; }},
    {"-W", [] { opt_multiple = 1; }},
};

// Converts chunk with process_beta from a fresh state, as the driver does
// for the first chunk, and keeps the output and the state after.
Result convert(const std::string &chunk, const Options &options)
{
    reset_state();
    options.set();
    betastate = opt_roman ? ROMAN : GREEK;
    std::memcpy(input_buffer, chunk.data(), chunk.size());
    iptr = 0;
    Result r{};
    while (iptr < static_cast<int32_t>(chunk.size())) {
        r.status = process_beta(static_cast<int32_t>(chunk.size()) - iptr);
        if (r.status != 0)
            break;
    }
    r.output.assign(output_buffer, static_cast<size_t>(optr));
    for (int32_t level = 0; level < CITATION_LEVELS; level++)
        r.citations += std::to_string(icitation[level]) + citation[level] + ";";
    r.id_level = id_level;
    r.id_command = id_command;
    r.betastate = betastate;
    r.start_new_line = start_new_line;
    r.book_change = book_change;
    return r;
}

TEST(LineFastPath, AgreesWithTheDecoderOnGeneratedChunks)
{
    std::mt19937 random(7);
    for (int round = 0; round < 400; round++) {
        // Short chunks and some that fill the whole buffer, where the last
        // 0x80 may be the chunk's last byte.
        const size_t max_size = round % 4 == 0 ? INPUT_SIZE - 8 : 200;
        const std::string chunk = generated_chunk(random, max_size);
        const std::string plain = without_fast_lines(chunk);
        if (plain.size() > static_cast<size_t>(INPUT_SIZE))
            continue;
        for (const Options &options : OPTIONS) {
            const Result fast = convert(chunk, options);
            const Result general = convert(plain, options);
            ASSERT_EQ(fast, general) << "round " << round << ", options " << options.name << ": output "
                                     << ::testing::PrintToString(fast.output) << " against "
                                     << ::testing::PrintToString(general.output);
        }
    }
}

TEST(LineFastPath, NextLineCodeCountsOnAndAdvancesTheLetter)
{
    // The fast path's own effect, spelled out: z counts on without a text
    // and steps its last letter with one; each 0x80 opens a line.
    const Result counted = convert("\x81" "A\x80" "B\x80" "G", OPTIONS[1]);
    EXPECT_EQ(counted.output, "\n.1\t\u03B1\n.2\t\u03B2\n.3\t\u03B3");
    const Result lettered = convert("\x8A\x82" + high("a") + "\xFF" "A\x80" "B", OPTIONS[1]);
    EXPECT_EQ(lettered.output, "\n.2a\t\u03B1\n.2b\t\u03B2");
}

std::string file_contents(FILE *f)
{
    std::string bytes;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes += static_cast<char>(c);
    return bytes;
}

TEST(LineFastPath, PrefixTextCopiedAsTheEncoderWritesIt)
{
    // output_string copies its bytes without the encoder when no overlay
    // is open; the bytes written out and those left in the buffer must be
    // the encoder's, also when the buffer fills in the middle of the text.
    const std::string text = "x\xCE\xB1 1.2b\t\xE2\x80\x94z";
    for (int32_t room = 0; room <= 16; room++) {
        std::string written[2], kept[2];
        for (int way = 0; way < 2; way++) {
            reset_state();
            FILE *f = std::tmpfile();
            ASSERT_NE(f, nullptr);
            output_fd = fileno(f);
            optr = OUTPUT_SIZE - room;
            std::memset(output_buffer, 'x', sizeof output_buffer);
            if (way == 0)
                output_string(text.c_str());
            else
                for (char c : text)
                    output_utf(static_cast<signed char>(c));
            written[way] = file_contents(f);
            kept[way].assign(output_buffer, static_cast<size_t>(optr));
            std::fclose(f);
        }
        EXPECT_EQ(written[0], written[1]) << "room " << room;
        EXPECT_EQ(kept[0], kept[1]) << "room " << room;
    }
}

} // namespace
