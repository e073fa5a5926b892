// morva-corpus: the program's course from the command line to the summary.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "command_line.h"
#include "corpus.h"
#include "dest_lock.h"
#include "directory_walk.h"
#include "disc_catalogue.h"
#include "jobs.h"
#include "job_limits.h"
#include "output_names.h"
#include "progress.h"
#include "spawn.h"
#include "standard_output.h"
#include "temporaries.h"

namespace {

// The writing end of the pipe of interruption_fd.
int interruption_writer = -1;

extern "C" void note_signal(int signal_number)
{
    const int saved_errno = errno;
    interrupted = signal_number;
    if (interruption_writer >= 0) {
        const char byte = 1;
        ssize_t ignored = write(interruption_writer, &byte, 1);
        (void)ignored;
    }
    errno = saved_errno;
}

// The signals are noted, and told through a pipe to every conversation
// that waits (without one, a conversation would see the signal only at its
// next look, up to a poll interval later).
void catch_signals()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        interruption_fd = ends[0];
        interruption_writer = ends[1];
    }
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

// The one-line summary of the run; a catalogue that could not be written
// counts as a failure beside the files.
void print_summary(bool catalogue_written)
{
    size_t failed = 0, left_alone = 0, greek = 0, latin = 0;
    uintmax_t bytes_out = 0;
    for (const Job &job : jobs) {
        failed += job.failed;
        left_alone += !job.left_alone.empty();
        greek += converted(job) && job.language == Language::greek;
        latin += converted(job) && job.language == Language::latin;
        bytes_out += job.bytes_out;
    }
    const std::string skipped = left_alone > 0 ? ", " + std::to_string(left_alone) + " skipped (not Beta Code)" : "";
    std::fprintf(stderr,
                 "morva-corpus: %zu files: %zu converted (%zu Greek, %zu Latin), %zu failed%s; %s"
                 "%ju bytes in, %ju bytes out; %.1f s\n",
                 jobs.size(), jobs.size() - failed - left_alone, greek, latin, failed, skipped.c_str(),
                 catalogue_written ? "" : "catalogue not written; ", bytes_total, bytes_out, seconds_since_start());
}

// The checks and preparations before any conversion, in the order in which
// they can fail. Returns go_on, or the exit status.
int prepare(int argc, char **argv)
{
    int status = read_command_line(argc, argv);
    if (status == go_on && settings.list)
        return list_catalogue();
    if (status == go_on)
        status = check_directories();
    if (status == go_on) {
        const char *program = settings.format == Format::text ? "morva" : "morva-export";
        settings.morva_path = find_program(program);
        if (settings.morva_path.empty()) {
            std::fprintf(stderr, "morva-corpus: the %s program is neither beside morva-corpus nor on PATH\n", program);
            status = exit_usage;
        }
    }
    if (status == go_on)
        status = list_jobs();
    if (status == go_on && jobs.empty()) {
        std::fprintf(stderr, "morva-corpus: no *.txt files in '%s'; nothing converted\n", settings.source.c_str());
        status = exit_ok;
    }
    // The tables are read before DEST_DIR is touched: whatever they hold,
    // no scratch directory is left behind for them. The names of the
    // outputs depend on them (--titles), and are checked before as well.
    if (status == go_on)
        status = load_disc_tables();
    if (status == go_on && interrupted) {
        std::fputs("morva-corpus: interrupted; nothing was converted\n", stderr);
        status = 128 + interrupted;
    }
    if (status == go_on)
        status = check_output_names();
    if (status == go_on)
        status = check_source_outside_outputs();
    if (status == go_on)
        status = fit_jobs_to_limits();
    if (status == go_on)
        status = create_dest_dir();
    if (status == go_on)
        status = lock_dest_dir();
    if (status == go_on)
        status = make_scratch_directory();
    return status;
}

// The address space another thread takes (its stack, 8 MiB by default)
// and the room it leaves to the conversions already running, which need
// memory of their own as they go.
constexpr size_t THREAD_ROOM = 32u << 20;

