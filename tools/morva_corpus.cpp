// morva-corpus: converts every corpus text file of a directory with the
// morva program, in parallel, into a second directory.
//
// Each file is converted by running the morva binary itself (never through a
// shell), so that the result is exactly what morva gives for the same
// options. Outputs are written under hidden temporary names in DEST_DIR and
// renamed into place only when the conversion succeeded; a failed file is
// reported with morva's messages and the other files go on.
//
// Exit status: 0 all files converted, 1 at least one file failed, 2 a usage
// error (bad option, missing directory, DEST_DIR equal to SOURCE_DIR), and
// 128 + the signal number after an interruption.
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "version.h"

namespace fs = std::filesystem;


namespace {

constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

// morva's option letters, those of them that only trace (their lines go to
// standard output and would mix the runs of many files), and the two that
// take the next word as their parameter, of at most 252 bytes.
constexpr const char *morva_option_letters = "BCNSTUVWXYZabcdeprvwxyz";
constexpr const char *morva_tracing_letters = "CSTV";
constexpr size_t morva_parameter_max = 252;

// morva exits with status 0 after a failed write and after dropping output
// when its buffer is full; its messages are the only sign of these, so a
// message containing one of these texts makes the file count as failed.
constexpr const char *morva_loss_messages[] = {"output file write", "DATA LOSS", "optr out of range"};

// How much of morva's messages is kept per file, and how many lines of them
// are shown.
constexpr size_t message_keep_max = 64 * 1024;
constexpr size_t message_lines_shown = 20;

// Normalisation reads and normalises the outputs in pieces of this size.
constexpr size_t normal_piece = 1 << 20;

enum class NormalForm { none, nfc, nfd };

struct Settings {
    unsigned jobs = 0;
    NormalForm form = NormalForm::none;
    bool quiet = false;
    bool per_work = false;              // -W among the morva options
    std::vector<std::string> morva_options;
    fs::path source, dest;              // absolute once checked
    std::string morva_path;
};

// One input file and what became of it.
struct Job {
    std::string name;                   // file name in SOURCE_DIR
    std::string stem;                   // name without its .txt ending
    uintmax_t bytes_in = 0;
    uintmax_t bytes_out = 0;
    bool done = false;
    bool failed = false;
    bool skipped = false;               // not converted because of an interruption
    std::string message;                // morva's messages
    std::string failure;                // why it failed
};

Settings settings;
std::vector<Job> jobs;

std::atomic<size_t> next_job{0};
std::atomic<size_t> files_done{0};
std::atomic<uintmax_t> bytes_done{0};
uintmax_t bytes_total = 0;

volatile std::sig_atomic_t interrupted = 0;

// Guards the job results, the report order, the running children and
// standard error.
std::mutex state_mutex;
std::condition_variable all_done;
size_t next_report = 0;
std::vector<pid_t> running_children;
bool bar_shown = false;                 // a progress bar is on the terminal line
bool progress_bar = false;

int devnull_fd = -1;

void print_usage(FILE *to)
{
    std::fputs(
        "Usage: morva-corpus [options] SOURCE_DIR DEST_DIR [-- morva options]\n"
        "Converts every *.txt file of SOURCE_DIR (any case) with morva into DEST_DIR.\n"
        "\n"
        "  -j N, --jobs=N  run N conversions at a time (default: the number of cores)\n"
        "  --nfc           normalise the outputs to Unicode NFC\n"
        "  --nfd           normalise the outputs to Unicode NFD\n"
        "  -q, --quiet     no progress bar and no summary; failures are still reported\n"
        "  -h, --help      this text\n"
        "  --version       the version\n"
        "\n"
        "The words after \"--\" are morva options (e.g. -r -y -z, -W for one file per\n"
        "work). Exit status: 0 all converted, 1 some file failed, 2 usage error.\n",
        to);
}

bool has_text_ending(const std::string &name)
{
    if (name.size() <= 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
    for (char &ch : ending)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ending == ".txt";
}

// Parses N of -j N: a whole number from 1 to 1024.
bool parse_jobs(const std::string &word, unsigned &jobs_out)
{
    if (word.empty() || word.size() > 4 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    unsigned n = static_cast<unsigned>(std::stoul(word));
    if (n < 1 || n > 1024)
        return false;
    jobs_out = n;
    return true;
}

// Checks the morva options the way morva reads them: only the second
// character of a word counts, -e and -Z take the next word. Returns the
// complaint, or an empty text when they are fine.
std::string check_morva_options(const std::vector<std::string> &words, bool &per_work)
{
    per_work = false;
    for (size_t k = 0; k < words.size(); ++k) {
        const std::string &word = words[k];
        if (word.size() < 2 || word[0] != '-')
            return "'" + word + "' after \"--\" is not a morva option: morva-corpus names the input and "
                   "output files itself";
        char letter = word[1];
        if (std::strchr(morva_option_letters, letter) == nullptr)
            return "morva has no option '" + word + "'";
        if (std::strchr(morva_tracing_letters, letter) != nullptr)
            return "the morva option '" + word + "' traces on standard output, which is meaningless for a "
                   "whole directory; run morva on one file for that";
        if (letter == 'W')
            per_work = true;
        if (letter == 'e' || letter == 'Z') {
            if (k + 1 == words.size())
                return "the morva option '" + word + "' needs a parameter";
            if (words[k + 1].size() > morva_parameter_max)
                return "the parameter of the morva option '" + word + "' is longer than 252 bytes";
            ++k;
        }
    }
    return "";
}

// The number of cores this process may run on.
unsigned available_cores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Reads the command line into settings. Returns -1 to go on, or the exit
// status to end with.
int read_command_line(int argc, char **argv)
{
    std::vector<std::string> directories;
    int k = 1;
    for (; k < argc; ++k) {
        std::string word = argv[k];
        if (word == "--") {
            ++k;
            break;
        }
        if (word == "-j" || word == "--jobs") {
            if (k + 1 == argc || !parse_jobs(argv[k + 1], settings.jobs)) {
                std::fprintf(stderr, "morva-corpus: %s needs a number of jobs from 1 to 1024\n", word.c_str());
                return exit_usage;
            }
            ++k;
        } else if (word.rfind("--jobs=", 0) == 0 || (word.rfind("-j", 0) == 0 && word.rfind("--", 0) != 0)) {
            std::string number = word.substr(word[1] == 'j' ? 2 : 7);
            if (!parse_jobs(number, settings.jobs)) {
                std::fprintf(stderr, "morva-corpus: '%s': the number of jobs must be from 1 to 1024\n", word.c_str());
                return exit_usage;
            }
        } else if (word == "--nfc" || word == "--nfd") {
            NormalForm form = word == "--nfc" ? NormalForm::nfc : NormalForm::nfd;
            if (settings.form != NormalForm::none && settings.form != form) {
                std::fputs("morva-corpus: --nfc and --nfd exclude each other\n", stderr);
                return exit_usage;
            }
            settings.form = form;
        } else if (word == "-q" || word == "--quiet") {
            settings.quiet = true;
        } else if (word == "-h" || word == "--help") {
            print_usage(stdout);
            return exit_ok;
        } else if (word == "--version") {
            std::printf("morva-corpus %s\n", MORVA_VERSION);
            return exit_ok;
        } else if (word.size() > 1 && word[0] == '-') {
            std::fprintf(stderr, "morva-corpus: unknown option '%s' (morva options go after \"--\")\n"
                                 "Try 'morva-corpus --help'.\n", word.c_str());
            return exit_usage;
        } else {
            directories.push_back(word);
        }
    }
    for (; k < argc; ++k)
        settings.morva_options.push_back(argv[k]);
    if (directories.size() != 2) {
        std::fprintf(stderr, "morva-corpus: %s\n", directories.size() < 2 ? "SOURCE_DIR and DEST_DIR are needed"
                                                                             : "too many directories: give SOURCE_DIR and DEST_DIR");
        print_usage(stderr);
        return exit_usage;
    }
    std::string complaint = check_morva_options(settings.morva_options, settings.per_work);
    if (!complaint.empty()) {
        std::fprintf(stderr, "morva-corpus: %s\n", complaint.c_str());
        return exit_usage;
    }
    settings.source = directories[0];
    settings.dest = directories[1];
    if (settings.jobs == 0)
        settings.jobs = available_cores();
    return -1;
}

bool is_executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The morva binary: the one beside this program, else the first on PATH.
std::string find_morva()
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        std::string beside = (fs::path(self).parent_path() / "morva").string();
        if (is_executable_file(beside))
            return beside;
    }
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/morva";
        if (is_executable_file(candidate))
            return fs::absolute(candidate).string();
        start = end + 1;
    }
    return "";
}

