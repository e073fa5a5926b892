#include "support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// The user and group "nobody", as which a superuser's test runs a program
// under a process limit.
constexpr uid_t nobody_id = 65534;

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

void resize_terminal(int controller, unsigned short columns)
{
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    if (ioctl(controller, TIOCSWINSZ, &size) != 0)
        fail("terminal size");
}

// The descriptors the program gets as its standard streams (-1: closed),
// and the test's ends of the pipes and the terminal.
struct Descriptors {
    int child[3] = {-1, -1, -1};
    int in_fd = -1, out_fd = -1, err_fd = -1;
};

int open_device(const char *path, int flags)
{
    int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0)
        fail(path);
    return fd;
}

// A pipe: the program's end in child, the test's end returned.
int open_pipe(bool program_reads, int &child)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe");
    child = program_reads ? ends[0] : ends[1];
    return program_reads ? ends[1] : ends[0];
}

// The program's side of one stream, opened in the test so that the child
// only has to put it in place.
int open_stream(Stream stream, int number, const StartOptions &options)
{
    const int flags = number == STDIN_FILENO ? O_RDONLY : O_WRONLY;
    switch (stream) {
    case Stream::null_device: return open_device("/dev/null", flags);
    case Stream::full_device: return open_device("/dev/full", flags);
    case Stream::file: {
        int fd = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            fail("open " + options.output_file.string());
        return fd;
    }
    default: return -1;
    }
}

Descriptors open_descriptors(const StartOptions &options)
{
    Descriptors d;
    if (options.in == Stream::pipe)
        d.in_fd = open_pipe(true, d.child[0]);
    else
        d.child[0] = open_stream(options.in, STDIN_FILENO, options);
    if (options.out == Stream::pipe)
        d.out_fd = open_pipe(false, d.child[1]);
    else
        d.child[1] = open_stream(options.out, STDOUT_FILENO, options);
    if (options.err == Stream::pipe) {
        d.err_fd = open_pipe(false, d.child[2]);
    } else if (options.err == Stream::terminal) {
        std::string terminal_path;
        d.err_fd = open_terminal(terminal_path);
        if (options.terminal_columns > 0)
            resize_terminal(d.err_fd, options.terminal_columns);
        d.child[2] = open_device(terminal_path.c_str(), O_RDWR | O_NOCTTY);
    } else if (options.err != Stream::same_as_output) {
        d.child[2] = open_stream(options.err, STDERR_FILENO, options);
    }
    return d;
}

// Puts fd in place as standard stream number, or closes that stream.
void place_stream(int fd, int number)
{
    if (fd < 0)
        close(number);
    else if (fd == number)
        fcntl(fd, F_SETFD, 0);     // keep it across exec
    else
        dup2(fd, number);
}

// What the child does between fork and exec: only async-signal-safe calls
// on descriptors and arguments prepared before the fork.
[[noreturn]] void become_program(char *const *argv, const Descriptors &d, const StartOptions &options,
                                 const char *directory)
{
    if (options.max_descriptors > 0) {
        struct rlimit limit {options.max_descriptors, options.max_descriptors};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.max_file_size > 0) {
        struct rlimit limit {options.max_file_size, options.max_file_size};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
    }
    if (options.max_address_space > 0) {
        struct rlimit limit {options.max_address_space, options.max_address_space};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (options.max_tasks > 0) {
        struct rlimit limit {options.max_tasks, options.max_tasks};
        setrlimit(RLIMIT_NPROC, &limit);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody_id) != 0 || setuid(nobody_id) != 0))
            _exit(126);
    }
    place_stream(d.child[0], STDIN_FILENO);
    place_stream(d.child[1], STDOUT_FILENO);
    place_stream(options.err == Stream::same_as_output ? STDOUT_FILENO : d.child[2], STDERR_FILENO);
    // The test may ignore SIGPIPE to feed a program that stops reading;
    // the program must not inherit that.
    signal(SIGPIPE, SIG_DFL);
    if (options.file_mask)
        umask(*options.file_mask);
    if (directory != nullptr && chdir(directory) != 0)
        _exit(126);
    execv(argv[0], argv);
    _exit(127);
}

// Appends what one descriptor has, or hands it over; closes it at its end.
// A terminal whose other side is closed reports EIO, which is its end too.
void drain(int &fd, std::string &into, const std::function<void(std::string_view)> &hand_over = {})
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
    if (hand_over)
        hand_over(std::string_view(buffer, static_cast<size_t>(got)));
    else
        into.append(buffer, static_cast<size_t>(got));
}

void close_input(RunningProgram &program)
{
    close(program.in_fd);
    program.in_fd = -1;
}

