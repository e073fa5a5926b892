// Files and scratch directories for every kind of test (in-process, those
// that run programs, the agreement harness and the fuzz targets): reading
// and writing whole files, the names in a directory, and a fresh directory
// that is removed with everything in it at the end. Free of any test
// framework; a file that cannot be read or written throws.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace test_support {

namespace fs = std::filesystem;

std::string read_file(const fs::path &path);
void write_file(const fs::path &path, const std::string &bytes);

// The names in a directory, directories with a "/" after them.
std::set<std::string> names_in(const fs::path &dir);

// A fresh directory under base (/tmp unless told), removed with everything
// in it at the end.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const fs::path &base = "/tmp");
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const fs::path &path() const { return root; }
    fs::path operator/(const std::string &name) const { return root / name; }

private:
    fs::path root;
};

} // namespace test_support
