// The agreement harness: the converter's fast paths (whole runs of text in
// one loop, ordinary line codes taken inside those loops and by the block
// scanner) against its reference path, which takes every byte one at a time
// through the rules (fast_paths = 0). Every agreement suite, the fuzz target
// included, compares the two paths through this one header.
//
// The fast path runs once with each window kernel that the machine runs
// (kernels_to_compare: "off", the pair loop alone, and every compiled-in
// kernel the processor has), against one reference run.
//
// A comparison runs the input three times on each path: with the options
// as given, with the code traces -S -T added, and with the decoder traces
// -C -V added (-C and -V keep the line codes from the fast paths, -S and -T
// do not, so they are not run together). Each pair must agree in
//   - the status and every file of the output directory (the output file
//     and each -W per-work file), byte for byte;
//   - standard output (messages and traces) and standard error;
//   - the state the run leaves: the citation table, the work citation, the
//     text state, the line-start flag, the open overlay and quotations, and
//     the decoder's level and command.
// With the options as given, the line records of the same conversion
// (line_records.h) must make its text: their texts joined by line feeds
// are the output file, and with options that shape the line starts they
// are the records without those options; the records of both paths agree.
//
// Two ways in: whole conversions of a file through the driver (morva(),
// with the options read as main reads them), and single chunks through the
// block scanner in-process, for what a whole conversion cannot set up: a
// text that ends at the buffer end with nothing after it, a nearly full
// output buffer, a level number near its limit.
//
// Header-only and free of any test framework: the unit tests and the fuzz
// target each compile it.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bytes.h"
#include "conversion_check.h"
#include "files.h"
#include "line_records.h"
#include "morva.h"
#include "translator/kernels/kernels.h"

namespace agreement {

using Words = std::vector<std::string>;

// Added to the options of every comparison, one after the other.
inline const std::vector<Words> TRACE_VARIANTS = {{}, {"-S", "-T"}, {"-C", "-V"}};

inline std::string joined(const Words &words)
{
    std::string s;
    for (const auto &w : words)
        s += (s.empty() ? "" : " ") + w;
    return s;
}

using test_support::show;

// Where two texts first differ, with some bytes around it; "" when equal.
inline std::string first_difference(const std::string &what, const std::string &fast, const std::string &reference)
{
    if (fast == reference)
        return "";
    size_t at = 0;
    while (at < fast.size() && at < reference.size() && fast[at] == reference[at])
        at++;
    const size_t from = at > 30 ? at - 30 : 0;
    return what + " differs at byte " + std::to_string(at) + " (" + std::to_string(fast.size()) + " against "
           + std::to_string(reference.size()) + " bytes): fast \"" + show(fast.substr(from, 70))
           + "\", reference \"" + show(reference.substr(from, 70)) + "\"";
}

// A memory file, emptied whenever its contents are taken.
class memory_file {
public:
    memory_file() : fd_(memfd_create("morva-agreement", MFD_CLOEXEC)) {}
    ~memory_file()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    memory_file(const memory_file &) = delete;
    memory_file &operator=(const memory_file &) = delete;

    int fd() const { return fd_; }

    // Everything written so far; the file is empty again afterwards.
    std::string take()
    {
        std::string bytes;
        const off_t end = lseek(fd_, 0, SEEK_END);
        if (end == 0)
            return bytes;
        if (end > 0) {
            bytes.resize(static_cast<size_t>(end));
            size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t got = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
                if (got <= 0)
                    break;
                done += static_cast<size_t>(got);
            }
            bytes.resize(done);
        }
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0)
            bytes += "\n(the capture could not be emptied)";
        return bytes;
    }

private:
    int fd_;
};

// Standard output and standard error caught in memory files while it
// lives: the messages and traces of the runs in between.
class captured_streams {
public:
    captured_streams() : out_(stream_file(STDOUT_FILENO)), err_(stream_file(STDERR_FILENO))
    {
        std::fflush(stdout);
        std::fflush(stderr);
        // Whatever an earlier capture left untaken is not this one's.
        out_.take();
        err_.take();
        saved_out_ = dup(STDOUT_FILENO);
        saved_err_ = dup(STDERR_FILENO);
        dup2(out_.fd(), STDOUT_FILENO);
        dup2(err_.fd(), STDERR_FILENO);
    }
    ~captured_streams()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        restore(saved_out_, STDOUT_FILENO);
        restore(saved_err_, STDERR_FILENO);
    }
    captured_streams(const captured_streams &) = delete;
    captured_streams &operator=(const captured_streams &) = delete;

    // What each stream received since the last call.
    std::pair<std::string, std::string> take()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        return {out_.take(), err_.take()};
    }

