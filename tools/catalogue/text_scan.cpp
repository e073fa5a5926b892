// The scan of a text file: the converter's driver loop in small, with the
// lines counted from its line records (line_records.h) and the per-work
// file switching of -W reported instead of acted upon. Each chunk
// is handed to the block scanner one ID-code run and its text run at a
// time, so that every call opens at most one line and the citation of
// that line is still in the table when the call returns. Cutting there
// changes nothing in the conversion: the translator stops at the next ID
// byte anyway, and an ID code cut by the piece's end is completed by the
// next call, as at a chunk end.
#include "text_scan.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <unistd.h>

#include "line_records.h"
#include "morva.h"
#include "session.h"

namespace disc {

namespace {

// The end of the piece that starts at from: its ID bytes, then the text
// (and zero) bytes after them, up to the next ID byte.
int32_t piece_end(int32_t from, int32_t chunk_end)
{
    int32_t at = from;
    while (at < chunk_end && is_id_code_byte(input_buffer[at]))
        at++;
    while (at < chunk_end && !is_id_code_byte(input_buffer[at]))
        at++;
    return at;
}

struct scan_state {
    text_scan result;
    size_t current = 0; // index of the work being read
};

// The index of the work in the scan, added when it is new. A work that
// returns later in the file goes on counting where it stopped.
size_t work_index(scan_state &s, const std::string &work)
{
    auto [it, added] = s.result.index.emplace(work, s.result.works.size());
    if (added)
        s.result.works.push_back(work_scan{work, "", 0, {}, {}, 0});
    return it->second;
}

// A line record opens: a line of the current work, with the citation
// that the table holds now.
void line_opened(void *context, const line_citation &, bool)
{
    scan_state &s = *static_cast<scan_state *>(context);
    work_scan &work = s.result.works[s.current];
    if (work.lines == 0) {
        work.first = current_citation();
        work.author = citation[LEVEL_A];
    }
    work.lines++;
    work.last = current_citation();
}

void line_closed(void *, const char *, int32_t, bool, bool) {}

// One call of the block scanner over a piece (or the rest of it).
void scan_piece(scan_state &s, int32_t end)
{
    const int32_t from = iptr;
    int32_t status = process_beta(end - iptr);
    optr = 0; // the converted text itself is not needed
    s.result.works[s.current].bytes += static_cast<uint64_t>(iptr - from);
    if (status == -2)
        s.current = work_index(s, previous_bcit[LEVEL_B]);
    if (iptr == from && status == 0)
        iptr = end; // nothing taken: never loop on it
}

// The bytes before the first work citation belong to the first work, when
// no line came before it.
void fold_leading_bytes(text_scan &scan)
{
    if (scan.works.size() > 1 && scan.works[0].lines == 0) {
        scan.works[1].bytes += scan.works[0].bytes;
        scan.works.erase(scan.works.begin());
    }
}

// The chunks of the file through the block scanner, in the session that
// scan_text holds; stopped at the first chunk after stop became non-zero.
void scan_chunks(scan_state &s, int input, const std::string &path, const std::atomic<int> *stop)
{
    for (;;) {
        if (stop != nullptr && *stop != 0) {
            s.result.stopped = true;
            break;
        }
        int32_t chunk_end = fill_chunk(input);
        if (chunk_end < 0)
            s.result.error = path + ": " + std::strerror(errno);
        if (chunk_end <= 0)
            break;
        s.result.bytes += static_cast<uint64_t>(chunk_end);
        for (iptr = 0; iptr < chunk_end;) {
            int32_t end = piece_end(iptr, chunk_end);
            while (iptr < end)
                scan_piece(s, end);
        }
        if (chunk_end < INPUT_SIZE)
            break;
    }
}

} // namespace

text_scan scan_text(const std::string &path, bool roman, const std::atomic<int> *stop)
{
    scan_state s;
    int input = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (input < 0 || sink < 0) {
        s.result.error = path + ": " + std::strerror(errno);
        if (input >= 0)
            close(input);
        return s.result;
    }
    {
        conversion_session session;
        opt_roman = roman ? 1 : 0;
        opt_multiple = 1;   // a work change ends the scanner's call
        output_fd = sink;   // where a full output buffer goes
        // The lines are the conversion's line records (their text unused).
        const line_record_sink records{line_opened, nullptr, line_closed, &s, nullptr};
        record_sink = &records;
        betastate = roman ? ROMAN : GREEK;
        s.result.works.push_back(work_scan{});
        s.result.index.emplace("", 0);
        scan_chunks(s, input, path, stop);
    }
    close(input);
    close(sink);
    if (!s.result.stopped) {
        s.result.index.clear();
        fold_leading_bytes(s.result);
    }
    if (s.result.works.size() == 1 && s.result.works[0].lines == 0 && s.result.works[0].work.empty())
        s.result.works.clear();
    return std::move(s.result);
}

} // namespace disc
