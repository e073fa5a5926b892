#include "spawn.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "corpus.h"

namespace {

// How much of morva's messages is kept per file.
constexpr size_t message_keep_max = 64 * 1024;
// How much of the input is given to morva at a time.
constexpr size_t feed_piece = 64 * 1024;
// How often, at the least, a conversion looks for an interruption.
constexpr int poll_milliseconds = 200;
// How long a conversion waits for room under the process limit before it
// tries to start its morva again, and how many times it tries while no
// other morva of the run is running (one that ends makes room).
constexpr auto room_wait = std::chrono::milliseconds(50);
constexpr int tries_without_others = 100;

// Told whenever a morva of the run has ended.
std::condition_variable child_reaped;

bool is_executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Everything the child needs between fork and exec, made before the fork:
// the threaded parent's child may only make async-signal-safe calls.
struct ChildPlan {
    char *const *argv;
    const char *work_dir;
    int stdin_fd, output_fd;
    pid_t parent;
    struct sigaction default_action;
};

// The child's part: it dies with morva-corpus (also when that is killed
// with SIGKILL, which no handler sees), takes the pipes as its standard
// streams and becomes morva.
[[noreturn]] void become_morva(const ChildPlan &plan)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != plan.parent)
        _exit(127);                     // the parent died before the line above
    sigaction(SIGPIPE, &plan.default_action, nullptr);   // ignored by the parent, and kept across exec
    dup2(plan.stdin_fd, STDIN_FILENO);
    dup2(plan.output_fd, STDOUT_FILENO);
    dup2(plan.output_fd, STDERR_FILENO);
    if (chdir(plan.work_dir) == 0)
        execv(plan.argv[0], plan.argv);
    const char text[] = "cannot start morva\n";
    ssize_t ignored = write(STDERR_FILENO, text, sizeof text - 1);
    (void)ignored;
    _exit(127);
}

// Starts the child under the lock, so that an interruption sees every
// child. Returns its process id, or -1 with errno set (0 when interrupted).
pid_t start_child(const ChildPlan &plan)
{
    std::lock_guard<std::mutex> lock(state_mutex);
    if (interrupted) {
        errno = 0;
        return -1;
    }
    pid_t pid = fork();
    if (pid == 0)
        become_morva(plan);
    if (pid > 0)
        running_children.push_back(pid);
    return pid;
}

// Starts the child; when the process limit has no room for it now (other
// processes of the user, counted by ulimit -u, came and went since the
// number of jobs was fitted), waits for room and tries again, so that the
// file waits rather than fails. Returns as start_child does.
pid_t start_child_when_room(const ChildPlan &plan)
{
    int tries_alone = 0;
    for (;;) {
        pid_t pid = start_child(plan);
        if (pid >= 0 || errno != EAGAIN)
            return pid;
        std::unique_lock<std::mutex> lock(state_mutex);
        if (interrupted || (running_children.empty() && ++tries_alone > tries_without_others)) {
            errno = interrupted ? 0 : EAGAIN;
            return -1;
        }
        child_reaped.wait_for(lock, room_wait);
    }
}

