// The line records of a file for the library: the exporter's records
// (records.h) cited and named by the exporter's own rules (export.h), so
// that a line here is an object of the JSON Lines export.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "export.h"
#include "file_language.h"
#include "library_run.h"
#include "morva/morva.h"
#include "option_table.h"

namespace libmorva {

namespace {

// The messages of a read, caught in memory.
class caught_messages {
public:
    caught_messages() : stream_(open_memstream(&bytes_, &size_))
    {
        if (stream_ == nullptr)
            throw std::system_error(errno, std::generic_category(), "open_memstream");
    }
    ~caught_messages()
    {
        std::fclose(stream_);
        std::free(bytes_);
    }
    caught_messages(const caught_messages &) = delete;
    caught_messages &operator=(const caught_messages &) = delete;

    std::FILE *stream() const { return stream_; }
    std::string text() const
    {
        std::fflush(stream_);
        return std::string(bytes_, size_);
    }

private:
    char *bytes_ = nullptr;
    size_t size_ = 0;
    std::FILE *stream_;
};

// A file's works as its records come: the names of the current work, and
// each record (a line, or a unit's lines by the exporter's gatherer) made
// a line.
struct line_citer {
    exporter::language lang = exporter::language::greek;
    exporter::catalogue_names catalogue;
    const std::function<void(const line &)> *each = nullptr;
    std::string unit;            // the unit level asked for, or empty
    std::string file_name;
    std::FILE *messages = nullptr;
    bool in_work = false;
    uint64_t work_changes = 0; // the work's first record's count of work changes
    exporter::work_names names;
    std::string work_urn;
    std::vector<std::string> keys;
    exporter::unit_gatherer units;
    uint64_t leading_bytes = 0;
    line made;

    void take(const records::line_record &record);
    void begin_work(const records::line_record &first);
    void give(const exporter::cited_record *r);
};

void line_citer::begin_work(const records::line_record &first)
{
    names = exporter::names_of_work(catalogue, first);
    work_changes = first.work_changes;
    keys = exporter::citation_keys(names);
    work_urn = exporter::work_urn(lang, names);
    in_work = true;
    int32_t unit_level = -1;
    if (!unit.empty()) {
        unit_level = exporter::unit_index(names, unit);
        if (unit_level < 0)
            std::fprintf(messages, "%s: work %s has no level '%s'; its lines are given one by one\n",
                         file_name.c_str(), names.work_id.c_str(), unit.c_str());
    }
    units.begin_work(names, work_urn, unit_level);
}

void line_citer::take(const records::line_record &record)
{
    if (!record.after_line_start) {
        leading_bytes += record.text.size();
        return;
    }
    if (!in_work || record.work_changes != work_changes) {
        if (in_work)
            give(units.end_work());
        begin_work(record);
    }
    give(units.take(record));
}

void line_citer::give(const exporter::cited_record *given)
{
    if (given == nullptr)
        return;
    const exporter::cited_record &r = *given;
    made.urn = r.urn;
    made.author_id = names.author_id;
    made.author_name = names.author_name;
    made.work_id = names.work_id;
    made.title = names.title;
    made.citation.clear();
    for (size_t i = 0; i < r.values.size() && i < keys.size(); i++)
        made.citation.push_back({keys[i], r.values[i]});
    made.passage = r.passage;
    made.head = r.heading;
    made.text = r.text;
    (*each)(made);
}

std::string file_name_of(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

// The language asked for: Latin by latin, or by the option -r, which
// makes a file Latin for the program and for morva-corpus too; unknown
// when neither asks. Greek asked for beside -r is refused.
disc::file_language forced_language(const line_options &options)
{
    const bool roman = option_words_give(options.options, &opt_roman);
    if (roman && options.latin == false)
        throw option_error("Greek was asked for (latin false), but the option -r converts the file as Latin");
    if (roman || options.latin == true)
        return disc::file_language::latin;
    return options.latin == false ? disc::file_language::greek : disc::file_language::unknown;
}

// The file's language by the catalogue's rule, as morva-corpus chooses
// it: the forced choice, the disc's AUTHTAB.DIR (when tables are given),
// the name, the text (not under --lower-case), else Greek.
exporter::language language_of(const std::string &path, const line_options &options,
                               const disc::disc_tables *tables)
{
    const bool lower_case = option_words_give(options.options, &opt_lower_case);
    const disc::language_decision decision = disc::decide_language(
        forced_language(options), tables, file_name_of(path), disc::language_sample_of(path), !lower_case);
    return exporter::language_of(decision);
}

// The tables for the file's names; their problems go into messages.
void load_catalogue(const std::string &path, const std::string &tables, line_citer &citer, std::FILE *messages)
{
    citer.catalogue.key = disc::table_key(file_name_of(path));
    if (tables.empty())
        return;
    std::error_code error;
    if (!std::filesystem::is_directory(tables, error))
        throw file_error(tables, std::filesystem::exists(tables, error) ? ENOTDIR : ENOENT);
    citer.catalogue.tables = disc::load_tables(tables, citer.catalogue.key);
    for (const disc::table_problem &problem : citer.catalogue.tables.problems)
        std::fprintf(messages, "%s; its names are left out\n", disc::describe(problem).c_str());
}

records::text_form form_of(text_form form)
{
    return form == text_form::nfc   ? records::text_form::nfc
           : form == text_form::nfd ? records::text_form::nfd
                                    : records::text_form::raw;
}

} // namespace

lines_read read_lines(const std::string &path, const line_options &options,
                      const std::function<void(const line &)> &each)
{
    check_readable_file(path);
    check_option_words(options.options);
    line_citer citer;
    citer.each = &each;
    citer.unit = options.unit;
    citer.file_name = file_name_of(path);
    const caught_messages messages;
    citer.messages = messages.stream();
    load_catalogue(path, options.tables, citer, messages.stream());
    citer.lang = language_of(path, options, options.tables.empty() ? nullptr : &citer.catalogue.tables);
    records::conversion what;
    what.input = path;
    what.form = form_of(options.form);
    what.options = options.options;
    if (citer.lang == exporter::language::latin)
        what.options.insert(what.options.begin(), "-r");
    // Units join lines where the converter's -N rule drops a line-end hyphen.
    if (!options.unit.empty())
        what.options.insert(what.options.begin(), "-N");
    what.messages = messages.stream();
    std::string error;
    lines_read result;
    result.status = records::read_records(
        what, [&citer](const records::line_record &record) { citer.take(record); }, error);
    if (citer.in_work)
        citer.give(citer.units.end_work());
    if (citer.leading_bytes > 0)
        std::fprintf(messages.stream(), "%s: %llu bytes of text before the first citation are left out\n",
                     file_name_of(path).c_str(), static_cast<unsigned long long>(citer.leading_bytes));
    if (result.status != 0)
        std::fprintf(messages.stream(), "%s: %s\n", file_name_of(path).c_str(), error.c_str());
    result.messages = messages.text();
    return result;
}

} // namespace libmorva
