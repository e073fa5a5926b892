// morva-corpus: converts every corpus text file of a directory with the
// morva program, in parallel, into a second directory.
//
// Each file is converted by running the morva binary itself (never through a
// shell), so that the result is exactly what morva gives for the same
// options. Outputs are written under hidden temporary names in DEST_DIR and
// renamed into place only when the conversion succeeded; a failed file is
// reported with morva's messages and the other files go on.
//
// This header holds what the parts share: the settings read from the command
// line, the list of files with their results, and the counters that the
// workers and the progress display both see.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fs = std::filesystem;

// Exit status: 0 all files converted, 1 at least one file failed, 2 a usage
// error (bad option, missing directory, DEST_DIR equal to SOURCE_DIR), and
// 128 + the signal number after an interruption.
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
// Returned by the set-up steps to say "go on".
constexpr int go_on = -1;

enum class NormalForm { none, nfc, nfd };

// What each file becomes: morva's text, or an export by morva-export.
enum class Format { text, jsonl, tsv, tei };

// The language of a file's text: Greek is morva's default, Latin is morva -r.
enum class Language { unknown, greek, latin };

struct Settings {
    unsigned jobs = 0;
    NormalForm form = NormalForm::none;
    Language forced_language = Language::unknown;   // --greek, --latin (or -r after "--")
    bool quiet = false;
    bool per_work = false;              // -W among the morva options
    bool roman_option = false;          // -r among the morva options
    bool lower_case = false;            // --lower-case, before or after "--"
    bool titles = false, list = false, json = false; // --titles, --list, --json
    Format format = Format::text;       // --format
    std::string unit;                   // --unit LEVEL (jsonl, tsv)
    bool raw_forms = false;             // --raw: the converter's own forms in an export
    std::vector<std::string> morva_options;
    fs::path source, dest;              // absolute once checked
    fs::path scratch;                   // this run's temporaries, inside DEST_DIR
    std::string morva_path;             // the program run per file: morva, or morva-export
};

// One input file and what became of it.
struct Job {
    std::string name;                   // file name in SOURCE_DIR
    std::string stem;                   // name without its .txt ending
    uintmax_t bytes_in = 0;
    uintmax_t bytes_out = 0;
    std::atomic<uintmax_t> bytes_fed{0};    // given to morva so far
    Language language = Language::unknown;
    bool done = false;
    bool failed = false;
    bool skipped = false;               // not converted because of an interruption
    std::string left_alone;             // why it is no Beta Code, which is not converted
    std::string warning;                // the text contradicts the language chosen
    std::string message;                // morva's messages
    std::string failure;                // why it failed
};

extern Settings settings;

// Whether the job's outputs were put in place: it neither failed nor was
// left alone.
inline bool converted(const Job &job)
{
    return !job.failed && job.left_alone.empty();
}

// True when each input gives a directory of per-work files: with -W, and
// for TEI (one document per work).
bool per_work_outputs();
// The extension of the output files: ".txt", ".jsonl", ".tsv" or ".xml".
const char *output_extension();
// Whether a file name ends in the extension of any format's outputs (a
// per-work file that a run in any format writes).
bool has_an_output_extension(const std::string &name);
extern std::deque<Job> jobs;      // a deque: a Job holds an atomic and cannot move

extern std::atomic<size_t> next_job;
extern std::atomic<size_t> files_done;
extern std::atomic<uintmax_t> bytes_done;
extern uintmax_t bytes_total;

// The number of the signal that interrupted the run, or 0. Set by the
// signal handler, hence lock-free.
extern std::atomic<int> interrupted;
static_assert(std::atomic<int>::is_always_lock_free);
// The reading end of a pipe to which the signal handler writes a byte,
// never read: from the signal on it is ready for reading, so that every
// conversation waiting in poll() wakes at once. -1 when there is none.
extern int interruption_fd;

// Guards the job results, the report order, the running children and
// standard error.
extern std::mutex state_mutex;
extern std::condition_variable all_done;
extern std::vector<pid_t> running_children;

using Clock = std::chrono::steady_clock;
extern Clock::time_point start_time;
double seconds_since_start();
