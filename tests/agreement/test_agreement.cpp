// The fast paths against the reference path, through the agreement
// harness: the corpus, generated text, long runs of line codes after every
// kind of change of level z, the capital of every byte, generated lines of
// ID codes and text, every short string of the bytes the text loops tell
// apart (also at the buffer end and with the output buffer nearly full),
// and a level number at its limit.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/greek_lower_case.h"
#include "expect_same_as_reference.h"
#include "line_start.h"
#include "morva.h"
#include "session.h"
#include "translator/tables.h"

namespace {

using agreement::chunk;
using agreement::expect_chunks_same_as_reference;
using agreement::expect_same_as_reference;
using agreement::Words;

// Every option letter at least once, in the sets that change what the text
// loops and the line starts do. The harness adds the trace options -C -S
// -T -V to each.
const std::vector<Words> OPTION_SETS = {
    {},
    {"-U"},
    {"-r"},
    {"-N"},
    {"-B"},
    {"-W"},
    {"-b", "-x", "-z"},
    {"-r", "-x", "-z"},
    {"-N", "-y", "-z"},
    {"-r", "-N", "-y", "-z"},
    {"-r", "-U", "-B"},
    {"-z", "-e", "(none)"},
    {"-Z", "%y.%z|"},
    {"-Z", "%Q%z|"},
    {"-r", "-X", "-p"},
    {"-Y", "-N"},
    {"-a", "-v", "-w"},
    {"-r", "-c", "-W", "-z"},
    {"-d", "-U", "-y"},
    // Normalised output: with --nfc the fast paths write the NFC forms and
    // leave only what they note to ICU, the reference path has ICU
    // normalise the plain forms; an -e text that is not ASCII makes both
    // leave everything to ICU.
    {"--nfc"},
    {"-r", "--nfc"},
    {"-N", "-W", "--nfc"},
    {"-b", "-x", "-z", "--nfc"},
    {"-r", "-b", "-x", "-z", "--nfd"},
    {"-U", "--nfd"},
    {"-z", "-e", "e\xCC\x81", "--nfc"},
};

std::string byte(int b)
{
    return std::string(1, static_cast<char>(b));
}

// The ID form of ASCII text: each byte with the high bit set.
std::string high(const std::string &ascii)
{
    std::string s;
    for (char c : ascii)
        s += static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    return s;
}

// The work citation "001", which also sets z to 0.
const std::string WORK = "\xEF\x81" + high("001") + "\xFF";

TEST(Agreement, CorpusFiles)
{
    for (const char *name : {"homer-tlg0012.txt", "sample-homer.txt", "vergil-lat0690.txt", "caesar-lat0448.txt"}) {
        const std::string input = test_support::read_file(std::string(MORVA_CORPUS_DIR) + "/" + name);
        ASSERT_GT(input.size(), 10000u) << name;
        for (const Words &words : OPTION_SETS)
            expect_same_as_reference(input, words, name);
    }
}

// The option sets that hold for a file whose Greek text is in lower case,
// with --lower-case added to each; -r with it, where only the text after
// "$" is Greek.
std::vector<Words> with_lower_case(const std::vector<Words> &sets)
{
    std::vector<Words> all;
    for (Words words : sets) {
        words.push_back("--lower-case");
        all.push_back(words);
    }
    return all;
}

bool has_option(const Words &words, const char *option)
{
    return std::find(words.begin(), words.end(), option) != words.end();
}

// A copy of each Greek corpus file with its Greek text in lower case gives
// with --lower-case exactly what the file gives without it, on both paths.
TEST(Agreement, LowerCasedGreekCorpusGivesTheOriginalsOutput)
{
    conversion_check::scratch &dir = agreement::shared_scratch();
    for (const char *name : {"homer-tlg0012.txt", "sample-homer.txt"}) {
        const std::string original = test_support::read_file(std::string(MORVA_CORPUS_DIR) + "/" + name);
        ASSERT_GT(original.size(), 10000u) << name;
        for (const Words &words : OPTION_SETS) {
            const std::string lowered = test_support::lower_case_greek_text(original, has_option(words, "-r"));
            ASSERT_NE(lowered, original) << name;
            agreement::outcome from_original;
            {
                agreement::captured_streams streams;
                test_support::write_file(dir.input, original);
                from_original = agreement::convert_file(words, dir.input, dir.a, false, streams);
            }
            Words lower_case_words = words;
            lower_case_words.push_back("--lower-case");
            agreement::outcome from_lowered;
            EXPECT_EQ(agreement::difference_from_reference(lowered, lower_case_words, dir, &from_lowered), "")
                << name;
            EXPECT_EQ(agreement::difference(from_lowered, from_original), "")
                << name << " with " << agreement::joined(words);
        }
    }
}

// Pieces of Greek text with what the Greek loop treats apart: vowels with
// one, two and three diacritics (in every order), NULs inside and after a
// run, capitals with diacritics before and after the letter, sigmas before
// every kind of byte and with numbers, hyphens, code characters, the ID
// codes of ordinary and other lines, and stray diacritics after consonants.
const std::vector<std::string> TEXT_PIECES = {
    "MH=NIN ", "A)/EIDE ", "QEA\\ ", "*PHLHI+A/DEW ", "*)AXILH=OS", "TW=| ", "H(=|", "A)/|", "I+/", "U(/",
    "W)=|", "R(", "A)(/\\=+|", "E)\0/", std::string("A\0\0)", 4), std::string("O\0", 2), "*)/A", "*A)/",
    "*)A/", "*)A//N", "*(=W|", "*R(", "*S", "*S3", "**A", "*", "S ", "S,", "SS", "S1", "S2 ", "S3", "S)",
    "S'", "S-", "S\x80", "S*A", "S/", "S0", "S4", "S12", "S1S", "N/", "N//A", "K)(", "T=", " - ", "-", "$",
    "&Arma e/ $", "[1", "]1", "<1MH=NIN>1", "\"3TE\"3", "\"", "\"60", "\"61", "\"123", "\"7", "@1", "#4", "%1",
    "^1", "{1}1", "`", "_:;.,'", "1234", "a)b/", "\x80", "\x80", "\x80", "\x80",
    std::string("\x80\0", 2), "\x81", "\x90", "\x8A\x82\xE1\xFF", "\xEF\x81\xF7\xEB\xB1\xFF",
    "\xEF\x81\xF7\xEB\xB2\xFF", "\xFE", "\xFF",
};

// True when input ends in "^" and five or more digits: more digits would
// ask for tens of millions of blanks, which only make every run slow.
bool ends_in_long_blank_count(const std::string &input)
{
    size_t digits = 0;
    while (digits < input.size() && std::isdigit(static_cast<unsigned char>(input[input.size() - 1 - digits])))
        digits++;
    return digits >= 5 && digits < input.size() && input[input.size() - 1 - digits] == '^';
}

std::string generated_text(std::mt19937 &random, size_t size)
{
    std::uniform_int_distribution<size_t> pick(0, TEXT_PIECES.size() - 1);
    std::string input = "\x80";
    while (input.size() < size) {
        const std::string &piece = TEXT_PIECES[pick(random)];
        if (!std::isdigit(static_cast<unsigned char>(piece[0])) || !ends_in_long_blank_count(input))
            input += piece;
    }
    return input;
}

TEST(Agreement, GeneratedText)
{
    // Inputs of a few chunks, so that every kind of piece also meets the
    // chunk end and the loops' own stopping places.
    std::mt19937 random(11);
    for (int round = 0; round < 60; round++) {
        const std::string input = generated_text(random, 3 * INPUT_SIZE + static_cast<size_t>(round) * 97);
        for (const Words &words : OPTION_SETS)
            expect_same_as_reference(input, words, "round " + std::to_string(round));
    }
}

// Roman text in which marks follow nearly every letter, with a
// combining acute from a symbol code (%20) right at the start of every
// chunk after a letter that ends the chunk before: the mark must still
// compose with it, though the scan and (every few chunks) the normalised
// piece written out end between the two. An overlay stays open across
// other chunk ends, and runs of composed letters fill pieces with more
// marks than the normaliser keeps for one.
std::string marks_at_chunk_ends(std::mt19937 &random, int chunks)
{
    const std::vector<std::string> pieces = {"e/", "a+", "o=", "u|", "i\\", "x", " ", "c/a/", "%20", "%29",
                                             "<1ab", ">1", "#1", "n/ ", "%24"};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string input;
    for (int k = 1; k <= chunks; k++) {
        const size_t end = static_cast<size_t>(k) * INPUT_SIZE;
        while (input.size() < end - 8)
            input += k % 3 == 0 ? std::string("e/") : pieces[pick(random)];
        input += std::string(end - 1 - input.size(), 'x') + "e%20";
    }
    return input;
}

TEST(Agreement, NormalisedMarksAtChunkEnds)
{
    std::mt19937 random(23);
    for (int round = 0; round < 3; round++) {
        const std::string input = marks_at_chunk_ends(random, 24);
        for (const Words &words :
             {Words{"-r", "--nfc"}, Words{"-r", "--nfd"}, Words{"--nfc"}, Words{"--nfd"}, Words{"-r", "-W", "--nfc"}})
            expect_same_as_reference(input, words, "round " + std::to_string(round));
    }
}

// The pieces of GeneratedText with --lower-case: as they are (upper and lower case
// mixed) and with the Greek text in lower case.
TEST(Agreement, GeneratedTextWithLowerCase)
{
    std::mt19937 random(13);
    const std::vector<Words> sets = with_lower_case({{}, {"-U"}, {"-N"}, {"-b", "-x", "-z"}, {"-r", "-x", "-z"}});
    for (int round = 0; round < 20; round++) {
        const std::string input = generated_text(random, 3 * INPUT_SIZE + static_cast<size_t>(round) * 89);
        for (const Words &words : sets) {
            expect_same_as_reference(input, words, "round " + std::to_string(round));
            expect_same_as_reference(test_support::lower_case_greek_text(input, has_option(words, "-r")), words,
                                     "lower-cased round " + std::to_string(round));
        }
    }
}

// ---------------------------------------------------------------------------
// Long runs of line codes
// ---------------------------------------------------------------------------

// A 14-bit number as the two operand bytes of commands 11 to 13.
std::string number14(int n)
{
    return byte(0x80 | (n >> 7)) + byte(0x80 | (n & 0x7F));
}

// A change of level z, and the points where counting on from it is
// interesting: where a number takes one more digit or passes a byte value,
// and where the last character of a text wraps past 0xFF and drops off.
struct z_change {
    const char *name;
    std::string code;
    std::vector<int> turning_points;
};

const std::vector<z_change> Z_CHANGES = {
    {"number 5", "\x88\x85", {5, 95, 123, 251}},
    {"number 9 (9 to 10)", "\x88\x89", {1, 91}},
    {"number 99 (99 to 100)", "\x88" + byte(0x80 | 99), {1}},
    {"number 127 (127 to 128)", "\x88\xFF", {1, 129}},
    {"number 255 (255 to 256)", "\x8B" + number14(255), {1, 745}},
    {"number 999", "\x8B" + number14(999), {1}},
    {"number 16383", "\x8B" + number14(16383), {1}},
    {"number 1 after y", "\x90", {9, 99}},
    {"number 0 after the work", WORK, {10, 100}},
    {"one-character text a", "\x8E" + high("a"), {159}},
    {"one-character text z", "\x8E" + high("z"), {134}},
    {"one-character text }", "\x8E" + high("}"), {131}},
    {"one-character text ~", "\x8E" + high("~"), {130}},
    {"number 8 and text b", "\x89\x88" + high("b"), {158, 160}},
    {"text that wraps: }~", "\x8A\x80" + high("}~") + "\xFF", {130, 261}},
    {"text that wraps: 9z", "\x8A\x89" + high("9z") + "\xFF", {134, 333}},
    {"text that wraps: 1.~", "\x8D" + number14(300) + high("1.~") + "\xFF", {130, 340, 547}},
};

// Run lengths from 1 to 700: all the short ones, every 37th, the last, and
// those around each turning point of the change.
std::vector<int> run_lengths(const z_change &change)
{
    std::vector<int> lengths;
    for (int n = 1; n <= 12; n++)
        lengths.push_back(n);
    for (int n = 13; n < 700; n += 37)
        lengths.push_back(n);
    lengths.push_back(700);
    for (int point : change.turning_points)
        for (int n = point - 2; n <= point + 2; n++)
            if (n > 12 && n <= 700)
                lengths.push_back(n);
    return lengths;
}

// For each run length: the change, a first line, that many bare line codes
// each with one letter of text, and the codes that the -S and -T traces
// print level z at.
std::string line_runs_after(const z_change &change)
{
    std::string input = WORK;
    for (int length : run_lengths(change)) {
        input += change.code + "A";
        for (int line = 0; line < length; line++)
            input += "\x80" "A";
        input += " %1[1]1";
    }
    return input;
}

TEST(Agreement, LongRunsOfLineCodesAfterEveryKindOfZChange)
{
    for (const z_change &change : Z_CHANGES)
        for (const Words &words : OPTION_SETS)
            expect_same_as_reference(line_runs_after(change), words, change.name);
}

TEST(Agreement, CapitalOfEveryByte)
{
    // "*" before every byte, with diacritics before and after the byte,
    // inside a run of Greek text and at the start of a line; "$" makes the
    // text Greek under -r too.
    std::string input = WORK;
    for (int b = 0; b < 256; b++)
        for (const std::string &capital : {"*" + byte(b), "*)" + byte(b), "*" + byte(b) + "/", "$*" + byte(b)})
            input += "\x80" "A" + capital + "B " + "\x80" + capital + "G";
    for (const Words &words : OPTION_SETS)
        expect_same_as_reference(input, words, "capitals");
    for (const Words &words : with_lower_case({{}, {"-U"}, {"-r"}}))
        expect_same_as_reference(input, words, "capitals");
}

// ---------------------------------------------------------------------------
// Generated lines: the block scanner's fast path for the ordinary line code
// ---------------------------------------------------------------------------

// The pieces a generated chunk is made of. Codes are whole codes, so that a
// NUL is never put inside one.
const std::vector<std::string> LINE_PIECES = {
    "\x80",
    "\x80",
    "\x80",
    "MH=NIN A)/EIDE ",
    "QEA\\ S ",
    "*)AXILH=OS",
    "&Arma e/ $",
    "<1MH=NIN>1 ",
    "\"3TE\"3 ",
    "S-",
    " - ",
    std::string(1, '\0'),
    "\x81",                             // z: 1
    "\x90",                             // y: next
    "\x8A\x82" + high("a") + "\xFF",    // z: 2 and the text "a"
    "\x8E" + high("c"),                 // z: the text "c"
    "\x88\x85",                         // z: 5, no text
    "\x99\x83" + high("b"),             // y: 3b
    "\xEF\x81" + high("wk1") + "\xFF",  // b: a work citation
    "\xEF\x81" + high("wk2") + "\xFF",  // b: another
    "\xFF",                             // end of string
    "\xFE" + std::string(3, '\0'),      // end of block
};

// A chunk of random pieces, at most max_size bytes.
std::string generated_lines(std::mt19937 &random, size_t max_size)
{
    std::uniform_int_distribution<size_t> pick(0, LINE_PIECES.size() - 1);
    std::string lines;
    for (;;) {
        const std::string &piece = LINE_PIECES[pick(random)];
        if (lines.size() + piece.size() > max_size)
            return lines;
        lines += piece;
    }
}

// The same bytes with a NUL after every 0x80 that a text byte follows,
// which keeps the block scanner's fast path out (it then hands the 0x80
// to the decoder and skips the NUL).
std::string without_fast_lines(const std::string &lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); i++) {
        out += lines[i];
        const unsigned char next = i + 1 < lines.size() ? static_cast<unsigned char>(lines[i + 1]) : 0;
        if (static_cast<unsigned char>(lines[i]) == 0x80 && next != 0 && next < 0x80)
            out += '\0';
    }
    return out;
}

