#include "language.h"

#include "disc_catalogue.h"
#include "id_code.h"

#include <cctype>

namespace {

// Fewer letters than this say nothing about the language.
constexpr size_t letters_needed = 40;
// Lower-case letters among all letters outside Roman runs: at least this
// share is Latin, at most that share is Greek.
constexpr double latin_lower_share = 0.3;
constexpr double greek_lower_share = 0.05;

struct LetterCount {
    size_t upper = 0, lower = 0;
};

// Counts the letters of one run of text bytes outside "&" ... "$".
void count_letters(std::string_view run, LetterCount &count)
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

} // namespace

const char *language_name(Language language)
{
    return language == Language::latin ? "Latin" : language == Language::greek ? "Greek" : "unknown";
}

Language language_by_name(const std::string &name)
{
    if (starts_with_letters(name, "TLG"))
        return Language::greek;
    if (starts_with_letters(name, "LAT") || starts_with_letters(name, "CIV"))
        return Language::latin;
    return Language::unknown;
}

Language language_by_text(std::string_view sample)
{
    // Bytes of 0x80 and above are ID codes; the ASCII run after one is
    // line text, unless 0xFF ends it, which makes it the text of an ID code
    // (a work title, a citation).
    LetterCount count;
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
        return Language::unknown;
    const double lower_share = static_cast<double>(count.lower) / static_cast<double>(letters);
    if (lower_share >= latin_lower_share)
        return Language::latin;
    if (lower_share <= greek_lower_share)
        return Language::greek;
    return Language::unknown;
}

LanguageChoice choose_language(const std::string &name, std::string_view sample)
{
    LanguageChoice choice;
    // With --lower-case Greek text is in lower case too: the letters tell
    // nothing, and a Greek file must not be taken for Latin by them.
    const Language by_text = settings.lower_case ? Language::unknown : language_by_text(sample);
    // Each rule in turn; one that knows more than the file name (such as a
    // table of the disc) belongs before the name rule.
    if (settings.forced_language != Language::unknown) {
        choice.language = settings.forced_language;
        choice.reason = settings.roman_option ? "by the morva option -r" : "by the option";
    } else if (Language by_table = language_by_author_table(name); by_table != Language::unknown) {
        choice.language = by_table;
        choice.reason = "by AUTHTAB.DIR";
    } else if (Language by_name = language_by_name(name); by_name != Language::unknown) {
        choice.language = by_name;
        choice.reason = "by its name";
    } else if (by_text != Language::unknown) {
        choice.language = by_text;
        choice.reason = "by its text";
    } else {
        choice.language = Language::greek;
        choice.reason = "by default";
    }
    if (by_text != Language::unknown && by_text != choice.language)
        choice.warning = std::string("converted as ") + language_name(choice.language) + " (" + choice.reason +
                         "), but its text looks " + language_name(by_text);
    return choice;
}
