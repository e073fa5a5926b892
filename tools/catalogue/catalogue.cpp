// The catalogue: tables found in a directory, rows built from them and the
// conversion's counts, and their TSV, JSON and listing forms.
#include "catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "work_file_name.h"

namespace disc {

namespace {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

// Names and keys are compared in capitals, so "abc0001.idt" and "ABC0001.IDT" count as one. The
// cast to unsigned char is needed because toupper is undefined for the negative values that a byte
// above 0x7F has where char is signed.
std::string upper(std::string text)
{
    for (char &ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

// Reads a table whole into bytes, in one piece of its own size. Returns
// what keeps it from being read (a size above table_bytes_max among
// them, checked before any of it is read), or an empty text.
std::string read_table_file(const fs::path &path, std::string &bytes)
{
    // O_NONBLOCK lets the open return at once on a FIFO that has no writer; the S_ISREG test below
    // then turns it down. Without the flag one such name in the directory would hold up the whole
    // load.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    struct stat st;
    std::string problem;
    // The checks go through the open descriptor, not the path, so they describe the same file that
    // is read afterwards. The size is compared before the buffer is allocated.
    if (fstat(fd, &st) != 0)
        problem = std::string("cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    else if (static_cast<uintmax_t>(st.st_size) > table_bytes_max)
        problem = "larger than " + std::to_string(table_bytes_max >> 20) + " MiB (" + std::to_string(st.st_size)
                  + " bytes), which no table of a disc is";
    if (!problem.empty()) {
        close(fd);
        return problem;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A read may return less than was asked for, so it repeats from where the last one ended. An
    // interrupted call is tried again; 0 means the file ended early, which is no problem here.
    // Bytes added since the fstat are not read, as the buffer keeps the size found then.
    while (got < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = std::string("cannot be read: ") + std::strerror(errno);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);  // a file that shrank meanwhile: what it held
    return problem;
}

// The level numbers in the order of the ID table, as format_citation takes them. A null work gives
// an empty list, so callers can pass on a failed lookup without a test of their own.
std::vector<int> used_levels(const idt_work *work)
{
    std::vector<int> used;
    if (work != nullptr)
        for (const level_description &level : work->levels)
            used.push_back(level.level);
    return used;
}

// What the ID table says that the text does not, or "" when they agree.
std::string table_check(const idt_work *work, const work_scan &scanned)
{
    if (work == nullptr)
        return "not in the ID table";
    std::vector<int> used = used_levels(work);
    std::string check;
    // Adds one part for each citation that differs, so a work can report both: "first citation: ID
    // table 1.1, text 1.2; last citation: ...". A citation that the table lacks counts as a
    // difference and is shown as "none".
    auto compare = [&](const std::optional<citation_point> &table, const citation_point &text, const char *which) {
        if (table && *table == text)
            return;
        check += (check.empty() ? "" : "; ") + std::string(which) + " citation: ID table "
                 + (table ? format_citation(*table, used) : std::string("none")) + ", text "
                 + format_citation(text, used);
    };
    compare(work->first, scanned.first, "first");
    compare(work->last, scanned.last, "last");
    return check;
}

std::string joined(const std::vector<std::string> &items, const char *separator)
{
    std::string out;
    for (const std::string &item : items) {
        if (!out.empty())
            out += separator;
        out += item;
    }
    return out;
}

// The start of the last character that begins before limit.
size_t character_boundary(const std::string &text, size_t limit)
{
    // A byte of the form 10xxxxxx continues a UTF-8 character, so the limit moves back until it
    // stands on a first byte. For "aé" (61 C3 A9) and limit 2, text[2] is A9, the limit becomes 1,
    // and a cut there leaves "a" instead of half a character. A limit at or past the end is
    // returned as it is.
    while (limit > 0 && limit < text.size() && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        limit--;
    return limit;
}

// One work of listing_json. A citation that the table lacks becomes an empty text, so the keys are
// the same for every work. The level number is used directly as an index into level_letters and
// must lie within it.
ordered_json work_listing(const idt_work &work)
{
    ordered_json levels = ordered_json::array();
    for (const level_description &level : work.levels)
        levels.push_back({{"level", std::string(1, level_letters[static_cast<size_t>(level.level)])},
                          {"description", level.description}});
    std::vector<int> used = used_levels(&work);
    return {{"work", work.number},
            {"title", work.title},
            {"levels", levels},
            {"first", work.first ? format_citation(*work.first, used) : ""},
            {"last", work.last ? format_citation(*work.last, used) : ""},
            {"sections", work.sections}};
}

// Every file key that a table names, in order.
std::set<std::string> listed_keys(const disc_tables &tables)
{
    // The set sorts the keys and merges a file named by both the author list and an ID table into
    // one. The author entries are put in capitals here because the keys of idts already are, by
    // table_key.
    std::set<std::string> keys;
    for (const author_entry &entry : tables.authors.authors)
        keys.insert(upper(entry.file));
    for (const auto &[key, table] : tables.idts)
        keys.insert(key);
    return keys;
}

std::set<std::string> scanned_works(const text_scan &scan)
{
    std::set<std::string> works;
    for (const work_scan &scanned : scan.works)
        works.insert(scanned.work);
    return works;
}

// What every row of a file says of its author.
catalogue_row author_row(const disc_tables &tables, const std::string &key, const std::string &file_name)
{
    // Fields that neither table fills keep their defaults. The language is not set here:
    // rows_for_file adds it to the rows of scanned works, and rows made from the ID table alone go
    // without it.
    catalogue_row row;
    row.file = file_name;
    row.author = author_name(tables, key);
    if (const author_entry *entry = author_of(tables, key); entry != nullptr) {
        row.synonyms = entry->synonyms;
        row.language_code = entry->language;
        row.library = entry->library;
    }
    if (const idt_author *idt = idt_author_of(tables, key); idt != nullptr)
        row.author_number = idt->number;
    return row;
}

// The title and levels that the ID table gives a work.
void describe_work(catalogue_row &row, const idt_work &work)
{
    // Letters and descriptions are appended in pairs, and levels_json relies on both lists having
    // the same length. The row must come with both lists empty, as a second call would add to the
    // first one's levels.
    row.title = work.title;
    for (const level_description &level : work.levels) {
        row.level_names.push_back(std::string(1, level_letters[static_cast<size_t>(level.level)]));
        row.level_descriptions.push_back(level.description);
    }
}

// A work of the ID table that the text does not hold gets a row of its
// own, with what the table says of it and no lines. When the text was left
// alone unscanned, that is what the row says instead.
void add_table_only_works(const catalogue_row &author, const idt_author *idt, const text_scan &scan,
                          const std::function<bool(const catalogue_row &)> &take)
{
    if (idt == nullptr)
        return;
    // Gathered into a set once, so that each work of the table is looked up in it instead of
    // searched for through the whole scan.
    const std::set<std::string> scanned = scanned_works(scan);
    for (const idt_work &work : idt->works) {
        if (scanned.count(work.number) != 0)
            continue;
        catalogue_row row = author;
        row.work = work.number;
        describe_work(row, work);
        row.table_check = scan.left_alone.empty() ? "in the ID table, not in the text"
                                                  : "text left alone: " + scan.left_alone;
        // A false from take ends the rows, as it does in rows_for_file.
        if (!take(row))
            return;
    }
}

// JSON text dumped with an indent of two, every line after the first
// indented further by the depth at which it stands.
std::string indented(const ordered_json &value, size_t depth)
{
    // The replace handler puts U+FFFD for bytes that are not valid UTF-8, where the default one
    // would throw. Line breaks inside strings are escaped by dump, so each '\n' met below belongs
    // to the layout and indenting after it cannot change a value.
    const std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        out += ch;
        if (ch == '\n')
            out.append(depth, ' ');
    }
    return out;
}

// The indexes of load_tables: each file's first author entry, each ID
// table's first work of each number.
void index_tables(disc_tables &tables)
{
    // Runs once all tables are loaded, since it stores positions in their vectors; later
    // insertions or reordering would make them point elsewhere. Positions instead of pointers also
    // stay right when disc_tables is copied. emplace leaves an existing key alone, which is what
    // makes the first entry win.
    for (size_t i = 0; i < tables.authors.authors.size(); i++)
        tables.author_index.emplace(upper(tables.authors.authors[i].file), i);
    for (const auto &[key, table] : tables.idts) {
        std::map<std::string, std::pair<size_t, size_t>> &works = tables.work_index[key];
        for (size_t a = 0; a < table.authors.size(); a++)
            for (size_t w = 0; w < table.authors[a].works.size(); w++)
                works.emplace(table.authors[a].works[w].number, std::make_pair(a, w));
    }
}

// "<safe form of text>.txt" (or the extension given), or an empty text
// when the safe form leaves nothing (an empty work citation without a
// title), which would give the hidden name ".txt".
std::string safe_file_name(const std::string &text, const std::string &extension)
{
    // The subtraction is unsigned, so the extension must be no longer than name_bytes_max. With
    // ".txt" the stem gets four bytes less than the maximum.
    const std::string stem = safe_name(text, name_bytes_max - extension.size()); // room for the extension
    return stem.empty() ? "" : stem + extension;
}

// ---------------------------------------------------------------------------
// The columns of the catalogue
// ---------------------------------------------------------------------------

// One column: its name, which is the TSV header and the JSON key, and its
// value in each form. A column without a JSON form is part of another
// column's JSON value (the level descriptions are in "levels").
struct catalogue_column {
    // The members are plain function pointers, so a column can be a constant built from a template
    // instance, with no captured state. Header, TSV lines and JSON rows all walk the same array,
    // which keeps their order in step.
    const char *name;
    std::string (*tsv)(const catalogue_row &);
    ordered_json (*json)(const catalogue_row &);
};

// The field is a template argument, so each instance is a separate function without a parameter
// for it, and its address fits the pointers of catalogue_column.
template <std::string catalogue_row::*Field>
std::string text_tsv(const catalogue_row &row) { return row.*Field; }
template <std::string catalogue_row::*Field>
ordered_json text_json(const catalogue_row &row) { return row.*Field; }

// Lists of names are joined by "; " in the TSV.
template <std::vector<std::string> catalogue_row::*Field>
std::string list_tsv(const catalogue_row &row) { return joined(row.*Field, "; "); }
// The JSON keeps the list as an array, so a name that itself contains "; " remains one item there.
template <std::vector<std::string> catalogue_row::*Field>
ordered_json list_json(const catalogue_row &row) { return row.*Field; }

// auto accepts a pointer to a member of any type, so number columns need not share one integer
// type.
template <auto Field>
std::string number_tsv(const catalogue_row &row) { return std::to_string(row.*Field); }
template <auto Field>
ordered_json number_json(const catalogue_row &row) { return row.*Field; }

// The levels: their letters and their descriptions, each joined by "." in
// the TSV, one object of both per level in the JSON.
std::string level_names_tsv(const catalogue_row &row) { return joined(row.level_names, "."); }
std::string level_descriptions_tsv(const catalogue_row &row) { return joined(row.level_descriptions, "."); }
ordered_json levels_json(const catalogue_row &row)
{
    // Starts as an explicit array, so that a row without levels gives [] and not null.
    ordered_json levels = ordered_json::array();
    for (size_t i = 0; i < row.level_names.size(); i++)
        levels.push_back({{"level", row.level_names[i]}, {"description", row.level_descriptions[i]}});
    return levels;
}

template <std::string catalogue_row::*Field>
constexpr catalogue_column text_column(const char *name) { return {name, text_tsv<Field>, text_json<Field>}; }
template <std::vector<std::string> catalogue_row::*Field>
constexpr catalogue_column list_column(const char *name) { return {name, list_tsv<Field>, list_json<Field>}; }
template <auto Field>
constexpr catalogue_column number_column(const char *name) { return {name, number_tsv<Field>, number_json<Field>}; }

// In the order of the TSV columns and of the JSON keys.
const catalogue_column catalogue_columns[] = {
    text_column<&catalogue_row::file>("file"),
    text_column<&catalogue_row::author_number>("author_number"),
    text_column<&catalogue_row::author>("author"),
    list_column<&catalogue_row::synonyms>("synonyms"),
    text_column<&catalogue_row::language>("language"),
    text_column<&catalogue_row::language_code>("language_code"),
    text_column<&catalogue_row::library>("library"),
    text_column<&catalogue_row::work>("work"),
    text_column<&catalogue_row::title>("title"),
    {"levels", level_names_tsv, levels_json},
    {"level_descriptions", level_descriptions_tsv, nullptr},
    text_column<&catalogue_row::first>("first"),
    text_column<&catalogue_row::last>("last"),
    number_column<&catalogue_row::lines>("lines"),
    number_column<&catalogue_row::bytes>("bytes"),
    list_column<&catalogue_row::outputs>("outputs"),
    text_column<&catalogue_row::table_check>("table_check"),
};

} // namespace

std::string tsv_field(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    append_tsv_field(out, text);
    return out;
}

void append_tsv_field(std::string &out, std::string_view text)
{
    // Runs of plain bytes are copied whole instead of byte by byte. If the tab in "ab\tc" has an
    // escape, i = 2 appends "ab" and the escape and sets plain to 3, and the last append adds "c".
    size_t plain = 0; // the bytes from here on need no escape so far
    for (size_t i = 0; i < text.size(); i++) {
        const std::string_view escape = tsv_escape_of(text[i]);
        if (escape.empty())
            continue;
        out.append(text.substr(plain, i - plain));
        out += escape;
        plain = i + 1;
    }
    // When the last byte was escaped, plain equals the size; substr allows that and gives an empty
    // view.
    out.append(text.substr(plain));
}

// Changes the number character by character without altering its length. rows_for_file looks up
// outputs by this form, so whoever fills that map must use the same keys.
std::string work_file_key(const std::string &work)
{
    std::string key = work;
    std::transform(key.begin(), key.end(), key.begin(), work_file_name_char);
    return key;
}

std::string table_key(const std::string &file_name)
{
    // Drops the last extension and capitalises the rest, so "abc0001.txt" and "ABC0001.IDT" both
    // give "ABC0001" and a text finds its table. Without a dot, rfind gives npos and the whole
    // name is kept.
    return upper(file_name.substr(0, file_name.rfind('.')));
}

// only_key restricts which ID tables are read and must be in the form table_key gives; empty means
// all of them. stop may be null. A file that fails is noted in problems and the rest are still
// loaded.
disc_tables load_tables(const fs::path &dir, const std::string &only_key, const std::atomic<int> *stop)
{
    disc_tables tables;
    std::error_code error;
    std::vector<fs::path> paths;
    // The error_code overloads report failure without throwing. A directory that cannot be opened
    // leaves paths empty, and the result then holds no tables and no problem entry.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            paths.push_back(it->path());
    // A directory is listed in no fixed order; sorting makes the result repeatable where names
    // share a key. Of "A.TXT" and "a.txt", the first in byte order is the one text_names keeps.
    std::sort(paths.begin(), paths.end());
    for (const fs::path &path : paths) {
        // Looked at between files, and also handed to the readers. What was loaded before the stop
        // is still indexed and returned.
        if (stop != nullptr && *stop != 0)
            break;
        const std::string name = path.filename().string();
        const std::string upper_name = upper(name);
        bool is_authtab = upper_name == "AUTHTAB.DIR";
        bool is_idt = upper_name.size() > 4 && upper_name.compare(upper_name.size() - 4, 4, ".IDT") == 0;
        if (upper_name.size() > 4 && upper_name.compare(upper_name.size() - 4, 4, ".TXT") == 0)
            tables.text_names.emplace(table_key(name), name);
        if (!is_authtab && !is_idt)
            continue;
        // Set before the only_key filter, so a directory whose ID tables are all for other files
        // still counts as one with tables.
        tables.found = true;
        if (is_idt && !only_key.empty() && table_key(name) != only_key)
            continue;
        std::string bytes;
        if (std::string problem = read_table_file(path, bytes); !problem.empty()) {
            tables.problems.push_back({name, 0, problem});
            continue;
        }
        if (is_authtab) {
            tables.authtab_name = name;
            tables.authors = read_authtab(bytes, name, stop);
            // A problem in the contents does not discard the table: what the reader returned is
            // kept and the problem is listed beside it. The same holds for the ID tables below.
            if (tables.authors.problem)
                tables.problems.push_back(*tables.authors.problem);
        } else {
            idt_table table = read_idt(bytes, name, stop);
            if (table.problem)
                tables.problems.push_back(*table.problem);
            tables.idts[table_key(name)] = table;
            tables.idt_names[table_key(name)] = name;
        }
    }
    index_tables(tables);
    return tables;
}

std::string text_file_name(const disc_tables &tables, const std::string &key)
{
    // The name as it stands in the directory keeps its own case. A key with no text file there
    // gets a name made up from the key.
    auto named = tables.text_names.find(key);
    return named != tables.text_names.end() ? named->second : key + ".TXT";
}

// The pointer leads into tables, so it lasts as long as that object is neither changed nor
// destroyed. The same goes for the two lookups below.
const author_entry *author_of(const disc_tables &tables, const std::string &key)
{
    auto it = tables.author_index.find(key);
    return it != tables.author_index.end() ? &tables.authors.authors[it->second] : nullptr;
}

const idt_author *idt_author_of(const disc_tables &tables, const std::string &key)
{
    // A table without authors gives null like a missing one, so front() is not called on an empty
    // vector.
    auto it = tables.idts.find(key);
    if (it == tables.idts.end() || it->second.authors.empty())
        return nullptr;
    return &it->second.authors.front();
}

const idt_work *idt_work_of(const disc_tables &tables, const std::string &key, const std::string &work)
{
    auto table = tables.work_index.find(key);
    if (table == tables.work_index.end())
        return nullptr;
    auto it = table->second.find(work);
    if (it == table->second.end())
        return nullptr;
    // work_index is filled from idts with the same keys, so at() finds the table. The pair holds
    // the position of the author, then that of the work within the author.
    return &tables.idts.at(key).authors[it->second.first].works[it->second.second];
}

std::string author_name(const disc_tables &tables, const std::string &key)
{
    // The author list takes precedence; the ID table's name is used when the file is not in the
    // list or its name there is empty. With neither, the result is empty.
    const author_entry *entry = author_of(tables, key);
    if (entry != nullptr && !entry->name.empty())
        return entry->name;
    const idt_author *author = idt_author_of(tables, key);
    return author != nullptr ? author->name : "";
}

// Hands rows to take one at a time: first the works of the scan in their order, then those that
// only the ID table has. A false from take ends both parts.
void rows_for_file(const disc_tables &tables, const std::string &file_name, const text_scan &scan,
                   const std::string &language, const std::map<std::string, std::vector<std::string>> &outputs,
                   const std::function<bool(const catalogue_row &)> &take)
{
    const std::string key = table_key(file_name);
    // A table with a problem counts as unreadable for the check column alone. The lookups below
    // still use what was read of it, so such a row can have a title and levels next to "no
    // readable ID table".
    const bool has_idt = tables.idts.count(key) != 0 && !tables.idts.at(key).problem;
    const catalogue_row author = author_row(tables, key, file_name);
    for (const work_scan &scanned : scan.works) {
        catalogue_row row = author;
        // The author number found in the text replaces the one author_row took from the ID table.
        if (!scanned.author.empty())
            row.author_number = scanned.author;
        row.language = language;
        row.work = scanned.work;
        const idt_work *work = idt_work_of(tables, key, scanned.work);
        std::vector<int> used = used_levels(work);
        if (work != nullptr)
            describe_work(row, *work);
        row.first = format_citation(scanned.first, used);
        row.last = format_citation(scanned.last, used);
        row.lines = scanned.lines;
        row.bytes = scanned.bytes;
        // A work without an entry in outputs keeps an empty list.
        if (auto it = outputs.find(work_file_key(scanned.work)); it != outputs.end())
            row.outputs = it->second;
        row.table_check = has_idt ? table_check(work, scanned) : "no readable ID table";
        if (!take(row))
            return;
    }
    add_table_only_works(author, idt_author_of(tables, key), scan, take);
}

std::string catalogue_tsv_header()
{
    std::string out;
    for (const catalogue_column &column : catalogue_columns) {
        if (!out.empty())
            out += '\t';
        out += column.name;
    }
    out += '\n';
    return out;
}

std::string catalogue_tsv_line(const catalogue_row &row)
{
    std::string line;
    for (const catalogue_column &column : catalogue_columns) {
        // The tab is left out while the line is still empty, so the columns line up with the
        // header provided the first one, the file name, is not empty.
        if (!line.empty())
            line += '\t';
        line += tsv_field(column.tsv(row));
    }
    line += '\n';
    return line;
}

// The JSON is written in pieces: this opening, one catalogue_json_row per row, then
// catalogue_json_closing. Joined in that order they form one document, and the rows need not be
// held in memory together.
std::string catalogue_json_opening()
{
    return "{\n  \"works\": [";
}

std::string catalogue_json_row(const catalogue_row &row, bool first)
{
    ordered_json work = ordered_json::object();
    for (const catalogue_column &column : catalogue_columns)
        if (column.json != nullptr)
            work[column.name] = column.json(row);
    // The comma stands before a row and not after it, so a writer needs to know which row is first
    // but not which is last. The depth of 4 matches the blanks put before the opening brace.
    return (first ? "\n    " : ",\n    ") + indented(work, 4);
}

std::string catalogue_json_closing(bool any_rows, const std::vector<table_problem> &problems)
{
    ordered_json reported = ordered_json::array();
    for (const table_problem &problem : problems)
        reported.push_back({{"file", problem.file}, {"offset", problem.offset}, {"problem", problem.message}});
    // any_rows must be true exactly when a row was written. Without rows the bracket closes on the
    // same line and gives "works": [], otherwise it goes on a line of its own.
    return std::string(any_rows ? "\n  ]" : "]") + ",\n  \"problems\": " + indented(reported, 2) + "\n}\n";
}

std::string listing_json(const disc_tables &tables, const std::atomic<int> *stop)
{
    ordered_json libraries = ordered_json::array();
    for (const library_entry &library : tables.authors.libraries)
        libraries.push_back({{"library", library.name}, {"title", library.title}});
    ordered_json authors = ordered_json::array();
    for (const std::string &key : listed_keys(tables)) {
        // Stopping leaves out the remaining files, but the document is still completed and remains
        // valid JSON.
        if (stop != nullptr && *stop != 0)
            break;
        // Either pointer can be null, since a key may come from just one of the two tables. The
        // missing half is filled with empty values, so each author has the same keys.
        const author_entry *entry = author_of(tables, key);
        const idt_author *idt = idt_author_of(tables, key);
        ordered_json works = ordered_json::array();
        if (idt != nullptr)
            for (const idt_work &work : idt->works)
                works.push_back(work_listing(work));
        authors.push_back({{"file", text_file_name(tables, key)},
                           {"author_number", idt != nullptr ? idt->number : ""},
                           {"author", author_name(tables, key)},
                           {"synonyms", entry != nullptr ? entry->synonyms : std::vector<std::string>{}},
                           {"library", entry != nullptr ? entry->library : ""},
                           {"language_code", entry != nullptr ? entry->language : ""},
                           {"works", works}});
    }
    ordered_json reported = ordered_json::array();
    for (const table_problem &problem : tables.problems)
        reported.push_back({{"file", problem.file}, {"offset", problem.offset}, {"problem", problem.message}});
    ordered_json whole = {{"libraries", libraries}, {"authors", authors}, {"problems", reported}};
    return whole.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// One line per file, such as "KEY  name (synonyms)  [library, language]", and below it an indented
// line for each work of its ID table. The bracketed part needs an entry in the author list.
std::string listing_text(const disc_tables &tables, const std::atomic<int> *stop)
{
    std::string out;
    for (const std::string &key : listed_keys(tables)) {
        if (stop != nullptr && *stop != 0)
            break;
        const author_entry *entry = author_of(tables, key);
        const idt_author *idt = idt_author_of(tables, key);
        out += key + "  " + author_name(tables, key);
        if (entry != nullptr && !entry->synonyms.empty())
            out += " (" + joined(entry->synonyms, "; ") + ")";
        if (entry != nullptr)
            out += "  [" + entry->library + (entry->language.empty() ? "" : ", " + entry->language) + "]";
        out += "\n";
        if (idt == nullptr)
            continue;
        for (const idt_work &work : idt->works) {
            std::vector<int> used = used_levels(&work);
            std::string levels;
            for (const level_description &level : work.levels)
                levels += (levels.empty() ? "" : ".") + level.description;
            out += "  " + work.number + "  " + work.title + "  (" + levels + ")";
            // The range is shown when both ends are known; half of one is left out.
            if (work.first && work.last)
                out += "  " + format_citation(*work.first, used) + " - " + format_citation(*work.last, used);
            out += "\n";
        }
    }
    return out;
}

std::string safe_name(const std::string &text, size_t max_bytes)
{
    std::string out;
    // Replacement is byte for byte, so the length stays the same: "a/b" becomes "a_b". Without the
    // cast, bytes of UTF-8 characters would be negative where char is signed, pass as below 0x20
    // and be replaced.
    for (char ch : text)
        out += ch == '/' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F ? '_' : ch;
    // A leading dot would hide the file and a leading dash could be taken for an option by command
    // line tools. The name ".." becomes "_." here and "_" after the trailing dots are dropped.
    if (!out.empty() && (out[0] == '.' || out[0] == '-'))
        out[0] = '_';
    // The cut comes before the trimming below because it can itself leave a blank at the end:
    // "Epic poems" cut to 5 bytes is "Epic ", which must still become "Epic".
    if (out.size() > max_bytes)
        out.resize(character_boundary(out, max_bytes));
    // Trailing dots and blanks are dropped: some file systems drop them
    // on their own, and "Epic." would then name another directory.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

// Gives one name per work in the order of works, and fallbacks must have at least as many entries.
// A name is the number with the title, then the number alone when that is not unique, then the
// fallback.
std::vector<std::string> titled_file_names(const std::vector<std::pair<std::string, std::string>> &works,
                                           const std::vector<std::string> &fallbacks,
                                           const std::string &extension)
{
    std::vector<std::string> wanted;
    std::map<std::string, int> uses;
    for (const auto &[work, title] : works) {
        wanted.push_back(safe_file_name(title.empty() ? work : work + " " + title, extension));
        uses[wanted.back()]++;
    }
    // Names wanted by a single work are reserved before any shorter name is given out, so a
    // number-only name cannot take one that belongs to a work further down the list.
    std::set<std::string> taken;
    for (size_t i = 0; i < wanted.size(); i++)
        if (uses[wanted[i]] == 1)
            taken.insert(wanted[i]);
    std::vector<std::string> names;
    for (size_t i = 0; i < wanted.size(); i++) {
        std::string name = wanted[i];
        if (!name.empty() && uses[name] > 1) {
            // Works "1/2" and "1_2", both titled "X", want "1_2 X.txt". Both shorten to "1_2.txt":
            // the first claims it, insert fails for the second, and its cleared name sends it to
            // the fallback.
            name = safe_file_name(works[i].first, extension);
            if (!name.empty() && !taken.insert(name).second)
                name.clear();
        }
        // Fallbacks are used as given and not compared with taken, so the caller must supply names
        // that are distinct from each other and from the titled ones.
        names.push_back(name.empty() ? fallbacks[i] : name);
    }
    return names;
}

} // namespace disc
