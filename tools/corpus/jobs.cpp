#include "jobs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corpus.h"
#include "disc_catalogue.h"
#include "input_kind.h"
#include "language.h"
#include "option_table.h"
#include "progress.h"
#include "spawn.h"
#include "temporaries.h"

namespace {

// The complaint about a directory that a per-work publish would replace
// (and then remove) when it holds anything that no run of ours writes
// there: a subdirectory, a link, a file that no format's outputs are
// named like. Empty when it holds only per-work files (of any format: an
// earlier run may have had another), or is no directory at all.
std::string foreign_contents(const fs::path &directory)
{
    struct stat st;
    if (lstat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "";
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(error) || it->is_symlink(error) || !has_an_output_extension(name))
            return directory.string() + " holds '" + name + "', which morva-corpus does not write; left alone";
    }
    if (error)
        return "cannot list " + directory.string() + ": " + error.message();
    return "";
}

// Puts the converted output in place of what DEST_DIR holds under that name.
// A per-work directory that exists is exchanged with the new one, and the old
// one, now under the temporary name, is removed; one that holds anything
// else than per-work files is left as it is, and the file fails.
std::string publish(const fs::path &temporary, const fs::path &final_path)
{
    if (!per_work_outputs()) {
        if (rename(temporary.c_str(), final_path.c_str()) != 0)
            return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
        return "";
    }
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0)
        return "";
    if (errno != EEXIST)
        return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
    if (std::string foreign = foreign_contents(final_path); !foreign.empty())
        return foreign;
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_EXCHANGE) != 0)
        return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
    std::error_code error;
    fs::remove_all(temporary, error);
    return "";
}

// Opens a file of SOURCE_DIR for reading: a regular file only (the entry
// may have changed since the listing), and without waiting on a FIFO.
// Returns the descriptor, or -1 with the complaint.
int open_source(const Job &job, std::string &complaint)
{
    int fd = open((settings.source / job.name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        complaint = std::string("cannot open it: ") + std::strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        complaint = "not a regular file";
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, 0);
    return fd;
}

// The start of the file, by which its language is judged.
std::string sample_of(int fd)
{
    std::string sample(language_sample_size, '\0');
    ssize_t got = pread(fd, sample.data(), sample.size(), 0);
    sample.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return sample;
}

// Why a file whose start is sample is no Beta Code (UTF-8 text, say a
// converted output given again, or text without one ID code), or an empty
// text when it may be Beta Code. Such a file would convert into blank
// lines and noise: it is left alone, and said so. An empty sample (an
// empty file, or one that cannot be read, which its conversion reports)
// is not judged.
std::string why_no_beta_code(const std::string &sample)
{
    if (sample.empty())
        return "";
    const auto *bytes = reinterpret_cast<const unsigned char *>(sample.data());
    switch (input_kind_of(bytes, sample.size(), sample.size() < language_sample_size)) {
    case InputKind::utf8_text:
        return "UTF-8 text, not Beta Code";
    case InputKind::no_id_code:
        return "no ID codes, not Beta Code";
    case InputKind::beta_code:
        break;
    }
    return "";
}

// The words of the morva run: -r for Latin, --nfc or --nfd, --lower-case,
// the user's options, then an empty input name (standard input, which morva-corpus
// feeds) and the output name. morva normalises as it writes, per-work files
// included, so every output is byte for byte that of morva alone.
// The morva options for morva-export, read as morva reads them: without -W,
// and for a Latin file without -r, which --latin says already; the word
// after -e or -Z is their parameter, passed on whatever it looks like.
void append_export_options(std::vector<std::string> &words, bool latin)
{
    const std::vector<std::string> &options = settings.morva_options;
    for (size_t k = 0; k < options.size(); ++k) {
        const option_row *row = find_option(options[k].c_str());
        if (row != nullptr && row->kind == option_kind::parameter && k + 1 < options.size()) {
            words.push_back(options[k]);
            words.push_back(options[++k]);
            continue;
        }
        if (row != nullptr && (row->flag == &opt_multiple || (latin && row->flag == &opt_roman)))
            continue;
        words.push_back(options[k]);
    }
}

// The words of a morva-export run: the format, the file's name and its
// language, the disc's tables, the text form (NFC unless --nfd or --raw),
// the unit, per-work files, the output name, then --lower-case and the
// morva options without -W (morva-export names the per-work files itself). The input
// comes on standard input, as for morva.
std::vector<std::string> export_words(const Job &job, const std::string &output_name)
{
    static const char *const format_names[] = {"text", "jsonl", "tsv", "tei"};
    std::vector<std::string> words{settings.morva_path, "--format", format_names[static_cast<int>(settings.format)],
                                   "--name", job.name, "--tables", settings.source.string(),
                                   job.language == Language::latin ? "--latin" : "--greek",
                                   settings.raw_forms ? "--raw" : settings.form == NormalForm::nfd ? "--nfd" : "--nfc"};
    if (!settings.unit.empty()) {
        words.push_back("--unit");
        words.push_back(settings.unit);
    }
    if (settings.per_work)
        words.push_back("--per-work");
    words.push_back(output_name);
    words.push_back("--");
    if (settings.lower_case)
        words.push_back("--lower-case");
    append_export_options(words, job.language == Language::latin);
    return words;
}

std::vector<std::string> morva_words(const Job &job, const std::string &output_name)
{
    if (settings.format != Format::text)
        return export_words(job, output_name);
    std::vector<std::string> words{settings.morva_path};
    if (job.language == Language::latin && !settings.roman_option)
        words.push_back("-r");
    if (settings.form != NormalForm::none)
        words.push_back(settings.form == NormalForm::nfc ? "--nfc" : "--nfd");
    if (settings.lower_case)
        words.push_back("--lower-case");
    words.insert(words.end(), settings.morva_options.begin(), settings.morva_options.end());
    words.push_back("");
    words.push_back(output_name);
    return words;
}

// Runs morva for the job into its temporary: a file, or with -W a directory
// of per-work files. Returns the complaint, or an empty text.
std::string convert_into_temporary(size_t index, int input_fd)
{
    Job &job = jobs[index];
    const fs::path temporary = job_temporary(index);
    std::string work_dir = settings.scratch.string();
    std::string output_name = temporary.filename().string();
    if (per_work_outputs()) {
        // morva (and morva-export) name the per-work files
        // "<output>-<work>.EXT" after the output name.
        if (mkdir(temporary.c_str(), 0777) != 0)
            return "cannot create " + temporary.string() + ": " + std::strerror(errno);
        work_dir = temporary.string();
        output_name = job.stem;
    }
    std::string failure;
    int status = run_morva(morva_words(job, output_name), work_dir, input_fd, job, failure);
    if (failure.empty())
        failure = morva_failure(status);
    return failure;
}

// The files of the job's temporary; with -W the text before the first work
// gets a name that ends in .txt like the others. Returns the complaint.
std::string list_outputs(size_t index, std::vector<fs::path> &outputs)
{
    const fs::path temporary = job_temporary(index);
    if (!per_work_outputs()) {
        outputs.push_back(temporary);
        return "";
    }
    const fs::path before_works = temporary / jobs[index].stem;
    if (access(before_works.c_str(), F_OK) == 0 && rename(before_works.c_str(), (before_works.string() + ".txt").c_str()) != 0)
        return "cannot rename " + before_works.string() + ": " + std::strerror(errno);
    std::error_code error;
    for (fs::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error))
        outputs.push_back(it->path());
    if (error)
        return "cannot list " + temporary.string() + ": " + error.message();
    return "";
}

