/*
 * Whole-file helpers stand beside two owners of temporary space, which set it up when constructed
 * and take it down when destroyed. A failed read, write or scratch directory throws, but a refused
 * mount only records its reason, so callers must ask whether the disk is there.
 */
#include "files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace test_support {

std::string read_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Buffered bytes may fail only on their way out, and the destructor would hide that; a failed
    // open is caught here too.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::set<std::string> names_in(const fs::path &dir)
{
    std::set<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    return names;
}

ScratchDirectory::ScratchDirectory(const fs::path &base)
{
    std::string pattern = (base / "morva-test-XXXXXX").string();
    // The X's are overwritten in place, so the pattern becomes the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    root = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    // With an error code, a failed removal cannot throw out of the destructor.
    std::error_code error;
    fs::remove_all(root, error);
}

SmallDisk::SmallDisk(const fs::path &at, const std::string &size) : root(at)
{
    // Each step below needs the one before: unless the new namespace's mounts are private, the
    // tmpfs could propagate back to the machine's.
    fs::create_directories(root);
    // In a mount namespace of this process (and its children) alone, so
    // that a test that dies leaves no mount behind on the machine.
    if (geteuid() != 0)
        reason = "mounting a tmpfs needs the superuser";
    else if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        reason = std::string("no mount namespace of its own: ") + std::strerror(errno);
    else if (mount("tmpfs", root.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
        reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    else
        is_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // Detaching works even while files on the disk are still open.
    if (is_mounted)
        umount2(root.c_str(), MNT_DETACH);
}

uintmax_t SmallDisk::free_bytes() const
{
    struct statvfs st;
    if (statvfs(root.c_str(), &st) != 0)
        throw std::runtime_error("statvfs " + root.string() + ": " + std::strerror(errno));
    // Free blocks are counted in units of f_frsize, not f_bsize.
    return static_cast<uintmax_t>(st.f_bavail) * st.f_frsize;
}

} // namespace test_support