private:
    // Puts the stream back as it was; a stream that was closed (as the
    // fuzzing engine may close standard error) is closed again.
    static void restore(int saved, int stream)
    {
        if (saved < 0) {
            close(stream);
            return;
        }
        dup2(saved, stream);
        close(saved);
    }

    // One memory file per stream for the whole process, reused by every
    // capture.
    static memory_file &stream_file(int stream)
    {
        static memory_file out, err;
        return stream == STDOUT_FILENO ? out : err;
    }

    memory_file &out_, &err_;
    int saved_out_ = -1, saved_err_ = -1;
};

// The state a run leaves, as one string of raw bytes (compared as a whole,
// decoded only to describe a difference).
struct state_snapshot {
    char citation_text[CITATION_LEVELS][CITATION_WIDTH];
    int32_t citation_number[CITATION_LEVELS];
    char work[CITATION_WIDTH];
    int32_t quotations[QUOTATION_NUMBERS];
    int32_t flags[7];
};

inline const char *const FLAG_NAMES[] = {"book_change", "betastate",  "start_new_line", "quasi_bracket_code",
                                         "id_level",    "id_command", "read position"};

inline std::string state_after_run(int32_t read_position)
{
    state_snapshot s{};
    std::memcpy(s.citation_text, citation, sizeof citation);
    std::memcpy(s.citation_number, icitation, sizeof icitation);
    std::memcpy(s.work, previous_bcit[LEVEL_B], sizeof s.work);
    std::memcpy(s.quotations, quotation_open, sizeof quotation_open);
    const int32_t flags[] = {book_change, betastate, start_new_line, quasi_bracket_code, id_level, id_command,
                             read_position};
    static_assert(sizeof flags == sizeof s.flags);
    std::memcpy(s.flags, flags, sizeof flags);
    return std::string(reinterpret_cast<const char *>(&s), sizeof s);
}

inline state_snapshot decoded(const std::string &state)
{
    state_snapshot s{};
    std::memcpy(&s, state.data(), std::min(state.size(), sizeof s));
    return s;
}

// The first field in which two snapshots differ, named.
inline std::string state_difference(const std::string &fast, const std::string &reference)
{
    if (fast == reference)
        return "";
    const state_snapshot a = decoded(fast), b = decoded(reference);
    for (int32_t level = 0; level < CITATION_LEVELS; level++) {
        const std::string name = std::string(1, static_cast<char>(level < 26 ? 'a' + level : 'A' + level - 26));
        if (a.citation_number[level] != b.citation_number[level])
            return "level " + name + " number " + std::to_string(a.citation_number[level]) + " against "
                   + std::to_string(b.citation_number[level]);
        const std::string text_a = a.citation_text[level], text_b = b.citation_text[level];
        if (text_a != text_b)
            return "level " + name + " text \"" + show(text_a) + "\" against \"" + show(text_b) + "\"";
    }
    if (std::strcmp(a.work, b.work) != 0)
        return "work citation \"" + show(a.work) + "\" against \"" + show(b.work) + "\"";
    for (int32_t n = 0; n < QUOTATION_NUMBERS; n++)
        if (a.quotations[n] != b.quotations[n])
            return "quotation " + std::to_string(n) + " open " + std::to_string(a.quotations[n]) + " against "
                   + std::to_string(b.quotations[n]);
    for (size_t i = 0; i < std::size(a.flags); i++)
        if (a.flags[i] != b.flags[i])
            return std::string(FLAG_NAMES[i]) + " " + std::to_string(a.flags[i]) + " against "
                   + std::to_string(b.flags[i]);
    return "state differs";
}

// What one run did.
struct outcome {
    std::string status; // the exit status, or the scanner's results
    std::vector<std::pair<std::string, std::string>> files;
    std::string out, err; // standard output and standard error
    std::string state;    // state_after_run
};