// Checks the two directories and creates DEST_DIR when it does not exist
// (its parent must). Returns -1 to go on, or the exit status.
int check_directories()
{
    struct stat source_st, dest_st;
    const std::string source = settings.source.string();
    const std::string dest = settings.dest.string();
    if (stat(source.c_str(), &source_st) != 0) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s': %s\n", source.c_str(), std::strerror(errno));
        return exit_usage;
    }
    if (!S_ISDIR(source_st.st_mode)) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s' is not a directory\n", source.c_str());
        return exit_usage;
    }
    if (stat(dest.c_str(), &dest_st) != 0) {
        if (errno != ENOENT || mkdir(dest.c_str(), 0777) != 0 || stat(dest.c_str(), &dest_st) != 0) {
            std::fprintf(stderr, "morva-corpus: DEST_DIR '%s': %s\n", dest.c_str(), std::strerror(errno));
            return exit_usage;
        }
    }
    if (!S_ISDIR(dest_st.st_mode)) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is not a directory\n", dest.c_str());
        return exit_usage;
    }
    if (source_st.st_dev == dest_st.st_dev && source_st.st_ino == dest_st.st_ino) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is SOURCE_DIR; the outputs need a directory of their own\n",
                     dest.c_str());
        return exit_usage;
    }
    std::error_code error;
    settings.source = fs::canonical(settings.source, error);
    if (!error)
        settings.dest = fs::canonical(settings.dest, error);
    if (error) {
        std::fprintf(stderr, "morva-corpus: %s\n", error.message().c_str());
        return exit_usage;
    }
    return -1;
}