const std::vector<Words> LINE_OPTION_SETS = {
    {}, {"-b", "-x", "-z"}, {"-r"}, {"-r", "-b", "-x", "-z"}, {"-r", "-N", "-y", "-z"}, {"-N"}, {"-B"}, {"-W"},
};

// The files and the state that converting input with words leaves, on the
// fast paths.
agreement::outcome fast_conversion(const std::string &input, const Words &words)
{
    const conversion_check::scratch &dir = agreement::shared_scratch();
    test_support::write_file(dir.input, input);
    agreement::captured_streams streams;
    return agreement::convert_file(words, dir.input, dir.c, false, streams);
}

TEST(Agreement, GeneratedLinesAndCodes)
{
    std::mt19937 random(7);
    for (int round = 0; round < 400; round++) {
        // Short inputs and some that fill a whole chunk, where the last
        // 0x80 may be the chunk's last byte.
        const size_t max_size = round % 4 == 0 ? INPUT_SIZE - 8 : 200;
        const std::string lines = generated_lines(random, max_size);
        const std::string what = "round " + std::to_string(round);
        for (const Words &words : LINE_OPTION_SETS) {
            expect_same_as_reference(lines, words, what);
            // The NULs change no file and no state (the traces, which
            // count bytes, are not run here), as long as the bytes stay
            // within one chunk: a chunk end moved into a word would cut
            // what the readers take after a letter.
            const std::string general_lines = without_fast_lines(lines);
            if (general_lines.size() > static_cast<size_t>(INPUT_SIZE))
                continue;
            const agreement::outcome fast = fast_conversion(lines, words);
            const agreement::outcome general = fast_conversion(general_lines, words);
            EXPECT_EQ(agreement::difference(fast, general), "") << what << ", options " << agreement::joined(words);
        }
    }
}