// What differs between the fast and the reference run; "" when nothing.
inline std::string difference(const outcome &fast, const outcome &reference)
{
    if (fast.status != reference.status)
        return "status " + fast.status + " against " + reference.status;
    if (fast.files.size() != reference.files.size())
        return std::to_string(fast.files.size()) + " files against " + std::to_string(reference.files.size());
    for (size_t i = 0; i < fast.files.size(); i++) {
        if (fast.files[i].first != reference.files[i].first)
            return "file " + fast.files[i].first + " against " + reference.files[i].first;
        const std::string d = first_difference(fast.files[i].first, fast.files[i].second, reference.files[i].second);
        if (!d.empty())
            return d;
    }
    for (const std::string &d : {first_difference("standard output", fast.out, reference.out),
                                 first_difference("standard error", fast.err, reference.err),
                                 state_difference(fast.state, reference.state)})
        if (!d.empty())
            return d;
    return "";
}

// The kernels the fast path runs with: "off" and every one the machine
// runs. With MORVA_AGREEMENT_KERNELS=ends, "off" and the widest one alone:
// the sanitizer run on a small machine takes that, and leaves the kernels
// between to the release run, which compares them all.
inline std::vector<text_kernel> kernels_to_compare()
{
    std::vector<text_kernel> kernels;
    for (int32_t k = 0; k < TEXT_KERNEL_COUNT; k++)
        if (text_kernel_available(static_cast<text_kernel>(k)))
            kernels.push_back(static_cast<text_kernel>(k));
    const char *chosen = std::getenv("MORVA_AGREEMENT_KERNELS");
    if (chosen != nullptr && std::string(chosen) == "ends" && kernels.size() > 2)
        kernels.erase(kernels.begin() + 1, kernels.end() - 1);
    return kernels;
}

// Their names, as a test prints them.
inline std::string kernel_names(const std::vector<text_kernel> &kernels)
{
    std::string names;
    for (const text_kernel k : kernels)
        names += (names.empty() ? "" : " ") + std::string(text_kernel_name(k));
    return names;
}

// Uses one kernel while it lives, then the one in use before.
class kernel_in_force {
public:
    explicit kernel_in_force(text_kernel kernel) : before_(text_kernel_in_use()) { use_text_kernel(kernel); }
    ~kernel_in_force() { use_text_kernel(before_); }
    kernel_in_force(const kernel_in_force &) = delete;
    kernel_in_force &operator=(const kernel_in_force &) = delete;

private:
    text_kernel before_;
};

inline Words with_variant(Words words, const Words &variant)
{
    words.insert(words.end(), variant.begin(), variant.end());
    return words;
}

// ---------------------------------------------------------------------------
// Whole conversions
// ---------------------------------------------------------------------------

// Converts the file input_path into out_dir/out through the driver, on
// the fast or the reference path; out_dir is empty before and after (the
// files are taken out of it).
inline outcome convert_file(const Words &words, const std::string &input_path, const std::string &out_dir,
                            bool reference, captured_streams &streams)
{
    const conversion_check::run_result r = conversion_check::run_from_file(words, input_path, out_dir, reference);
    outcome o;
    o.status = std::to_string(r.status);
    o.files = r.files;
    std::tie(o.out, o.err) = streams.take();
    o.state = state_after_run(0);
    return o;
}

// ---------------------------------------------------------------------------
// Line records
// ---------------------------------------------------------------------------

// A record's citation in a fixed form: each text its row's characters
// with zeros after them, so that two citations are the same exactly when
// their bytes are. Copied and compared with no allocation: the records of
// a long run of line codes are thousands per conversion.
struct citation_row {
    char author[LINE_TEXT_WIDTH];
    char work[LINE_TEXT_WIDTH];
    char text[LINE_LEVELS][LINE_TEXT_WIDTH]; // v..z
    int32_t number[LINE_LEVELS];            // v..z
    int32_t levels;
};

