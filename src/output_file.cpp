// The write of converted text to the output descriptor (output_file.h).
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "state.h"

int32_t write_output_text(const char *text, int32_t count)
{
    if (output_sink != nullptr) {
        output_sink->take(output_sink->context, text, count);
        return 0;
    }
    int32_t done = 0;
    while (done < count) {
        ssize_t put = write(output_fd, text + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // A write that stores nothing sets no errno: what errno holds
            // belongs to an earlier call.
            if (put == 0)
                errno = EIO;
            report_system_error("\nmorva output file write");
            write_failed = 1;
            return -1;
        }
        done += static_cast<int32_t>(put);
    }
    return 0;
}

void report_system_error(const char *what)
{
    const int error = errno;
    std::fprintf(error_stream, "%s: %s\n", what, std::strerror(error));
}
