// Per-work counts of a corpus text file, taken from the conversion itself:
// the converter runs in-process over the file (its output discarded) and
// the works, lines and citations are read off its own line records and
// work changes, so that they agree with what morva prints for the file.
//
// Runs the converter in a conversion_session of its own: it waits for any
// other thread's session, and must not be called inside one.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disc_tables.h"

namespace disc {

struct work_scan {
    std::string work;   // the work citation (level b); empty for text before any
    std::string author; // level a at the work's first line
    int64_t lines = 0;  // output lines, one per text line
    citation_point first, last; // citations of the first and the last line
    uint64_t bytes = 0; // input bytes from the work's citation to the next work's
};

struct text_scan {
    std::vector<work_scan> works; // in the order of their first appearance
    // Work citation -> index in works: the scan's look-up while it runs.
    // A complete scan leaves it empty; one stopped by a signal keeps it,
    // so that stopping frees nothing and the caller decides.
    std::map<std::string, size_t> index;
    uint64_t bytes = 0;           // of the whole file
    std::string error;            // why the file could not be read; empty if it was
    std::string left_alone;       // why it was not scanned (no Beta Code, say); empty if it was
    bool stopped = false;         // ended early, at the request of stop
};

// Scans the file at path as morva converts it (roman: as with -r). When
// stop is given and becomes non-zero (a signal came), the scan ends at the
// next chunk, stopped and incomplete.
text_scan scan_text(const std::string &path, bool roman, const std::atomic<int> *stop = nullptr);

} // namespace disc
