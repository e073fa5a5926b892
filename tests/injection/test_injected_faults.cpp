// Failures of the system calls on the output descriptor, injected in-process:
// this binary is linked with close, fchmod and write wrapped (see
// tests/CMakeLists.txt), and a wrapper fails the call on output_fd when the
// test has armed it. Each failure must be reported with its own message and
// end the run with status 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion_check.h"
#include "files.h"

namespace {

// Which call on the output descriptor fails, and how.
enum class Call { none, close, fchmod, write_zero };

Call armed = Call::none;
int skip_calls = 0; // calls of the armed kind on output_fd to let through first

// True when this call on fd is the armed one; disarms it.
bool fails_now(Call call, int fd)
{
    if (armed != call || fd != output_fd || fd < 0)
        return false;
    if (skip_calls > 0) {
        skip_calls--;
        return false;
    }
    armed = Call::none;
    return true;
}

} // namespace

extern "C" {
int __real_close(int fd);
int __real_fchmod(int fd, mode_t mode);
ssize_t __real_write(int fd, const void *data, size_t size);

// A close that fails with EIO still releases the descriptor, as on Linux.
int __wrap_close(int fd)
{
    if (!fails_now(Call::close, fd))
        return __real_close(fd);
    __real_close(fd);
    errno = EIO;
    return -1;
}

int __wrap_fchmod(int fd, mode_t mode)
{
    if (!fails_now(Call::fchmod, fd))
        return __real_fchmod(fd, mode);
    errno = EPERM;
    return -1;
}

// A write that stores nothing and reports no error: errno keeps whatever
// an earlier call left there.
ssize_t __wrap_write(int fd, const void *data, size_t size)
{
    if (!fails_now(Call::write_zero, fd))
        return __real_write(fd, data, size);
    errno = ENOENT;
    return 0;
}
}

namespace {

using test_support::read_file;
using test_support::write_file;

using TempDir = test_support::ScratchDirectory;

// Three works, 001 to 003, in Roman text.
const std::string THREE_WORKS =
    "\xEF\x81\xB0\xB0\xB1\xFF\x80one\xEF\x81\xB0\xB0\xB2\xFF\x80two\xEF\x81\xB0\xB0\xB3\xFF\x80three";

TEST(InjectedFaults, OutputCallFailuresAreReported)
{
    struct Case {
        const char *what;
        std::vector<std::string> options;
        Call call;
        int skip;                           // armed calls let through first
        const char *err;
        std::set<std::string> files;        // the output directory after the run
    } cases[] = {
        // With -W the calls come in this order: "out" (empty, deleted at the
        // first work change), then the files of works 001, 002 and 003.
        {"close of the first work's file", {"-r", "-W"}, Call::close, 1,
         "\nmorva: output file close: Input/output error\n", {"out-001.txt"}},
        {"close of the second work's file", {"-r", "-W"}, Call::close, 2,
         "\nmorva: output file close: Input/output error\n", {"out-001.txt", "out-002.txt"}},
        {"mode step of the first work's file", {"-r", "-W"}, Call::fchmod, 1,
         "\nmorva: output file chmod: Operation not permitted\n", {"out-001.txt"}},
        {"close of the last work's file", {"-r", "-W"}, Call::close, 3,
         "\nmorva output file close: Input/output error\n", {"out-001.txt", "out-002.txt", "out-003.txt"}},
        {"mode step of the last work's file", {"-r", "-W"}, Call::fchmod, 3,
         "\nmorva output file chmod: Operation not permitted\n", {"out-001.txt", "out-002.txt", "out-003.txt"}},
        {"close at the end of the run", {"-r"}, Call::close, 0,
         "\nmorva output file close: Input/output error\n", {"out"}},
        {"mode step at the end of the run", {"-r"}, Call::fchmod, 0,
         "\nmorva output file chmod: Operation not permitted\n", {"out"}},
        {"write storing nothing", {"-r"}, Call::write_zero, 0,
         "\nmorva output file write: Input/output error\n", {"out"}},
        {"write storing nothing in a work's file", {"-r", "-W"}, Call::write_zero, 1,
         "\nmorva output file write: Input/output error\n", {"out-001.txt", "out-002.txt"}},
    };
    for (const auto &c : cases) {
        TempDir t;
        write_file(t / "in", THREE_WORKS);
        ASSERT_EQ(mkdir((t / "o").c_str(), 0755), 0);
        conversion_session session;
        const char *in = nullptr, *out = nullptr;
        ASSERT_TRUE(conversion_check::set_command_line(c.options, t / "in", t / "o/out", &in, &out));
        armed = c.call;
        skip_calls = c.skip;
        testing::internal::CaptureStderr();
        const int32_t status = morva(in, out);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(armed, Call::none) << c.what << ": the armed call never came";
        armed = Call::none;
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        EXPECT_EQ(test_support::names_in(t / "o"), c.files) << c.what;
    }
}

TEST(InjectedFaults, TextBeforeAFailedWorkChangeIsKept)
{
    // The close of work 002's file fails: work 001's file is whole and
    // 0644, and work 003 gets no file.
    TempDir t;
    write_file(t / "in", THREE_WORKS);
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    ASSERT_TRUE(conversion_check::set_command_line({"-r", "-W"}, t / "in", t / "out", &in, &out));
    armed = Call::close;
    skip_calls = 2;
    testing::internal::CaptureStderr();
    EXPECT_EQ(morva(in, out), 1);
    testing::internal::GetCapturedStderr();
    armed = Call::none;
    EXPECT_EQ(read_file(t / "out-001.txt"), "\none");
    EXPECT_EQ(read_file(t / "out-002.txt"), "\ntwo");
    EXPECT_EQ(test_support::names_in(t.path()), (std::set<std::string>{"in", "out-001.txt", "out-002.txt"}));
    struct stat st;
    ASSERT_EQ(stat((t / "out-001.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

} // namespace
