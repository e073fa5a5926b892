// Greek or Latin, chosen for each file: morva converts Latin only with -r,
// and a directory of a disc may hold both.
#pragma once

#include <string>
#include <string_view>

#include "corpus.h"

// How much of the start of a file its text is judged by.
constexpr size_t language_sample_size = 64 * 1024;

// What chose a file's language, and a warning when its text says otherwise.
struct LanguageChoice {
    Language language = Language::greek;
    const char *reason = "";
    std::string warning;
};

const char *language_name(Language language);

// By the name as the discs give them: TLG* Greek; LAT* and CIV* Latin.
Language language_by_name(const std::string &name);

// By the text: Greek Beta Code has no lower-case letters outside its Roman
// runs ("&" to "$"), Latin text is mostly lower case. Unknown when the
// sample has too few letters or lies between the two.
Language language_by_text(std::string_view sample);

// The language of one file from its name and the start of its text: a
// forced choice first (--greek, --latin, -r), then the name, then the text
// (not with --lower-case, where Greek is lower case too), else Greek,
// morva's default.
LanguageChoice choose_language(const std::string &name, std::string_view sample);
