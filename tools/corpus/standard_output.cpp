#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corpus.h"

namespace {

// The errno of the first failed write to standard output, 0 while none
// failed, and whether anything was written at all.
int first_write_error = 0;
bool anything_written = false;

void note_failure()
{
    if (first_write_error == 0)
        first_write_error = errno != 0 ? errno : EIO;
}

} // namespace

bool put_standard_output(std::string_view text)
{
    if (first_write_error != 0)
        return false;
    anything_written = anything_written || !text.empty();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        note_failure();
    return first_write_error == 0;
}

int finish_standard_output(int status)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        note_failure();
    errno = 0;
    // A standard output that was closed when the run began and never
    // written to is no failure: fclose only finds the descriptor missing.
    if (std::fclose(stdout) != 0 && (anything_written || errno != EBADF))
        note_failure();
    if (first_write_error == 0)
        return status;
    std::fprintf(stderr, "morva-corpus: write error: %s\n", std::strerror(first_write_error));
    return exit_failed;
}