// What the fast and the reference path must give alike of every record:
// its citation (the hint lowest_only apart, which is checked against the
// record before instead) and the flags of its open and close. Level z is
// kept with each record; the rest of the citation, which most records
// share with the one before, is kept once for each change, in the run's
// rows (record_run::rows), and the record says which row is its own. The
// rows are kept exactly where the levels above z change, so that two runs
// gave the same citations exactly when their rows and facts are the same.
struct record_facts {
    char z_text[LINE_TEXT_WIDTH];
    int32_t z_number;
    int32_t row;              // its citation above z: the run's row of this index
    int32_t after_line_start; // 0 or 1
    int32_t heading;          // 0 or 1, set at the close
    int32_t hyphen_joined;    // 0 or 1, set at the close
};
static_assert(std::has_unique_object_representations_v<citation_row>
                  && std::has_unique_object_representations_v<record_facts>,
              "citations and record facts are compared byte for byte: no padding");

// A row of the citation (at most LINE_TEXT_WIDTH bytes, NUL-ended within
// them) with zeros after its characters.
inline void copy_row(char (&to)[LINE_TEXT_WIDTH], const char *row)
{
    const size_t length = strnlen(row, LINE_TEXT_WIDTH);
    std::memcpy(to, row, length);
    std::memset(to + length, 0, LINE_TEXT_WIDTH - length);
}

inline citation_row row_of(const line_citation &c)
{
    citation_row row;
    copy_row(row.author, c.author);
    copy_row(row.work, c.work);
    for (int32_t i = 0; i < LINE_LEVELS; i++) {
        copy_row(row.text[i], c.text[i]);
        row.number[i] = c.number[i];
    }
    row.levels = c.levels;
    return row;
}

// Everything of the two citations but level z's number and text: what
// lowest_only says stayed.
inline bool same_above_z(const citation_row &a, const citation_row &b)
{
    constexpr size_t above_z = LINE_LEVELS - 1;
    return std::memcmp(a.author, b.author, sizeof a.author) == 0 && std::memcmp(a.work, b.work, sizeof a.work) == 0
           && std::memcmp(a.text, b.text, above_z * sizeof a.text[0]) == 0
           && std::memcmp(a.number, b.number, above_z * sizeof a.number[0]) == 0 && a.levels == b.levels;
}

inline std::string text_of(const char (&row)[LINE_TEXT_WIDTH])
{
    return show(std::string(row, strnlen(row, LINE_TEXT_WIDTH)));
}

// A citation as one line, to describe it: author, work, v..z (number and
// text) and the count of levels.
inline std::string citation_line(const citation_row &c)
{
    std::string line = text_of(c.author) + "/" + text_of(c.work);
    for (int32_t i = 0; i < LINE_LEVELS; i++)
        line += " " + std::to_string(c.number[i]) + text_of(c.text[i]);
    return line + " " + std::to_string(c.levels);
}

// The whole citation of a record whose row is above.
inline citation_row full_citation(const citation_row &above, const record_facts &f)
{
    citation_row c = above;
    std::memcpy(c.text[LINE_LEVELS - 1], f.z_text, sizeof f.z_text);
    c.number[LINE_LEVELS - 1] = f.z_number;
    return c;
}

inline std::string facts_line(const citation_row &above, const record_facts &f)
{
    return citation_line(full_citation(above, f)) + (f.after_line_start != 0 ? "" : ", before any line start")
           + (f.heading != 0 ? ", heading" : "") + (f.hyphen_joined != 0 ? ", hyphen joined" : "");
}

// The facts of every record of one run, and the rows they refer to.
struct run_facts {
    std::vector<citation_row> rows;
    std::vector<record_facts> records;
};

// The first record whose facts differ between the two paths; "" when none.
inline std::string facts_difference(const run_facts &fast, const run_facts &reference)
{
    const size_t common = std::min(fast.records.size(), reference.records.size());
    for (size_t i = 0; i < common; i++) {
        const record_facts &a = fast.records[i], &b = reference.records[i];
        const citation_row &above_a = fast.rows[static_cast<size_t>(a.row)];
        const citation_row &above_b = reference.rows[static_cast<size_t>(b.row)];
        if (std::memcmp(&a, &b, sizeof a) != 0 || std::memcmp(&above_a, &above_b, sizeof above_a) != 0)
            return "line record " + std::to_string(i + 1) + " of the reference path: fast \"" + facts_line(above_a, a)
                   + "\", reference \"" + facts_line(above_b, b) + "\"";
    }
    if (fast.records.size() != reference.records.size())
        return "line records: " + std::to_string(fast.records.size()) + " against "
               + std::to_string(reference.records.size()) + " of the reference path";
    return "";
}

