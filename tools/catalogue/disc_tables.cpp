// Reader of AUTHTAB.DIR and the .IDT tables. Each table is walked entry by
// entry; anything that breaks its layout throws layout_error, which the
// entry points turn into the table's one problem, so that no name of a
// broken table is ever returned.
#include "disc_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "escape_codes.h"
#include "id_code.h"
#include "level_piece.h"
#include "morva.h"
#include "session.h"

namespace disc {

namespace {

constexpr int level_rows[level_count] = {LEVEL_N, LEVEL_V, LEVEL_W, LEVEL_X, LEVEL_Y, LEVEL_Z};

// Longest text field converted; names and titles are far shorter, and the
// bound keeps the converted form inside the output buffer.
constexpr size_t max_field_bytes = 4096;
// Longest run of digits in a text field: more is no name, and would make
// the number reader give up with a message.
constexpr size_t max_field_digits = 9;

struct layout_error : std::runtime_error {
    uint64_t offset;
    layout_error(uint64_t at, const std::string &message) : std::runtime_error(message), offset(at) {}
};

// A position in one table's bytes, and the flag that stops the reading.
struct cursor {
    const std::string &bytes;
    size_t pos = 0;
    const std::atomic<int> *stop = nullptr;

    bool at_end() const { return pos >= bytes.size(); }
    uint8_t peek() const { return static_cast<uint8_t>(bytes[pos]); }
    // Ends the reading when a signal came: checked once per entry, so that
    // a large table is left within a few microseconds.
    void check_stop() const
    {
        if (stop != nullptr && *stop != 0)
            throw layout_error(pos, "the reading was stopped by a signal");
    }
};

// Takes width bytes as a big-endian number; what names the field.
uint32_t take_number(cursor &c, size_t width, const char *what)
{
    if (c.bytes.size() - c.pos < width)
        throw layout_error(c.pos, std::string(what) + " runs past the end of the file");
    uint32_t value = 0;
    for (size_t i = 0; i < width; i++)
        value = value << 8 | static_cast<uint8_t>(c.bytes[c.pos++]);
    return value;
}

// A text field without a length: the bytes up to the first byte above 0x7F,
// which is left unread.
std::string take_open_text(cursor &c, const char *what)
{
    size_t start = c.pos;
    while (!c.at_end() && c.peek() <= 0x7F)
        c.pos++;
    if (c.at_end())
        throw layout_error(start, std::string(what) + " runs past the end of the file");
    return c.bytes.substr(start, c.pos - start);
}

// A text field with a one-byte length before it.
std::string take_counted_text(cursor &c, const char *what)
{
    size_t length = take_number(c, 1, what);
    if (c.bytes.size() - c.pos < length)
        throw layout_error(c.pos - 1, std::string(what) + " runs past the end of the file");
    std::string text = c.bytes.substr(c.pos, length);
    c.pos += length;
    return text;
}

// roman_text of a field read at offset, or the layout error that it is no
// text a name can be.
std::string converted_field(const std::string &raw, uint64_t offset, const char *what)
{
    std::optional<std::string> text = roman_text(raw);
    if (!text)
        throw layout_error(offset, std::string(what) + " holds bytes that are no Beta Code text");
    return *text;
}

// Reads the ID data at the cursor (the bytes up to the first byte below
// 0x80) with the converter's ID-code decoder, on the current citation
// table. The decoder must take every byte as part of a complete code, and
// the data must not hold the end-of-text code.
void decode_id(cursor &c, const char *what)
{
    size_t start = c.pos;
    while (!c.at_end() && is_id_code_byte(c.peek()))
        c.pos++;
    size_t length = c.pos - start;
    if (length > static_cast<size_t>(INPUT_SIZE))
        throw layout_error(start, std::string(what) + ": ID data longer than 8192 bytes");
    std::memcpy(input_buffer, c.bytes.data() + start, length);
    std::memset(input_buffer + length, 0, static_cast<size_t>(INPUT_SIZE) - length);
    iptr = 0;
    int32_t result = id_code(static_cast<int32_t>(length));
    bool complete = id_pending_count == 0 && static_cast<size_t>(iptr) == length;
    id_pending_count = 0;
    if (result == -1)
        throw layout_error(start, std::string(what) + ": the ID data hold the end-of-text code");
    if (!complete)
        throw layout_error(start, std::string(what) + ": an ID code runs past the end of the ID data");
}

// ---------------------------------------------------------------------------
// ID tables
// ---------------------------------------------------------------------------

// Entry types of an ID table.
enum : uint8_t {
    entry_end = 0, entry_author = 1, entry_work = 2, entry_section = 3,
    entry_first = 8, entry_last = 9, entry_block_last = 10,
    entry_range_start = 11, entry_range_end = 12, entry_single = 13,
    entry_name = 16, entry_level = 17, entry_combined = 31,
};

// A text field of an ID table, kept as it stands on the disc while the
// table's ID data are decoded: the decoder and the text conversion both run
// on the converter's state, so the texts are converted after the walk, each
// in a session of its own (read_idt).
struct pending_text {
    enum target_kind : uint8_t { author_name, work_title, level_text };
    std::string raw;
    uint64_t offset; // where the text lies, for the report
    const char *what;
    target_kind target;
    size_t author, work, level; // indexes of the target in the table
};

struct idt_reader {
    cursor c;
    idt_table table;
    bool ended = false; // the last entry was the end entry
    std::vector<pending_text> texts; // in the order of the file

