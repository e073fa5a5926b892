// The library's conversions: the program's option words read by the
// program's own reader, the input and the output passed through pipes whose
// ends the driver opens by their /proc names, and the program's
// messages caught in a memory stream. All of it inside one conversion
// session, which serialises the callers and resets the state.
#include "morva/morva.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "library_run.h"
#include "morva.h"
#include "session.h"
#include "version.h"

namespace libmorva {

file_error::file_error(const std::string &path, int error)
    : std::runtime_error(path + ": " + std::strerror(error)), path_(path), error_(error)
{
}

const char *version() { return MORVA_VERSION; }

namespace {

// A pipe of the process's, its ends closed when it goes. Its ends reach
// the driver by their /proc names, which open() takes as it takes a
// file's. A pipe rather than a file in memory: the bytes go through the
// kernel's pipe buffer only, with no pages of a file to fill and read
// back, and a thread at the other end works while the converter does.
class pipe_ends {
public:
    pipe_ends()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        read_fd_ = fds[0];
        write_fd_ = fds[1];
        fcntl(write_fd_, F_SETPIPE_SZ, 1 << 20); // fewer switches where the system allows it
    }
    ~pipe_ends()
    {
        close_read();
        close_write();
    }
    pipe_ends(const pipe_ends &) = delete;
    pipe_ends &operator=(const pipe_ends &) = delete;

    int read_fd() const { return read_fd_; }
    int write_fd() const { return write_fd_; }
    std::string read_path() const { return "/proc/self/fd/" + std::to_string(read_fd_); }
    std::string write_path() const { return "/proc/self/fd/" + std::to_string(write_fd_); }
    void close_read() { close_end(read_fd_); }
    void close_write() { close_end(write_fd_); }

private:
    static void close_end(int &fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    int read_fd_ = -1, write_fd_ = -1;
};

// The converted text as the driver writes it into a pipe, handed to take
// by a thread of its own, piece by piece. finish (once the driver has
// closed its end) waits for the last piece.
class text_drain {
public:
    explicit text_drain(const text_sink &take) : take_(take), thread_([this] { drain(); }) {}
    ~text_drain() { finish(); }
    text_drain(const text_drain &) = delete;
    text_drain &operator=(const text_drain &) = delete;

    std::string path() const { return pipe_.write_path(); }
    void finish()
    {
        pipe_.close_write();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void drain()
    {
        std::vector<char> piece(1 << 20);
        for (;;) {
            const ssize_t n = ::read(pipe_.read_fd(), piece.data(), piece.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            take_(std::string_view(piece.data(), static_cast<size_t>(n)));
        }
    }

    const text_sink &take_;
    pipe_ends pipe_;
    std::thread thread_; // last: it starts once the pipe is made
};

// Beta Code bytes fed to the driver through a pipe by a thread of their
// own. SIGPIPE is blocked in that thread: a driver that stops reading
// early (a failed conversion) ends the feed with EPIPE, not the process.
class beta_code_feed {
public:
    explicit beta_code_feed(std::string_view bytes) : bytes_(bytes), thread_([this] { feed(); }) {}
    ~beta_code_feed() { finish(); }
    beta_code_feed(const beta_code_feed &) = delete;
    beta_code_feed &operator=(const beta_code_feed &) = delete;

    std::string path() const { return pipe_.read_path(); }
    // After the driver has closed its end: the feed ends, by EPIPE if the
    // driver stopped before the end of the bytes.
    void finish()
    {
        pipe_.close_read();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void feed()
    {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        std::string_view rest = bytes_;
        while (!rest.empty()) {
            const ssize_t n = ::write(pipe_.write_fd(), rest.data(), std::min<size_t>(rest.size(), 1 << 20));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<size_t>(n));
        }
        pipe_.close_write();
        // A SIGPIPE that the EPIPE raised is taken here, not left pending.
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
        }
    }

    std::string_view bytes_;
    pipe_ends pipe_;
    std::thread thread_; // last: it starts once the pipe is made
};

conversion convert_path(const std::string &input_path, const std::vector<std::string> &options,
                        const text_sink &take)
{
    conversion result;
    text_drain output(take);
    const conversion_session session;
    library_run run(options, input_path, output.path());
    result.status = ::morva(run.input_path(), run.output_path());
    result.messages = run.messages();
    output.finish();
    return result;
}

conversion gathered(const std::function<conversion(const text_sink &)> &convert_to, size_t expected_size)
{
    std::string text;
    text.reserve(expected_size);
    conversion result = convert_to([&text](std::string_view piece) { text.append(piece); });
    result.text = std::move(text);
    return result;
}

} // namespace

void check_readable_file(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw file_error(path, errno);
    struct stat facts {};
    const int stat_result = fstat(fd, &facts);
    const int stat_error = errno;
    close(fd);
    if (stat_result != 0)
        throw file_error(path, stat_error);
    if (S_ISDIR(facts.st_mode))
        throw file_error(path, EISDIR);
}

conversion convert(std::string_view beta_code, const std::vector<std::string> &options, const text_sink &take)
{
    check_option_words(options);
    const beta_code_feed input(beta_code);
    return convert_path(input.path(), options, take);
}

conversion convert_file(const std::string &path, const std::vector<std::string> &options, const text_sink &take)
{
    check_readable_file(path);
    return convert_path(path, options, take);
}

// The text is some 1.55 times the Beta Code for Greek (two bytes for most
// letters), near its size for Latin: room for the larger at the start.
conversion convert(std::string_view beta_code, const std::vector<std::string> &options)
{
    return gathered([&](const text_sink &take) { return convert(beta_code, options, take); },
                    beta_code.size() / 8 * 13);
}

conversion convert_file(const std::string &path, const std::vector<std::string> &options)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return gathered([&](const text_sink &take) { return convert_file(path, options, take); },
                    error ? 0 : static_cast<size_t>(size) / 8 * 13);
}

} // namespace libmorva