// The records of one conversion, put together again as the text output
// would hold them: each record's text in the normal form of the options
// (normalise_record_text), after a line feed (nothing with -N) when a line
// start opened it.
struct record_run {
    int32_t status = -1;
    std::string joined;
    std::string line_start; // "\n", or "" with -N
    std::string text;       // the open record's text as the converter gave it
    bool open = false;      // a record is open (open and close must pair)
    std::string fault;      // a call out of order, or a failed normalisation
    // The facts of every record, in order, which the fast path and the
    // reference path must give alike.
    run_facts facts;
    // The citation of the last record opened after a line start.
    citation_row last_citation{};
    bool any_line_start = false;
};

// Under lowest_only the citation's numbers above z are kept from the
// record before: the table itself must still hold them.
inline bool table_holds_above_z(const line_citation &c)
{
    for (int32_t i = 0; i + 1 < LINE_LEVELS; i++)
        if (icitation[LEVEL_V + i] != c.number[i])
            return false;
    return true;
}

// The hint lowest_only, checked: a reader that keeps the last citation
// relies on it (nothing but z moved since). "" when it holds.
inline std::string lowest_only_fault(const record_run &run, const line_citation &c, const citation_row &row,
                                     bool after_line_start)
{
    if (!c.lowest_only)
        return "";
    if (!after_line_start)
        return "the citation before any line start said that only level z moved";
    if (!run.any_line_start || !same_above_z(row, run.last_citation))
        return "a citation said that only level z moved, from \""
               + (run.any_line_start ? citation_line(run.last_citation) : std::string()) + "\" to \""
               + citation_line(row) + "\"";
    if (!table_holds_above_z(c))
        return "a citation said that only level z moved, but the table's numbers above z moved: \""
               + citation_line(row) + "\"";
    return "";
}

// Keeps the facts of a record that opens with citation row: a row of its
// own when the levels above z differ from those of the last row kept.
inline void keep_facts(run_facts &facts, const citation_row &row, bool after_line_start)
{
    if (facts.rows.empty() || !same_above_z(row, facts.rows.back()))
        facts.rows.push_back(row);
    record_facts &f = facts.records.emplace_back();
    std::memcpy(f.z_text, row.text[LINE_LEVELS - 1], sizeof f.z_text);
    f.z_number = row.number[LINE_LEVELS - 1];
    f.row = static_cast<int32_t>(facts.rows.size() - 1);
    f.after_line_start = after_line_start ? 1 : 0;
}

inline void record_opened(void *context, const line_citation &citation, bool after_line_start)
{
    auto &run = *static_cast<record_run *>(context);
    if (run.open)
        run.fault = "a record opened inside another";
    const citation_row row = row_of(citation);
    keep_facts(run.facts, row, after_line_start);
    std::string fault = lowest_only_fault(run, citation, row, after_line_start);
    if (!fault.empty())
        run.fault = std::move(fault);
    if (after_line_start) {
        run.last_citation = row;
        run.any_line_start = true;
    }
    run.open = true;
    run.text.clear();
    if (after_line_start)
        run.joined += run.line_start;
}

inline void record_text(void *context, const char *bytes, int32_t count)
{
    auto &run = *static_cast<record_run *>(context);
    if (!run.open)
        run.fault = "text outside a record";
    run.text.append(bytes, static_cast<size_t>(count));
}

inline void append_record_text(void *context, const char *bytes, int32_t count)
{
    static_cast<std::string *>(context)->append(bytes, static_cast<size_t>(count));
}

inline void record_closed(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined)
{
    auto &run = *static_cast<record_run *>(context);
    if (!run.open || run.facts.records.empty()) {
        run.fault = "a record closed twice";
        return;
    }
    run.open = false;
    run.facts.records.back().heading = heading ? 1 : 0;
    run.facts.records.back().hyphen_joined = hyphen_joined ? 1 : 0;
    run.text.append(rest, static_cast<size_t>(rest_count));
    if (normalise_record_text(run.text.data(), static_cast<int32_t>(run.text.size()), append_record_text,
                              &run.joined)
        != 0)
        run.fault = "a record's text could not be normalised";
}

// The usual line start, as the records layer takes it: a close and an
// open in one call.
inline void record_turned(void *context, const char *rest, int32_t rest_count, bool heading, bool hyphen_joined,
                          const line_citation &citation)
{
    record_closed(context, rest, rest_count, heading, hyphen_joined);
    record_opened(context, citation, true);
}