// Whether the program has read everything written to its input pipe.
bool input_pipe_empty(int fd)
{
    int queued = 0;
    return ioctl(fd, FIONREAD, &queued) != 0 || queued == 0;
}

// Writes what the pipe takes of the current piece; after a piece that is
// waited for, writes nothing until the program has read it. revents is
// what poll said of the pipe: an error or hang-up means the reader is gone.
void feed(RunningProgram &program, short revents)
{
    if ((revents & (POLLERR | POLLHUP)) != 0) {
        close_input(program);
        return;
    }
    if (program.awaiting_reader) {
        if (!input_pipe_empty(program.in_fd)) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            return;
        }
        program.awaiting_reader = false;
    }
    if (program.piece_left == 0) {
        Piece piece = program.pieces ? program.pieces() : Piece{program.input.size() - program.sent, false};
        program.piece_left = std::clamp<size_t>(piece.size, 1, program.input.size() - program.sent);
        program.taken_first = piece.taken_first;
    }
    ssize_t put = write(program.in_fd, program.input.data() + program.sent, program.piece_left);
    if (put < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (put < 0) {
        close_input(program);      // the reader is gone
        return;
    }
    program.sent += static_cast<size_t>(put);
    program.piece_left -= static_cast<size_t>(put);
    if (program.sent == program.input.size())
        close_input(program);
    else if (program.piece_left == 0)
        program.awaiting_reader = program.taken_first;
}

} // namespace

PieceSource random_pieces(unsigned seed, size_t largest)
{
    std::mt19937 random(seed);
    return [random, largest]() mutable { return Piece{1 + random() % largest, false}; };
}

RunningProgram start_program(const std::vector<std::string> &words, const StartOptions &options)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    if (options.in == Stream::pipe)
        signal(SIGPIPE, SIG_IGN);  // a program that stops reading must not end the test
    Descriptors d = open_descriptors(options);
    const std::string directory = options.directory.string();
    pid_t pid = fork();
    if (pid == 0)
        become_program(argv.data(), d, options, directory.empty() ? nullptr : directory.c_str());
    if (pid < 0)
        fail("fork");
    for (int fd : d.child)
        if (fd >= 0)
            close(fd);
    RunningProgram program;
    program.pid = pid;
    program.out_fd = d.out_fd;
    program.err_fd = d.err_fd;
    program.on_output = options.on_output;
    program.in_fd = d.in_fd;
    if (program.in_fd >= 0) {
        program.input = options.input;
        program.pieces = options.pieces;
        fcntl(program.in_fd, F_SETFL, O_NONBLOCK);
        if (program.input.empty())
            close_input(program);
    }
    return program;
}

bool read_until(RunningProgram &program, const std::function<bool(const RunningProgram &)> &enough,
                std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!enough(program)) {
        if (program.out_fd < 0 && program.err_fd < 0 && program.in_fd < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd fds[3] = {
            {program.out_fd, POLLIN, 0}, {program.err_fd, POLLIN, 0}, {program.in_fd, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR)
            fail("poll");
        if (fds[0].revents != 0)
            drain(program.out_fd, program.out, program.on_output);
        if (fds[1].revents != 0)
            drain(program.err_fd, program.err);
        if (fds[2].revents != 0)
            feed(program, fds[2].revents);
    }
    return true;
}

void set_terminal_columns(const RunningProgram &program, unsigned short columns)
{
    resize_terminal(program.err_fd, columns);
}

void stop_reading_output(RunningProgram &program)
{
    if (program.out_fd >= 0)
        close(program.out_fd);
    program.out_fd = -1;
}

ProgramRun finish_program(RunningProgram &program)
{
    auto ended = [](const RunningProgram &p) { return p.out_fd < 0 && p.err_fd < 0 && p.in_fd < 0; };
    read_until(program, ended, std::chrono::hours(24));
    int status = 0;
    struct rusage usage {};
    while (wait4(program.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ProgramRun run;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + run.signal;
    run.peak_rss_kb = usage.ru_maxrss;
    run.out = std::move(program.out);
    run.err = std::move(program.err);
    return run;
}

ProgramRun run_program(const std::vector<std::string> &words, const StartOptions &options)
{
    RunningProgram program = start_program(words, options);
    return finish_program(program);
}

namespace {

// The state letter of /proc/PID/stat (R, S, T, Z, ...), or 0 when the
// process is gone.
char process_state(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return 0;
    // The state follows the command name, which is in parentheses.
    size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos || close_paren + 2 >= text.size())
        return 0;
    return text[close_paren + 2];
}

} // namespace

bool process_ended(pid_t pid)
{
    const char state = process_state(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

} // namespace test_support