    idt_author &author(uint64_t at)
    {
        if (table.authors.empty())
            throw layout_error(at, "entry before the first author (type 1)");
        return table.authors.back();
    }
    idt_work &work(uint64_t at)
    {
        idt_author &a = author(at);
        if (a.works.empty())
            throw layout_error(at, "entry before the first work (type 2) of the author");
        return a.works.back();
    }
};

// Types 1 and 2: the length (not trusted: descriptions differ on what it
// counts), the block number, and the ID that sets level a or b, read on a
// citation table set afresh.
std::string read_heading_id(idt_reader &r, int32_t row, const char *what)
{
    take_number(r.c, 2, what);
    take_number(r.c, 2, what);
    size_t at = r.c.pos;
    reset_state();
    decode_id(r.c, what);
    const std::string number = citation[row];
    const std::string kind = row == LEVEL_A ? "author" : "work";
    if (number.empty())
        throw layout_error(at, std::string(what) + ": the ID sets no " + kind + " number");
    for (char ch : number)
        if (ch < 0x20 || ch == 0x7F)
            throw layout_error(at, std::string(what) + ": the " + kind + " number holds a control character");
    return number;
}

// Types 16 and 17: a level, a length and a text.
void read_description(idt_reader &r, uint8_t type, uint64_t at)
{
    const char *what = type == entry_name ? "name entry" : "level description";
    size_t level = take_number(r.c, 1, what);
    size_t text_at = r.c.pos + 1;
    std::string raw = take_counted_text(r.c, what);
    if (type == entry_name && level > 1)
        throw layout_error(at, "name entry for level " + std::to_string(level) + " (only 0 and 1 exist)");
    if (type == entry_level && level >= static_cast<size_t>(level_count - 1))
        throw layout_error(at, "level description for level " + std::to_string(level) + " (only 0 to 4 exist)");
    // The text goes first, so that a text that is no Beta Code is reported
    // before what the rest of the entry may break.
    pending_text text{raw, text_at, what, pending_text::level_text, r.table.authors.size() - 1, 0, 0};
    if (type == entry_name && level == 0)
        text.target = pending_text::author_name;
    else
        text.work = r.author(at).works.size() - 1;
    if (type == entry_name && level == 1)
        text.target = pending_text::work_title;
    if (text.target == pending_text::level_text)
        text.level = r.work(at).levels.size();
    r.texts.push_back(text);
    // A second name, title or description of one level is no variant of
    // the layout but a sign that a level byte is wrong: which text is which
    // can then not be told. Until the texts are converted, name and title
    // hold the text as read.
    std::string *target = nullptr;
    if (type == entry_name)
        target = level == 0 ? &r.author(at).name : &r.work(at).title;
    if (target != nullptr) {
        if (!target->empty())
            throw layout_error(at, level == 0 ? "second name of the author" : "second title of the work");
        *target = raw;
        return;
    }
    std::vector<level_description> &levels = r.work(at).levels;
    int index = level_count - 1 - static_cast<int>(level);
    for (const level_description &known : levels)
        if (known.level == index)
            throw layout_error(at, "second description of level " + std::string(1, level_letters[static_cast<size_t>(index)]));
    levels.push_back({index, raw});
}

// Types 8 to 13: an optional block number, then ID data that continue the
// citation of the entry before.
void read_citation_entry(idt_reader &r, uint8_t type, uint64_t at)
{
    idt_work &w = r.work(at);
    if (type == entry_range_start || type == entry_single)
        take_number(r.c, 2, "block number");
    decode_id(r.c, "citation");
    if (type == entry_first && !w.first)
        w.first = current_citation();
    if (type == entry_last)
        w.last = current_citation();
}

void read_idt_entry(idt_reader &r)
{
    r.c.check_stop();
    uint64_t at = r.c.pos;
    uint8_t type = r.c.peek();
    r.c.pos++;
    r.ended = type == entry_end;
    switch (type) {
    case entry_end:
        break;
    case entry_author:
        r.table.authors.push_back({read_heading_id(r, LEVEL_A, "author entry"), "", {}});
        break;
    case entry_work: {
        idt_author &a = r.author(at);
        a.works.push_back({read_heading_id(r, LEVEL_B, "work entry"), "", {}, {}, {}, 0});
        break;
    }
    case entry_section:
        r.work(at).sections++;
        take_number(r.c, 2, "section entry");
        break;
    case entry_first: case entry_last: case entry_block_last:
    case entry_range_start: case entry_range_end: case entry_single:
        read_citation_entry(r, type, at);
        break;
    case entry_name: case entry_level:
        read_description(r, type, at);
        break;
    case entry_combined:
        take_number(r.c, 3, "combined table header");
        break;
    default:
        throw layout_error(at, "unknown entry type " + std::to_string(type));
    }
}

// ---------------------------------------------------------------------------
// Author table
// ---------------------------------------------------------------------------

constexpr uint8_t field_end = 0xFF;
constexpr uint8_t field_synonym = 0x80;
constexpr uint8_t field_remarks = 0x81;
constexpr uint8_t field_size = 0x82;
constexpr uint8_t field_language = 0x83;
constexpr size_t max_synonyms = 5;
constexpr size_t name_width = 8;

std::string hex_byte(uint8_t byte)
{
    const char *digits = "0123456789abcdef";
    return std::string{digits[byte >> 4], digits[byte & 15]};
}

bool is_plain_name(const std::string &text)
{
    if (text.empty())
        return false;
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80 || !std::isalnum(static_cast<unsigned char>(ch)))
            return false;
    return true;
}

// Skips the pad byte 0xFF that puts the next entry on an even offset.
void skip_padding(cursor &c)
{
    if (c.pos % 2 != 0 && !c.at_end() && c.peek() == field_end)
        c.pos++;
}

// The 0xFF that ends an entry or a library title.
void take_entry_end(cursor &c, const char *what)
{
    if (c.at_end())
        throw layout_error(c.pos, std::string(what) + " runs past the end of the file");
    if (c.peek() != field_end)
        throw layout_error(c.pos, std::string(what) + ": unknown field 0x" + hex_byte(c.peek()));
    c.pos++;
    skip_padding(c);
}

// The file name of an entry, blank-padded to 8 bytes: letters and digits,
// then blanks.
std::string take_file_name(cursor &c)
{
    size_t at = c.pos;
    if (c.bytes.size() - c.pos < name_width)
        throw layout_error(at, "author entry runs past the end of the file");
    std::string field = c.bytes.substr(c.pos, name_width);
    c.pos += name_width;
    std::string name = field.substr(0, field.find_last_not_of(' ') + 1);
    if (!is_plain_name(name))
        throw layout_error(at, "author entry: no file name in its first 8 bytes");
    return name;
}

void read_author_fields(cursor &c, author_entry &entry)
{
    while (!c.at_end() && c.peek() != field_end) {
        uint8_t field = c.peek();
        size_t at = ++c.pos;
        switch (field) {
        case field_synonym:
            if (entry.synonyms.size() == max_synonyms)
                throw layout_error(at - 1, "author entry: more than five synonyms");
            entry.synonyms.push_back(converted_field(take_open_text(c, "synonym"), at, "synonym"));
            break;
        case field_remarks:
            take_open_text(c, "remarks");
            break;
        case field_size:
            take_open_text(c, "file size");
            break;
        case field_language:
            entry.language = converted_field(take_open_text(c, "language code"), at, "language code");
            break;
        default:
            c.pos--;
            return; // take_entry_end reports the field
        }
    }
}

author_entry read_author_entry(cursor &c, const std::string &library)
{
    author_entry entry;
    entry.library = library;
    entry.file = take_file_name(c);
    size_t at = c.pos;
    entry.name = converted_field(take_open_text(c, "author name"), at, "author name");
    read_author_fields(c, entry);
    take_entry_end(c, "author entry");
    return entry;
}

// A library: its name, length and title (with an optional language field),
// then its entries up to the end that its length gives.
void read_library(cursor &c, author_table &table)
{
    size_t at = c.pos;
    std::string name = c.bytes.substr(c.pos + 1, 3);
    if (!is_plain_name(name))
        throw layout_error(at, "no library name (\"*\" and three letters) where a library begins");
    c.pos += 4;
    uint32_t length = take_number(c, 4, "library length");
    if (length < 8 || length > c.bytes.size() - at)
        throw layout_error(at + 4, "library length " + std::to_string(length) + " runs past the end of the file");
    size_t end = at + length;
    size_t title_at = c.pos;
    std::string title = converted_field(take_open_text(c, "library title"), title_at, "library title");
    if (!c.at_end() && c.peek() == field_language) {
        c.pos++;
        take_open_text(c, "library language");
    }
    take_entry_end(c, "library title");
    table.libraries.push_back({name, title});
    while (c.pos < end) {
        c.check_stop();
        size_t entry_at = c.pos;
        table.authors.push_back(read_author_entry(c, name));
        if (c.pos > end)
            throw layout_error(entry_at, "entry runs past the end of its library (length " + std::to_string(length)
                                             + ")");
    }
}

// Puts a converted text of an ID table where it was read.
void place_text(idt_table &table, const pending_text &text, const std::string &converted)
{
    idt_author &author = table.authors[text.author];
    switch (text.target) {
    case pending_text::author_name:
        author.name = converted;
        break;
    case pending_text::work_title:
        author.works[text.work].title = converted;
        break;
    case pending_text::level_text:
        author.works[text.work].levels[text.level].description = converted;
        break;
    }
}

} // namespace

