// Runs whole conversions in-process, from a file and from a pipe fed in
// pieces, and collects what they wrote, so that the fuzz target and the
// sweep tests can check the same invariants on any input:
//   - the output is valid UTF-8 when no option prints citation texts or
//     -e/-Z texts;
//   - a file and a pipe delivering the same bytes in random pieces give the
//     same files with the same bytes and the same status;
//   - every file a run creates lies in its own output directory and is the
//     output file or a per-work file named after it.
// The agreement harness (agreement.h beside it) builds on these runs to
// compare the fast paths with the reference path. Header-only and free of
// any test framework: the tests and the fuzz target each compile it, with
// the helpers of tests/support (files.cpp, bytes.cpp).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bytes.h"
#include "files.h"
#include "morva.h"
#include "option_table.h"
#include "session.h"

namespace conversion_check {

// What one conversion left behind: its status and every file of its output
// directory with its bytes, in name order.
struct run_result {
    int32_t status = -1;
    std::vector<std::pair<std::string, std::string>> files;

    bool operator==(const run_result &other) const
    {
        return status == other.status && files == other.files;
    }
};

// Takes the files out of out_dir: read, then removed, so that the
// directory is empty for the next run without listing it again.
inline run_result collect(int32_t status, const std::string &out_dir)
{
    run_result r;
    r.status = status;
    for (std::string name : test_support::names_in(out_dir)) {
        const bool directory = name.back() == '/';
        if (directory)
            name.pop_back();
        const std::string path = out_dir + "/" + name;
        r.files.emplace_back(name, directory ? "" : test_support::read_file(path));
        std::filesystem::remove_all(path);
    }
    return r;
}

// Reads the option words, then the input and output paths, through the
// command line, on a state reset. The caller holds the conversion_session
// in which the conversion then runs. Returns the paths' storage in words.
// True when the command line asks for a conversion.
inline bool set_command_line(std::vector<std::string> words, const std::string &input_path,
                             const std::string &output_path, const char **in, const char **out)
{
    reset_state();
    static std::vector<std::string> kept;
    static std::vector<char *> argv;
    words.insert(words.begin(), "morva");
    words.push_back(input_path);
    words.push_back(output_path);
    kept = std::move(words);
    argv.clear();
    for (auto &w : kept)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return read_options(static_cast<int>(kept.size()), argv.data(), in, out) == -1;
}

// True when the option words print no citation text and no -e or -Z text,
// so that the output must be valid UTF-8. (A citation text can
// hold a byte of 0x80 or above: command 0 raises its last character by one,
// also a 0x7F; and -e and -Z texts are taken as they are.)
inline bool output_must_be_utf8(const std::vector<std::string> &words)
{
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    set_command_line(words, "", "", &in, &out);
    return !option_given_with(OPTION_CITATION_TEXT);
}

// Converts the file input_path into out_dir/out; by the reference path
// when byte_by_byte is set.
inline run_result run_from_file(const std::vector<std::string> &words, const std::string &input_path,
                                const std::string &out_dir, bool byte_by_byte = false)
{
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    if (!set_command_line(words, input_path, out_dir + "/out", &in, &out))
        return run_result{};
    if (byte_by_byte)
        fast_paths = 0;
    int32_t status = morva(in, out);
    std::fflush(stdout);
    return collect(status, out_dir);
}

// A small generator for the piece sizes, the same for the same seed.
struct piece_sizes {
    uint64_t state;
    explicit piece_sizes(uint64_t seed) : state(seed | 1) {}
    uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Mostly short pieces, some of about a chunk, some longer than one.
    size_t size()
    {
        uint64_t r = next();
        switch (r % 4) {
        case 0: return 1 + (r >> 8) % 16;
        case 1: return 1 + (r >> 8) % 700;
        case 2: return 1 + (r >> 8) % 8192;
        default: return 8192 + (r >> 8) % 4000;
        }
    }
};

// Writes bytes into fd in pieces; stops quietly when the reader is gone.
inline void feed_pipe(int fd, const std::string &bytes, uint64_t seed)
{
    piece_sizes sizes(seed);
    size_t done = 0;
    while (done < bytes.size()) {
        size_t piece = std::min(sizes.size(), bytes.size() - done);
        ssize_t put = write(fd, bytes.data() + done, piece);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    close(fd);
}

// Converts bytes delivered on standard input through a pipe, written by a
// thread in pieces of random sizes, into out_dir/out. Standard input is
// /dev/null again afterwards.
inline run_result run_from_pipe(const std::vector<std::string> &words, const std::string &bytes,
                                const std::string &out_dir, uint64_t seed)
{
    // A converter that stops reading early must not end the process.
    signal(SIGPIPE, SIG_IGN);
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    if (!set_command_line(words, "", out_dir + "/out", &in, &out))
        return run_result{};
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return run_result{};
    if (ends[0] != STDIN_FILENO) {
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    std::thread writer(feed_pipe, ends[1], std::cref(bytes), seed);
    int32_t status = morva(in, out);
    std::fflush(stdout);
    // The converter closes its input; putting /dev/null in its place also
    // ends the writer if some path left the pipe open.
    int null_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null_fd >= 0 && null_fd != STDIN_FILENO) {
        dup2(null_fd, STDIN_FILENO);
        close(null_fd);
    }
    writer.join();
    return collect(status, out_dir);
}

// True when every name in out_dir is the output file "out" or a per-work
// file "out-*.txt".
inline bool only_output_names(const run_result &r)
{
    for (const auto &[name, bytes] : r.files) {
        bool work_file = name.size() >= 8 && name.compare(0, 4, "out-") == 0
                      && name.compare(name.size() - 4, 4, ".txt") == 0;
        if (name != "out" && !work_file)
            return false;
    }
    return true;
}

inline bool all_utf8(const run_result &r)
{
    for (const auto &[name, bytes] : r.files)
        if (!test_support::valid_utf8(bytes))
            return false;
    return true;
}

inline size_t total_bytes(const run_result &r)
{
    size_t total = 0;
    for (const auto &[name, bytes] : r.files)
        total += bytes.size();
    return total;
}

// A scratch directory for one process, under base, with the input file
// "in" and one output directory per run ("a", "b", "c", "d").
struct scratch {
    test_support::ScratchDirectory directory;
    std::string root, input, a, b, c, d;

    explicit scratch(const std::string &base = "/tmp") : directory(base)
    {
        root = directory.path().string();
        input = root + "/in";
        a = root + "/a";
        b = root + "/b";
        c = root + "/c";
        d = root + "/d";
        for (const auto *dir : {&a, &b, &c, &d})
            std::filesystem::create_directory(*dir);
    }
    // Empties the output directories; anything else beside them goes too.
    void clear()
    {
        for (const std::string &name : test_support::names_in(root)) {
            const std::string full = root + "/" + name;
            if (is_output_directory(name)) {
                for (const std::string &inside : test_support::names_in(full))
                    std::filesystem::remove_all(full + inside);
            } else if (name != "in") {
                std::filesystem::remove_all(full);
            }
        }
    }
    // True when the root holds nothing but the input and the four
    // output directories: no run created a file beside its own directory.
    bool nothing_outside() const
    {
        for (const std::string &name : test_support::names_in(root))
            if (name != "in" && !is_output_directory(name))
                return false;
        return true;
    }

private:
    static bool is_output_directory(const std::string &name)
    {
        return name == "a/" || name == "b/" || name == "c/" || name == "d/";
    }
};

} // namespace conversion_check
