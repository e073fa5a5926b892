// The options of morva, one row each: the word, what it sets, and what kind
// of option it is. The command line reads its words through this table;
// --help lists the long options from it; morva-corpus checks the morva
// options it passes on against it; the fuzz target chooses its options from
// it; and the tests hold the bash completion to it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "state.h"

// What reading the option does.
enum class option_kind : uint8_t {
    flag,      // sets *flag to value, and clears *cleared when there is one
    parameter, // sets *flag to 1 and copies the next word into text
    help,      // --help: the usage text and the long options
    version,   // --version: the program's name and version
};

// What an option means beyond its flag, for the code that looks at the
// options as a whole.
inline constexpr uint8_t OPTION_TRACES = 1;        // trace lines on standard output
inline constexpr uint8_t OPTION_LINE_START = 2;    // a citation prefix, or no line feed, at line starts
inline constexpr uint8_t OPTION_CITATION_TEXT = 4; // citation texts, or its parameter, printed as they are

struct option_row {
    // "-r": one letter, of which only the second character of a word
    // counts; "--nfc": a long option, which counts only as the whole word.
    const char *word;
    option_kind kind;
    int32_t *flag;
    int32_t value;
    int32_t *cleared;
    char *text;
    uint8_t traits;
    // For a long option, its line in the text of --help.
    const char *help;
};

// In the order that the fuzz target's option bits follow (its committed
// seeds are written in it): the letters as the usage text's table has
// them, then the long options.
// clang-format off
inline constexpr option_row morva_options[] = {
    {"-B", option_kind::flag, &opt_blank, 1, nullptr, nullptr, OPTION_LINE_START, nullptr},
    {"-C", option_kind::flag, &opt_debug_cit, 1, nullptr, nullptr, OPTION_TRACES, nullptr},
    {"-N", option_kind::flag, &opt_nospace, 1, nullptr, nullptr, OPTION_LINE_START, nullptr},
    {"-S", option_kind::flag, &opt_debug_special, 1, nullptr, nullptr, OPTION_TRACES, nullptr},
    {"-T", option_kind::flag, &opt_debug_bracket, 1, nullptr, nullptr, OPTION_TRACES, nullptr},
    {"-U", option_kind::flag, &opt_U370, 1, nullptr, nullptr, 0, nullptr},
    {"-V", option_kind::flag, &opt_verbose, 1, nullptr, nullptr, OPTION_TRACES, nullptr},
    {"-W", option_kind::flag, &opt_multiple, 1, nullptr, nullptr, 0, nullptr},
    {"-X", option_kind::flag, &opt_ebook_cit_x, 1, &opt_ebook_cit_y, nullptr, OPTION_LINE_START, nullptr},
    {"-Y", option_kind::flag, &opt_ebook_cit_y, 1, &opt_ebook_cit_x, nullptr, OPTION_LINE_START, nullptr},
    {"-Z", option_kind::parameter, &opt_cprefix, 1, nullptr, cformat, OPTION_LINE_START | OPTION_CITATION_TEXT, nullptr},
    {"-a", option_kind::flag, &opt_cit_id, 1, nullptr, nullptr, OPTION_CITATION_TEXT, nullptr},
    {"-b", option_kind::flag, &opt_cit_id, 1, nullptr, nullptr, OPTION_CITATION_TEXT, nullptr},
    {"-c", option_kind::flag, &opt_cit_id, 1, nullptr, nullptr, OPTION_CITATION_TEXT, nullptr},
    {"-d", option_kind::flag, &opt_cit_id, 1, nullptr, nullptr, OPTION_CITATION_TEXT, nullptr},
    {"-e", option_kind::parameter, &opt_ecit_blank, 1, nullptr, ecite, OPTION_CITATION_TEXT, nullptr},
    {"-p", option_kind::flag, &opt_page, 1, nullptr, nullptr, 0, nullptr},
    {"-r", option_kind::flag, &opt_roman, 1, nullptr, nullptr, 0, nullptr},
    {"-v", option_kind::flag, &opt_vcit, 1, nullptr, nullptr, OPTION_LINE_START | OPTION_CITATION_TEXT, nullptr},
    {"-w", option_kind::flag, &opt_wcit, 1, nullptr, nullptr, OPTION_LINE_START | OPTION_CITATION_TEXT, nullptr},
    {"-x", option_kind::flag, &opt_xcit, 1, nullptr, nullptr, OPTION_LINE_START | OPTION_CITATION_TEXT, nullptr},
    {"-y", option_kind::flag, &opt_ycit, 1, nullptr, nullptr, OPTION_LINE_START | OPTION_CITATION_TEXT, nullptr},
    {"-z", option_kind::flag, &opt_zcit, 1, nullptr, nullptr, OPTION_LINE_START | OPTION_CITATION_TEXT, nullptr},
    {"--nfc", option_kind::flag, &opt_normal_form, NORMAL_NFC, nullptr, nullptr, 0,
     "the converted text in Unicode's normal form C"},
    {"--nfd", option_kind::flag, &opt_normal_form, NORMAL_NFD, nullptr, nullptr, 0,
     "the converted text in Unicode's normal form D"},
    {"--lower-case", option_kind::flag, &opt_lower_case, 1, nullptr, nullptr, 0,
     "lower-case letters in Greek text read as the upper-case ones"},
    {"--help", option_kind::help, nullptr, 0, nullptr, nullptr, 0,
     "this text"},
    {"--version", option_kind::version, nullptr, 0, nullptr, nullptr, 0,
     "the program's name and version"},
};
// clang-format on

