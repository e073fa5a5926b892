// The library's conversions: the program's option words read by the
// program's own reader, the input and the output held in anonymous memory
// files that the driver opens by their /proc names, and the program's
// messages caught in a memory stream. All of it inside one conversion
// session, which serialises the callers and resets the state.
#include "morva/morva.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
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

// An anonymous memory file, closed when it goes.
class memory_file {
public:
    explicit memory_file(const char *name) : fd_(memfd_create(name, MFD_CLOEXEC))
    {
        if (fd_ < 0)
            throw std::system_error(errno, std::generic_category(), "memfd_create");
    }
    ~memory_file() { close(fd_); }
    memory_file(const memory_file &) = delete;
    memory_file &operator=(const memory_file &) = delete;

    int fd() const { return fd_; }
    // The name by which open() reaches this file.
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

    void write_all(std::string_view bytes) const
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::system_error(errno, std::generic_category(), "write to memory file");
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }

    std::string read_all() const
    {
        std::string bytes;
        char piece[65536];
        off_t at = 0;
        for (;;) {
            const ssize_t n = pread(fd_, piece, sizeof piece, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::system_error(errno, std::generic_category(), "read of memory file");
            if (n == 0)
                return bytes;
            bytes.append(piece, static_cast<size_t>(n));
            at += n;
        }
    }

private:
    int fd_;
};

conversion convert_path(const std::string &input_path, const std::vector<std::string> &options)
{
    const memory_file output("morva-output");
    conversion result;
    {
        const conversion_session session;
        library_run run(options, input_path, output.path());
        result.status = ::morva(run.input_path(), run.output_path());
        result.messages = run.messages();
    }
    result.text = output.read_all();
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

conversion convert(std::string_view beta_code, const std::vector<std::string> &options)
{
    const memory_file input("morva-input");
    input.write_all(beta_code);
    return convert_path(input.path(), options);
}

conversion convert_file(const std::string &path, const std::vector<std::string> &options)
{
    check_readable_file(path);
    return convert_path(path, options);
}

} // namespace libmorva
