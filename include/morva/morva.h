// libmorva: the converter of the morva program as a C++ library.
//
// Every call converts with the program's own code, in the calling process:
// the bytes are those that `morva OPTIONS INPUT OUTPUT` writes into the
// file OUTPUT, and the messages that the program prints (its traces on
// standard output, its reports on standard error) are returned instead,
// in the order printed.
//
// One conversion at a time: the converter keeps its state process-wide,
// so each call takes a process-wide lock for its whole run (a second
// thread waits) and starts from the state of a new process. Calls from
// several threads are safe; they do not run in parallel.
//
// Options are the program's option words, as on its command line:
// {"-r"} for Latin files, {"-y", "-z"} for citations, {"--nfc"}, and
// {"-e", "[none]"} for an option with its parameter. File names, -W (one
// output file per work), --help and --version are not options here and
// throw option_error, as do unknown letters and a missing parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace libmorva {

// The options cannot be used: the message says which word and why.
class option_error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A file cannot be opened or read: path names it, error is the errno value.
class file_error : public std::runtime_error {
public:
    file_error(const std::string &path, int error);
    const std::string &path() const { return path_; }
    int error() const { return error_; }

private:
    std::string path_;
    int error_;
};

// What one conversion gives.
struct conversion {
    int status = 0;       // the program's exit status: 0, or 1 after a failure
    std::string text;     // the converted UTF-8 text
    std::string messages; // what the program would have printed
};

// Converts Beta Code bytes.
conversion convert(std::string_view beta_code, const std::vector<std::string> &options = {});

// Converts the file at path; file_error when it cannot be opened as a file.
conversion convert_file(const std::string &path, const std::vector<std::string> &options = {});

// The version of the converter ("1.9").
const char *version();

} // namespace libmorva