std::string describe(const table_problem &problem)
{
    return problem.file + ": offset " + std::to_string(problem.offset) + ": " + problem.message;
}

citation_point current_citation()
{
    citation_point point;
    for (int i = 0; i < level_count; i++) {
        point.number[static_cast<size_t>(i)] = icitation[level_rows[i]];
        point.text[static_cast<size_t>(i)] = citation[level_rows[i]];
    }
    return point;
}

std::string format_citation(const citation_point &point, const std::vector<int> &used)
{
    std::string out;
    bool any = false;
    for (int i = 0; i < level_count; i++) {
        size_t k = static_cast<size_t>(i);
        bool set = point.number[k] != 0 || !point.text[k].empty();
        bool chosen = std::find(used.begin(), used.end(), i) != used.end();
        if (!set && !chosen && !(i == level_count - 1 && !any))
            continue;
        if (any)
            out += '.';
        any = true;
        char piece[LEVEL_PIECE_MAX];
        out.append(piece, put_level_piece(piece, point.number[k], point.text[k].c_str()));
    }
    return out;
}

std::optional<std::string> roman_text(const std::string &beta_code_text)
{
    if (beta_code_text.size() > max_field_bytes)
        return std::nullopt;
    size_t digits = 0;
    for (size_t i = 0; i < beta_code_text.size(); i++) {
        unsigned char byte = static_cast<unsigned char>(beta_code_text[i]);
        if (byte < 0x20 || byte > 0x7E)
            return std::nullopt;
        digits = std::isdigit(byte) ? digits + 1 : 0;
        if (digits > max_field_digits)
            return std::nullopt;
        if (byte == '^' && blanks_asked_at(beta_code_text, i) >= max_field_blanks)
            return std::nullopt;
    }
    std::string text;
    {
        conversion_session session;
        opt_roman = 1;
        betastate = ROMAN;
        std::memcpy(input_buffer, beta_code_text.data(), beta_code_text.size());
        input_buffer[beta_code_text.size()] = 0xFF; // where a text run ends
        beta_code(static_cast<int32_t>(beta_code_text.size()));
        text.assign(output_buffer, static_cast<size_t>(optr));
    }
    // Odd code sequences can come out as control characters, which no name
    // holds.
    for (char ch : text)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
            return std::nullopt;
    return text;
}

