#include "dest_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "corpus.h"

namespace {

// Held open for the whole run: closing it would release the lock.
int dest_lock_fd = -1;

// Whether a device and inode field of /proc/locks ("fe:00:10954487":
// major and minor in hexadecimal, the inode in decimal) names the file.
bool names_file(const std::string &field, const struct stat &st)
{
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    return std::sscanf(field.c_str(), "%x:%x:%llu", &major_number, &minor_number, &inode) == 3 &&
           major_number == major(st.st_dev) && minor_number == minor(st.st_dev) && inode == st.st_ino;
}

// The process that holds an flock on the file, from the kernel's table of
// locks, or 0 when it cannot be told (another PID namespace, no /proc).
long flock_holder(const struct stat &st)
{
    std::ifstream table("/proc/locks");
    for (std::string line; std::getline(table, line);) {
        // "1: FLOCK  ADVISORY  WRITE 28129 fe:00:10954487 0 EOF"; a line
        // with "->" is a process waiting for the lock, not its holder.
        std::istringstream words(line);
        std::string number, kind, mode, access, device_inode;
        long pid = 0;
        if (words >> number >> kind >> mode >> access >> pid >> device_inode && kind == "FLOCK" &&
            names_file(device_inode, st))
            return pid;
    }
    return 0;
}

void complain_in_use(const struct stat &st)
{
    const long holder = flock_holder(st);
    const std::string by = holder > 0 ? " (process " + std::to_string(holder) + ")" : "";
    std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' is in use by another run of morva-corpus%s; run again when it "
                         "has ended\n", settings.dest.c_str(), by.c_str());
}

} // namespace

int lock_dest_dir()
{
    dest_lock_fd = open(settings.dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (dest_lock_fd < 0 || fstat(dest_lock_fd, &st) != 0) {
        std::fprintf(stderr, "morva-corpus: DEST_DIR '%s': %s\n", settings.dest.c_str(), std::strerror(errno));
        return exit_usage;
    }
    if (flock(dest_lock_fd, LOCK_EX | LOCK_NB) == 0)
        return go_on;
    if (errno == EWOULDBLOCK) {
        complain_in_use(st);
        return exit_usage;
    }
    std::fprintf(stderr, "morva-corpus: DEST_DIR '%s' cannot be locked (%s); another run into it at the same "
                         "time would mix with this one\n", settings.dest.c_str(), std::strerror(errno));
    return go_on;
}
