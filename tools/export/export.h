// The exports of a corpus file: its line records (records.h) with CTS
// URNs and the catalogue's names, written as JSON Lines, TSV or TEI XML.
//
// CTS URNs: urn:cts:NAMESPACE:GROUP.WORK:PASSAGE, with NAMESPACE greekLit
// and the prefix tlg for Greek files, latinLit and phi for Latin ones;
// GROUP is the prefix and the author citation (level a, four digits:
// tlg0012), WORK the prefix and the work citation (level b, three digits:
// tlg001); PASSAGE the levels below the work, outermost first, joined by
// ".". A level is its number followed by its text ("1", "14a"); a level
// whose number is 0 is its text alone ("t"), or "0" when it has no text
// either; the lowest level of a heading (a line with the title code) is
// its text alone, "t" on the TLG and PHI discs ("1.t": the title of book
// 1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "file_language.h"
#include "records.h"

namespace exporter {

enum class language { greek, latin };

// What a file's works are called: from the disc's tables where they are,
// else the ids alone.
struct level_name {
    int32_t level = 0; // 0..4: v..z
    std::string name;  // the table's description ("Book"), or the letter
};

struct work_names {
    std::string author_id, work_id; // as the citations give them ("0012", "001")
    std::string author_name, title; // empty when the tables do not give them
    std::vector<level_name> levels; // outermost first; the work's citation levels
};

// What a level's value was made from: a value stays while these do.
struct level_source {
    int32_t number = 0;
    std::string text;
    bool heading_lowest = false;
};

// One record ready to write: the line record, its passage and URN.
struct cited_record {
    const records::line_record *line = nullptr;
    std::vector<std::string> values; // one per level of the work, outermost first
    std::string passage;             // values joined by "."
    std::string urn;
    std::string_view text;           // the line's text, or a unit's lines joined
    bool heading = false;
    // Kept by cite_levels for the next record of the same work: from line
    // to line mostly the lowest level alone changes, and only the values
    // from the first changed level on are made again.
    std::vector<level_source> sources; // one per value
    std::vector<size_t> value_ends;    // where each value ends in passage
    const work_names *cited_names = nullptr; // what it was last cited for
    const std::string *cited_work_urn = nullptr;
    uint64_t cited_sequence = 0;             // the sequence of the line it was last cited from
};

// The language that the catalogue's rule (disc::decide_language) chose.
language language_of(const disc::language_decision &decision);

// The disc's tables and the key of a file in them ("TLG0012").
struct catalogue_names {
    disc::disc_tables tables;
    std::string key;
};

// The levels of a work: those the ID table lists (v..z, outermost first),
// else the levels the records address, named by their letters.
std::vector<level_name> work_levels(const disc::idt_work *known, const records::line_record &first);

// The names of the work that begins with the record first.
work_names names_of_work(const catalogue_names &c, const records::line_record &first);

// The passage values and URN of a line of a work, the levels down to depth.
cited_record cite(language lang, const work_names &names, const records::line_record &line, size_t depth);

// The keys of a work's levels in a record's citation: the level names, a
// name that an outer level has already given its position ("line_3"), so
// that no key repeats.
std::vector<std::string> citation_keys(const work_names &names);

// The CTS parts of a file's language.
struct cts_names {
    const char *name_space; // "greekLit", "latinLit"
    const char *prefix;     // "tlg", "phi"
    const char *xml_lang;   // "grc", "la"
    const char *language;   // "Ancient Greek", "Latin"
};
cts_names cts_of(language lang);

// The value of a level in a passage (see above).
std::string level_value(const records::level_value &level, bool heading_lowest);

// The values, passage and URN of a record whose work's URN is work_urn,
// for the first depth levels of the work (into r, whose strings are reused).
// When r was cited last for the same names and work URN (the same objects),
// the values of the levels that did not change are kept: a caller that
// reuses r for another work, or changes the names or URN it was cited for,
// gives a fresh r.
void cite_levels(const records::line_record &line, const work_names &names, const std::string &work_urn,
                 size_t depth, cited_record &r);

// "urn:cts:greekLit:tlg0012.tlg001", the URN of a work.
std::string work_urn(language lang, const work_names &names);

// The index among the work's levels of a unit level (--unit LEVEL: by
// name, in any case, or by letter), or -1 when the work has none such.
int32_t unit_index(const work_names &names, const std::string &unit);

// The records of a work by unit: each line's record as it comes when
// there is no unit level (-1) and for a heading; else the lines of a unit
// (those whose levels down to the unit's are the same) gathered and given
// as one record, their texts joined by a blank, or directly where the
// converter (with -N) dropped a line-end hyphen, cited down to the unit.
// A line completes at most one record: take returns it (nullptr when the
// line only goes on gathering), valid until the next call of take,
// end_work or begin_work.
class unit_gatherer {
public:
    void begin_work(const work_names &names, const std::string &work_urn, int32_t unit_level);
    // (The line's own record, the most common, without a call between.)
    const cited_record *take(const records::line_record &line)
    {
        if (unit_level_ >= 0 && !line.heading)
            return gather(line);
        cite_levels(line, *names_, urn_, names_->levels.size(), cited_);
        cited_.text = line.text;
        return &cited_;
    }
    // The unit still gathered at the end of a work (nullptr: none).
    const cited_record *end_work();

private:
    // take for a line of a unit: gathered, and the unit before given when
    // the line opens the next.
    const cited_record *gather(const records::line_record &line);

    const work_names *names_ = nullptr;
    std::string urn_;
    int32_t unit_level_ = -1;
    bool gathering_ = false;             // a unit's lines are being gathered
    records::line_record first_;         // the unit's first line (its text in text_)
    bool last_hyphen_joined_ = false;    // the unit's last line ended in a dropped hyphen
    cited_record cited_;
    std::string text_;                   // the unit's texts joined so far
    std::string given_text_;             // the text of the unit given last
};

// A writer of one format. begin_work opens a work's output (a file or, for
// per-author files, the next part of one); record writes one record. Each
// returns true when it wrote what it was given, else false, and problem()
// then says why: the common case costs a test of a bool, and the message
// is made and read only on a failure.
class writer {
public:
    virtual ~writer() = default;
    virtual bool begin_work(const work_names &names) = 0;
    virtual bool record(const cited_record &r) = 0;
    virtual bool end_work() = 0;
    const std::string &problem() const { return problem_; }

protected:
    // False, with why as the problem.
    bool refuse(std::string_view why)
    {
        problem_.assign(why);
        return false;
    }
    // ok, or false (the output could not be written) with that problem.
    bool written(bool ok) { return ok || refuse("cannot write the output"); }

private:
    std::string problem_;
};

struct file_facts {
    std::string file_name; // the input's name on the disc ("TLG0012.TXT")
    language lang = language::greek;
};

// The writers; out receives the bytes (it stays open while the writer lives).
std::unique_ptr<writer> jsonl_writer(std::FILE *out, const file_facts &facts);
std::unique_ptr<writer> tsv_writer(std::FILE *out, const file_facts &facts, bool header);
std::unique_ptr<writer> tei_writer(std::FILE *out, const file_facts &facts);

} // namespace exporter
