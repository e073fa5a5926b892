// Line records in C++: the converter's line records (line_records.h) with
// their citation copied out of the table (only the texts that changed) and
// their text in the normal form asked for (read where the converter wrote
// it, unless the normaliser changes it or the line crossed a write-out of
// the buffer), one callback per record. This is the form in which the
// exporters (and other C++ callers) read a file.
//
// Each read holds a conversion_session (session.h): one conversion at a
// time per process, never called inside another session.
#pragma once

#include <array>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "line_records.h"

namespace records {

// The normal form of the record texts.
enum class text_form { nfc, nfd, raw };

struct level_value {
    int32_t number = 0;
    std::string text; // "" or the level's letters ("t", "a")
};

struct line_record {
    std::string author;                  // level a ("0012")
    std::string work;                    // level b ("001")
    std::array<level_value, LINE_LEVELS> levels; // v, w, x, y, z
    int32_t used_levels = 1;             // the innermost levels the work uses, 1..5
    bool after_line_start = true;        // false: text before any ID code
    bool heading = false;                // the line holds the title code
    bool hyphen_joined = false;          // with -N: a line-end hyphen was dropped
    // Counts the records whose work or author text differs from the
    // record's before (a work number under another author is another
    // work): a reader that keeps the count of a work's first record knows
    // that a record of another work has come without comparing the texts.
    uint64_t work_changes = 0;
    // The record's place in the read, from 1 (0: a record made otherwise).
    uint64_t sequence = 0;
    // True when only level z's number and text can differ from the record
    // before in the read (sequence - 1): only next-line codes came between.
    bool lowest_only = false;
    // As converted, in the form asked for: most often the bytes where the
    // converter wrote them. Valid during the call that gives the record
    // only: a reader that keeps a record keeps a copy of its text.
    std::string_view text;
};

struct conversion {
    std::string input;                 // path; "" for standard input
    std::vector<std::string> options;  // morva's option words ("-r", "-U", "-p", "-N")
    text_form form = text_form::nfc;
    // Where morva's messages go during the read (its traces and reports);
    // nullptr: standard output and standard error, as in the program.
    std::FILE *messages = nullptr;
};

// What takes the records: called with the context given and each record.
using record_taker = void (*)(void *context, const line_record &record);

// Converts the input and calls take with every record, in order. Returns
// 0, or 1 when the options are refused or the conversion failed (morva's
// messages are on standard error, or in what.messages); error then says
// why.
int32_t read_records(const conversion &what, record_taker take, void *context, std::string &error);

// The same with a callable (a lambda), called with each record through a
// plain function: nothing else between the records and the caller.
template <typename Take>
int32_t read_records(const conversion &what, Take &&take, std::string &error)
{
    using taker = std::remove_reference_t<Take>;
    const record_taker call = [](void *context, const line_record &record) {
        (*static_cast<taker *>(context))(record);
    };
    return read_records(what, call, const_cast<std::remove_const_t<taker> *>(std::addressof(take)), error);
}

} // namespace records
