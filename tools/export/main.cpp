// morva-export: one corpus file as JSON Lines, TSV or TEI, from the
// converter's line records (records.h). morva-corpus runs it for every
// file of a disc, as it runs morva for text; it can also be run alone.
//
//   morva-export --format jsonl|tsv|tei [--nfc|--nfd|--raw] [--unit LEVEL]
//                [--per-work] [--greek|--latin] [--tables DIR] [--name NAME]
//                [--input FILE] OUTPUT [-- morva options]
//
// The input is FILE, or standard input. Without --per-work (and for jsonl
// and tsv) everything goes into OUTPUT; with it, and always for tei (one
// document per work), each work goes into OUTPUT-WORK.EXT (the work
// citation with "/" as "_"), as morva -W names its files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "catalogue.h"
#include "export.h"
#include "file_language.h"
#include "morva.h"
#include "option_table.h"

namespace {

using namespace exporter;

enum class format { jsonl, tsv, tei };

struct settings {
    format form = format::jsonl;
    records::text_form text_form = records::text_form::nfc;
    std::string unit;          // the level of --unit, or empty for lines
    bool per_work = false;
    bool language_given = false;
    language lang = language::greek;
    std::string tables_dir, name, input, output;
    std::vector<std::string> morva_options;
};

const char *const usage_text =
    "Usage: morva-export --format jsonl|tsv|tei [--nfc|--nfd|--raw] [--unit LEVEL]\n"
    "                    [--per-work] [--greek|--latin] [--tables DIR] [--name NAME]\n"
    "                    [--input FILE] OUTPUT [-- morva options]\n";

const char *extension_of(format f)
{
    return f == format::jsonl ? ".jsonl" : f == format::tsv ? ".tsv" : ".xml";
}

// Reads the command line. Returns -1 to go on, else the exit status.
int read_settings(int argc, char **argv, settings &s)
{
    bool format_given = false;
    for (int i = 1; i < argc; i++) {
        const std::string word = argv[i];
        const bool has_next = i + 1 < argc;
        if (word == "--") {
            s.morva_options.assign(argv + i + 1, argv + argc);
            break;
        } else if (word == "--format" && has_next) {
            const std::string f = argv[++i];
            format_given = f == "jsonl" || f == "tsv" || f == "tei";
            s.form = f == "tsv" ? format::tsv : f == "tei" ? format::tei : format::jsonl;
            if (!format_given) {
                std::fprintf(stderr, "morva-export: unknown format '%s' (jsonl, tsv or tei)\n", f.c_str());
                return 2;
            }
        } else if (word == "--nfc" || word == "--nfd" || word == "--raw") {
            s.text_form = word == "--nfc" ? records::text_form::nfc
                          : word == "--nfd" ? records::text_form::nfd
                                            : records::text_form::raw;
        } else if (word == "--unit" && has_next) {
            s.unit = argv[++i];
        } else if (word == "--per-work") {
            s.per_work = true;
        } else if (word == "--greek" || word == "--latin") {
            s.language_given = true;
            s.lang = word == "--latin" ? language::latin : language::greek;
        } else if (word == "--tables" && has_next) {
            s.tables_dir = argv[++i];
        } else if (word == "--name" && has_next) {
            s.name = argv[++i];
        } else if (word == "--input" && has_next) {
            s.input = argv[++i];
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "morva-export: unknown option '%s'\n%s", word.c_str(), usage_text);
            return 2;
        } else if (s.output.empty()) {
            s.output = word;
        } else {
            std::fprintf(stderr, "%s", usage_text);
            return 2;
        }
    }
    if (!format_given || s.output.empty()) {
        std::fprintf(stderr, "%s", usage_text);
        return 2;
    }
    if (!s.unit.empty() && s.form == format::tei) {
        std::fprintf(stderr, "morva-export: --unit is for jsonl and tsv\n");
        return 2;
    }
    if (s.form == format::tei)
        s.per_work = true;
    if (s.language_given && s.lang == language::greek && option_words_give(s.morva_options, &opt_roman)) {
        std::fprintf(stderr, "morva-export: --greek and the morva option -r exclude each other\n");
        return 2;
    }
    return -1;
}

// The name by which messages and the tables know the input.
std::string input_name(const settings &s)
{
    if (!s.name.empty())
        return s.name;
    if (!s.input.empty())
        return s.input.substr(s.input.rfind('/') + 1);
    return "standard input";
}