idt_table read_idt(const std::string &bytes, const std::string &file_name, const std::atomic<int> *stop)
{
    idt_reader r{cursor{bytes, 0, stop}, {}, false, {}};
    std::optional<layout_error> broken;
    {
        conversion_session session;
        try {
            while (!r.c.at_end())
                read_idt_entry(r);
            if (!r.ended)
                throw layout_error(bytes.size(), "the table ends without its end entry (type 0)");
        } catch (const layout_error &error) {
            broken = error;
        }
    }
    // The texts read before any break come before it in the file: a text
    // that is no Beta Code is the first problem.
    std::vector<std::string> texts;
    for (const pending_text &text : r.texts) {
        std::optional<std::string> converted = roman_text(text.raw);
        if (!converted) {
            broken = layout_error(text.offset, std::string(text.what) + " holds bytes that are no Beta Code text");
            break;
        }
        texts.push_back(*converted);
    }
    if (broken) {
        r.table.authors.clear();
        r.table.problem = table_problem{file_name, broken->offset, broken->what()};
        return r.table;
    }
    for (size_t i = 0; i < texts.size(); i++)
        place_text(r.table, r.texts[i], texts[i]);
    return r.table;
}

author_table read_authtab(const std::string &bytes, const std::string &file_name, const std::atomic<int> *stop)
{
    author_table table;
    cursor c{bytes, 0, stop};
    try {
        for (;;) {
            if (c.bytes.size() - c.pos < 8)
                throw layout_error(c.pos, "the table ends without its end mark (*END)");
            if (bytes.compare(c.pos, 8, std::string("*END\0\0\0\0", 8)) == 0)
                break;
            if (bytes[c.pos] != '*')
                throw layout_error(c.pos, "no library name (\"*\" and three letters) where a library begins");
            read_library(c, table);
        }
    } catch (const layout_error &error) {
        table = author_table{};
        table.problem = table_problem{file_name, error.offset, error.what()};
    }
    return table;
}

} // namespace disc
