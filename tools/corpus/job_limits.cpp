#include "job_limits.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "corpus.h"

namespace {

// Descriptors that one conversion holds at most: the input and two pipes
// while morva starts.
constexpr rlim_t descriptors_per_job = 5;
// What the run holds beside the conversions: the lock on DEST_DIR and a
// directory being listed.
constexpr rlim_t descriptors_of_the_run = 2;
// Left free when more than one conversion runs: the catalogue's files,
// the listing of a per-work directory.
constexpr rlim_t descriptors_spare = 8;
// A conversion's tasks: its thread in morva-corpus and its morva.
constexpr rlim_t tasks_per_job = 2;

// How many conversions were asked for (-j, at most one per file), and
// when fewer run at a time, why.
size_t jobs_wanted = 0;
std::string lowered_because;

// The descriptors open now, the one that lists them left out.
rlim_t open_descriptors()
{
    std::error_code error;
    rlim_t count = 0;
    for (fs::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++count;
    return count > 0 ? count - 1 : 0;
}

// The real user of a process's status file, or -1.
long real_user_of(const fs::path &status_path)
{
    std::ifstream status(status_path);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream ids(line.substr(4));
            long uid = -1;
            ids >> uid;
            return uid;
        }
    }
    return -1;
}

// The processes and threads of the real user: what ulimit -u counts.
rlim_t tasks_of_user()
{
    const long uid = static_cast<long>(getuid());
    rlim_t tasks = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        if (real_user_of(it->path() / "status") != uid)
            continue;
        std::error_code listing;
        for (fs::directory_iterator task(it->path() / "task", listing); !listing && task != end;
             task.increment(listing))
            ++tasks;
    }
    return tasks;
}

// Lowers the jobs to fit, keeping the first reason that lowered them.
void lower_jobs(size_t fit, const std::string &because)
{
    if (fit >= settings.jobs)
        return;
    settings.jobs = static_cast<unsigned>(fit);
    lowered_because = because;
}

// A limit that every conversion takes a share of, as the run stands.
struct Allowance {
    rlim_t allowed;   // the soft limit
    rlim_t held;      // taken already, before any conversion
    rlim_t kept_free; // beside what is held, left free while converting
    rlim_t per_job;   // what one conversion takes
};

// Refuses the run (saying refusal) when not one conversion fits beside
// what is held; else lowers the jobs to those that fit, at least one, for
// the reason lowered. Returns go_on, or the exit status.
int fit_jobs_to(const Allowance &limit, const std::string &refusal, const std::string &lowered)
{
    if (limit.allowed < limit.held + limit.per_job) {
        std::fprintf(stderr, "morva-corpus: %s: nothing converted\n", refusal.c_str());
        return exit_usage;
    }
    const rlim_t reserved = limit.held + limit.kept_free;
    const rlim_t room = limit.allowed > reserved ? (limit.allowed - reserved) / limit.per_job : 0;
    lower_jobs(std::max<rlim_t>(room, 1), lowered);
    return go_on;
}

// The descriptor limit. Returns go_on, or the exit status.
int fit_to_descriptors()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return go_on;
    const rlim_t held = open_descriptors() + descriptors_of_the_run;
    const std::string allowed = "only " + std::to_string(limit.rlim_cur) + " file descriptors are allowed";
    return fit_jobs_to({limit.rlim_cur, held, descriptors_spare, descriptors_per_job},
                       allowed + " (ulimit -n), and a conversion needs " + std::to_string(descriptors_per_job) +
                           " beside the " + std::to_string(held) + " the run holds",
                       allowed);
}

// The process limit, which binds every user but the superuser. Returns
// go_on, or the exit status.
int fit_to_processes()
{
    struct rlimit limit;
    if (getuid() == 0 || getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return go_on;
    const rlim_t running = tasks_of_user();
    const std::string allowed = "only " + std::to_string(limit.rlim_cur) + " processes are allowed";
    return fit_jobs_to({limit.rlim_cur, running, 0, tasks_per_job},
                       allowed + " (ulimit -u), " + std::to_string(running) + " are running, and a conversion needs " +
                           std::to_string(tasks_per_job) + " more",
                       allowed + ", " + std::to_string(running) + " of them running");
}

} // namespace

int fit_jobs_to_limits()
{
    settings.jobs = static_cast<unsigned>(std::min<size_t>(settings.jobs, jobs.size()));
    jobs_wanted = settings.jobs;
    int status = fit_to_descriptors();
    if (status == go_on)
        status = fit_to_processes();
    return status;
}

void note_threads_started(size_t started, const std::string &reason)
{
    if (started < settings.jobs) {
        settings.jobs = static_cast<unsigned>(started);
        lowered_because = "no more threads can be started: " + reason;
    }
}

void say_jobs_lowered()
{
    if (settings.jobs < jobs_wanted)
        std::fprintf(stderr, "morva-corpus: %u conversions at a time, not %zu: %s\n", settings.jobs, jobs_wanted,
                     lowered_because.c_str());
}
