#include "output_names.h"

#include <cstdio>
#include <map>
#include <string>

#include "corpus.h"
#include "disc_catalogue.h"

namespace {

// The output as the messages show it: a directory with a "/" after it.
std::string shown_output(const std::string &name)
{
    return name + (settings.per_work ? "/" : "");
}

// The reserved name that name takes, or nullptr.
const char *reserved_name_taken(const std::string &name)
{
    for (const char *reserved : catalogue_file_names)
        if (name == reserved)
            return reserved;
    return nullptr;
}

} // namespace

int check_output_names()
{
    std::map<std::string, size_t> owner;   // published name -> job index
    for (size_t index = 0; index < jobs.size(); index++) {
        const std::string name = published_name(index);
        if (const char *reserved = reserved_name_taken(name); reserved != nullptr) {
            std::fprintf(stderr, "morva-corpus: '%s' of SOURCE_DIR would give the output '%s', the name of the "
                                 "catalogue; rename it\n", jobs[index].name.c_str(), shown_output(name).c_str());
            return exit_usage;
        }
        const auto [it, first] = owner.emplace(name, index);
        if (!first) {
            std::fprintf(stderr, "morva-corpus: '%s' and '%s' of SOURCE_DIR both give the output '%s'; rename one "
                                 "of them\n", jobs[it->second].name.c_str(), jobs[index].name.c_str(),
                         shown_output(name).c_str());
            return exit_usage;
        }
    }
    return go_on;
}

