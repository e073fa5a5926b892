#include "output_names.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "corpus.h"
#include "disc_catalogue.h"

namespace {

// The output as the messages show it: a directory with a "/" after it.
std::string shown_output(const std::string &name)
{
    return name + (per_work_outputs() ? "/" : "");
}

// The name as a file system that ignores case sees it (FAT and exFAT
// drives, macOS, case-folded directories): ASCII letters in lower case.
std::string case_folded(std::string name)
{
    for (char &ch : name)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return name;
}

// The reserved name that name takes, or nullptr; in any case, for a
// DEST_DIR that ignores it.
const char *reserved_name_taken(const std::string &name)
{
    for (const char *reserved : catalogue_file_names)
        if (case_folded(name) == reserved)
            return reserved;
    return nullptr;
}

// Says that the jobs first and second publish to names that are one name
// for a DEST_DIR that ignores case (or simply one name).
void complain_of_shared_output(size_t first, size_t second)
{
    const std::string first_name = published_name(first), second_name = published_name(second);
    if (first_name == second_name)
        std::fprintf(stderr, "morva-corpus: '%s' and '%s' of SOURCE_DIR both give the output '%s'; rename one of "
                             "them\n", jobs[first].name.c_str(), jobs[second].name.c_str(),
                     shown_output(first_name).c_str());
    else
        std::fprintf(stderr, "morva-corpus: '%s' and '%s' of SOURCE_DIR give the outputs '%s' and '%s', one name "
                             "where case is ignored; rename one of them\n", jobs[first].name.c_str(),
                     jobs[second].name.c_str(), shown_output(first_name).c_str(), shown_output(second_name).c_str());
}

} // namespace

int check_output_names()
{
    // Published name, case-folded -> job index: two names that differ in
    // case alone would be one file where DEST_DIR ignores case, and one
    // output would replace the other.
    std::map<std::string, size_t> owner;
    for (size_t index = 0; index < jobs.size(); index++) {
        const std::string name = published_name(index);
        if (const char *reserved = reserved_name_taken(name); reserved != nullptr) {
            std::fprintf(stderr, "morva-corpus: '%s' of SOURCE_DIR would give the output '%s', the name of the "
                                 "catalogue; rename it\n", jobs[index].name.c_str(), shown_output(name).c_str());
            return exit_usage;
        }
        const auto [it, first] = owner.emplace(case_folded(name), index);
        if (!first) {
            complain_of_shared_output(it->second, index);
            return exit_usage;
        }
    }
    return go_on;
}

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// SOURCE_DIR and every directory above it, by device and inode number, so
// that no spelling of a path (links, bind mounts) hides one of them.
std::set<FileIdentity> source_and_its_parents()
{
    std::set<FileIdentity> identities;
    std::error_code error;
    fs::path dir = fs::canonical(settings.source, error);
    if (error)
        dir = fs::absolute(settings.source, error);
    for (;;) {
        struct stat st;
        if (stat(dir.c_str(), &st) == 0)
            identities.emplace(st.st_dev, st.st_ino);
        if (dir == dir.parent_path() || dir.empty())
            return identities;
        dir = dir.parent_path();
    }
}

} // namespace

bool is_or_holds_source_dir(const fs::path &entry)
{
    // The entry itself, not what a symbolic link of that name points to:
    // it is the entry that a publish replaces or a removal takes away.
    struct stat st;
    return lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           source_and_its_parents().count({st.st_dev, st.st_ino}) != 0;
}

int check_source_outside_outputs()
{
    for (size_t index = 0; index < jobs.size(); index++) {
        const fs::path output = settings.dest / published_name(index);
        if (!is_or_holds_source_dir(output))
            continue;
        std::fprintf(stderr, "morva-corpus: the output of '%s' would replace '%s', which is or holds SOURCE_DIR; "
                             "give another DEST_DIR\n", jobs[index].name.c_str(), output.c_str());
        return exit_usage;
    }
    return go_on;
}
