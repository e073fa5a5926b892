// One run of the converter for the library, inside a conversion session
// that the caller holds: the option words checked against the program's
// option table and read by the program's own reader, and the messages
// that the run prints caught in memory instead of reaching the process's
// standard streams.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace libmorva {

class library_run {
public:
    // Throws option_error for a word that is no option of the library.
    library_run(const std::vector<std::string> &options, std::string input_path, std::string output_path);
    ~library_run();
    library_run(const library_run &) = delete;
    library_run &operator=(const library_run &) = delete;

    const char *input_path() const { return input_path_.c_str(); }
    const char *output_path() const { return output_path_.c_str(); }
    // What the run has printed so far.
    std::string messages();

private:
    void read_words(const std::vector<std::string> &options);
    // Gives the process's streams back and frees the caught messages.
    void release();

    std::string input_path_, output_path_;
    char *caught_ = nullptr;
    size_t caught_size_ = 0;
    std::FILE *stream_ = nullptr;
};

// Checks the option words (throws option_error); no state is changed.
void check_option_words(const std::vector<std::string> &options);

// Checks that path names a file that can be read, as the converter would
// report it (file_error, Python's OSError): a directory is no input.
void check_readable_file(const std::string &path);

} // namespace libmorva
