#include "directory_walk.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include <sys/stat.h>

#include "corpus.h"

bool has_text_ending(const std::string &name)
{
    if (name.size() <= 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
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
        if (errno != ENOENT || mkdir(dest.c_str(), 0777) != 0 || stat(dest.c_str(), &dest_st) != 0) {
            std::fprintf(stderr, "morva-corpus: DEST_DIR '%s': %s\n", dest.c_str(), std::strerror(errno));
            return exit_usage;
        }
    }
    if (!S_ISDIR(dest_st.st_mode)) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is not a directory\n", dest.c_str());
        return exit_usage;
    }
    if (source_st.st_dev == dest_st.st_dev && source_st.st_ino == dest_st.st_ino) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is SOURCE_DIR; the outputs need a directory of their own\n",
                     dest.c_str());
        return exit_usage;
    }
    std::error_code error;
    settings.source = fs::canonical(settings.source, error);
    if (!error)
        settings.dest = fs::canonical(settings.dest, error);
    if (error) {
        std::fprintf(stderr, "morva-corpus: %s\n", error.message().c_str());
        return exit_usage;
    }
    return go_on;
}

// Lists the corpus text files of SOURCE_DIR in byte order of their names:
// names ending in .txt in any case, hidden files left out. Returns go_on,
// or the exit status.
int list_jobs()
{
    std::error_code error;
    std::vector<std::string> names;
    for (fs::directory_iterator it(settings.source, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name[0] != '.' && has_text_ending(name))
            names.push_back(name);
    }
    if (error) {
        std::fprintf(stderr, "morva-corpus: SOURCE_DIR '%s': %s\n", settings.source.c_str(), error.message().c_str());
        return exit_usage;
    }
    std::sort(names.begin(), names.end());
    std::set<std::string> outputs;
    for (const std::string &name : names) {
        Job job;
        job.name = name;
        job.stem = name.substr(0, name.size() - 4);
        if (!outputs.insert(job.stem).second) {
            std::fprintf(stderr, "morva-corpus: two files of SOURCE_DIR give the output '%s%s'; rename one of them\n",
                         job.stem.c_str(), settings.per_work ? "/" : ".txt");
            return exit_usage;
        }
        struct stat st;
        if (stat((settings.source / name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            job.bytes_in = static_cast<uintmax_t>(st.st_size);
        bytes_total += job.bytes_in;
        jobs.push_back(job);
    }
    return go_on;
}
