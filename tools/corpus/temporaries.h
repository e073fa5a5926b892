// The temporaries of a run: one short-named scratch directory inside
// DEST_DIR, locked while the run lives, so that no temporary name is longer
// than the short name of a job and a later run can tell the litter of a run
// that was killed from the directory of one that still works.
#pragma once

#include <string>

#include "corpus.h"

// Creates and locks the scratch directory of this run, after removing those
// of runs that are gone. Its failure is the one up-front error of a DEST_DIR
// that cannot be written. Returns go_on, or the exit status.
int make_scratch_directory();

// Removes the scratch directory of this run with whatever is left in it.
void remove_scratch_directory();

// The temporary path of job index inside the scratch directory: a file, or
// with -W a directory.
fs::path job_temporary(size_t index);