// The option words without those that only shape the line starts (the
// work header, the prefixes, -e) and -W, which records ignore.
inline Words without_line_start_options(const Words &words)
{
    Words kept;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string &w = words[i];
        if (w == "-Z" || w == "-e") {
            i++;
            continue;
        }
        if (w.size() == 2 && w[0] == '-' && std::string("BXYvwxyzabcdW").find(w[1]) != std::string::npos)
            continue;
        kept.push_back(w);
    }
    return kept;
}

// Converts the file input_path with words into line records, on the fast
// path or the reference path.
inline record_run records_of(const Words &words, const std::string &input_path, bool reference)
{
    record_run run;
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    if (!conversion_check::set_command_line(words, input_path, "", &in, &out))
        return run;
    if (reference)
        fast_paths = 0;
    run.line_start = opt_nospace ? "" : "\n";
    const line_record_sink sink{record_opened, record_text, record_closed, &run, record_turned};
    run.status = convert_to_records(in, &sink);
    std::fflush(stdout);
    if (run.open && run.fault.empty())
        run.fault = "the last record was never closed";
    return run;
}

// What differs between the line records of input with words and the text
// output of the same conversion (fast, its files): the records joined, each
// normalised on its own with --nfc or --nfd (on the fast path by the notes
// of the converter, on the reference path by ICU), are the output when the
// options give plain line starts and one output file;
// with other options they are the records of the options without those
// that shape the line starts. The records of the fast and the reference
// path agree. "" when nothing differs. reference: the records of the
// reference path, made at the first call and kept for the next calls with
// the same words and input (the reference path uses no kernel, so the
// fast path's runs with each kernel all compare with the same records).
inline std::string record_difference(const Words &words, const std::string &input_path, const outcome &fast,
                                     std::optional<record_run> &reference)
{
    const record_run records = records_of(words, input_path, false);
    if (!records.fault.empty())
        return "line records: " + records.fault;
    if (std::to_string(records.status) != fast.status)
        return "line records: status " + std::to_string(records.status) + " against " + fast.status;
    if (!reference)
        reference = records_of(words, input_path, true);
    if (!reference->fault.empty())
        return "line records of the reference path: " + reference->fault;
    if (reference->status != records.status)
        return "line records: status " + std::to_string(records.status) + " against "
               + std::to_string(reference->status) + " of the reference path";
    std::string d = first_difference("line records of the reference path", records.joined, reference->joined);
    if (d.empty())
        d = facts_difference(records.facts, reference->facts);
    if (!d.empty())
        return d;
    const Words plain = without_line_start_options(words);
    if (plain != words) {
        const record_run plain_records = records_of(plain, input_path, false);
        return first_difference("line records against those of \"" + joined(plain) + "\"", records.joined,
                                plain_records.joined);
    }
    if (fast.files.size() != 1 || fast.files[0].first != "out")
        return "line records: the text output is not one file";
    return first_difference("line records joined against the output", records.joined, fast.files[0].second);
}

// Converts input with words, and with each trace variant added, on both
// paths. Returns "" when every pair agrees, else the options and the first
// difference. The scratch directory holds the input and the outputs (in
// its directories a and b). When fast is given, it receives the fast run
// with the options as given, for the caller's own checks.
inline std::string difference_from_reference(const std::string &input, const Words &words,
                                             const conversion_check::scratch &dir, outcome *fast = nullptr)
{
    test_support::write_file(dir.input, input);
    captured_streams streams;
    for (const Words &variant : TRACE_VARIANTS) {
        const Words w = with_variant(words, variant);
        const outcome reference = convert_file(w, dir.input, dir.b, true, streams);
        std::optional<record_run> reference_records;
        for (const text_kernel kernel : kernels_to_compare()) {
            const kernel_in_force forced(kernel);
            const outcome fast_run = convert_file(w, dir.input, dir.a, false, streams);
            if (fast != nullptr && variant.empty() && kernel == text_kernel::off)
                *fast = fast_run;
            // Two runs that did nothing would agree: every conversion leaves
            // at least its output file.
            std::string d = fast_run.files.empty() ? "the conversion left no file" : difference(fast_run, reference);
            // The line records of the same conversion make its text.
            if (d.empty() && variant.empty()) {
                d = record_difference(w, dir.input, fast_run, reference_records);
                streams.take(); // the records runs' messages are not the next run's
            }
            if (!d.empty())
                return "options \"" + joined(w) + "\", kernel " + text_kernel_name(kernel) + ": " + d;
        }
    }
    return "";
}

