#include "spawn.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "corpus.h"

namespace {

// morva exits with status 0 after a failed write and after dropping output
// when its buffer is full; its messages are the only sign of these, so a
// message containing one of these texts makes the file count as failed.
constexpr const char *morva_loss_messages[] = {"output file write", "DATA LOSS", "optr out of range"};


// How much of morva's messages is kept per file.
constexpr size_t message_keep_max = 64 * 1024;

bool is_executable_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string find_morva()
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        std::string beside = (fs::path(self).parent_path() / "morva").string();
        if (is_executable_file(beside))
            return beside;
    }
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/morva";
        if (is_executable_file(candidate))
            return fs::absolute(candidate).string();
        start = end + 1;
    }
    return "";
}

int run_morva(const std::vector<std::string> &words, const std::string &work_dir, std::string &message,
              std::string &failure)
{
    std::vector<char *> argv;
    for (const std::string &word : words)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return -1;
    }
    pid_t pid;
    {
        // Under the lock, so that an interruption sees every child.
        std::lock_guard<std::mutex> lock(state_mutex);
        if (interrupted) {
            close(pipe_fds[0]);
            close(pipe_fds[1]);
            failure = "interrupted";
            return -1;
        }
        pid = fork();
        if (pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            dup2(devnull_fd, STDIN_FILENO);
            dup2(pipe_fds[1], STDOUT_FILENO);
            dup2(pipe_fds[1], STDERR_FILENO);
            if (chdir(work_dir.c_str()) == 0)
                execv(argv[0], argv.data());
            const char *text = "cannot start morva\n";
            ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
            (void)ignored;
            _exit(127);
        }
        if (pid > 0)
            running_children.push_back(pid);
    }
    close(pipe_fds[1]);
    if (pid < 0) {
        close(pipe_fds[0]);
        failure = std::string("cannot start morva: ") + std::strerror(errno);
        return -1;
    }
    char buffer[8192];
    uintmax_t dropped = 0;
    for (;;) {
        ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        size_t room = message_keep_max - std::min(message.size(), message_keep_max);
        size_t kept = std::min(room, static_cast<size_t>(got));
        message.append(buffer, kept);
        dropped += static_cast<size_t>(got) - kept;
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        running_children.erase(std::find(running_children.begin(), running_children.end(), pid));
    }
    if (dropped > 0)
        message += "\n(" + std::to_string(dropped) + " more bytes of messages)";
    return status;
}

std::string morva_failure(int status, const std::string &message)
{
    if (WIFSIGNALED(status))
        return "morva was killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return "morva exit status " + std::to_string(WEXITSTATUS(status));
    for (const char *loss : morva_loss_messages)
        if (message.find(loss) != std::string::npos)
            return "morva lost output";
    return "";
}
