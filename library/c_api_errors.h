// What the two files of the C interface share: the calling thread's last
// error message, and the error code of a thrown exception. Outside the
// namespace libmorva, which the shared library exports whole
// (libmorva.map): these stay inside it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace c_interface {

// The calling thread's last error message (morva_error_message).
std::string &last_error();

// Inside a catch block: the error code of what was caught, its message
// made the last error.
int code_of_caught_exception();

// The option words of a call; whether one of them (or the array) is null.
std::vector<std::string> option_words(const char *const *options, size_t count);
bool null_options(const char *const *options, size_t count);

} // namespace c_interface