// Lists the corpus text files of SOURCE_DIR in byte order of their names:
// names ending in .txt in any case, hidden files left out. Returns -1 to go
// on, or the exit status.
int list_jobs()
{
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(settings.source, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name[0] != '.' && has_text_ending(name))
            names.push_back(name);
    }
    if (error) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s': %s\n", settings.source.c_str(), error.message().c_str());
        return exit_usage;
    }
    std::sort(names.begin(), names.end());
    std::set<std::string> outputs;
    for (const std::string &name : names) {
        Job job;
        job.name = name;
        job.stem = name.substr(0, name.size() - 4);
        if (!outputs.insert(job.stem).second) {
            std::fprintf(stderr, "morva-corpus: two files of SOURCE_DIR give the output '%s%s'; rename one of them\n",
                         job.stem.c_str(), settings.per_work ? "/" : ".txt");
            return exit_usage;
        }
        struct stat st;
        if (stat((settings.source / name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            job.bytes_in = static_cast<uintmax_t>(st.st_size);
        bytes_total += job.bytes_in;
        jobs.push_back(job);
    }
    return -1;
}

std::string format_bytes(double bytes)
{
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    else if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
    return text;
}

std::string format_duration(double seconds)
{
    char text[32];
    long s = static_cast<long>(seconds + 0.5);
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

using Clock = std::chrono::steady_clock;
Clock::time_point start_time;

double seconds_since_start()
{
    return std::chrono::duration<double>(Clock::now() - start_time).count();
}

// Draws the progress bar on the terminal line; state_mutex is held.
void draw_progress_bar()
{
    struct winsize ws;
    int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
    double elapsed = seconds_since_start();
    double done = static_cast<double>(bytes_done.load());
    double total = static_cast<double>(bytes_total);
    double rate = elapsed > 0 ? done / elapsed : 0;
    char tail[160];
    std::snprintf(tail, sizeof tail, " %zu/%zu files  %s/%s  %s/s  %s left", files_done.load(), jobs.size(),
                  format_bytes(done).c_str(), format_bytes(total).c_str(), format_bytes(rate).c_str(),
                  rate > 0 ? format_duration((total - done) / rate).c_str() : "?");
    int width = std::clamp(columns - static_cast<int>(std::strlen(tail)) - 3, 0, 50);
    double fraction = total > 0 ? done / total : static_cast<double>(files_done) / std::max<size_t>(jobs.size(), 1);
    int filled = static_cast<int>(fraction * width);
    std::string bar = "\r[" + std::string(filled, '#') + std::string(width - filled, '-') + "]" + tail + "\033[K";
    std::fputs(bar.c_str(), stderr);
    std::fflush(stderr);
    bar_shown = true;
}

// Clears the progress bar before a message; state_mutex is held.
void clear_progress_bar()
{
    if (bar_shown) {
        std::fputs("\r\033[K", stderr);
        bar_shown = false;
    }
}

// Prints the messages of one finished file; state_mutex is held.
void report_job(const Job &job)
{
    if ((job.message.empty() && !job.failed) || job.skipped)
        return;
    clear_progress_bar();
    size_t shown = 0, hidden = 0, start = 0;
    while (start < job.message.size()) {
        size_t end = job.message.find('\n', start);
        if (end == std::string::npos)
            end = job.message.size();
        std::string line = job.message.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (shown < message_lines_shown) {
            std::fprintf(stderr, "morva-corpus: %s: %s\n", job.name.c_str(), line.c_str());
            ++shown;
        } else {
            ++hidden;
        }
    }
    if (hidden > 0)
        std::fprintf(stderr, "morva-corpus: %s: (%zu more lines of messages)\n", job.name.c_str(), hidden);
    if (job.failed)
        std::fprintf(stderr, "morva-corpus: %s: not converted: %s\n", job.name.c_str(), job.failure.c_str());
}

// Records a finished file and reports, in the order of the file names, every
// file whose predecessors have all been reported.
void finish_job(size_t index)
{
    std::lock_guard<std::mutex> lock(state_mutex);
    jobs[index].done = true;
    files_done += 1;
    bytes_done += jobs[index].bytes_in;
    while (next_report < jobs.size() && jobs[next_report].done)
        report_job(jobs[next_report++]);
    if (files_done == jobs.size())
        all_done.notify_all();
}

// Runs morva with the given words in the directory work_dir; its standard
// output and standard error, merged, become message. Returns the wait
// status, or -1 with the reason in failure when morva could not be started.
int run_morva(const std::vector<std::string> &words, const std::string &work_dir, std::string &message,
              std::string &failure)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    pid_t pid;
    {
        // Under the lock, so that an interruption sees every child.
        std::lock_guard<std::mutex> lock(state_mutex);
        if (interrupted) {
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            failure = "interrupted";
            return -1;
        }
        pid = fork();
        if (pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            dup2(devnull_fd, STDIN_FILENO);
            dup2(pipe_fds[1], STDOUT_FILENO);
            dup2(pipe_fds[1], STDERR_FILENO);
            if (chdir(work_dir.c_str()) == 0)
                execv(argv[0], argv.data());
            const char *text = "cannot start morva\n";
            ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
            (void)ignored;
            _exit(127);
        }
        if (pid > 0)
            running_children.push_back(pid);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        failure = std::string("cannot start morva: ") + std::strerror(errno);
        return -1;
    }
    char buffer[8192];
    uintmax_t dropped = 0;
    for (;;) {
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size_t room = message_keep_max - std::min(message.size(), message_keep_max);
        size_t kept = std::min(room, static_cast<size_t>(got));
        message.append(buffer, kept);
        dropped += static_cast<size_t>(got) - kept;
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        running_children.erase(std::find(running_children.begin(), running_children.end(), pid));
    }
    if (dropped > 0)
        message += "\n(" + std::to_string(dropped) + " more bytes of messages)";
    return status;
}

// The text explaining a failed morva run, or an empty text when it succeeded.
std::string morva_failure(int status, const std::string &message)
{
    if (WIFSIGNALED(status))
        return "morva was killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "morva exit status " + std::to_string(WEXITSTATUS(status));
    for (const char *loss : morva_loss_messages)
        if (message.find(loss) != std::string::npos)
            return "morva lost output";
    return "";
}

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Where a piece of UTF-8 text can be cut so that both parts normalise on
// their own: at the last character, not the first, that has a normalisation
// boundary before it. Returns 0 when there is none.
size_t last_normal_boundary(const std::string &text, const icu::Normalizer2 &normalizer)
{
    for (size_t p = text.size(); p-- > 1;) {
        unsigned char byte = static_cast<unsigned char>(text[p]);
        if ((byte & 0xC0) == 0x80)
            continue;
        int32_t i = static_cast<int32_t>(p);
        UChar32 ch;
        U8_NEXT(reinterpret_cast<const uint8_t *>(text.data()), i, static_cast<int32_t>(text.size()), ch);
        if (ch >= 0 && normalizer.hasBoundaryBefore(ch))
            return p;
    }
    return 0;
}

// Normalises the file from into the new file to, in pieces; the carried
// rest of each piece starts at a normalisation boundary, so the result is
// that of normalising the whole text at once. Returns the complaint, or an
// empty text.
std::string normalise_file(const fs::path &from, const fs::path &to)
{
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *normalizer = settings.form == NormalForm::nfc ? icu::Normalizer2::getNFCInstance(code)
                                                                         : icu::Normalizer2::getNFDInstance(code);
    if (U_FAILURE(code))
        return std::string("normalisation unavailable: ") + u_errorName(code);
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return "normalisation: " + from.filename().string() + ": " + std::strerror(errno);
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        std::string complaint = "normalisation: " + to.filename().string() + ": " + std::strerror(errno);
        close(in);
        return complaint;
    }
    std::string complaint;
    std::string pending, normalised;
    std::vector<char> buffer(normal_piece);
    bool at_end = false;
    while (!at_end && complaint.empty()) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            complaint = std::string("normalisation: read: ") + std::strerror(errno);
            break;
        }
        at_end = got == 0;
        pending.append(buffer.data(), static_cast<size_t>(got));
        size_t cut = at_end ? pending.size() : last_normal_boundary(pending, *normalizer);
        if (cut == 0 && pending.size() < 16 * normal_piece)
            continue;                   // no boundary yet: read on
        if (cut == 0)
            cut = pending.size();       // a pathological run: normalise what there is
        normalised.clear();
        icu::StringByteSink<std::string> sink(&normalised);
        normalizer->normalizeUTF8(0, icu::StringPiece(pending.data(), static_cast<int32_t>(cut)), sink, nullptr, code);
        if (U_FAILURE(code))
            complaint = std::string("normalisation: ") + u_errorName(code);
        else if (!write_all(out, normalised.data(), normalised.size()))
            complaint = std::string("normalisation: write: ") + std::strerror(errno);
        pending.erase(0, cut);
    }
    close(in);
    if (fchmod(out, 0644) != 0 && complaint.empty())
        complaint = std::string("normalisation: chmod: ") + std::strerror(errno);
    if (close(out) != 0 && complaint.empty())
        complaint = std::string("normalisation: close: ") + std::strerror(errno);
    return complaint;
}

