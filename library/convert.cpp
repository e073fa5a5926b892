// The library's conversions: the program's option words read by the
// program's own reader, the chunks of a buffer read from it by the
// driver's reader, the output handed to the caller's sink by the
// converter's own writer, and the program's messages caught in a memory
// stream. All of it inside one conversion
// session, which serialises the callers and resets the state.
#include "morva/morva.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <system_error>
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

// An input that the driver opens as it opens a file, and that has
// nothing in it: a pipe whose writing end is closed. The chunks of a
// buffer's conversion come from the buffer (input_source) instead.
class empty_input {
public:
    empty_input()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
        close(fds[1]);
        read_fd_ = fds[0];
    }
    ~empty_input() { close(read_fd_); }
    empty_input(const empty_input &) = delete;
    empty_input &operator=(const empty_input &) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(read_fd_); }

private:
    int read_fd_;
};

// Hands each piece of text that the converter writes to the caller's sink.
void pass_piece(void *context, const char *text, int32_t count)
{
    (*static_cast<const text_sink *>(context))(std::string_view(text, static_cast<size_t>(count)));
}

// The converter's output goes to take rather than to a file: the driver's
// output is the null device, which it opens and closes as any file, and
// every write of text becomes a call of take, in this thread. With
// beta_code, the input is those bytes (input_path names an empty input
// for the driver to open).
conversion convert_path(const std::string &input_path, const std::vector<std::string> &options,
                        const text_sink &take, std::string_view beta_code = {})
{
    conversion result;
    const conversion_session session;
    library_run run(options, input_path, "/dev/null");
    const output_text_sink sink{pass_piece, const_cast<text_sink *>(&take)};
    output_sink = &sink;
    input_bytes source{reinterpret_cast<const unsigned char *>(beta_code.data()), beta_code.size()};
    if (!beta_code.empty())
        input_source = &source;
    result.status = ::morva(run.input_path(), run.output_path());
    output_sink = nullptr;
    input_source = nullptr;
    result.messages = run.messages();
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
    const empty_input input;
    return convert_path(input.path(), options, take, beta_code);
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