inline constexpr size_t MORVA_OPTION_COUNT = sizeof morva_options / sizeof morva_options[0];

// A long option is a whole word beginning with "--"; every other row is
// one letter after "-".
constexpr bool is_long_option(const option_row &row) { return row.word[1] == '-'; }

// The letter of a one-letter option.
constexpr char option_letter(const option_row &row) { return row.word[1]; }

// The number of one-letter options.
constexpr size_t option_letter_count()
{
    size_t count = 0;
    for (const option_row &row : morva_options)
        count += is_long_option(row) ? 0 : 1;
    return count;
}

using option_letter_text = std::array<char, option_letter_count() + 1>;

constexpr option_letter_text letters_of_options()
{
    option_letter_text letters{};
    size_t k = 0;
    for (const option_row &row : morva_options)
        if (!is_long_option(row))
            letters[k++] = option_letter(row);
    return letters;
}

// The letters of the one-letter options, in the table's order, as a
// zero-terminated text.
inline constexpr option_letter_text morva_option_letters = letters_of_options();

// The row of a word as the command line reads it: a long option by the
// whole word, any other word beginning with "-" by its second character
// alone ("-rV" is -r); nullptr when it is no option.
inline const option_row *find_option(const char *word)
{
    if (word[0] != '-')
        return nullptr;
    for (const option_row &row : morva_options)
        if (is_long_option(row) ? std::strcmp(word, row.word) == 0 : word[1] == option_letter(row))
            return &row;
    return nullptr;
}

// True when an option with all these traits has been given.
inline bool option_given_with(uint8_t traits)
{
    for (const option_row &row : morva_options)
        if ((row.traits & traits) == traits && row.flag != nullptr && *row.flag != 0)
            return true;
    return false;
}

// Whether option words, read as the command line reads them, give the
// option that sets flag: "-rN" gives -r, since only its second character
// counts, and the word after -e or -Z is their parameter whatever it looks
// like ("-e -r" gives no -r). The reading stops at the first word that is
// no option, as the command line's does. The library and morva-export
// ask it what the words they pass on to the converter mean.
template <typename Words>
bool option_words_give(const Words &words, const int32_t *flag)
{
    for (auto word = std::begin(words); word != std::end(words); ++word) {
        const option_row *row = find_option(word->c_str());
        if (row == nullptr)
            return false;
        if (row->flag == flag && row->kind != option_kind::help && row->kind != option_kind::version)
            return true;
        if (row->kind == option_kind::parameter && std::next(word) != std::end(words))
            ++word;
    }
    return false;
}
