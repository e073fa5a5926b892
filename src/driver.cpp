// The conversion driver: opens the files, reads the input in chunks of 8192
// bytes, has the block scanner convert each chunk, writes the output buffer
// after every scanner call and, with -W, switches to one file per work.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "block_scanner.h"
#include "driver.h"
#include "input_kind.h"
#include "line_records.h"
#include "normalise.h"
#include "output.h"
#include "standard_output.h"
#include "state.h"
#include "work_file_name.h"

namespace {

// The files of one run of the driver.
struct run_files {
    int input_fd;
    const char *output_name;    // as given on the command line, "" for standard output
    char path[WORK_PATH_SIZE];  // the file being written
    int32_t created;            // 1 when this run created the file being written
};

} // namespace

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

// One read of the input into read_ahead: from input_source when it is
// set, else from fd. The byte count, 0 at the end, or -1 on an error.
ssize_t read_input(int fd)
{
    if (input_source == nullptr)
        return read(fd, read_ahead, READ_AHEAD_SIZE);
    const size_t count = std::min(input_source->left, static_cast<size_t>(READ_AHEAD_SIZE));
    std::memcpy(read_ahead, input_source->next, count);
    input_source->next += count;
    input_source->left -= count;
    return static_cast<ssize_t>(count);
}

} // namespace

// Reads until the chunk holds 8192 bytes or the input ends, so that a pipe
// delivering short pieces gives the same chunks as a file; the rest of a
// short chunk is zeroed, so that the look-ahead readers never see bytes of an
// earlier read. The bytes come through read_ahead, which takes up to
// READ_AHEAD_SIZE bytes a call (of fd, or of input_source when it is set):
// fewer, larger reads, the same chunks.
// A regular file is read, not mapped: the kernel's copy in read() is
// mostly the input's first trip from memory, which any path pays; mapping
// 128 KiB windows moved that cost into the copy out of the mapping and
// added page faults and TLB flushes (6-18% slower end to end, measured),
// reading the chunk in place from a mapping was slower still, windows
// large enough to amortise the faults would count against the memory
// bound as resident pages, and a file truncated during the run would
// raise SIGBUS in the library's callers' processes. Read sizes of 32 KiB
// to 256 KiB measured alike.
// Returns the byte count (0 at the end) or -1 on an error.
int32_t fill_chunk(int fd)
{
    int32_t count = 0;
    while (count < INPUT_SIZE) {
        if (read_ahead_start == read_ahead_end) {
            ssize_t got = read_input(fd);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            read_ahead_start = 0;
            read_ahead_end = static_cast<int32_t>(got);
        }
        const int32_t take = std::min(INPUT_SIZE - count, read_ahead_end - read_ahead_start);
        std::memcpy(input_buffer + count, read_ahead + read_ahead_start, static_cast<size_t>(take));
        read_ahead_start += take;
        count += take;
    }
    std::memset(input_buffer + count, 0, static_cast<size_t>(INPUT_SIZE - count));
    return count;
}

