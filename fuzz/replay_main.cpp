// Runs the fuzz target without the fuzzing engine: every file named on the
// command line, and every file in every directory named there, is passed
// to it once, in name order. A failed invariant aborts, as under the fuzzer.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEED_FILE_OR_DIRECTORY...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            return 2;
        }
        if (S_ISDIR(st.st_mode)) {
            for (const auto &name : test_support::names_in(argv[i]))
                if (name.back() != '/')
                    paths.push_back(std::string(argv[i]) + "/" + name);
        } else {
            paths.push_back(argv[i]);
        }
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto &path : paths) {
        std::string bytes = test_support::read_file(path);
        std::fprintf(stderr, "%s (%zu bytes)\n", path.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed\n", paths.size());
    return paths.empty() ? 1 : 0;
}
