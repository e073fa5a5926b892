// The checked standard output stream (standard_output.h): a stream of
// glibc's fopencookie over descriptor 1.
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <stdio_ext.h>
#include <unistd.h>

namespace {

// What the stream has seen of descriptor 1.
struct descriptor_record {
    int first_error = 0;     // errno of the first failed write or close
    bool any_write = false;  // whether anything was given to write
};

descriptor_record standard_output_record;

void note_error(descriptor_record &record, int error)
{
    if (record.first_error == 0)
        record.first_error = error;
}

// Writes the bytes whole to descriptor 1. Returns how many were written;
// fewer than size marks the stream's error, as a failed write does.
ssize_t write_to_descriptor(void *cookie, const char *bytes, size_t size)
{
    auto &record = *static_cast<descriptor_record *>(cookie);
    record.any_write = record.any_write || size > 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(STDOUT_FILENO, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that stores nothing sets no errno of its own.
            note_error(record, put == 0 ? EIO : errno);
            errno = record.first_error;
            break;
        }
        done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
}

// Closes descriptor 1. A descriptor that was closed when the run began and
// never written to is no failure.
int close_descriptor(void *cookie)
{
    auto &record = *static_cast<descriptor_record *>(cookie);
    if (close(STDOUT_FILENO) == 0 || (errno == EBADF && !record.any_write))
        return 0;
    note_error(record, errno);
    return -1;
}

bool in_use = false;

} // namespace

void check_standard_output_writes()
{
    // The buffering that stdout was given before main (stdbuf sets it) or
    // would take at its first output (a terminal is line-buffered); glibc
    // gives an unbuffered stream a buffer of one byte.
    const bool unbuffered = __fbufsize(stdout) == 1;
    const bool by_line = __flbf(stdout) != 0 || isatty(STDOUT_FILENO) != 0;
    const cookie_io_functions_t functions = {nullptr, write_to_descriptor, nullptr, close_descriptor};
    std::FILE *checked = fopencookie(&standard_output_record, "w", functions);
    if (checked == nullptr)
        return;
    std::setvbuf(checked, nullptr, unbuffered ? _IONBF : by_line ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = checked;
    in_use = true;
}

int standard_output_error() { return in_use ? standard_output_record.first_error : 0; }