void close_fd(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// The parent's ends of the pipes to and from one morva, and the input.
struct Streams {
    int input = -1;
    int to_child = -1;
    int from_child = -1;
    std::vector<char> piece;            // read from the input, not yet given
    size_t given = 0;                   // how much of piece morva has
};

// Gives morva the next part of the input; closes its standard input at the
// end of the file, or when morva stopped reading. Returns a complaint, or
// an empty text.
std::string feed(Streams &streams, Job &job)
{
    if (streams.given == streams.piece.size()) {
        streams.piece.resize(feed_piece);
        ssize_t got = read(streams.input, streams.piece.data(), feed_piece);
        if (got < 0 && errno == EINTR)
            got = 0;
        if (got < 0) {
            std::string complaint = std::string("cannot read it: ") + std::strerror(errno);
            close_fd(streams.to_child);
            return complaint;
        }
        streams.piece.resize(static_cast<size_t>(got));
        streams.given = 0;
        if (got == 0) {
            close_fd(streams.to_child);
            return "";
        }
    }
    ssize_t put = write(streams.to_child, streams.piece.data() + streams.given, streams.piece.size() - streams.given);
    if (put < 0 && (errno == EAGAIN || errno == EINTR))
        return "";
    if (put < 0) {
        close_fd(streams.to_child);     // morva ended before its input: its status tells why
        return "";
    }
    streams.given += static_cast<size_t>(put);
    job.bytes_fed += static_cast<uintmax_t>(put);
    bytes_done += static_cast<uintmax_t>(put);
    return "";
}

// Keeps what morva says, up to message_keep_max bytes.
void gather(Streams &streams, std::string &message, uintmax_t &dropped)
{
    char buffer[8192];
    ssize_t got = read(streams.from_child, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
        return;
    if (got <= 0) {
        close_fd(streams.from_child);
        return;
    }
    size_t room = message_keep_max - std::min(message.size(), message_keep_max);
    size_t kept = std::min(room, static_cast<size_t>(got));
    message.append(buffer, kept);
    dropped += static_cast<size_t>(got) - kept;
}

// At an interruption: morva gets no more input and is stopped at once,
// by the conversation that the signal woke (the watcher stops every
// running morva too, at its next look).
void stop_at_interruption(Streams &streams, pid_t child)
{
    close_fd(streams.to_child);
    kill(child, SIGTERM);
}

// Feeds morva and gathers its messages until it closes its output; stops
// feeding at an interruption, which the pipe of interruption_fd makes
// poll() see at once. Returns a complaint about the input, or an empty
// text.
std::string converse(Streams &streams, Job &job, pid_t child)
{
    std::string complaint;
    uintmax_t dropped = 0;
    bool stopped = false;
    while (streams.from_child >= 0) {
        if (interrupted && !stopped) {
            stop_at_interruption(streams, child);
            stopped = true;
        }
        struct pollfd fds[3] = {{streams.from_child, POLLIN, 0},
                                {stopped ? -1 : interruption_fd, POLLIN, 0},
                                {streams.to_child, POLLOUT, 0}};
        int ready = poll(fds, streams.to_child >= 0 ? 3 : 2, poll_milliseconds);
        if (ready < 0 && errno != EINTR) {
            complaint = std::string("poll: ") + std::strerror(errno);
            close_fd(streams.to_child);
        }
        if (ready <= 0)
            continue;
        if (streams.to_child >= 0 && fds[2].revents != 0) {
            std::string trouble = feed(streams, job);
            if (complaint.empty())
                complaint = trouble;
        }
        if (fds[0].revents != 0)
            gather(streams, job.message, dropped);
    }
    if (dropped > 0)
        job.message += "\n(" + std::to_string(dropped) + " more bytes of messages)";
    return complaint;
}

// Waits for the child and forgets it. Returns its wait status.
int reap_child(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(state_mutex);
    running_children.erase(std::find(running_children.begin(), running_children.end(), pid));
    child_reaped.notify_all();
    return status;
}

} // namespace

std::string find_program(const std::string &program)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        std::string beside = (fs::path(self).parent_path() / program).string();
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
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (is_executable_file(candidate))
            return fs::absolute(candidate).string();
        start = end + 1;
    }
    return "";
}

int run_morva(const std::vector<std::string> &words, const std::string &work_dir, int input_fd, Job &job,
              std::string &failure)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    int in_pipe[2], out_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) {
        failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(in_pipe[0]);
        close(in_pipe[1]);
        return -1;
    }
    ChildPlan plan{argv.data(), work_dir.c_str(), in_pipe[0], out_pipe[1], getpid(), {}};
    plan.default_action.sa_handler = SIG_DFL;
    sigemptyset(&plan.default_action.sa_mask);
    pid_t pid = start_child_when_room(plan);
    int start_error = errno;
    close(in_pipe[0]);
    close(out_pipe[1]);
    Streams streams;
    streams.input = input_fd;
    streams.to_child = in_pipe[1];
    streams.from_child = out_pipe[0];
    if (pid < 0) {
        close_fd(streams.to_child);
        close_fd(streams.from_child);
        failure = start_error == 0 ? "interrupted" : std::string("cannot start morva: ") + std::strerror(start_error);
        return -1;
    }
    fcntl(streams.to_child, F_SETFL, O_NONBLOCK);
    try {
        failure = converse(streams, job, pid);
    } catch (...) {
        // No morva outlives the conversation that was to read it.
        kill(pid, SIGKILL);
        close_fd(streams.to_child);
        close_fd(streams.from_child);
        reap_child(pid);
        throw;
    }
    close_fd(streams.to_child);
    return reap_child(pid);
}

std::string morva_failure(int status)
{
    if (WIFSIGNALED(status))
        return "morva was killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "morva exit status " + std::to_string(WEXITSTATUS(status));
    return "";
}
