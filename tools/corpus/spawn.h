// Running morva: finding the binary, starting it for one file with its
// messages gathered, and reading its wait status.
#pragma once

#include <string>
#include <vector>

// The morva binary: the one beside this program, else the first on PATH;
// an empty text when there is none.
std::string find_morva();

// Runs morva with the given words in the directory work_dir; its standard
// output and standard error, merged, become message. Returns the wait
// status, or -1 with the reason in failure when morva could not be started.
int run_morva(const std::vector<std::string> &words, const std::string &work_dir, std::string &message,
              std::string &failure);

// The text explaining a failed morva run, or an empty text when it succeeded.
std::string morva_failure(int status, const std::string &message);