// The file's language by the catalogue's rule, as morva-corpus chooses it:
// --greek or --latin, or the morva option -r (Latin); the disc's
// AUTHTAB.DIR (with --tables); the name; the text of the input file (not
// with --lower-case, under which Greek is lower case too); else Greek.
// Standard input cannot be judged by its text before it is converted: when
// nothing else knows its language, it must be given. Returns false after
// saying so.
bool decide_language(settings &s, const disc::disc_tables *tables)
{
    const disc::file_language forced = s.language_given ? (s.lang == language::latin ? disc::file_language::latin
                                                                                       : disc::file_language::greek)
                                       : option_words_give(s.morva_options, &opt_roman) ? disc::file_language::latin
                                                                                         : disc::file_language::unknown;
    const bool from_file = !s.input.empty();
    const bool judge_text = from_file && !option_words_give(s.morva_options, &opt_lower_case);
    const std::string sample = judge_text ? disc::language_sample_of(s.input) : std::string();
    const disc::language_decision decision = disc::decide_language(forced, tables, input_name(s), sample, judge_text);
    if (decision.rule == disc::language_rule::fallback && !from_file) {
        std::fprintf(stderr, "morva-export: %s: its language is not known from its name; give --greek or --latin "
                             "(or the file with --input, whose text tells)\n", input_name(s).c_str());
        return false;
    }
    s.lang = language_of(decision);
    return true;
}

// ---------------------------------------------------------------------------
// Outputs
// ---------------------------------------------------------------------------

struct exporter_run {
    const settings *s = nullptr;
    file_facts facts;
    catalogue_names catalogue;
    std::FILE *out = nullptr;
    std::unique_ptr<writer> current;
    std::string work;                  // the work being written ("" before the first)
    uint64_t work_changes = 0;         // the work's first record's count of work changes
    bool in_work = false;
    work_names names;
    std::string urn;                   // of the work
    // The works whose files were written so far: the work citation, and
    // the author of the first work written there (a file is named by the
    // work citation alone, as morva -W names its files).
    std::map<std::string, std::string> works_seen;
    unit_gatherer units;               // the records by --unit, or line by line
    std::string problem;
    uint64_t leading_bytes = 0;        // text before any ID code, left out
};

std::string work_file_name(const exporter_run &run, const std::string &work)
{
    std::string safe = work;
    for (char &c : safe)
        if (c == '/')
            c = '_';
    return run.s->output + "-" + safe + extension_of(run.s->form);
}

// Why a TEI document cannot take the work: its file holds a work already,
// the same work before another one or another author's work of that number.
std::string tei_refusal(const exporter_run &run, const std::string &author_before)
{
    if (author_before == run.names.author_id)
        return "work " + run.work + " comes back after another work; a TEI document holds a work whole";
    return "work " + run.work + " of author " + run.names.author_id + " would go into the document of work "
           + run.work + " of author " + author_before + "; a TEI document holds one work";
}

// Opens the output of a work: the one file, opened at the first work, or
// the work's own file (appended to when a work of that citation came
// before: the same work, or another author's, whose records say so).
std::string open_output(exporter_run &run)
{
    const auto seen = run.works_seen.find(run.work);
    const bool again = seen != run.works_seen.end();
    if (run.s->per_work || run.out == nullptr) {
        // Closed once: the run closes what is still open at its end.
        std::FILE *closing = run.out;
        run.out = nullptr;
        if (closing != nullptr && std::fclose(closing) != 0)
            return std::string("cannot close the output: ") + std::strerror(errno);
        if (again && run.s->form == format::tei)
            return tei_refusal(run, seen->second);
        const std::string path = run.s->per_work ? work_file_name(run, run.work) : run.s->output;
        run.out = std::fopen(path.c_str(), again ? "ab" : "wb");
        if (run.out == nullptr)
            return "cannot create " + path + ": " + std::strerror(errno);
        // Fewer, larger writes: the records are short. The writers gather
        // their records in batches themselves, which go out as they are,
        // with no copy into the stream's buffer.
        std::setvbuf(run.out, nullptr, _IONBF, 0);
        const bool header = !(again && run.s->per_work);
        run.current = run.s->form == format::jsonl ? jsonl_writer(run.out, run.facts)
                      : run.s->form == format::tsv ? tsv_writer(run.out, run.facts, header)
                                                    : tei_writer(run.out, run.facts);
    }
    run.works_seen.emplace(run.work, run.names.author_id);
    return "";
}

