#include "temporaries.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "corpus.h"
#include "output_names.h"

namespace {

constexpr const char *scratch_prefix = ".morva-corpus-";
// Earlier versions put each temporary beside its output as
// ".<name>.morva-corpus-<pid>.tmp".
constexpr const char *old_temporary_ending = ".tmp";

int scratch_lock_fd = -1;

// Whether the process of the given number is gone. A number that does not
// parse is no process of ours.
bool process_is_gone(const std::string &digits)
{
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return kill(static_cast<pid_t>(std::stol(digits)), 0) != 0 && errno == ESRCH;
}

// Whether the scratch directory at path belongs to no living run: its
// process is gone and nobody holds its lock (a run takes the lock just
// after it makes the directory, so the lock alone could miss a run that
// is starting).
bool is_abandoned(const fs::path &path)
{
    if (!process_is_gone(path.filename().string().substr(std::strlen(scratch_prefix))))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool abandoned = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return abandoned;
}

// Whether the process named in an old temporary name is gone.
bool owner_is_gone(const std::string &name)
{
    size_t at = name.rfind(scratch_prefix);
    const size_t ending = std::strlen(old_temporary_ending);
    if (at == std::string::npos || name.size() < at + std::strlen(scratch_prefix) + ending ||
        name.compare(name.size() - ending, ending, old_temporary_ending) != 0)
        return false;
    std::string digits = name.substr(at + std::strlen(scratch_prefix));
    digits.resize(digits.size() - ending);
    return process_is_gone(digits);
}

// Removes the temporaries of runs that were killed before they could.
void remove_abandoned_temporaries()
{
    std::error_code error;
    for (fs::directory_iterator it(settings.dest, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        bool ours = name.rfind(scratch_prefix, 0) == 0 && it->is_directory(error) && is_abandoned(it->path());
        bool old = name[0] == '.' && name.find(scratch_prefix) != std::string::npos && owner_is_gone(name);
        if ((ours || old) && is_or_holds_source_dir(it->path())) {
            std::fprintf(stderr, "morva-corpus: '%s' looks like an abandoned temporary but holds SOURCE_DIR; "
                                 "left alone\n", it->path().c_str());
        } else if (ours || old) {
            std::error_code remove_error;
            fs::remove_all(it->path(), remove_error);
            if (remove_error)
                std::fprintf(stderr, "morva-corpus: cannot remove the abandoned temporary '%s': %s\n",
                             it->path().c_str(), remove_error.message().c_str());
        }
    }
    if (error)
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s': %s\n", settings.dest.c_str(), error.message().c_str());
}

} // namespace

int make_scratch_directory()
{
    remove_abandoned_temporaries();
    settings.scratch = settings.dest / (scratch_prefix + std::to_string(getpid()));
    if (is_or_holds_source_dir(settings.scratch)) {
        std::fprintf(stderr, "morva-corpus: '%s', the name of this run's temporaries, holds SOURCE_DIR; give "
                             "another DEST_DIR\n", settings.scratch.c_str());
        settings.scratch.clear();
        return exit_usage;
    }
    std::error_code error;
    fs::remove_all(settings.scratch, error);   // left by an earlier run with the same process id
    if (mkdir(settings.scratch.c_str(), 0700) != 0 ||
        (scratch_lock_fd = open(settings.scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 ||
        flock(scratch_lock_fd, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' cannot be written: %s\n", settings.dest.c_str(),
                     std::strerror(errno));
        fs::remove_all(settings.scratch, error);
        return exit_usage;
    }
    return go_on;
}

void remove_scratch_directory()
{
    if (settings.scratch.empty())
        return;
    std::error_code error;
    fs::remove_all(settings.scratch, error);
    settings.scratch.clear();
    if (scratch_lock_fd >= 0)
        close(scratch_lock_fd);
    scratch_lock_fd = -1;
}

fs::path job_temporary(size_t index)
{
    return settings.scratch / std::to_string(index);
}
