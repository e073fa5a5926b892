// Runs whole conversions in-process, from a file and from a pipe fed in
// pieces, and collects what they wrote, so that the fuzz target and the
// sweep tests can check the same invariants on any input:
//   - the output is valid UTF-8 when no option prints citation texts or
//     -e/-Z texts;
//   - a file and a pipe delivering the same bytes in random pieces give the
//     same files with the same bytes and the same status;
//   - every file a run creates lies in its own output directory and is the
//     output file or a per-work file named after it.
// The agreement harness (tests/agreement/agreement.h) builds on these runs
// to compare the fast paths with the reference path.
// Header-only: the fuzz target and the unit tests each compile it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "morva.h"
#include "session.h"

namespace conversion_check {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above
// U+10FFFF.
inline bool valid_utf8(const std::string &bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        if (b < 0x80) {
            i++;
            continue;
        }
        size_t length;
        uint32_t cp;
        if (b >= 0xC2 && b <= 0xDF) { length = 2; cp = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { length = 3; cp = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { length = 4; cp = b & 0x07; }
        else return false;
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; k++) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

inline std::string read_file(const std::string &path)
{
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buf[65536];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buf, static_cast<size_t>(got));
    }
    close(fd);
    return bytes;
}

inline bool write_file(const std::string &path, const std::string &bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<size_t>(put);
    }
    close(fd);
    return done == bytes.size();
}

// The names in a directory, sorted, without "." and "..".
inline std::vector<std::string> list_dir(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline void remove_path(const std::string &path);

// Removes everything inside path (path itself stays).
inline void empty_dir(const std::string &path)
{
    for (const auto &name : list_dir(path))
        remove_path(path + "/" + name);
}

// Removes a file, or a directory with everything in it.
inline void remove_path(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        empty_dir(path);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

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
    for (const auto &name : list_dir(out_dir)) {
        const std::string path = out_dir + "/" + name;
        r.files.emplace_back(name, read_file(path));
        remove_path(path);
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
    return !opt_cit_id && !opt_vcit && !opt_wcit && !opt_xcit && !opt_ycit && !opt_zcit
        && !opt_cprefix && !opt_ecit_blank;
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
        if (!valid_utf8(bytes))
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
// "in" and one output directory per run ("a", "b", "c", "d"). The tag
// keeps apart the directories of different users in one process.
struct scratch {
    std::string root, input, a, b, c, d;

    explicit scratch(const std::string &base = "/tmp", const std::string &tag = "check")
    {
        root = base + "/morva-" + tag + "." + std::to_string(getpid());
        mkdir(root.c_str(), 0700);
        empty_dir(root);
        input = root + "/in";
        a = root + "/a";
        b = root + "/b";
        c = root + "/c";
        d = root + "/d";
        for (const auto *dir : {&a, &b, &c, &d})
            mkdir(dir->c_str(), 0700);
    }
    ~scratch()
    {
        empty_dir(root);
        rmdir(root.c_str());
    }
    // Empties the output directories; anything else beside them goes too.
    void clear()
    {
        for (const auto &name : list_dir(root)) {
            std::string full = root + "/" + name;
            if (name == "a" || name == "b" || name == "c" || name == "d")
                empty_dir(full);
            else if (name != "in")
                remove_path(full);
        }
    }
    // True when the root holds nothing but the input and the four
    // output directories: no run created a file beside its own directory.
    bool nothing_outside() const
    {
        for (const auto &name : list_dir(root))
            if (name != "in" && name != "a" && name != "b" && name != "c" && name != "d")
                return false;
        return true;
    }
};

} // namespace conversion_check
