// Shared helpers of the tests that run the built programs: starting a
// program with its standard output and standard error read side by side
// (and its standard input fed in pieces at the same time). The file
// helpers and scratch directories of files.h come with it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace test_support {

namespace fs = std::filesystem;

// How a program ended and everything it wrote.
struct ProgramRun {
    int status = -1;                    // exit status, or 128 + the signal number
    int signal = 0;                     // the signal that ended it, 0 when it exited
    long peak_rss_kb = 0;               // its largest resident set
    std::string out, err;
};

// Where a standard stream of the program goes.
enum class Stream {
    pipe,           // input: fed with StartOptions::input; outputs: read by the test
    null_device,    // /dev/null
    closed,         // no descriptor at all
    full_device,    // /dev/full: every write fails with "No space left on device"
    file,           // standard output only: StartOptions::output_file, created or emptied
    terminal,       // standard error only: a pseudo-terminal whose other side the test reads
    same_as_output, // standard error only: the descriptor of standard output
};

// One piece of standard input. When taken_first is set, nothing more is
// written until the program has read all of it (the pipe is empty), so
// that its next read cannot take more than the next piece: its reads come
// short by construction, whatever the scheduling.
struct Piece {
    size_t size = 0;
    bool taken_first = false;
};
using PieceSource = std::function<Piece()>;

// Pieces of 1 to largest bytes, not waited for, from a generator seeded with
// seed: the same seed gives the same pieces.
PieceSource random_pieces(unsigned seed, size_t largest);

struct StartOptions {
    Stream in = Stream::null_device;
    Stream out = Stream::pipe;
    Stream err = Stream::pipe;
    std::string input;                  // written to a piped standard input, then closed
    PieceSource pieces;                 // sizes of the pieces of input; empty: as much as fits
    fs::path output_file;               // for Stream::file
    fs::path directory;                 // working directory; empty keeps the test's
    std::optional<mode_t> file_mask;    // the umask; empty keeps the test's
    rlim_t max_descriptors = 0;         // RLIMIT_NOFILE of the program; 0 keeps the test's
    // RLIMIT_FSIZE of the program, with SIGXFSZ ignored: a write beyond it
    // fails with EFBIG, as on a disk that is nearly full. 0 keeps the test's.
    rlim_t max_file_size = 0;
    // RLIMIT_NPROC of the program (its user's processes and threads). The
    // limit binds no superuser: a test run as root runs the program as
    // nobody then, whose files it reads and writes must be open to all.
    // 0 keeps the test's.
    rlim_t max_tasks = 0;
    // RLIMIT_AS of the program: a thread whose stack does not fit cannot
    // be started. 0 keeps the test's.
    rlim_t max_address_space = 0;
    unsigned short terminal_columns = 0;    // width of Stream::terminal; 0 keeps the default
    // When set, standard output is handed over as it arrives instead of kept
    // in out, so that a very large output needs no memory of the test.
    std::function<void(std::string_view)> on_output;
};

// A started program and what it has written so far.
struct RunningProgram {
    pid_t pid = -1;
    int out_fd = -1, err_fd = -1;
    std::string out, err;
    // The input still to write, and where.
    int in_fd = -1;
    std::string input;
    size_t sent = 0, piece_left = 0;
    bool taken_first = false;               // the current piece is waited for
    bool awaiting_reader = false;           // written, and not read yet
    PieceSource pieces;
    std::function<void(std::string_view)> on_output;
};

RunningProgram start_program(const std::vector<std::string> &words, const StartOptions &options = {});

// Feeds the input and reads whatever the program writes until
// enough(program) holds, the input is written and both output streams have
// ended, or the time is up. Returns whether enough held.
bool read_until(RunningProgram &program, const std::function<bool(const RunningProgram &)> &enough,
                std::chrono::milliseconds limit);

// Gives the terminal of Stream::terminal a new width (the program is told
// by a SIGWINCH that the test sends).
void set_terminal_columns(const RunningProgram &program, unsigned short columns);

// Closes the test's end of standard output, as a reader that leaves early.
void stop_reading_output(RunningProgram &program);

// Feeds the rest of the input, reads both streams to their end and waits
// for the program.
ProgramRun finish_program(RunningProgram &program);

ProgramRun run_program(const std::vector<std::string> &words, const StartOptions &options = {});

// Whether the process has ended (gone, or a zombie waiting for its reaper).
bool process_ended(pid_t pid);

} // namespace test_support
