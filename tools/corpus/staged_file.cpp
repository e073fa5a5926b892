/*
 * Writes a file under a temporary name and renames it once it is complete. Bytes collect in memory
 * and go out in large pieces; the first error is kept, and later writes then do nothing. Callers
 * must call finish before put_in_place, which does not check for it.
 */
#include "staged_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes gathered before a write, so that many small pieces cost few calls.
constexpr size_t write_piece = 64 * 1024;

} // namespace

// The member name is initialised before temporary, which is built from it, so their order in the
// class matters.
StagedFile::StagedFile(std::string name_in_dest)
    : name(std::move(name_in_dest)), temporary(settings.scratch / name)
{
    // The umask decides the mode, as for any file a program creates.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        failure = "cannot create " + temporary.string() + ": " + std::strerror(errno);
}

StagedFile::~StagedFile()
{
    if (fd >= 0)
        close(fd);
}

void StagedFile::write(std::string_view bytes)
{
    if (!failure.empty())
        return;
    buffered.append(bytes);
    if (buffered.size() >= write_piece)
        write_out();
}

void StagedFile::write_out()
{
    size_t written = 0;
    while (failure.empty() && written < buffered.size()) {
        ssize_t put = ::write(fd, buffered.data() + written, buffered.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            // A write that stores nothing without an error is a full device too.
            failure = "cannot write " + name + ": " + std::strerror(put < 0 ? errno : ENOSPC);
        else
            written += static_cast<size_t>(put);
    }
    buffered.clear();
}

std::string StagedFile::finish()
{
    if (failure.empty())
        write_out();
    // Some errors show only at close, so its result counts too, unless an earlier failure is
    // already kept.
    if (fd >= 0 && close(fd) != 0 && failure.empty())
        failure = "cannot write " + name + ": " + std::strerror(errno);
    // Keeps the destructor from closing the same number again, which may by then belong to another
    // file.
    fd = -1;
    return failure;
}

std::string StagedFile::put_in_place()
{
    const fs::path final_path = settings.dest / name;
    if (rename(temporary.c_str(), final_path.c_str()) != 0)
        return "cannot rename " + name + " to " + final_path.string() + ": " + std::strerror(errno);
    return "";
}

bool put_in_place_together(std::initializer_list<StagedFile *> files)
{
    bool whole = true;
    // Goes on after a failure, so that every broken file is finished and reported.
    for (StagedFile *file : files)
        if (std::string complaint = file->finish(); !complaint.empty()) {
            std::fprintf(stderr, "morva-corpus: %s\n", complaint.c_str());
            whole = false;
        }
    if (!whole)
        return false;
    // A failed rename does not undo the earlier ones, and the later files are still tried.
    for (StagedFile *file : files)
        if (std::string complaint = file->put_in_place(); !complaint.empty()) {
            std::fprintf(stderr, "morva-corpus: %s\n", complaint.c_str());
            whole = false;
        }
    return whole;
}
