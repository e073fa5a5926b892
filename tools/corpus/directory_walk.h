// The two directories: checked before any work, the corpus text files of
// SOURCE_DIR listed as jobs, and DEST_DIR created only when there is work.
#pragma once

#include <string>

// Whether a file name ends in ".txt" in any case.
bool has_text_ending(const std::string &name);

// Checks that SOURCE_DIR is a directory and that DEST_DIR, if it exists, is
// a directory other than SOURCE_DIR. Returns go_on, or the exit status.
int check_directories();

// Lists the corpus text files of SOURCE_DIR into jobs, in byte order of
// their names; entries that are not regular files are reported by name and
// left alone. Returns go_on, or the exit status.
int list_jobs();

// Creates DEST_DIR when it does not exist (its parent must) and makes both
// paths absolute. Returns go_on, or the exit status.
int create_dest_dir();
