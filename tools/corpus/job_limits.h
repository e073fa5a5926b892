// The number of conversions at a time that the process limits allow: each
// one holds a few file descriptors (ulimit -n), a thread of morva-corpus
// and a morva process (ulimit -u). -j is lowered to what fits, and the
// lowering is said once, in one message, whatever the limit that set it.
#pragma once

#include <cstddef>
#include <string>

// Lowers settings.jobs to what the descriptor and process limits allow.
// A run in which not one conversion fits is refused before DEST_DIR is
// touched. Returns go_on, or the exit status.
int fit_jobs_to_limits();

// Notes that only started of the conversions asked for could be run: a
// thread could not be started, for the reason given.
void note_threads_started(size_t started, const std::string &reason);

// Says once, when fewer conversions run at a time than asked for, how
// many and why.
void say_jobs_lowered();