namespace {

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

int32_t is_regular_file(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// True when path names the same existing file as the open descriptor fd.
int32_t same_file(int fd, const char *path)
{
    struct stat in, out;
    return fstat(fd, &in) == 0 && stat(path, &out) == 0 && in.st_dev == out.st_dev
        && in.st_ino == out.st_ino;
}

// Keeps a file off descriptors 0 to 2: when the process was started with a
// standard stream closed, a file opened in its place would receive the
// messages meant for that stream.
int above_standard_streams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    close(fd);
    errno = saved;
    return moved;
}

int open_file(const char *path, int flags)
{
    int fd;
    do
        fd = open(path, flags | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return above_standard_streams(fd);
}

// Opens path for writing, and says whether this run created it: only such
// a file is given the mode 0644 (set_created_mode), so a file that existed,
// or the file that a link given as the output names, keeps its own. An
// existing file is truncated, or with append opened for appending. Creation
// is tried first and exclusively, so that a file made by someone else in
// the meantime counts as existing; one removed between the two opens is
// created again. A link to a missing file fails both opens every time: the
// last try creates the file it names, which then counts as not created
// here.
int open_for_writing(const char *path, int32_t append, int32_t *created)
{
    // Normalised text appended to a file is normalised together with the
    // file's end, which is read back: that needs reading too.
    const int append_access = opt_normal_form != NORMAL_NONE ? O_RDWR : O_WRONLY;
    const int existing_flags = append ? append_access | O_APPEND : O_WRONLY | O_TRUNC;
    *created = 0;
    for (int attempt = 0; attempt < 3; attempt++) {
        int fd = open_file(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0 || errno != EEXIST) {
            *created = fd >= 0;
            return fd;
        }
        fd = open_file(path, existing_flags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    return open_file(path, existing_flags | O_CREAT);
}

// The mode step before the output descriptor is closed: exactly 0644, set
// through the descriptor, on a file that this run created, whatever the
// file-creation mask. Returns 0, or the errno of the failure.
int set_created_mode(const run_files *files)
{
    if (!files->created || fchmod(output_fd, 0644) == 0)
        return 0;
    return errno;
}

// Opens the input and checks the output name of the command line; the
// output itself is opened by open_output once the first chunk has been
// read. Returns 0, or 1 after reporting why one of them cannot be used.
int32_t open_files(run_files *files, const char *input_path, const char *output_path)
{
    files->input_fd = STDIN_FILENO;
    if (input_path[0] != '\0') {
        files->input_fd = open_file(input_path, O_RDONLY);
        if (files->input_fd < 0) {
            report_system_error("\nmorva: input file open");
            return 1;
        }
    }
    files->output_name = output_path;
    files->path[0] = '\0';
    files->created = 0;
    output_is_stdout = output_path[0] == '\0';
    if (output_is_stdout) {
        output_fd = STDOUT_FILENO;
        return 0;
    }
    if (std::strlen(output_path) > static_cast<size_t>(OUTPUT_NAME_MAX)) {
        std::fprintf(message_stream, "\nmorva: output filename too long - exiting\n");
        close(files->input_fd);
        return 1;
    }
    // Opening the input's own file for writing would truncate it unread.
    if (same_file(files->input_fd, output_path)) {
        std::fprintf(error_stream, "morva: input and output are the same file\n");
        close(files->input_fd);
        return 1;
    }
    return 0;
}

// Opens the output file of the command line (standard output is open
// already). Returns 0, or 1 after reporting why it cannot be created.
int32_t open_output(run_files *files)
{
    if (output_is_stdout)
        return 0;
    output_fd = open_for_writing(files->output_name, 0, &files->created);
    if (output_fd < 0) {
        report_system_error("\nmorva: output file create");
        close(files->input_fd);
        return 1;
    }
    std::strcpy(files->path, files->output_name);
    return 0;
}

// The name of the per-work file: "%s-%s.txt" with the output name and the
// work citation, each character of the citation as work_file_name_char
// gives it.
void form_work_path(char *path, const char *output_name, const char *work)
{
    std::snprintf(path, WORK_PATH_SIZE, "%s-%s.txt", output_name, work);
    for (char *c = path + std::strlen(output_name) + 1; *c != '\0'; c++)
        *c = work_file_name_char(*c);
}

// Whether this run has already opened the file of a work; remembers it if
// not. The whole name counts: two works whose names share a long beginning
// are different files. Returns 1 when seen before, 0 when new, -1 when the
// table is full or the name is longer than an entry holds (never cut short,
// which would make it stand for another work's file).
int32_t remember_work_file(const char *name)
{
    for (int32_t i = 0; i < work_files_count; i++)
        if (std::strcmp(work_files[i], name) == 0)
            return 1;
    const size_t length = std::strlen(name);
    if (work_files_count == WORK_FILES_MAX || length >= static_cast<size_t>(WORK_NAME_SIZE))
        return -1;
    std::memcpy(work_files[work_files_count], name, length + 1);
    work_files_count++;
    return 0;
}

// Closes the current output file, deleting it when empty, and opens the file
// of the work now in row 1 of previous_bcit. A work that returns later in
// the input has its file reopened for appending, so no text of it is lost.
// Returns 0, or 1 when the run must end.
int32_t change_work_file(run_files *files)
{
    const char *work = previous_bcit[LEVEL_B];
    if (opt_verbose)
        std::fprintf(message_stream, "\nmorva: book change request: %s", work);

    int32_t regular = is_regular_file(files->path);
    const int mode_error = set_created_mode(files);
    // A failed close may have lost text of the finished work: the run
    // stops there.
    if (close(output_fd) != 0) {
        report_system_error("\nmorva: output file close");
        output_fd = -1;
        return 1;
    }
    output_fd = -1;
    if (mode_error != 0) {
        errno = mode_error;
        report_system_error("\nmorva: output file chmod");
        return 1;
    }
    if (regular) {
        struct stat st;
        if (stat(files->path, &st) == 0 && st.st_size == 0)
            unlink(files->path);
    }

    form_work_path(files->path, files->output_name, work);
    int32_t seen = remember_work_file(files->path + std::strlen(files->output_name) + 1);
    if (seen < 0) {
        std::fprintf(error_stream, "morva: more than %d works for one output name\n", WORK_FILES_MAX);
        return 1;
    }
    // A per-work name can be the input's own file: opening it would truncate
    // the text still to be read.
    if (same_file(files->input_fd, files->path)) {
        std::fprintf(error_stream, "morva: input and output are the same file\n");
        return 1;
    }
    output_fd = open_for_writing(files->path, seen, &files->created);
    if (output_fd < 0) {
        report_system_error("\nmorva: new_file create");
        return 1;
    }
    if (seen && opt_normal_form != NORMAL_NONE && take_back_normalised_tail(output_fd) != 0)
        return 1;
    return 0;
}

// The closing steps of a run. Returns the final status.
int32_t end_run(run_files *files, int32_t status)
{
    close(files->input_fd);
    if (opt_verbose)
        std::fprintf(message_stream, "\nmorva: processing complete\n");
    if (output_is_stdout) {
        std::putchar('\n');
        if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && !write_failed) {
            // The stream's error may come from an earlier flush of a line.
            if (standard_output_error() != 0)
                errno = standard_output_error();
            report_system_error("\nmorva output file write");
            status = 1;
        }
    }
    const int mode_error = output_is_stdout ? 0 : set_created_mode(files);
    // Closing standard output after its write failed only repeats that report.
    if (close(output_fd) != 0 && !(output_is_stdout && write_failed)) {
        report_system_error("\nmorva output file close");
        status = 1;
    }
    output_fd = -1;
    if (mode_error != 0) {
        errno = mode_error;
        report_system_error("\nmorva output file chmod");
        status = 1;
    }
    return status;
}

} // namespace

// ---------------------------------------------------------------------------
// Driver
// ---------------------------------------------------------------------------

namespace {

// Converts the chunks, the first of which has been read (chunk_end is its
// byte count, 0 at the end of the input, -1 after a failed read), and
// writes the output. Returns the status so far, or -1 when the run must
// end at once (a work change failed).
int32_t convert_chunks(run_files *files, int32_t chunk_end)
{
    // Without traces, whose lines go between the pieces of converted text,
    // the output buffer is written when it is nearly full (and at a work
    // change and the end) rather than after every chunk: fewer, larger
    // writes of the same bytes. A message to standard error still follows
    // the text converted before the scan that prints it (see
    // write_earlier_output).
    const bool batch_output = !opt_debug_cit && !opt_debug_special && !opt_debug_bracket && !opt_verbose;
    // Normalised text goes out in smaller batches: the pages of the output
    // buffer beyond them are never touched, which leaves room in memory for
    // the normaliser.
    const int32_t batch_limit = opt_normal_form == NORMAL_NONE ? OUTPUT_SIZE - OUTPUT_BATCH_ROOM : NORMAL_BATCH_SIZE;
    for (;;) {
        if (chunk_end < 0) {
            if (optr > 0)
                write_output_buffer();
            report_system_error("\nmorva: input file read");
            return 1;
        }
        if (chunk_end == 0)
            return 0;
        iptr = 0;
        while (iptr < chunk_end && !write_failed) {
            output_earlier = optr;
            int32_t r = process_beta(chunk_end - iptr);
            if (optr > 0) {
                if (!batch_output || r == -2 || optr > batch_limit)
                    write_output_buffer();
            } else if (r != -2 && opt_verbose) {
                std::fprintf(message_stream, "\nmorva: no more bytes to write");
            }
            if (r == -2 && !output_is_stdout) {
                // The finished work's file gets the normalised text held
                // back at its end.
                if (opt_normal_form != NORMAL_NONE)
                    flush_normalised();
                // After a failed write no further file is opened.
                if (!write_failed && change_work_file(files) != 0)
                    return -1;
            }
        }
        if (write_failed || chunk_end < INPUT_SIZE)
            return 0;
        chunk_end = fill_chunk(files->input_fd);
    }
}

// A UTF-8 text is no Beta Code, and what it converts to means nothing:
// said once, from the first chunk (first_chunk_end bytes), and the
// conversion goes on as for any input.
void warn_of_utf8_text(int32_t first_chunk_end)
{
    if (first_chunk_end > 0 &&
        input_kind_of(input_buffer, static_cast<size_t>(first_chunk_end), first_chunk_end < INPUT_SIZE) ==
            InputKind::utf8_text)
        std::fputs("morva: warning: the input is UTF-8 text, not Beta Code\n", error_stream);
}

} // namespace

int32_t morva(const char *input_path, const char *output_path)
{
    if (opt_normal_form != NORMAL_NONE && start_normaliser() != 0)
        return 1;
    run_files files;
    if (open_files(&files, input_path, output_path) != 0)
        return 1;
    // The first chunk is read before the output file is opened: an input
    // that cannot be read leaves an existing file as it was, and creates
    // none.
    const int32_t first_chunk_end = fill_chunk(files.input_fd);
    if (first_chunk_end < 0 && !output_is_stdout) {
        report_system_error("\nmorva: input file read");
        close(files.input_fd);
        return 1;
    }
    warn_of_utf8_text(first_chunk_end);
    if (open_output(&files) != 0)
        return 1;

    std::memset(citation, 0, sizeof citation);
    std::memset(icitation, 0, sizeof icitation);
    id_level = 0;
    betastate = opt_roman ? ROMAN : GREEK;
    choose_text_paths();

    int32_t status = convert_chunks(&files, first_chunk_end);
    if (status < 0) {
        close(files.input_fd);
        return 1;
    }
    if (optr > 0)
        write_output_buffer();
    finish_line_records();
    if (opt_normal_form != NORMAL_NONE)
        flush_normalised();
    if (write_failed)
        status = 1;
    return end_run(&files, status);
}

int32_t convert_to_records(const char *input_path, const line_record_sink *sink)
{
    // The text goes to the sink, not to a file: the driver's output is
    // the null device, and one output for the whole input.
    record_sink = sink;
    record_phase = RECORD_NONE;
    record_citation_kept = 0;
    opt_multiple = 0;
    const int32_t status = morva(input_path, "/dev/null");
    record_sink = nullptr;
    return status;
}
