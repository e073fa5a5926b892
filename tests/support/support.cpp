#include "support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Opens a pseudo-terminal; returns the controller side and the path of the
// terminal side.
int open_terminal(std::string &terminal_path)
{
    int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0)
        fail("pseudo-terminal");
    terminal_path = ptsname(controller);
    return controller;
}

// What the child does between fork and exec: only async-signal-safe calls
// on descriptors and arguments prepared before the fork.
[[noreturn]] void become_program(char *const *argv, int null_fd, int out_fd, int err_fd, const StartOptions &options)
{
    if (options.max_descriptors > 0) {
        struct rlimit limit {options.max_descriptors, options.max_descriptors};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    dup2(null_fd, STDIN_FILENO);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    execv(argv[0], argv);
    _exit(127);
}

// Appends what one descriptor has; closes it at its end. A terminal whose
// other side is closed reports EIO, which is its end too.
void drain(int &fd, std::string &into)
{
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
        return;
    if (got <= 0) {
        close(fd);
        fd = -1;
        return;
    }
    into.append(buffer, static_cast<size_t>(got));
}

} // namespace

RunningProgram start_program(const std::vector<std::string> &words, const StartOptions &options)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
        fail("pipe");
    std::string terminal_path;
    if (options.stderr_on_terminal) {
        err_pipe[0] = open_terminal(terminal_path);
        err_pipe[1] = open(terminal_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (err_pipe[1] < 0 || null_fd < 0)
        fail("open");
    pid_t pid = fork();
    if (pid == 0)
        become_program(argv.data(), null_fd, out_pipe[1], err_pipe[1], options);
    if (pid < 0)
        fail("fork");
    close(null_fd);
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunningProgram program;
    program.pid = pid;
    program.out_fd = out_pipe[0];
    program.err_fd = err_pipe[0];
    return program;
}

bool read_until(RunningProgram &program, const std::function<bool(const RunningProgram &)> &enough,
                std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!enough(program)) {
        if (program.out_fd < 0 && program.err_fd < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd fds[2] = {{program.out_fd, POLLIN, 0}, {program.err_fd, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            fail("poll");
        if (fds[0].revents != 0)
            drain(program.out_fd, program.out);
        if (fds[1].revents != 0)
            drain(program.err_fd, program.err);
    }
    return true;
}

ProgramRun finish_program(RunningProgram &program)
{
    auto ended = [](const RunningProgram &p) { return p.out_fd < 0 && p.err_fd < 0; };
    read_until(program, ended, std::chrono::hours(24));
    int status = 0;
    while (waitpid(program.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = std::move(program.out);
    run.err = std::move(program.err);
    return run;
}

ProgramRun run_program(const std::vector<std::string> &words, const StartOptions &options)
{
    RunningProgram program = start_program(words, options);
    return finish_program(program);
}

std::vector<pid_t> child_processes(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    for (const fs::directory_entry &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;)
            children.push_back(child);
    }
    return children;
}

bool process_ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    // The state follows the command name, which is in parentheses.
    size_t close_paren = text.rfind(')');
    return close_paren == std::string::npos || text.compare(close_paren, 4, ") Z ") == 0 ||
           text.compare(close_paren, 4, ") X ") == 0;
}

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> names_in(const fs::path &dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    return names;
}

ScratchDirectory::ScratchDirectory()
{
    char pattern[] = "/tmp/morva-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        fail("mkdtemp");
    root = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace test_support
