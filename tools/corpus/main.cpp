// morva-corpus: the program's course from the command line to the summary.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "command_line.h"
#include "corpus.h"
#include "directory_walk.h"
#include "jobs.h"
#include "progress.h"
#include "spawn.h"

namespace {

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
    if (status == go_on)
        status = check_directories();
    if (status == go_on) {
        settings.morva_path = find_morva();
        if (settings.morva_path.empty()) {
            std::fputs("morva-corpus: the morva program is neither beside morva-corpus nor on PATH\n", stderr);
            status = exit_usage;
        }
    }
    if (status == go_on)
        status = list_jobs();
    if (status != go_on)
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
    size_t count = std::min<size_t>(settings.jobs, jobs.size());
    for (size_t k = 0; k < count; ++k)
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
