// Files and scratch directories for every kind of test (in-process, those
// that run programs, the agreement harness and the fuzz targets): reading
// and writing whole files, the names in a directory, and a fresh directory
// that is removed with everything in it at the end, and a small disk that
// fills up. Free of any test framework; a file that cannot be read or
// written throws.
#pragma once

#include <cstdint>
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

// A tmpfs of a given size mounted on a fresh directory for the life of the
// object, where a test needs a disk that fills up. Only the superuser may
// mount: mounted() says whether it is there, and why_not() why not, for
// the skip message.
class SmallDisk {
public:
    SmallDisk(const fs::path &at, const std::string &size);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return is_mounted; }
    const std::string &why_not() const { return reason; }
    // The bytes still free on it.
    uintmax_t free_bytes() const;

private:
    fs::path root;
    bool is_mounted = false;
    std::string reason;
};

} // namespace test_support