// Normalises one output file in place, through a temporary name beside it.
std::string normalise_in_place(const fs::path &file)
{
    fs::path normal = file;
    normal += ".normal";
    std::string complaint = normalise_file(file, normal);
    std::error_code error;
    if (complaint.empty())
        fs::rename(normal, file, error);
    if (error)
        complaint = "normalisation: " + error.message();
    if (!complaint.empty())
        fs::remove(normal, error);
    return complaint;
}

// Puts the converted output in place of what DEST_DIR holds under that name.
// A per-work directory that exists is exchanged with the new one, and the old
// one, now under the temporary name, is removed.
std::string publish(const fs::path &temporary, const fs::path &final_path)
{
    if (!settings.per_work) {
        if (rename(temporary.c_str(), final_path.c_str()) != 0)
            return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
        return "";
    }
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) == 0)
        return "";
    if (errno != EEXIST ||
        renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final_path.c_str(), RENAME_EXCHANGE) != 0)
        return "cannot rename the output to " + final_path.string() + ": " + std::strerror(errno);
    std::error_code error;
    fs::remove_all(temporary, error);
    return "";
}

// Converts one file of SOURCE_DIR; the result goes into jobs[index].
void convert_job(size_t index)
{
    Job &job = jobs[index];
    const std::string temporary_name = "." + job.stem + ".morva-corpus-" + std::to_string(getpid()) + ".tmp";
    const fs::path temporary = settings.dest / temporary_name;
    const fs::path final_path = settings.dest / (settings.per_work ? job.stem : job.stem + ".txt");
    std::error_code error;
    fs::remove_all(temporary, error);   // left by an earlier run with the same process id

    std::vector<std::string> words{settings.morva_path};
    words.insert(words.end(), settings.morva_options.begin(), settings.morva_options.end());
    words.push_back((settings.source / job.name).string());
    std::string work_dir = settings.dest.string();
    if (settings.per_work) {
        // morva names the per-work files "<output>-<work>.txt" after its output name.
        if (mkdir(temporary.c_str(), 0777) != 0) {
            job.failed = true;
            job.failure = "cannot create " + temporary.string() + ": " + std::strerror(errno);
            return;
        }
        work_dir = temporary.string();
        words.push_back(job.stem);
    } else {
        words.push_back(temporary_name);
    }

    std::string failure;
    int status = run_morva(words, work_dir, job.message, failure);
    if (failure.empty())
        failure = morva_failure(status, job.message);
    if (failure.empty() && settings.form != NormalForm::none) {
        std::vector<fs::path> outputs;
        if (settings.per_work) {
            for (const fs::directory_entry &entry : fs::directory_iterator(temporary, error))
                if (entry.is_regular_file())
                    outputs.push_back(entry.path());
        } else {
            outputs.push_back(temporary);
        }
        for (const fs::path &output : outputs)
            if (failure.empty())
                failure = normalise_in_place(output);
    }
    if (failure.empty()) {
        if (settings.per_work) {
            for (const fs::directory_entry &entry : fs::directory_iterator(temporary, error))
                if (entry.is_regular_file())
                    job.bytes_out += entry.file_size();
        } else {
            job.bytes_out = fs::file_size(temporary, error);
        }
        failure = publish(temporary, final_path);
    }
    if (!failure.empty()) {
        job.failed = true;
        job.bytes_out = 0;
        job.failure = failure;
        fs::remove_all(temporary, error);
    }
}

