// The Roman loop: the bytes of Roman text that the translator would write
// one by one as fixed characters or letters without diacritics, a window
// at a time by the Roman window kernel when one is in use, else (and for
// the rest of a window) two at a time from the Roman table of tables.h,
// and (with -r) the line starts of next-line codes between them. Contract
// in loops.h.
#include "line_start.h"
#include "state.h"
#include "translator/kernels/kernels.h"
#include "translator/loops.h"
#include "translator/rules.h"
#include "translator/tables.h"

namespace {

// The position of the loop: the input at p (the run began at start and
// the loop takes bytes before limit), the output at out.
struct roman_cursor {
    const unsigned char *p;
    const unsigned char *start;
    const unsigned char *limit;
    char *out;
};

// Ordinary bytes from p, two at a time while neither stops the loop; of
// two where one does, the first is taken without a branch when it may be.
// Then the last byte before the limit, when it is ordinary.
[[gnu::always_inline]] inline void take_plain_bytes(roman_cursor &c)
{
    const std::array<uint32_t, 256> &bytes = roman_plain.bytes;
    const std::array<uint8_t, 256> &codes = roman_plain.code;
    const unsigned char *p = c.p;
    char *out = c.out;
    // The last byte the pairs may start at (the loop never starts at the
    // chunk's first byte, so limit is past it).
    const unsigned char *const last = c.limit - 1;
    while (p < last) {
        const uint32_t first_code = codes[p[0]];
        const uint32_t second_code = codes[p[1]];
        if ((first_code | second_code) > PLAIN_FORM_MAX) {
            const bool first_ordinary = first_code <= PLAIN_FORM_MAX;
            put_bytes(out, bytes[p[0]]);
            out += first_ordinary ? first_code : 0;
            p += first_ordinary;
            break;
        }
        put_bytes(out, bytes[p[0]]);
        out += first_code;
        put_bytes(out, bytes[p[1]]);
        out += second_code;
        p += 2;
    }
    if (p == last && codes[*p] <= PLAIN_FORM_MAX) {
        put_bytes(out, bytes[*p]);
        out += codes[*p];
        p++;
    }
    c.p = p;
    c.out = out;
}

// The window kernel's turn (kernels.h): it takes the ordinary bytes from p
// in whole windows before the loop's limit, and the plain line starts when
// the loop takes them; the loop's own steps go on where it stopped.
[[gnu::always_inline]] inline void take_plain_windows(roman_cursor &c, roman_window_kernel kernel, bool plain_lines,
                                                      int32_t &line_count)
{
    const kernel_cursor k = kernel(c.p, c.limit, c.out, plain_lines);
    c.p = k.p;
    c.out = k.out;
    line_count += k.line_starts;
}

// True when p holds a lone next-line code before a text byte, as
// take_next_line_code and open_line take it.
[[gnu::always_inline]] inline bool at_plain_line_code(const roman_cursor &c)
{
    return c.p + 1 < c.limit && is_lone_next_line_code(c.p[0], c.p[1]);
}

// Where the loop ends: a letter followed by what the diacritic reader
// would take goes back to the translator, which writes it with its marks
// (its form is its one byte); after the letters written here, accents is
// 0, as get_accents leaves it after a letter without diacritics.
[[gnu::always_inline]] inline void finish_letters(roman_cursor &c)
{
    if (c.p > c.start && is_letter(c.p[-1]) && roman_accent_steps.step[*c.p] != END_OF_ACCENTS) {
        c.p--;
        c.out--;
    }
    for (const unsigned char *q = c.p; q > c.start;)
        if (is_letter(*--q)) {
            accents = 0;
            break;
        }
}

// With line records: the next-line code at p (lone, before a text byte)
// opens its line through open_line_at, which cuts the records, when the
// longest line start fits; the limit then follows the output's new room.
// False, with nothing done, when it does not fit.
[[gnu::noinline]] bool open_record_line(roman_cursor &c, const unsigned char *to, int32_t &spare)
{
    if (output_buffer + OUTPUT_SIZE - c.out < OPEN_LINE_ROOM + UTF8_MAX)
        return false;
    c.p++;
    next_line_step();
    c.out = open_line_at(c.out);
    const loop_room room = room_of_loop(c.p, to, c.out, UTF8_MAX);
    c.limit = room.limit;
    spare = room.spare;
    return true;
}

// The loop of one way of taking line starts, with the window kernel
// (Windows) or without it, where the loop is as it was before there were
// kernels.
template <int32_t LineMode, bool Windows>
[[gnu::noinline]] loop_result run_roman_loop(int32_t from_position, int32_t to_position, int32_t out_position,
                                             roman_window_kernel kernel)
{
    const unsigned char *const from = input_buffer + from_position;
    const unsigned char *const to = input_buffer + to_position;
    char *const out = output_buffer + out_position;
    const loop_room room = room_of_loop(from, to, out, UTF8_MAX);
    roman_cursor c{from, from, room.limit, out};
    int32_t spare = room.spare;
    kept_line_start kept{false, 0, {}};
    if (LineMode == LINES_PREFIXED && text_paths.keep_roman_lines)
        prepare_kept_line_start(kept);
    // A work header is due at the next line start: the block scanner
    // writes it.
    const bool lines = LineMode != LINES_NONE && book_change == 0;
    bool kept_lines_taken = false;
    int32_t plain_lines = 0;
    for (;;) {
        // Where the kernel stopped at a byte that the table leaves to the
        // translator, or at the limit, the loop's own steps would stop at
        // once.
        if constexpr (Windows)
            take_plain_windows(c, kernel, LineMode == LINES_PLAIN && lines, plain_lines);
        if (!Windows || (c.p < c.limit && roman_plain.code[*c.p] <= PLAIN_FORM_MAX))
            take_plain_bytes(c);
        if (!lines || !at_plain_line_code(c))
            break;
        if constexpr (LineMode == LINES_PLAIN) {
            *c.out++ = PLAIN_LINE_START;
            plain_lines++;
        } else if (kept.ready && spare >= KEPT_LINE_COST) {
            c.out = put_kept_line_start(c.out, kept);
            spare -= KEPT_LINE_COST;
            kept_lines_taken = true;
        } else if (record_line_is_usual()) {
            // One byte for the code's one: the room stays as it was.
            next_line_step();
            c.out = open_usual_record_line(c.out);
        } else {
            if (record_sink == nullptr || !open_record_line(c, to, spare))
                break;
            continue;
        }
        c.p++;
    }
    finish_letters(c);
    if constexpr (LineMode == LINES_PLAIN)
        take_loop_line_starts(plain_lines);
    if (kept_lines_taken)
        start_new_line = 0;
    return result_of_loop(c.p, c.out, c.limit);
}

// The loop of one way of taking line starts, without the kernel.
loop_result roman_steps_alone(int32_t from, int32_t to, int32_t out, int32_t line_mode)
{
    switch (line_mode) {
    case LINES_NONE: return run_roman_loop<LINES_NONE, false>(from, to, out, nullptr);
    case LINES_PLAIN: return run_roman_loop<LINES_PLAIN, false>(from, to, out, nullptr);
    default: return run_roman_loop<LINES_PREFIXED, false>(from, to, out, nullptr);
    }
}

// The same with the run's window kernel.
[[gnu::noinline]] loop_result roman_steps_with_windows(int32_t from, int32_t to, int32_t out, int32_t line_mode,
                                                       roman_window_kernel kernel)
{
    switch (line_mode) {
    case LINES_NONE: return run_roman_loop<LINES_NONE, true>(from, to, out, kernel);
    case LINES_PLAIN: return run_roman_loop<LINES_PLAIN, true>(from, to, out, kernel);
    default: return run_roman_loop<LINES_PREFIXED, true>(from, to, out, kernel);
    }
}

} // namespace

loop_result roman_loop(int32_t from, int32_t to, int32_t out, int32_t line_mode)
{
    // The kernel the run chose, if any (choose_text_paths).
    if (text_paths.roman_windows != nullptr)
        return roman_steps_with_windows(from, to, out, line_mode, text_paths.roman_windows);
    return roman_steps_alone(from, to, out, line_mode);
}
