// Standard output of morva-corpus: the listing of --list, the usage text of
// --help and the version. Every write is checked, and so is the final
// flush and close, so that a full disk, /dev/full or a closed descriptor
// makes the run fail instead of leaving a truncated listing behind a
// status of 0.
#pragma once

#include <string_view>

// Writes text to standard output and flushes it, so that a failure is seen
// where it happens. Returns false after a failure (this one or an earlier
// one); the first failure is reported by finish_standard_output.
bool put_standard_output(std::string_view text);

// Flushes and closes standard output at the end of the run. After a failed
// write, reports "morva-corpus: write error: <reason>" and returns
// exit_failed; otherwise returns status.
int finish_standard_output(int status);
