// Greek or Latin, chosen for each file: morva converts Latin only with -r,
// and a directory of a disc may hold both.
#pragma once

#include <string>
#include <string_view>

#include "corpus.h"

#include "file_language.h"

// How much of the start of a file its text is judged by.
constexpr size_t language_sample_size = disc::language_sample_size;

// What chose a file's language, and a warning when its text says otherwise.
struct LanguageChoice {
    Language language = Language::greek;
    const char *reason = "";
    std::string warning;
};

const char *language_name(Language language);

// The language of one file from its name and the start of its text, by the
// catalogue's rule (disc::decide_language) with this run's settings: the
// forced choice (--greek, --latin, -r), the disc's AUTHTAB.DIR, the name,
// the text (not with --lower-case, where Greek is lower case too), else
// Greek.
LanguageChoice choose_language(const std::string &name, std::string_view sample);
