// Shared helpers of the tests that run the built programs: starting a
// program with its standard output and standard error read side by side,
// reading and writing files, and scratch directories that clean up.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace test_support {

namespace fs = std::filesystem;

// How a program ended and everything it wrote.
struct ProgramRun {
    int status = -1;                    // exit status, or 128 + the signal number
    std::string out, err;
};

struct StartOptions {
    rlim_t max_descriptors = 0;         // RLIMIT_NOFILE of the program; 0 keeps the test's
    bool stderr_on_terminal = false;    // standard error on a pseudo-terminal
};

// A started program and what it has written so far. Standard input is
// /dev/null.
struct RunningProgram {
    pid_t pid = -1;
    int out_fd = -1, err_fd = -1;
    std::string out, err;
};

RunningProgram start_program(const std::vector<std::string> &words, const StartOptions &options = {});

// Reads whatever the program writes until enough(program) holds, both
// streams have ended, or the time is up. Returns whether enough held.
bool read_until(RunningProgram &program, const std::function<bool(const RunningProgram &)> &enough,
                std::chrono::milliseconds limit);

// Reads both streams to their end and waits for the program.
ProgramRun finish_program(RunningProgram &program);

ProgramRun run_program(const std::vector<std::string> &words, const StartOptions &options = {});

// The processes whose parent is pid (any of its threads).
std::vector<pid_t> child_processes(pid_t pid);

// Whether the process has ended (gone, or a zombie waiting for its reaper).
bool process_ended(pid_t pid);

std::string read_file(const fs::path &path);
void write_file(const fs::path &path, const std::string &bytes);

// The names in a directory, directories with a "/" after them.
std::set<std::string> names_in(const fs::path &dir);

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const fs::path &path() const { return root; }

private:
    fs::path root;
};

} // namespace test_support
