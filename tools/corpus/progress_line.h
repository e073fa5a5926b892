// The line of the progress bar, made from the run's figures alone, so that
// its every case can be checked without a run.
#pragma once

#include <cstddef>
#include <string>

struct progress_figures {
    size_t files_done = 0, files = 0;
    double bytes_done = 0, bytes_total = 0; // the bytes given to morva, and those listed
    double seconds = 0;                     // since the start of the run
};

// "\r[####----] 1/2 files  1.2 MB/2.4 MB  3.0 MB/s  0:01 left" and the code
// that erases the rest of the terminal line. The line is at most columns - 1
// characters, so that it never wraps (a wrapped line is left behind at every
// refresh); the bar is at most 50 wide. An input that grew after it was
// listed can bring the bytes done past the total: the bar is then full,
// with no time left.
std::string progress_line(const progress_figures &figures, int columns);
