#include "progress.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include <sys/ioctl.h>
#include <unistd.h>

#include "corpus.h"
#include "progress_line.h"

bool progress_bar = false;

namespace {

// How many lines of morva's messages are shown per file.
constexpr size_t message_lines_shown = 20;

size_t next_report = 0;
bool bar_shown = false;                 // a progress bar is on the terminal line

// The terminal's width as last read, and whether it is to be read again:
// at the first bar, and after every SIGWINCH.
int terminal_columns = 80;
std::atomic<bool> width_changed{true};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_resize(int)
{
    width_changed = true;
}

int current_columns()
{
    struct winsize ws;
    if (width_changed.exchange(false))
        terminal_columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
    return terminal_columns;
}

// The figures of the run as they stand.
progress_figures current_figures()
{
    progress_figures figures;
    figures.files_done = files_done.load();
    figures.files = jobs.size();
    figures.bytes_done = static_cast<double>(bytes_done.load());
    figures.bytes_total = static_cast<double>(bytes_total);
    figures.seconds = seconds_since_start();
    return figures;
}

} // namespace

void follow_terminal_width()
{
    struct sigaction action {};
    action.sa_handler = note_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

void draw_progress_bar()
{
    // The bar is an aid: when it cannot be drawn (memory exhausted, say),
    // the run goes on without it.
    try {
        std::fputs(progress_line(current_figures(), current_columns()).c_str(), stderr);
    } catch (const std::exception &) {
        progress_bar = false;
        return;
    }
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

namespace {

// Prints the messages of one finished file; state_mutex is held.
void report_job(const Job &job)
{
    if (job.skipped || (job.message.empty() && job.warning.empty() && job.left_alone.empty() && !job.failed))
        return;
    clear_progress_bar();
    if (!job.left_alone.empty())
        std::fprintf(stderr, "morva-corpus: %s: %s; left alone\n", job.name.c_str(), job.left_alone.c_str());
    if (!job.warning.empty())
        std::fprintf(stderr, "morva-corpus: %s: %s\n", job.name.c_str(), job.warning.c_str());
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

// Reports the job; when its messages cannot be shown (memory exhausted),
// says so in one line that needs no memory of its own.
void report_job_safely(const Job &job)
{
    try {
        report_job(job);
    } catch (const std::exception &) {
        std::fputs("morva-corpus: the messages of a file could not be shown: out of memory\n", stderr);
    }
}

} // namespace

void finish_job(size_t index)
{
    std::lock_guard<std::mutex> lock(state_mutex);
    jobs[index].done = true;
    files_done += 1;
    // A file counts as wholly done, whatever part of it morva was given.
    const Job &job = jobs[index];
    if (job.bytes_in > job.bytes_fed)
        bytes_done += job.bytes_in - job.bytes_fed;
    while (next_report < jobs.size() && jobs[next_report].done)
        report_job_safely(jobs[next_report++]);
    if (files_done == jobs.size())
        all_done.notify_all();
}
