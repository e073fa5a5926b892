/*
 * Puts the catalogue's language rule at the service of the run: the settings are translated into
 * the catalogue's enumeration, its decision is translated back, and the rule that decided becomes
 * a phrase for the messages.
 */
#include "language.h"

#include "disc_catalogue.h"
#include "file_language.h"

namespace {

disc::file_language file_language_of(Language language)
{
    return language == Language::latin   ? disc::file_language::latin
           : language == Language::greek ? disc::file_language::greek
                                         : disc::file_language::unknown;
}

// The inverse of file_language_of; a value that is neither Latin nor Greek becomes unknown both
// ways.
Language language_of(disc::file_language language)
{
    return language == disc::file_language::latin   ? Language::latin
           : language == disc::file_language::greek ? Language::greek
                                                    : Language::unknown;
}

// Returns string literals only, so the pointer kept in LanguageChoice::reason stays valid for the
// whole run.
const char *reason_of(disc::language_rule rule)
{
    switch (rule) {
    case disc::language_rule::forced:
        return settings.roman_option ? "by the morva option -r" : "by the option";
    case disc::language_rule::author_table:
        return "by AUTHTAB.DIR";
    case disc::language_rule::name:
        return "by its name";
    case disc::language_rule::text:
        return "by its text";
    case disc::language_rule::fallback:
        break;
    }
    // Reached by fallback, and by a rule without a case of its own, so the result is never null.
    return "by default";
}

} // namespace

const char *language_name(Language language) { return disc::language_name(file_language_of(language)); }

LanguageChoice choose_language(const std::string &name, std::string_view sample)
{
    // With --lower-case Greek text is in lower case too: the letters tell
    // nothing, and a Greek file must not be taken for Latin by them.
    const disc::language_decision decision = disc::decide_language(
        file_language_of(settings.forced_language), &disc_tables_of_run(), name, sample, !settings.lower_case);
    LanguageChoice choice;
    choice.language = language_of(decision.language);
    choice.reason = reason_of(decision.rule);
    const Language by_text = language_of(decision.by_text);
    // An undecided text gives no warning. A file taken for Latin by AUTHTAB.DIR whose text looks
    // Greek is still Latin in the result; only the warning tells of the conflict.
    if (by_text != Language::unknown && by_text != choice.language)
        choice.warning = std::string("converted as ") + language_name(choice.language) + " (" + choice.reason +
                         "), but its text looks " + language_name(by_text);
    return choice;
}
