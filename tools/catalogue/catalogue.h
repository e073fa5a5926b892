// The catalogue of a disc directory: its tables found and read, one row per
// work (names from the tables, counts from the conversion), the rows as TSV
// and JSON, the tables alone as a listing, and file-name-safe forms of
// names and titles for per-work files.
#pragma once

#include <cstdint>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disc_tables.h"
#include "text_scan.h"

namespace disc {

// The tables of one directory. ID tables are keyed by the upper-case file
// name without extension ("TLG0012"), as are the author entries.
struct disc_tables {
    bool found = false;                  // an author table or an ID table is there
    std::string authtab_name;            // as named in the directory, or empty
    author_table authors;
    std::map<std::string, idt_table> idts;
    std::map<std::string, std::string> idt_names; // key -> file name in the directory
    std::map<std::string, std::string> text_names; // key -> name of its text file (*.TXT, any case)
    std::vector<table_problem> problems; // of every table, also files that cannot be read
    // The look-ups by key, built by load_tables, so that a table of 100,000
    // entries is searched as fast as one of ten: key -> index of the
    // first author entry of that file; key -> work number -> (author, work)
    // indexes of its first work of that number in the ID table.
    std::map<std::string, size_t> author_index;
    std::map<std::string, std::map<std::string, std::pair<size_t, size_t>>> work_index;
};

// The largest table that is read, 16 MiB. The tables of real discs are
// well under a megabyte; a larger file is reported as a problem of that
// table, unread, so that a damaged or foreign file cannot exhaust the
// memory.
inline constexpr uintmax_t table_bytes_max = 16u << 20;

// The upper-case key of a file name: without its extension.
std::string table_key(const std::string &file_name);

// Finds AUTHTAB.DIR and the *.IDT files of dir (any letter case) and reads
// them; with only_key, of the ID tables only that one (found still says
// whether the directory holds any table). Runs the converter in sessions
// of its own (session.h): never inside one. When stop is given and becomes
// non-zero (a signal came), the tables not yet read are left out.
disc_tables load_tables(const std::filesystem::path &dir, const std::string &only_key = "",
                        const std::atomic<int> *stop = nullptr);

// The name of the text file that the tables of key describe: as the
// directory names it, else as a disc names it (key + ".TXT"). The same
// name as the file column of the catalogue.
std::string text_file_name(const disc_tables &tables, const std::string &key);

const author_entry *author_of(const disc_tables &tables, const std::string &key);
const idt_author *idt_author_of(const disc_tables &tables, const std::string &key);
const idt_work *idt_work_of(const disc_tables &tables, const std::string &key, const std::string &work);

// The author's name as the tables give it: AUTHTAB.DIR, else the ID table.
std::string author_name(const disc_tables &tables, const std::string &key);

// A work citation as morva writes it in a per-work file name ("/" as "_"),
// the key of the outputs given to rows_for_file.
std::string work_file_key(const std::string &work);

// One row of the catalogue.
struct catalogue_row {
    std::string file, author_number, author;
    std::vector<std::string> synonyms;
    std::string language, language_code, library, work, title;
    std::vector<std::string> level_names;       // the level letters ("y", "z")
    std::vector<std::string> level_descriptions; // "Book", "line"
    std::string first, last;
    int64_t lines = 0;
    uint64_t bytes = 0;
    std::vector<std::string> outputs;
    std::string table_check; // empty when the ID table agrees with the text
};

// The rows of one text file from its scan, handed one at a time to take:
// a work's row when it is made, so that no file's rows are held together.
// take returns false to have no more rows (a write failed, a signal came).
// outputs gives the output file(s) of a work (by its work citation).
void rows_for_file(const disc_tables &tables, const std::string &file_name, const text_scan &scan,
                   const std::string &language, const std::map<std::string, std::vector<std::string>> &outputs,
                   const std::function<bool(const catalogue_row &)> &take);

// A field of a TSV line: backslash, tab, line feed and carriage return
// written as \\ \t \n \r, every other byte as it is; reversible.
// tsv_escape_of gives the escape of a byte, or "" for a byte written as it
// is.
constexpr std::string_view tsv_escape_of(char ch)
{
    return ch == '\\' ? "\\\\" : ch == '\t' ? "\\t" : ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : "";
}
std::string tsv_field(std::string_view text);
// The same, appended to out (the exports' rows, with no string of its own).
void append_tsv_field(std::string &out, std::string_view text);

// The TSV form: a header line, then a line per row (tab, line feed, carriage
// return and backslash escaped as \t \n \r \\; lists joined by "; ",
// levels by ".").
std::string catalogue_tsv_header();
std::string catalogue_tsv_line(const catalogue_row &row);

// The JSON form, written a row at a time: the opening, each row (with the
// separator before it that its place needs), and the closing with the
// tables' problems. Together they are {"works": [...], "problems": [...]},
// indented by two.
std::string catalogue_json_opening();
std::string catalogue_json_row(const catalogue_row &row, bool first);
std::string catalogue_json_closing(bool any_rows, const std::vector<table_problem> &problems);

// The tables alone: a table for a person, or JSON. When stop is given and
// becomes non-zero (a signal came), the listing ends early, incomplete.
std::string listing_text(const disc_tables &tables, const std::atomic<int> *stop = nullptr);
std::string listing_json(const disc_tables &tables, const std::atomic<int> *stop = nullptr);

// A file-name-safe form of text: "/", NUL and other control characters
// become "_", as does a leading "." or "-"; at most max_bytes bytes, cut at
// a character boundary, without trailing blanks and dots.
std::string safe_name(const std::string &text, size_t max_bytes);

inline constexpr size_t name_bytes_max = 100;

// The per-work file names with titles: for each (work, title), "<work>
// <title>.txt" (or the extension given) in a safe form; a name that two
// works would share gets the work alone ("<work>.txt"), and if that is
// taken too, or when the safe form leaves no name (an empty work
// citation), fallback (morva's own name) is kept. Returned in the order
// given.
std::vector<std::string> titled_file_names(const std::vector<std::pair<std::string, std::string>> &works,
                                           const std::vector<std::string> &fallbacks,
                                           const std::string &extension = ".txt");

} // namespace disc
