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

bool progress_bar = false;

namespace {

// How many lines of morva's messages are shown per file.
constexpr size_t message_lines_shown = 20;

size_t next_report = 0;
bool bar_shown = false;                 // a progress bar is on the terminal line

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

// The bar line, with "\r" before it: at most columns - 1 characters, so
// that it never wraps (a wrapped line is left behind at every refresh).
// An input that grew after it was listed can bring the bytes done past
// the total: the bar is then full, with no time left.
std::string progress_line(int columns)
{
    const double elapsed = seconds_since_start();
    const double done = static_cast<double>(bytes_done.load());
    const double total = static_cast<double>(bytes_total);
    const double rate = elapsed > 0 ? done / elapsed : 0;
    char tail[160];
    std::snprintf(tail, sizeof tail, " %zu/%zu files  %s/%s  %s/s  %s left", files_done.load(), jobs.size(),
                  format_bytes(done).c_str(), format_bytes(total).c_str(), format_bytes(rate).c_str(),
                  rate > 0 ? format_duration(std::max(total - done, 0.0) / rate).c_str() : "?");
    const int width = std::clamp(columns - static_cast<int>(std::strlen(tail)) - 3, 0, 50);
    const double files_fraction = static_cast<double>(files_done) / static_cast<double>(std::max<size_t>(jobs.size(), 1));
    const double fraction = std::clamp(total > 0 ? done / total : files_fraction, 0.0, 1.0);
    const size_t filled = std::min(static_cast<size_t>(fraction * width), static_cast<size_t>(width));
    std::string line = "\r[";
    line.append(filled, '#');
    line.append(static_cast<size_t>(width) - filled, '-');
    line += ']';
    line += tail;
    line.resize(std::min(line.size(), static_cast<size_t>(std::max(columns, 1))));   // "\r" and columns - 1
    line += "\033[K";
    return line;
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
        std::fputs(progress_line(current_columns()).c_str(), stderr);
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
    if (job.skipped || (job.message.empty() && job.warning.empty() && !job.failed))
        return;
    clear_progress_bar();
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
