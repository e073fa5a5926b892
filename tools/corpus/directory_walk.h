// The two directories: checked (and DEST_DIR created) before any work, and
// the corpus text files of SOURCE_DIR listed as jobs.
#pragma once

#include <string>

// Whether a file name ends in ".txt" in any case.
bool has_text_ending(const std::string &name);

// Checks the two directories and creates DEST_DIR when it does not exist
// (its parent must). Returns go_on, or the exit status.
int check_directories();

// Lists the corpus text files of SOURCE_DIR into jobs, in byte order of
// their names. Returns go_on, or the exit status.
int list_jobs();
