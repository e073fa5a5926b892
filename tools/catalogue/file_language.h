// Greek or Latin for one corpus file: one rule for morva-corpus, the
// library's line records and its disc catalogue. morva converts Latin only
// with -r, and a directory of a disc may hold both languages.
#pragma once

#include <string>
#include <string_view>

namespace disc {

struct disc_tables;

enum class file_language { unknown, greek, latin };

// How much of the start of a file its text is judged by.
constexpr size_t language_sample_size = 64 * 1024;

// The first language_sample_size bytes of the file at path; "" when it
// cannot be read.
std::string language_sample_of(const std::string &path);

// Which rule chose the language (the first that knew it).
enum class language_rule { forced, author_table, name, text, fallback };

struct language_decision {
    file_language language = file_language::greek;
    language_rule rule = language_rule::fallback;
    file_language by_text = file_language::unknown; // what the text alone says
};

// By the name as the discs give them: TLG* Greek; LAT* and CIV* Latin.
file_language language_by_name(const std::string &name);

// By the text: Greek Beta Code has no lower-case letters outside its Roman
// runs ("&" to "$"), Latin text is mostly lower case. Unknown when the
// sample has too few letters or lies between the two.
file_language language_by_text(std::string_view sample);

// What the first of these knows: the forced choice (unknown: none), the
// file's entry in AUTHTAB.DIR (tables may be null), the file's name, its
// text (when judge_text; with lower-case Greek output the letters tell
// nothing), else Greek, morva's default.
language_decision decide_language(file_language forced, const disc_tables *tables, const std::string &name,
                                  std::string_view sample, bool judge_text);

const char *language_name(file_language language); // "Greek", "Latin", "unknown"

} // namespace disc
