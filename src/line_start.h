// The line start and the ID code of an ordinary line, in one place: what
// command 0 does to a level, the step of one next-line code, the count of
// many, and the text that opens an output line. The block scanner and both
// text loops take every line start through these functions.
#pragma once

#include <cstdint>
#include <cstring>

#include "state.h"

// Command 0 on a level: the number moves on by one when the level has no
// text, stopping at the largest signed 32-bit number (as getnum does);
// otherwise the code of the text's last character moves on by one, and a
// character that wraps round to NUL ends the text there (so that the next
// step on a text that is now empty counts the number).
inline void advance_citation(int32_t level)
{
    char *text = citation[level];
    if (text[0] == '\0') {
        if (icitation[level] < INT32_MAX)
            icitation[level]++;
        return;
    }
    const std::size_t length = std::strlen(text);
    text[length - 1] = static_cast<char>(static_cast<unsigned char>(text[length - 1]) + 1);
}

// One next-line code, the lone byte LEAD_NEXT_LINE: command 0 on level z,
// which has no inner levels to reset, exactly as the ID-code decoder runs it.
inline void next_line_step()
{
    id_command = 0;
    id_level = LEVEL_Z;
    advance_citation(LEVEL_Z);
}

// The ID code of an ordinary line: the lone byte LEAD_NEXT_LINE followed
// by a text byte, at which the line starts. A NUL or another ID byte after
// it makes a longer ID-code run, which the decoder takes.
constexpr bool is_lone_next_line_code(int32_t code, int32_t next)
{
    return code == LEAD_NEXT_LINE && next != 0 && next < 0x80;
}

// The whole text of a line start when the options give it no prefix and
// no work header or overlay mark is due (line_start_is_simple()).
inline constexpr char PLAIN_LINE_START = '\n';

// count next-line codes: what count single steps leave, step by step while
// level z has a text, the steps of the number at once.
void next_line_steps(int32_t count);

// True when the options give every line start a line feed and no citation
// prefix (citation_prefix would return an empty text).
bool line_start_is_simple();

// Opens a new output line: the work header after a work citation (with
// -a/-b/-c/-d), a line feed (none with -N), the citation prefix; then the
// text state of a line start. Every line start of every path counts in
// line_starts.
void open_line();

// open_line for a text loop that keeps its output position in out: the
// line start is written there and the position after it returned. The
// caller leaves room for the longest line start (OPEN_LINE_ROOM bytes
// free after out) and has no work header due, so that the buffer cannot
// fill and be emptied inside: out and every position before it stay
// valid (a message of the prefix writes earlier output out, which moves
// nothing; see output.h).
inline constexpr int32_t OPEN_LINE_ROOM = 1 + OUTBUF_SIZE;
char *open_line_at(char *out);

// With line records, the line start of a lone next-line code is the
// usual one when a record is open, the options give the plain line start
// (line_start_is_simple) and no work header or overlay mark is due: its
// text is PLAIN_LINE_START alone, and open_usual_record_line writes it.
inline bool record_line_is_usual()
{
    return record_sink != nullptr && record_phase == RECORD_OPEN && text_paths.simple_lines && book_change == 0
           && quasi_bracket_code == 0;
}

// open_line_at for the usual line start with line records, after the
// step of its next-line code: the line feed at out, the state of a line
// start, and the open record closed where the line feed begins and the
// line's record opened after it, in one step (turn_line_record). Returns
// the position after it. It writes one byte, as the next-line code took
// one, so that a text loop's room stays as it was.
char *open_usual_record_line(char *out);

// The line starts of count next-line codes that a text loop took, each
// followed by a text byte and written by the loop: as a bare line feed
// (the options give no prefix), or as a copy of the kept line start
// (copy_kept_line_start, where level z has no text). The ID steps and the
// count of line starts.
void take_loop_line_starts(int32_t count);

// The block scanner's fast path for the ID code of an ordinary line: the
// lone byte LEAD_NEXT_LINE followed by a text byte, with no code held from
// the chunk before. Takes the step and returns true with iptr on the text
// byte; false, with nothing done, when the decoder must take the byte.
// Only without -C and -V, whose traces the decoder prints.
bool take_next_line_code(int32_t end);

// ---------------------------------------------------------------------------
// The kept next line start
// ---------------------------------------------------------------------------
//
// When the options' prefix ends in the number of level z (no text) and a
// tab, the line start of the next next-line code of a text run is the one
// before with that number one higher: a text loop keeps it and copies it,
// KEPT_LINE_MAX bytes at once (only length of them count). Numbers of ten
// digits are never kept, so that a kept number can never pass the point
// where the step stops counting.
inline constexpr int32_t KEPT_LINE_MAX = 32;
inline constexpr int32_t KEPT_NUMBER_LIMIT = 999999999;

struct kept_line_start {
    bool ready;     // bytes hold the next line start
    int32_t length; // the line feed (none with -N) and the prefix
    alignas(16) char bytes[KEPT_LINE_MAX];
};

// True when the options' prefix can be kept in a run of the given text
// state (the state that a line start leaves must be that state).
bool line_start_can_be_kept(int32_t state);

// The kept line start for the next next-line code, from the citation table
// as it stands (before that code), when z qualifies and no header is due.
void prepare_kept_line_start(kept_line_start &kept);

// After open_line_at wrote the line start [line, end): keeps it, one
// number higher, when z qualifies.
void keep_line_start(kept_line_start &kept, const char *line, const char *end);

// Moves the number in the kept bytes on by one; not ready any more when
// it would take one more digit.
void carry_kept_number(kept_line_start &kept);

// The kept bytes one number higher (the number's last digit is the byte
// before the tab).
inline void bump_kept_number(kept_line_start &kept)
{
    char &last = kept.bytes[kept.length - 2];
    if (last != '9') [[likely]]
        ++last;
    else
        carry_kept_number(kept);
}

// The text of one line start from the kept bytes at out (room for
// KEPT_LINE_MAX bytes), and the kept bytes one number higher; the step of
// its next-line code and the count are the caller's (a window kernel
// counts its copies, and take_loop_line_starts takes them). Returns the
// position after it.
inline char *copy_kept_line_start(char *out, kept_line_start &kept)
{
    std::memcpy(out, kept.bytes, KEPT_LINE_MAX);
    out += kept.length;
    bump_kept_number(kept);
    return out;
}

// One line start from the kept bytes at out (room for KEPT_LINE_MAX
// bytes): its text, the step of its next-line code and the count.
// Returns the position after it.
inline char *put_kept_line_start(char *out, kept_line_start &kept)
{
    next_line_step();
    line_starts++;
    return copy_kept_line_start(out, kept);
}
