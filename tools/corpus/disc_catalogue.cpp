#include "disc_catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <stdio.h>

#include "catalogue.h"
#include "language.h"
#include "staged_file.h"
#include "standard_output.h"

namespace {

// Read before the workers start and only read while they run.
disc::disc_tables tables;
// Per job: work citation (as morva writes it in file names) -> output
// files relative to DEST_DIR. Each worker writes only its own job's entry.
std::vector<std::map<std::string, std::vector<std::string>>> work_outputs;
// The scan of the input being catalogued, and its outputs: held here
// rather than in catalogue_job, so that a signal leaves them in place for
// the end of the process, which does not free them (the records of a
// million works take longer to free than the rest of the end takes).
disc::text_scan scan_in_hand;
std::map<std::string, std::vector<std::string>> outputs_in_hand;

void report_problems()
{
    for (const disc::table_problem &problem : tables.problems)
        std::fprintf(stderr, "morva-corpus: %s; its names are left out\n", disc::describe(problem).c_str());
}

// The work citation in a per-work file name "<stem>-<work>.EXT", or
// nothing for another file (the text before the first work).
bool work_of_file(const std::string &stem, const std::string &file, std::string &work)
{
    const std::string prefix = stem + "-", suffix = output_extension();
    if (file.size() < prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0
        || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    work = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    return true;
}

// The catalogue while it is written: both files staged in the scratch
// directory, each row appended to both as it is made, so that no row is
// held longer than its writing.
struct catalogue_files {
    StagedFile tsv{catalogue_file_names[0]}, json{catalogue_file_names[1]};
    bool any_row = false;
};

// Appends the row to both files. Returns whether more rows are wanted:
// none once a signal came.
bool put_row(catalogue_files &files, const disc::catalogue_row &row)
{
    files.tsv.write(disc::catalogue_tsv_line(row));
    files.json.write(disc::catalogue_json_row(row, !files.any_row));
    files.any_row = true;
    return !interrupted;
}

// The rows of one input, from a scan of its text, appended to the files.
// Returns false when the scan was stopped by a signal.
bool catalogue_job(catalogue_files &files, size_t index)
{
    const Job &job = jobs[index];
    // A file that is no Beta Code is not scanned: its rows are those of
    // the tables alone, with no output, and say why.
    disc::text_scan &scan = scan_in_hand;
    scan = job.left_alone.empty()
               ? disc::scan_text((settings.source / job.name).string(), job.language == Language::latin, &interrupted)
               : disc::text_scan{};
    scan.left_alone = job.left_alone;
    if (scan.stopped)
        return false;
    if (!scan.error.empty())
        std::fprintf(stderr, "morva-corpus: catalogue: %s\n", scan.error.c_str());
    std::map<std::string, std::vector<std::string>> &outputs = outputs_in_hand;
    outputs.clear();
    if (converted(job))
        outputs = work_outputs[index];
    if (!per_work_outputs() && converted(job))
        for (const disc::work_scan &work : scan.works)
            outputs[disc::work_file_key(work.work)] = {published_name(index)};
    disc::rows_for_file(tables, job.name, scan, converted(job) ? language_name(job.language) : "", outputs,
                        [&files](const disc::catalogue_row &row) { return put_row(files, row); });
    return !interrupted;
}

// The end of --list after a signal: said, and 128 + the signal number.
int interruption_status()
{
    std::fputs("morva-corpus: interrupted\n", stderr);
    return 128 + interrupted;
}

} // namespace

int load_disc_tables()
{
    tables = disc::load_tables(settings.source, "", &interrupted);
    work_outputs.assign(jobs.size(), {});
    if (!interrupted)
        report_problems();
    return go_on;
}

const disc::disc_tables &disc_tables_of_run() { return tables; }

std::string published_name(size_t index)
{
    const Job &job = jobs[index];
    if (!per_work_outputs())
        return job.stem + output_extension();
    if (!settings.titles)
        return job.stem;
    const std::string author = disc::author_name(tables, disc::table_key(job.name));
    const std::string titled = disc::safe_name(author.empty() ? job.stem : job.stem + " " + author, disc::name_bytes_max);
    // A stem of blanks alone, say, leaves no safe name: the plain -W name
    // is a name that the file system takes (a stem never starts with ".").
    return titled.empty() ? job.stem : titled;
}

std::string name_work_outputs(size_t index, std::vector<fs::path> &outputs)
{
    const Job &job = jobs[index];
    const std::string key = disc::table_key(job.name), directory = published_name(index);
    std::vector<std::pair<std::string, std::string>> titled;
    std::vector<std::string> fallbacks;
    std::vector<size_t> positions;
    for (size_t i = 0; i < outputs.size(); i++) {
        std::string work, file = outputs[i].filename().string();
        if (!work_of_file(job.stem, file, work)) {
            work_outputs[index][""].push_back(directory + "/" + file);
            continue;
        }
        const disc::idt_work *known = disc::idt_work_of(tables, key, work);
        titled.emplace_back(work, known != nullptr ? known->title : "");
        fallbacks.push_back(file);
        positions.push_back(i);
    }
    std::vector<std::string> names = settings.titles ? disc::titled_file_names(titled, fallbacks, output_extension()) : fallbacks;
    for (size_t k = 0; k < names.size(); k++) {
        fs::path &output = outputs[positions[k]];
        const fs::path renamed = output.parent_path() / names[k];
        // Never over another file (the text before the first work, say):
        // a name that is taken leaves morva's own.
        if (renamed != output
            && renameat2(AT_FDCWD, output.c_str(), AT_FDCWD, renamed.c_str(), RENAME_NOREPLACE) == 0)
            output = renamed;
        else if (renamed != output && errno != EEXIST)
            return "cannot rename " + output.string() + ": " + std::strerror(errno);
        work_outputs[index][titled[k].first].push_back(directory + "/" + output.filename().string());
    }
    return "";
}

bool write_catalogue()
{
    if (!tables.found)
        return true;
    catalogue_files files;
    files.tsv.write(disc::catalogue_tsv_header());
    files.json.write(disc::catalogue_json_opening());
    for (size_t index = 0; index < jobs.size(); index++)
        if (!catalogue_job(files, index))
            break;
    files.json.write(disc::catalogue_json_closing(files.any_row, tables.problems));
    // After a signal the staged files stay where they are, and go with the
    // scratch directory: nothing of the catalogue is put in place.
    return interrupted || put_in_place_together({&files.tsv, &files.json});
}

int list_catalogue()
{
    std::error_code error;
    if (!fs::is_directory(settings.source, error)) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s' is not a directory\n", settings.source.c_str());
        return exit_usage;
    }
    tables = disc::load_tables(settings.source, "", &interrupted);
    if (interrupted)
        return interruption_status();
    if (!tables.found) {
        std::fprintf(stderr, "morva-corpus: no AUTHTAB.DIR and no .IDT file in '%s'\n", settings.source.c_str());
        return exit_failed;
    }
    report_problems();
    // Nothing is printed once a signal came, not even the part made.
    const std::string listing =
        settings.json ? disc::listing_json(tables, &interrupted) : disc::listing_text(tables, &interrupted);
    if (interrupted)
        return interruption_status();
    if (!put_standard_output(listing))
        return exit_failed;
    return tables.problems.empty() ? exit_ok : exit_failed;
}
