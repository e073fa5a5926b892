// Reader of a corpus disc's index files: the author table AUTHTAB.DIR and
// the ID table XXXnnnn.IDT of each text file.
//
// The ID data in the tables are read with the converter's own ID-code
// decoder, and the names, titles and level descriptions are converted with
// its Roman text rules into UTF-8. Both run on the converter's process-wide
// state, each in a conversion_session of its own (session.h): a call waits
// for any other thread's session, and must not be made inside one.
//
// A table that breaks the layout (an unknown entry type, a field that runs
// past the end of the file, an ID the decoder rejects, ...) yields no names
// at all: the result holds only the problem, with the file name and the
// byte offset where it lies. Where descriptions of the layout differ (the
// lengths in entries of type 1 and 2, a language field after a library
// title) the reader accepts either form.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace disc {

// Where a table breaks its layout, and how.
struct table_problem {
    std::string file;
    uint64_t offset = 0;
    std::string message;
};

// "FILE: offset N: message", the form in which problems are reported.
std::string describe(const table_problem &problem);

// The citation levels that a work's citations use: n and v to z.
inline constexpr int level_count = 6;
inline constexpr std::array<char, level_count> level_letters{'n', 'v', 'w', 'x', 'y', 'z'};

// The numbers and texts of levels n and v..z at one point of a text.
struct citation_point {
    std::array<int32_t, level_count> number{};
    std::array<std::string, level_count> text{};
    bool operator==(const citation_point &) const = default;
};

// The current citation table's levels n and v..z.
citation_point current_citation();

// The citation as the converter prints levels: each level as its number and
// text (the number left out when 0), joined by ".". Levels printed: those of
// used (indexes into level_letters), and any other level that is set here;
// z alone when neither gives one.
std::string format_citation(const citation_point &point, const std::vector<int> &used);

// A citation level of a work with its description ("Book", "line").
struct level_description {
    int level = 0; // index into level_letters
    std::string description;
};

// One work of an ID table.
struct idt_work {
    std::string number;    // level b as the table sets it ("001")
    std::string title;     // UTF-8
    std::vector<level_description> levels; // outermost first
    std::optional<citation_point> first, last; // of its first and last section
    uint32_t sections = 0;
};

// One author of an ID table (a table normally holds one).
struct idt_author {
    std::string number; // level a as the table sets it ("0012")
    std::string name;   // UTF-8
    std::vector<idt_work> works;
};

struct idt_table {
    std::vector<idt_author> authors;
    std::optional<table_problem> problem; // set: authors is empty
};

// Reads an ID table; file_name is used in the problem report. When stop
// is given and becomes non-zero (a signal came), the reading ends at the
// next entry with the problem that it was stopped.
idt_table read_idt(const std::string &bytes, const std::string &file_name, const std::atomic<int> *stop = nullptr);

// One entry of the author table.
struct author_entry {
    std::string file;      // file name without extension ("TLG0012")
    std::string library;   // without its "*" ("TLG")
    std::string name;      // UTF-8
    std::vector<std::string> synonyms; // UTF-8
    std::string language;  // the language code as given ("g", "l"), or empty
};

struct library_entry {
    std::string name;  // without its "*"
    std::string title; // UTF-8
};

struct author_table {
    std::vector<library_entry> libraries;
    std::vector<author_entry> authors;
    std::optional<table_problem> problem; // set: both lists are empty
};

// Reads an author table; file_name is used in the problem report. stop as
// for read_idt.
author_table read_authtab(const std::string &bytes, const std::string &file_name,
                          const std::atomic<int> *stop = nullptr);

// A text field of a table converted by the Roman rules into UTF-8. Returns
// nothing for a field that no name needs and that could make the
// conversion run long (a control byte, a byte above 0x7E, more than 4096
// bytes, a run of more than 9 digits or of more than max_field_blanks
// blanks asked for by one code), and when the converted text holds a
// control character.
inline constexpr int32_t max_field_blanks = 1024;
std::optional<std::string> roman_text(const std::string &beta_code);

} // namespace disc