// Adds up the sizes of the outputs. Returns the complaint, or an empty text.
std::string count_output_bytes(size_t index, const std::vector<fs::path> &outputs)
{
    Job &job = jobs[index];
    for (const fs::path &output : outputs) {
        std::error_code error;
        uintmax_t size = fs::file_size(output, error);
        if (error)
            return "cannot read the size of " + output.string() + ": " + error.message();
        job.bytes_out += size;
    }
    return "";
}

// Marks the job failed for the reason given and removes what its
// conversion left in the scratch directory.
void fail_job(size_t index, const std::string &failure)
{
    Job &job = jobs[index];
    job.failed = true;
    job.bytes_out = 0;
    job.failure = failure;
    std::error_code error;
    fs::remove_all(job_temporary(index), error);
}

// Converts one file of SOURCE_DIR; the result goes into jobs[index].
void convert_job(size_t index)
{
    Job &job = jobs[index];
    std::string failure;
    int input_fd = open_source(job, failure);
    if (input_fd >= 0) {
        const std::string sample = sample_of(input_fd);
        job.left_alone = why_no_beta_code(sample);
        if (!job.left_alone.empty()) {
            close(input_fd);
            return;
        }
        LanguageChoice choice = choose_language(job.name, sample);
        job.language = choice.language;
        job.warning = choice.warning;
        failure = convert_into_temporary(index, input_fd);
        close(input_fd);
    }
    std::vector<fs::path> outputs;
    if (failure.empty())
        failure = list_outputs(index, outputs);
    if (failure.empty() && per_work_outputs())
        failure = name_work_outputs(index, outputs);
    if (failure.empty())
        failure = count_output_bytes(index, outputs);
    // Nothing is published after an interruption.
    if (failure.empty() && interrupted)
        failure = "interrupted";
    if (failure.empty())
        failure = publish(job_temporary(index), settings.dest / published_name(index));
    if (!failure.empty())
        fail_job(index, failure);
}

// Converts one file; what throws on the way (memory exhausted, say) fails
// this file alone, and the others go on.
void convert_job_safely(size_t index)
{
    try {
        convert_job(index);
    } catch (const std::bad_alloc &) {
        fail_job(index, "out of memory");
    } catch (const std::exception &error) {
        fail_job(index, error.what());
    }
}

} // namespace

void worker()
{
    for (;;) {
        size_t index = next_job++;
        if (index >= jobs.size())
            return;
        bool ran = !interrupted;
        if (ran)
            convert_job_safely(index);
        if (interrupted && (!ran || jobs[index].failed)) {
            jobs[index].failed = true;
            jobs[index].skipped = true;
        }
        finish_job(index);
    }
}

void watch_workers()
{
    std::unique_lock<std::mutex> lock(state_mutex);
    bool children_stopped = false;
    while (files_done < jobs.size()) {
        if (interrupted && !children_stopped) {
            for (pid_t pid : running_children)
                kill(pid, SIGTERM);
            children_stopped = true;
        }
        if (progress_bar)
            draw_progress_bar();
        all_done.wait_for(lock, std::chrono::milliseconds(200));
    }
    clear_progress_bar();
}
