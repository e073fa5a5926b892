// Running morva: finding the binary, starting it for one file, feeding it
// the file through a pipe (so that the bytes converted can be counted as
// they go) while gathering its messages, and reading its wait status.
#pragma once

#include <string>
#include <vector>

#include "corpus.h"

// The program (morva, morva-export): the one beside this program, else the
// first on PATH; an empty text when there is none.
std::string find_program(const std::string &program);

// Runs morva with the given words in the directory work_dir, with the file
// input_fd on its standard input; its standard output and standard error,
// merged, become job.message, and every byte given to it is counted in
// job.bytes_fed and bytes_done. Returns the wait status, or -1 when morva
// could not be started; failure tells why the conversion is no good.
int run_morva(const std::vector<std::string> &words, const std::string &work_dir, int input_fd, Job &job,
              std::string &failure);

// The text explaining a failed morva run, or an empty text when it succeeded.
std::string morva_failure(int status);
