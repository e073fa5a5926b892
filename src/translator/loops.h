// The fast text loops and their contract.
//
// A loop is given a span of the chunk, [from, to), of bytes it may take,
// and the output position out in output_buffer, all as positions in the
// buffers (so that the compiler sees that the output never overlaps the
// input, and keeps input bytes in registers across the stores). It looks ahead past to,
// up to the buffer end, only where the byte-by-byte translator's readers
// do (diacritics, numbers, the letter after "*"). It takes bytes while
// every decision they need is one that its tables (built from rules.h) or
// the rule functions give at once, and it stops, leaving the rest to the
// byte-by-byte translator, at the first byte that needs anything more, or
// where the output buffer might not keep room for the next character. It
// returns where it stopped in the input, where its output ends, and why.
//
// The state a loop may change, beside output_buffer from out on: the
// quotation toggles (toggle_quotation); with line starts, everything a
// line start changes (line_start.h: level z and the decoder's level and
// command, line_starts, start_new_line, the text state of a line start,
// and the -X/-Y memory of the prefix); the Roman loop also sets accents to
// 0 after a letter, as the diacritic reader leaves it. It reads the
// options, book_change and text_paths. It does not move iptr, and optr only
// where a line start with a prefix goes through open_line_at; its caller
// sets both from the result.
//
// Ahead of the Greek loop's pair steps a window kernel may run (contract
// in kernels/kernels.h): it enters where the loop could start (nothing
// held back), reads no further than the loop's room, and hands back at a
// byte where the pair loop starts as at its own start. greek_loop then
// gives the pair loop a segment of PAIR_SEGMENT bytes (or up to its first
// rule byte) and the kernel the rest, in turn; the result is the one this
// contract describes, whichever of them took the bytes. With prefixed line
// starts the kernel has the loop's own line-start step write each line
// start of an ordinary line (through prefixed_line_writer) and goes on
// after it; the kernel's line starts and the pair loop's share the run's
// kept line start, so that it is built once a run, as without the kernel.
//
// The Roman loop runs the Roman window kernel (kernels/kernels.h), when
// one is in use, wherever it would take ordinary bytes itself: at its
// start and after each line start it takes. The kernel reads whole windows
// before the loop's limit (and with plain line starts the byte after
// each), takes ordinary bytes and plain line starts, and hands back at the
// first byte that the Roman table leaves to the translator, or where less
// than a window is left; the loop's own steps go on from there, and
// whatever the loop does after its steps (a letter given back before a
// diacritic, accents, the line starts) it does for the kernel's bytes too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "line_start.h"
#include "state.h"
#include "utf8.h"
#include "translator/kernels/kernels.h"
#include "translator/tables.h"

// Why a loop stopped.
enum class loop_stop : uint8_t {
    rule_byte, // at a byte that the byte-by-byte translator must take
    limit,     // at the end of the span, or where the output room ends
};

// Positions in input_buffer and output_buffer (small enough to come back
// in registers).
struct loop_result {
    int32_t next; // the first byte not taken
    int32_t out;  // the end of the output written
    loop_stop stop;
};

inline loop_result result_of_loop(const unsigned char *next, char *out, const unsigned char *limit)
{
    return {static_cast<int32_t>(next - input_buffer), static_cast<int32_t>(out - output_buffer),
            next < limit ? loop_stop::rule_byte : loop_stop::limit};
}

// The Greek loop: state GREEK, no overlay open. -U chooses the vowel forms
// (and --nfd their decomposed forms, nfd_from_decomposed_forms);
// line_mode (LINES_NONE, LINES_PLAIN, LINES_PREFIXED) whether and how it
// takes the line starts of next-line codes.
loop_result greek_loop(int32_t from, int32_t to, int32_t out, int32_t line_mode);

// The window kernel that the Greek loop runs with the options of the run
// (text_paths.greek_windows), nullptr when none.
greek_window_kernel greek_loop_kernel();

// The Roman loop: state ROMAN, no overlay open; line_mode as above (only
// with -r, where a line start leaves the text Roman).
loop_result roman_loop(int32_t from, int32_t to, int32_t out, int32_t line_mode);

// ---------------------------------------------------------------------------
// What both loops use
// ---------------------------------------------------------------------------

// Writes a UTF-8 form at out (room for UTF8_MAX bytes); returns the end.
inline char *put_form(char *out, const utf8_form &form)
{
    std::memcpy(out, form.bytes.data(), UTF8_MAX);
    return out + form.length;
}

// Writes a decomposed form at out (room for DECOMPOSED_MAX bytes); returns
// the end.
inline char *put_form(char *out, const decomposed_form &form)
{
    std::memcpy(out, form.bytes.data(), DECOMPOSED_MAX);
    return out + form.length;
}

// Writes 4 bytes of a table entry at out (room for 4 bytes).
inline void put_bytes(char *out, uint32_t bytes) { std::memcpy(out, &bytes, sizeof bytes); }

// The room of a loop: it takes bytes up to limit, before which the output
// buffer keeps room for `reserve` bytes after PLAIN_FORM_MAX bytes for
// every input byte (every character takes at least one input byte and
// writes at most PLAIN_FORM_MAX bytes), and never the buffer's last byte,
// so that the byte after the current one is always there. spare is the
// room beyond limit, in input bytes of PLAIN_FORM_MAX output bytes.
struct loop_room {
    const unsigned char *limit;
    int32_t spare;
};

inline loop_room room_of_loop(const unsigned char *from, const unsigned char *to, const char *out, int32_t reserve)
{
    const int32_t start = static_cast<int32_t>(from - input_buffer);
    const int32_t room = OUTPUT_SIZE - reserve - static_cast<int32_t>(out - output_buffer);
    if (room < 0)
        return {from, 0};
    const int32_t reach = start + room / PLAIN_FORM_MAX;
    const int32_t stop = std::min({static_cast<int32_t>(to - input_buffer), reach, INPUT_LAST});
    return {input_buffer + stop, reach - stop};
}

// A kept line start takes up to KEPT_LINE_MAX output bytes: this much of
// the spare room.
inline constexpr int32_t KEPT_LINE_COST = (KEPT_LINE_MAX + PLAIN_FORM_MAX - 1) / PLAIN_FORM_MAX;