// ---------------------------------------------------------------------------
// Single chunks through the block scanner
// ---------------------------------------------------------------------------

// A chunk to convert: bytes placed at position at of an otherwise zero
// buffer, the scan from there to the end of the bytes, and what to set
// after the options are read (nothing when empty).
struct chunk {
    std::string bytes;
    int32_t at = 0;
    std::function<void()> prepare;
};

// The block scanner over the chunk, called again until the bytes are used
// up, as the driver calls it (a -2 at a work change does not stop it here;
// -1 at the end of the text does). The output goes to written, as the
// driver writes it out: at the scanner's own request and when a scan
// makes no progress.
inline outcome convert_chunk(const Words &words, const chunk &c, bool reference, memory_file &written)
{
    conversion_session session;
    const char *in = nullptr, *out = nullptr;
    outcome o;
    if (!conversion_check::set_command_line(words, "", "", &in, &out))
        return o;
    o.status = "scans:"; // then the result of each scan
    if (reference)
        fast_paths = 0;
    betastate = opt_roman ? ROMAN : GREEK;
    output_fd = written.fd();
    if (c.prepare)
        c.prepare();
    std::memcpy(input_buffer + c.at, c.bytes.data(), c.bytes.size());
    iptr = c.at;
    const int32_t end = c.at + static_cast<int32_t>(c.bytes.size());
    for (int32_t stalled = 0; iptr < end && stalled < 2;) {
        const int32_t before = iptr;
        const int32_t result = process_beta(end - iptr);
        o.status += " " + std::to_string(result);
        if (result == -1)
            break;
        stalled = iptr == before ? stalled + 1 : 0;
        if (stalled > 0)
            write_output_buffer();
    }
    o.files = {{"written", written.take()}, {"kept", std::string(output_buffer, static_cast<size_t>(optr))}};
    o.state = state_after_run(iptr);
    output_fd = -1;
    return o;
}

// Converts every chunk with words, and with each trace variant added, on
// both paths, and returns the differences (at most max_reported, each with
// the chunk's bytes). Standard output and standard error are compared over
// all chunks of one variant together.
inline std::vector<std::string> chunk_differences_from_reference(const std::vector<chunk> &chunks,
                                                                 const Words &words, size_t max_reported = 5)
{
    std::vector<std::string> found;
    memory_file written;
    for (const Words &variant : TRACE_VARIANTS) {
        const Words w = with_variant(words, variant);
        std::vector<outcome> reference;
        std::pair<std::string, std::string> reference_streams;
        {
            captured_streams streams;
            for (const chunk &c : chunks)
                reference.push_back(convert_chunk(w, c, true, written));
            reference_streams = streams.take();
        }
        for (const text_kernel kernel : kernels_to_compare()) {
            std::vector<outcome> fast;
            std::pair<std::string, std::string> fast_streams;
            {
                const kernel_in_force forced(kernel);
                captured_streams streams;
                for (const chunk &c : chunks)
                    fast.push_back(convert_chunk(w, c, false, written));
                fast_streams = streams.take();
            }
            const std::string prefix = "options \"" + joined(w) + "\", kernel " + text_kernel_name(kernel) + ", ";
            for (size_t i = 0; i < chunks.size() && found.size() < max_reported; i++) {
                // An empty status: the options were refused, nothing ran.
                const std::string d =
                    fast[i].status.empty() ? "the options were refused" : difference(fast[i], reference[i]);
                if (!d.empty())
                    found.push_back(prefix + "chunk \"" + show(chunks[i].bytes) + "\" at "
                                    + std::to_string(chunks[i].at) + ": " + d);
            }
            for (const std::string &d :
                 {first_difference("standard output", fast_streams.first, reference_streams.first),
                  first_difference("standard error", fast_streams.second, reference_streams.second)})
                if (!d.empty() && found.size() < max_reported)
                    found.push_back(prefix + d);
        }
    }
    return found;
}

} // namespace agreement
