/*
 * Checks the two directory paths in settings, makes them absolute and turns the text files of the
 * source into entries of jobs. Checking only looks and changes nothing on disk. Creating relies on
 * it, because an existing path is accepted there without asking again whether it is a directory.
 * Each step reports its own error on stderr and returns exit_usage, or go_on when the run may
 * continue.
 */
#include "directory_walk.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "corpus.h"

bool has_text_ending(const std::string &name)
{
    // A name that is nothing but ".txt" is refused too, so the stem cut off in list_jobs is never
    // empty.
    if (name.size() <= 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
    // tolower is undefined for negative values, which bytes above 127 in a name become where char
    // is signed.
    for (char &ch : ending)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ending == ".txt";
}

int check_directories()
{
    struct stat source_st, dest_st;
    const std::string source = settings.source.string();
    const std::string dest = settings.dest.string();
    if (stat(source.c_str(), &source_st) != 0) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s': %s\n", source.c_str(), std::strerror(errno));
        return exit_usage;
    }
    if (!S_ISDIR(source_st.st_mode)) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s' is not a directory\n", source.c_str());
        return exit_usage;
    }
    if (stat(dest.c_str(), &dest_st) != 0) {
        if (errno == ENOENT)
            return go_on;               // created once there is work for it
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s': %s\n", dest.c_str(), std::strerror(errno));
        return exit_usage;
    }
    if (!S_ISDIR(dest_st.st_mode)) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is not a directory\n", dest.c_str());
        return exit_usage;
    }
    // Device and inode identify the directory itself, so another spelling of the path or a
    // symbolic link to SOURCE_DIR is caught as well.
    if (source_st.st_dev == dest_st.st_dev && source_st.st_ino == dest_st.st_ino) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is SOURCE_DIR; the outputs need a directory of their own\n",
                     dest.c_str());
        return exit_usage;
    }
    return go_on;
}

int create_dest_dir()
{
    const std::string dest = settings.dest.string();
    if (mkdir(dest.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s': %s\n", dest.c_str(), std::strerror(errno));
        return exit_usage;
    }
    std::error_code error;
    // canonical fails on a path that does not exist, so this has to follow the mkdir.
    settings.source = fs::canonical(settings.source, error);
    // Skipped after a failure, since a successful second call would clear the first error.
    if (!error)
        settings.dest = fs::canonical(settings.dest, error);
    if (error) {
        std::fprintf(stderr, "morva-corpus: %s\n", error.message().c_str());
        return exit_usage;
    }
    return go_on;
}

namespace {

// The names of SOURCE_DIR that end in .txt in any case, hidden ones left
// out, in byte order. Returns false after reporting an error of the walk.
bool text_names(std::vector<std::string> &names)
{
    std::error_code error;
    for (fs::directory_iterator it(settings.source, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name[0] != '.' && has_text_ending(name))
            names.push_back(name);
    }
    // An error also ends the loop above, so it is tested here before a partial list can pass for
    // the whole directory.
    if (error) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s': %s\n", settings.source.c_str(), error.message().c_str());
        return false;
    }
    // Directory iteration has no specified order; sorting makes the job indexes repeatable for the
    // same set of names.
    std::sort(names.begin(), names.end());
    return true;
}

// The size of a regular file (a symbolic link is followed), or -1 after
// saying why the entry is left alone: a FIFO or a device would never end,
// and a directory is no text.
intmax_t regular_file_size(const std::string &name)
{
    struct stat st;
    if (stat((settings.source / name).c_str(), &st) != 0) {
        std::fprintf(stderr, "morva-corpus: %s: %s; left alone\n", name.c_str(), std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        std::fprintf(stderr, "morva-corpus: %s: not a regular file; left alone\n", name.c_str());
        return -1;
    }
    return static_cast<intmax_t>(st.st_size);
}

} // namespace

int list_jobs()
{
    std::vector<std::string> names;
    if (!text_names(names))
        return exit_usage;
    for (const std::string &name : names) {
        intmax_t size = regular_file_size(name);
        // A skipped entry does not fail the run, and jobs may end up empty with go_on returned.
        if (size < 0)
            continue;
        Job &job = jobs.emplace_back();
        job.name = name;
        // Cuts the ending in whatever case it has: "tlg0012.TXT" has 11 bytes and leaves the first
        // 7, "tlg0012".
        job.stem = name.substr(0, name.size() - 4);
        job.bytes_in = static_cast<uintmax_t>(size);
        bytes_total += job.bytes_in;
    }
    return go_on;
}