// Out of line: a writer fails once in a run at most.
[[gnu::noinline]] void keep_writer_problem(exporter_run &run)
{
    run.problem = run.current->problem();
}

void write_record(exporter_run &run, const cited_record *r)
{
    if (r != nullptr && run.problem.empty() && !run.current->record(*r))
        keep_writer_problem(run);
}

void end_work(exporter_run &run)
{
    write_record(run, run.units.end_work());
    if (run.in_work && run.problem.empty() && !run.current->end_work())
        keep_writer_problem(run);
    run.in_work = false;
}

void begin_work(exporter_run &run, const records::line_record &first)
{
    run.work = first.work;
    run.work_changes = first.work_changes;
    run.names = names_of_work(run.catalogue, first);
    run.urn = work_urn(run.facts.lang, run.names);
    run.problem = open_output(run);
    if (!run.problem.empty())
        return;
    if (!run.current->begin_work(run.names))
        keep_writer_problem(run);
    run.in_work = true;
    int32_t unit_level = -1;
    if (!run.s->unit.empty()) {
        unit_level = unit_index(run.names, run.s->unit);
        if (unit_level < 0)
            std::fprintf(stderr, "morva-export: %s: work %s has no level '%s'; its lines are exported one by one\n",
                         run.facts.file_name.c_str(), run.work.c_str(), run.s->unit.c_str());
    }
    run.units.begin_work(run.names, run.urn, unit_level);
}

// A record that does not go on the work being written: text before the
// first citation, counted and left out, or the first record of a work,
// which ends the work before and begins its own. True when the record is
// to be written. Out of line: the usual record needs none of this.
[[gnu::noinline]] bool open_work_of(exporter_run &run, const records::line_record &line)
{
    if (!line.after_line_start) {
        run.leading_bytes += line.text.size();
        return false;
    }
    end_work(run);
    begin_work(run, line);
    return run.problem.empty();
}

void take_record(exporter_run &run, const records::line_record &line)
{
    if (!run.problem.empty())
        return;
    const bool same_work = line.after_line_start && run.in_work && line.work_changes == run.work_changes;
    if (!same_work && !open_work_of(run, line))
        return;
    write_record(run, run.units.take(line));
}

int export_file(settings &s)
{
    exporter_run run;
    run.s = &s;
    run.facts.file_name = input_name(s);
    run.catalogue.key = disc::table_key(run.facts.file_name);
    if (!s.tables_dir.empty()) {
        run.catalogue.tables = disc::load_tables(s.tables_dir, run.catalogue.key);
        for (const disc::table_problem &problem : run.catalogue.tables.problems)
            std::fprintf(stderr, "morva-export: %s; its names are left out\n", disc::describe(problem).c_str());
    }
    if (!decide_language(s, s.tables_dir.empty() ? nullptr : &run.catalogue.tables))
        return 1;
    run.facts.lang = s.lang;
    records::conversion what;
    what.input = s.input;
    what.form = s.text_form;
    what.options = s.morva_options;
    if (s.lang == language::latin)
        what.options.insert(what.options.begin(), "-r");
    // Units join lines where the converter's -N rule drops a line-end hyphen.
    if (!s.unit.empty())
        what.options.insert(what.options.begin(), "-N");
    std::string error;
    const int32_t status =
        records::read_records(what, [&run](const records::line_record &line) { take_record(run, line); }, error);
    end_work(run);
    if (run.out != nullptr && std::fclose(run.out) != 0 && run.problem.empty())
        run.problem = std::string("cannot close the output: ") + std::strerror(errno);
    if (run.leading_bytes > 0)
        std::fprintf(stderr, "morva-export: %s: %llu bytes of text before the first citation are left out\n",
                     run.facts.file_name.c_str(), static_cast<unsigned long long>(run.leading_bytes));
    if (status != 0 || !run.problem.empty()) {
        std::fprintf(stderr, "morva-export: %s: %s\n", run.facts.file_name.c_str(),
                     !run.problem.empty() ? run.problem.c_str() : error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    settings s;
    const int status = read_settings(argc, argv, s);
    if (status >= 0)
        return status;
    return export_file(s);
}
