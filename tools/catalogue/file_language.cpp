#include "file_language.h"

#include <cctype>
#include <cstdio>

#include "catalogue.h"
#include "id_code.h"

namespace disc {

namespace {

// Fewer letters than this say nothing about the language.
constexpr size_t letters_needed = 40;
// Lower-case letters among all letters outside Roman runs: at least this
// share is Latin, at most that share is Greek.
constexpr double latin_lower_share = 0.3;
constexpr double greek_lower_share = 0.05;

struct letter_count {
    size_t upper = 0, lower = 0;
};

// Counts the letters of one run of text bytes outside "&" ... "$".
void count_letters(std::string_view run, letter_count &count)
{
    bool roman = false;
    for (char ch : run) {
        if (ch == '&')
            roman = true;
        else if (ch == '$')
            roman = false;
        else if (!roman && ch >= 'A' && ch <= 'Z')
            ++count.upper;
        else if (!roman && ch >= 'a' && ch <= 'z')
            ++count.lower;
    }
}

bool starts_with_letters(const std::string &name, const char *prefix)
{
    for (size_t k = 0; prefix[k] != '\0'; ++k)
        if (k >= name.size() || std::toupper(static_cast<unsigned char>(name[k])) != prefix[k])
            return false;
    return true;
}

file_language language_by_author_table(const disc_tables &tables, const std::string &name)
{
    const author_entry *entry = author_of(tables, table_key(name));
    if (entry == nullptr)
        return file_language::unknown;
    return entry->language == "g"   ? file_language::greek
           : entry->language == "l" ? file_language::latin
                                    : file_language::unknown;
}

} // namespace

std::string language_sample_of(const std::string &path)
{
    std::string sample(language_sample_size, '\0');
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    sample.resize(std::fread(sample.data(), 1, sample.size(), file));
    std::fclose(file);
    return sample;
}

const char *language_name(file_language language)
{
    return language == file_language::latin   ? "Latin"
           : language == file_language::greek ? "Greek"
                                              : "unknown";
}

file_language language_by_name(const std::string &name)
{
    if (starts_with_letters(name, "TLG"))
        return file_language::greek;
    if (starts_with_letters(name, "LAT") || starts_with_letters(name, "CIV"))
        return file_language::latin;
    return file_language::unknown;
}

file_language language_by_text(std::string_view sample)
{
    // Bytes of 0x80 and above are ID codes; the ASCII run after one is
    // line text, unless 0xFF ends it, which makes it the text of an ID code
    // (a work title, a citation).
    letter_count count;
    size_t start = 0;
    while (start < sample.size()) {
        size_t end = start;
        while (end < sample.size() && !is_id_code_byte(static_cast<unsigned char>(sample[end])))
            ++end;
        bool id_text = end < sample.size() && static_cast<unsigned char>(sample[end]) == 0xFF;
        if (!id_text)
            count_letters(sample.substr(start, end - start), count);
        start = end + 1;
    }
    const size_t letters = count.upper + count.lower;
    if (letters < letters_needed)
        return file_language::unknown;
    const double lower_share = static_cast<double>(count.lower) / static_cast<double>(letters);
    if (lower_share >= latin_lower_share)
        return file_language::latin;
    if (lower_share <= greek_lower_share)
        return file_language::greek;
    return file_language::unknown;
}

language_decision decide_language(file_language forced, const disc_tables *tables, const std::string &name,
                                  std::string_view sample, bool judge_text)
{
    language_decision d;
    d.by_text = judge_text ? language_by_text(sample) : file_language::unknown;
    // Each rule in turn; one that knows more than the file name (such as a
    // table of the disc) belongs before the name rule.
    const file_language by_table =
        tables == nullptr ? file_language::unknown : language_by_author_table(*tables, name);
    const file_language by_name = language_by_name(name);
    if (forced != file_language::unknown)
        d = {forced, language_rule::forced, d.by_text};
    else if (by_table != file_language::unknown)
        d = {by_table, language_rule::author_table, d.by_text};
    else if (by_name != file_language::unknown)
        d = {by_name, language_rule::name, d.by_text};
    else if (d.by_text != file_language::unknown)
        d = {d.by_text, language_rule::text, d.by_text};
    return d;
}

} // namespace disc