TEST(Agreement, NextLineCodeCountsOnAndAdvancesTheLetter)
{
    // The line code's own effect, spelled out on both paths: z counts on
    // without a text and steps its last letter with one; each 0x80 opens a
    // line.
    const struct {
        std::string input, output;
    } cases[] = {
        {"\x81" "A\x80" "B\x80" "G", "\n.1\t\u03B1\n.2\t\u03B2\n.3\t\u03B3"},
        {"\x8A\x82" + high("a") + "\xFF" "A\x80" "B", "\n.2a\t\u03B1\n.2b\t\u03B2"},
    };
    const conversion_check::scratch &dir = agreement::shared_scratch();
    for (const auto &c : cases) {
        test_support::write_file(dir.input, c.input);
        agreement::captured_streams streams;
        for (bool reference : {false, true}) {
            const agreement::outcome o = agreement::convert_file({"-b", "-x", "-z"}, dir.input, dir.c, reference,
                                                                 streams);
            ASSERT_EQ(o.files.size(), 1u);
            EXPECT_EQ(o.files[0].second, c.output) << (reference ? "reference" : "fast");
        }
    }
}

std::string file_contents(FILE *f)
{
    std::string bytes;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;)
        bytes += static_cast<char>(c);
    return bytes;
}

TEST(Agreement, PrefixTextCopiedAsTheEncoderWritesIt)
{
    // output_string copies its bytes without the encoder when no overlay
    // is open; the bytes written out and those left in the buffer must be
    // the encoder's, also when the buffer fills in the middle of the text.
    const std::string text = "x\xCE\xB1 1.2b\t\xE2\x80\x94z";
    for (int32_t room = 0; room <= 16; room++) {
        std::string written[2], kept[2];
        for (int way = 0; way < 2; way++) {
            conversion_session session;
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

// ---------------------------------------------------------------------------
// Short strings in one chunk
// ---------------------------------------------------------------------------

// The text states, with and without -U, and -N for the hyphen rule; lower
// case read as upper case in Greek text, with and without -U.
const std::vector<Words> STRING_OPTION_SETS = {{},    {"-r"}, {"-U"}, {"-r", "-U"}, {"-N"}, {"--lower-case"},
                                               {"--lower-case", "-U"}};

// Bytes of every kind the loops distinguish: vowels and rho, consonants,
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

// Each text inside the chunk (with zero bytes after it), or ending at the
// buffer end, where a sigma or a letter at position 8191 has no byte after
// it for its number or its diacritics.
std::vector<chunk> chunks_of(const std::vector<std::string> &texts, bool at_buffer_end)
{
    std::vector<chunk> chunks;
    for (const std::string &t : texts)
        chunks.push_back({t, at_buffer_end ? INPUT_SIZE - static_cast<int32_t>(t.size()) : 100, {}});
    return chunks;
}

std::vector<std::string> short_strings()
{
    std::vector<std::string> all = strings_of(ALPHABET, 3);
    std::vector<std::string> four = strings_of(SMALL_ALPHABET, 4);
    all.insert(all.end(), four.begin(), four.end());
    return all;
}

TEST(Agreement, ShortStringsInsideTheChunk)
{
    const std::vector<chunk> chunks = chunks_of(short_strings(), false);
    for (const Words &words : STRING_OPTION_SETS)
        expect_chunks_same_as_reference(chunks, words, "inside the chunk");
}

TEST(Agreement, ShortStringsAtTheBufferEnd)
{
    const std::vector<chunk> chunks = chunks_of(short_strings(), true);
    for (const Words &words : STRING_OPTION_SETS)
        expect_chunks_same_as_reference(chunks, words, "at the buffer end");
}

TEST(Agreement, LongerWordsAndLines)
{
    const std::vector<std::string> lines = {
        "MH=NIN A)/EIDE QEA\\ *PHLHI+A/DEW *)AXILH=OS",
        "OU)LOME/NHN, H(\\ MURI/' *)AXAIOI=S A)/LGE' E)/QHKE,",
        "TW=| D' A)/RA KAI\\ DW=KEN: S1' S2 S3 S4 SS- S S",
        "Arma uirumque cano, Troiae qui primus ab oris e+ a/ o= u| i\\",
        "&Roman e/ text$ back A)/|",
        "mh=nin a)/eide qea\\ *phlhi+a/dew *)axilh=os s1' s2 s3 ss- s s",
        // With an overlay open the loop stands aside and every character
        // gets its mark through output_utf.
        "<1MH=NIN S Arma>1 E)/",
    };
    for (bool at_buffer_end : {false, true})
        for (const Words &words : STRING_OPTION_SETS)
            expect_chunks_same_as_reference(chunks_of(lines, at_buffer_end), words, "longer lines");
}

// Text converted before the scan (output_earlier bytes, not written yet)
// and a buffer with room bytes left, as the driver leaves it between two
// scans when it batches its writes.
std::function<void()> earlier_output_and_room(int32_t room)
{
    return [room] {
        std::memset(output_buffer, 'x', sizeof output_buffer);
        optr = OUTPUT_SIZE - room;
        output_earlier = optr;
    };
}

TEST(Agreement, MessagesAndAFullBufferInsideTextRuns)
{
    // A message writes the earlier output out in the middle of a run: an
    // unknown item of a -Z prefix at every line start that a text loop
    // opens, and a number cut by the buffer end. A blank run of "^" fills
    // the buffer, which is then written out and emptied. A loop that kept
    // a position across any of these and wrote through it afterwards
    // would put bytes in the wrong place, or outside the buffer (under
    // ASan); the reference path holds no position at all.
    std::string lines = "\x80";
    for (int line = 0; line < 40; line++)
        lines += "MH=NIN A)/EIDE QEA\\ \x80";
    lines += "A";
    const std::string blanks = "MH=NIN ^4000 A)/EIDE\x80QEA\\ ^400 *)AXILH=OS";
    const std::string cut_number = "MH=NIN A)/EIDE QEA %12345";
    std::vector<chunk> chunks;
    std::vector<int32_t> rooms = {0, 1, 3, 4, 5, 8, 64, 100, 300, 1000, 4000, 4010};
    // Where a loop stops opening lines itself, and just before.
    for (int32_t k = -24; k <= 24; k += 3)
        rooms.push_back(OPEN_LINE_ROOM + PAIR_STORE + k);
    for (const int32_t room : rooms) {
        chunks.push_back({lines, 100, earlier_output_and_room(room)});
        chunks.push_back({blanks, 100, earlier_output_and_room(room)});
        chunks.push_back({cut_number, INPUT_SIZE - static_cast<int32_t>(cut_number.size()),
                          earlier_output_and_room(room)});
    }
    const std::string long_text(240, '='); // -Z and -e texts take at most 252 bytes
    for (const Words &words : {Words{"-Z", "%!%z "}, Words{"-Z", "%!" + long_text + "%z"}, Words{"-z"},
                               Words{"-e", long_text, "-y", "-z"}, Words{"-Z", "%z%"}, Words{"-r", "-x", "-z"}})
        expect_chunks_same_as_reference(chunks, words, "messages and a full buffer");
}

TEST(Agreement, MessagesBetweenNormalisedPieces)
{
    // Whole files: the driver keeps earlier chunks' output in the buffer,
    // and a message writes it out in the middle of a scan; with --nfc the
    // places the converter noted for the normaliser must still be found in
    // what is written after it. Marks on Roman and Greek letters at every
    // line, an unknown -Z item at every line start, and a number cut by the
    // end of the first chunk.
    std::string input;
    while (input.size() < 3 * INPUT_SIZE) {
        input += "\x80" "Arma e+ a/ uiru/mque &MH=NIN A)/EIDE$ ";
        if (input.size() > INPUT_SIZE - 64 && input.size() < INPUT_SIZE) {
            input += std::string(INPUT_SIZE - 6 - input.size(), 'x');
            input += "%1234";
        }
    }
    for (const Words &words : {Words{"-r", "--nfc", "-Z", "%!%z "}, Words{"--nfc", "-Z", "%!%z "},
                               Words{"-r", "--nfd", "-Z", "%!%z "}, Words{"-r", "-W", "--nfc", "-Z", "%!"}})
        expect_same_as_reference(input, words, "messages with --nfc and --nfd");
}

TEST(Agreement, WhenTheOutputBufferFills)
{
    // The buffer is written out when a character might not fit; the loops
    // must leave those last characters to the encoder, so that the buffer
    // is written at the same character and never overflows.
    const std::string line = "MH=NIN A)/EIDE QEA\\ _:_ Arma e+ a";
    std::vector<chunk> chunks;
    for (int32_t room = 0; room <= 20; room++)
        chunks.push_back({line, 0, [room] {
                              std::memset(output_buffer, 'x', sizeof output_buffer);
                              optr = OUTPUT_SIZE - room;
                          }});
    for (const Words &words : STRING_OPTION_SETS) {
        expect_chunks_same_as_reference(chunks, words, "output buffer nearly full");
        for (const chunk &c : chunks) {
            agreement::outcome fast;
            {
                agreement::memory_file written;
                agreement::captured_streams streams;
                fast = agreement::convert_chunk(words, c, false, written);
            }
            EXPECT_LE(fast.files[1].second.size(), static_cast<size_t>(OUTPUT_SIZE)) << agreement::joined(words);
        }
    }
}

// ---------------------------------------------------------------------------
// A level number at its limit
// ---------------------------------------------------------------------------

TEST(Agreement, LevelZStopsCountingAtTheLimit)
{
    // Twelve lines from a few below the largest number: z reaches it and
    // stays there, on both paths, with and without a prefix that prints it.
    const int32_t lines = 12;
    for (const int32_t start : {INT32_MAX - 5, INT32_MAX - 1, INT32_MAX}) {
        std::string bytes = "A";
        for (int32_t line = 0; line < lines; line++)
            bytes += "\x80" "A";
        bytes += " %1[1";
        const std::vector<chunk> chunks = {{bytes, 0, [start] { icitation[LEVEL_Z] = start; }}};
        std::string prefixed = "\u03B1";
        for (int64_t line = 1; line <= lines; line++)
            prefixed += "\n" + std::to_string(std::min<int64_t>(start + line, INT32_MAX)) + "\t\u03B1";
        for (const Words &words : {Words{}, Words{"-r"}, Words{"-z"}, Words{"-r", "-x", "-z"}}) {
            const std::string what = "from " + std::to_string(start) + ", options " + agreement::joined(words);
            expect_chunks_same_as_reference(chunks, words, what);
            agreement::outcome o;
            {
                agreement::memory_file written;
                agreement::captured_streams streams;
                o = agreement::convert_chunk(words, chunks[0], false, written);
            }
            EXPECT_EQ(agreement::decoded(o.state).citation_number[LEVEL_Z], INT32_MAX) << what;
            if (words == Words{"-z"}) {
                EXPECT_EQ(o.files[1].second.substr(0, prefixed.size() + 1), prefixed + " ") << what;
            }
        }
    }
}

} // namespace