// Whether the memory limit (ulimit -v) has room for another thread and the
// conversions' own needs: asked by reserving that much address space for
// a moment. Starting threads until one fails would fill the address space
// to its last page, and the conversions running meanwhile would fail for
// want of memory, or a worker die of it.
bool room_for_another_thread()
{
    void *room = mmap(nullptr, THREAD_ROOM, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    munmap(room, THREAD_ROOM);
    return true;
}

// Starts up to count worker threads. A thread that cannot be started (a
// process or memory limit) leaves the run to those that could, which is
// said with the other limits; when none could, the run cannot go on.
void start_workers(std::vector<std::thread> &workers, size_t count)
{
    // One heap for all the threads: a heap of a thread's own reserves 64
    // MiB of address space at its first allocation, so that under a memory
    // limit the threads' heaps, made as they start to work, would take the
    // room that the conversions need. The threads move bytes between
    // pipes and files; sharing a heap costs them nothing measurable.
    mallopt(M_ARENA_MAX, 1);
    for (size_t k = 0; k < count; ++k) {
        if (k > 0 && !room_for_another_thread()) {
            note_threads_started(workers.size(), std::strerror(ENOMEM));
            return;
        }
        try {
            workers.emplace_back(worker);
        } catch (const std::system_error &error) {
            if (workers.empty())
                throw std::runtime_error(std::string("cannot start a conversion thread: ") + error.what());
            note_threads_started(workers.size(), error.what());
            return;
        }
    }
}

// Runs the workers and waits for them.
void convert_all()
{
    progress_bar = !settings.quiet && isatty(STDERR_FILENO);
    if (progress_bar)
        follow_terminal_width();
    const size_t count = std::min<size_t>(settings.jobs, jobs.size());
    // Room for every child beforehand: a child once started is always
    // noted, since noting it cannot run out of memory.
    running_children.reserve(count);
    std::vector<std::thread> workers;
    start_workers(workers, count);
    say_jobs_lowered();
    watch_workers();
    for (std::thread &thread : workers)
        thread.join();
}

// The run from the command line to the summary. Returns the exit status.
int run(int argc, char **argv)
{
    start_time = Clock::now();
    // From the start: a signal during the reading of the tables, or the
    // making of the scratch directory, ends the run at the next step, with
    // nothing left behind.
    catch_signals();
    int status = prepare(argc, argv);
    if (status != go_on)
        return status;
    // A morva that ends before its input must not end morva-corpus.
    signal(SIGPIPE, SIG_IGN);
    convert_all();
    // A signal during the catalogue stops it, and nothing of it is put in place.
    const bool catalogue_written = interrupted || write_catalogue();
    remove_scratch_directory();
    if (interrupted) {
        std::fputs("morva-corpus: interrupted; the files not yet converted were left out\n", stderr);
        signal(interrupted, SIG_DFL);
        return 128 + interrupted;
    }
    if (!settings.quiet)
        print_summary(catalogue_written);
    for (const Job &job : jobs)
        if (job.failed)
            return exit_failed;
    return catalogue_written ? exit_ok : exit_failed;
}

} // namespace

// Whatever goes wrong in the run ends here, as one message: nothing is left
// in DEST_DIR but what was complete, and the status says that the run failed.
int main(int argc, char **argv)
{
    int status = exit_failed;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("morva-corpus: out of memory\n", stderr);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "morva-corpus: %s\n", error.what());
    } catch (...) {
        std::fputs("morva-corpus: unexpected failure\n", stderr);
    }
    remove_scratch_directory();
    status = finish_standard_output(status);
    // After a signal, with the scratch directory gone and the streams
    // flushed, nothing is left to do: the process ends at once, and what
    // the run holds in memory (the tables, the catalogue's records of the
    // works, the outputs) is left to the system rather than freed, which
    // for a million works took longer than all the rest of the end.
    if (interrupted) {
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}