void worker()
{
    for (;;) {
        size_t index = next_job++;
        if (index >= jobs.size())
            return;
        bool ran = !interrupted;
        if (ran)
            convert_job(index);
        if (interrupted && (!ran || jobs[index].failed)) {
            jobs[index].failed = true;
            jobs[index].skipped = true;
        }
        finish_job(index);
    }
}

extern "C" void note_signal(int signal_number)
{
    interrupted = signal_number;
}

void catch_signals()
{
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

// Waits for the workers, drawing the progress bar, and stops the running
// conversions when a signal came.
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

void print_summary()
{
    size_t failed = 0;
    uintmax_t bytes_out = 0;
    for (const Job &job : jobs) {
        failed += job.failed;
        bytes_out += job.bytes_out;
    }
    std::fprintf(stderr, "morva-corpus: %zu files: %zu converted, %zu failed; %ju bytes in, %ju bytes out; %.1f s\n",
                 jobs.size(), jobs.size() - failed, failed, bytes_total, bytes_out, seconds_since_start());
}

} // namespace

int main(int argc, char **argv)
{
    start_time = Clock::now();
    int status = read_command_line(argc, argv);
    if (status < 0)
        status = check_directories();
    if (status < 0) {
        settings.morva_path = find_morva();
        if (settings.morva_path.empty()) {
            std::fputs("morva-corpus: the morva program is neither beside morva-corpus nor on PATH\n", stderr);
            status = exit_usage;
        }
    }
    if (status < 0)
        status = list_jobs();
    if (status >= 0)
        return status;
    if (jobs.empty()) {
        std::fprintf(stderr, "morva-corpus: no *.txt files in '%s'; nothing converted\n", settings.source.c_str());
        return exit_ok;
    }
    devnull_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devnull_fd < 0) {
        std::fprintf(stderr, "morva-corpus: /dev/null: %s\n", std::strerror(errno));
        return exit_failed;
    }
    progress_bar = !settings.quiet && isatty(STDERR_FILENO);
    catch_signals();

    std::vector<std::thread> workers;
    unsigned count = std::min<size_t>(settings.jobs, jobs.size());
    for (unsigned k = 0; k < count; ++k)
        workers.emplace_back(worker);
    watch_workers();
    for (std::thread &thread : workers)
        thread.join();

    if (interrupted) {
        std::fputs("morva-corpus: interrupted; the files not yet converted were left out\n", stderr);
        signal(interrupted, SIG_DFL);
        return 128 + interrupted;
    }
    if (!settings.quiet)
        print_summary();
    for (const Job &job : jobs)
        if (job.failed)
            return exit_failed;
    return exit_ok;
}
