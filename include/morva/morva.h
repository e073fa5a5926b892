// libmorva: the converter of the morva program as a C++ library.
//
// Every call converts with the program's own code, in the calling process:
// the bytes are those that `morva OPTIONS INPUT OUTPUT` writes into the
// file OUTPUT, and the messages that the program prints (its traces on
// standard output, its reports on standard error) are returned instead,
// in the order printed.
//
// One conversion at a time: the converter keeps its state process-wide,
// so each call takes a process-wide lock for its whole run (a second
// thread waits) and starts from the state of a new process. Calls from
// several threads are safe; they do not run in parallel.
//
// Options are the program's option words, as on its command line:
// {"-r"} for Latin files, {"-y", "-z"} for citations, {"--nfc"}, and
// {"-e", "[none]"} for an option with its parameter. File names, -W (one
// output file per work), --help and --version are not options here and
// throw option_error, as do unknown letters and a missing parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace libmorva {

// The options cannot be used: the message says which word and why.
class option_error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A file cannot be opened or read: path names it, error is the errno value.
class file_error : public std::runtime_error {
public:
    file_error(const std::string &path, int error);
    const std::string &path() const { return path_; }
    int error() const { return error_; }

private:
    std::string path_;
    int error_;
};

// What one conversion gives.
struct conversion {
    int status = 0;       // the program's exit status: 0, or 1 after a failure
    std::string text;     // the converted UTF-8 text
    std::string messages; // what the program would have printed
};

// Converts Beta Code bytes.
conversion convert(std::string_view beta_code, const std::vector<std::string> &options = {});

// Converts the file at path; file_error when it cannot be opened as a file.
conversion convert_file(const std::string &path, const std::vector<std::string> &options = {});

// The same conversions with the text handed to take piece by piece as the
// converter writes it, rather than gathered (conversion::text stays
// empty). take runs in the calling thread, inside the conversion (the
// process-wide lock held), one piece at a time, in order; a piece's bytes
// are valid only during its call, and the call returns once take has had
// the last piece. take must not throw, nor start a conversion.
using text_sink = std::function<void(std::string_view)>;
conversion convert(std::string_view beta_code, const std::vector<std::string> &options, const text_sink &take);
conversion convert_file(const std::string &path, const std::vector<std::string> &options, const text_sink &take);

// The line records of a corpus file: each line of its text with its
// citation and the catalogue's names, the fields of the JSON Lines export
// of `morva-export --format jsonl` for the same file and options.
//
// A line's CTS URN is urn:cts:NAMESPACE:GROUP.WORK:PASSAGE (greekLit and
// tlg for Greek files, latinLit and phi for Latin ones: the Iliad's first
// line is urn:cts:greekLit:tlg0012.tlg001:1.1); the passage is the work's
// levels below it, outermost first, joined by "."; the lowest level of a
// heading is its text ("1.t"). Text before the file's first citation
// belongs to no line and is left out.
enum class text_form { nfc, nfd, raw };

struct line_options {
    // Latin (the option -r) or Greek; unset: as morva-corpus chooses it,
    // by the tables' AUTHTAB.DIR, else the file name (TLG Greek, LAT and
    // CIV Latin), else the text (not with --lower-case), else Greek. The
    // option -r among the options makes it Latin, as for the program and
    // morva-corpus; beside latin = false it is an option_error.
    std::optional<bool> latin;
    text_form form = text_form::nfc;
    std::vector<std::string> options; // the program's option words
    // The directory of the disc's AUTHTAB.DIR and ID tables, for the names
    // of authors, works and levels; empty: ids alone, levels by letter.
    std::string tables;
    // One record per citable unit of this level (its name in any case,
    // "chapter", or its letter, "y") rather than per line, as
    // `morva-export --unit LEVEL` gives them: the unit's lines joined by a
    // blank, a word that a hyphen broke at a line end joined again (-N),
    // cited down to the unit; headings stay lines. A work without the
    // level gives its lines, with a message. Empty: lines.
    std::string unit;
};

struct citation_level {
    std::string name;  // the ID table's description ("Book", "line"), or the letter
    std::string value; // "1", "14a", "t"
};

struct line {
    std::string urn;
    std::string author_id, author_name; // the name "" when the tables lack it
    std::string work_id, title;         // the title "" when the tables lack it
    std::vector<citation_level> citation; // outermost first; names unique
    std::string passage;                // the values joined by "." ("1.1")
    bool head = false;                  // a heading (the title code)
    std::string text;
};

struct lines_read {
    int status = 0;       // 0, or 1 when the conversion failed
    std::string messages; // what the program would have printed
};

// Calls each with every line of the file at path, in order, inside one
// conversion (the process-wide lock held throughout: each must not start
// another conversion, nor throw). file_error when path is no readable
// file; option_error for the options and an unknown language.
lines_read read_lines(const std::string &path, const line_options &options,
                      const std::function<void(const line &)> &each);

// A disc directory (file_error when it is none). Its tables, AUTHTAB.DIR
// and the ID tables, as JSON: {"libraries": [...], "authors": [{"file",
// "author_number", "author", "synonyms", "library", "language_code",
// "works": [{"work", "title", "levels", "first", "last", "sections"}]}]},
// the listing of `morva-corpus --list --json`.
std::string disc_tables_json(const std::string &directory);

// The names of its text files (*.TXT in any case), in the order of their
// keys ("LAT0448.TXT", ..., "TLG0012.TXT").
std::vector<std::string> disc_text_files(const std::string &directory);

// Its catalogue as JSON, {"works": [ROW...], "problems": [...]}: the rows
// of morva-corpus's catalogue.json (names from the tables, counts from the
// conversion of each text file, Latin or Greek by its name) with the
// "outputs" of each row empty, since only morva-corpus writes files.
std::string disc_catalogue_json(const std::string &directory);

// The version of the converter ("1.9").
const char *version();

} // namespace libmorva
