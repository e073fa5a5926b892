// The window kernels: vector code ahead of the text loops' byte steps,
// compiled for each instruction set that pays (Google Highway's per-target
// compilation) and chosen once, at the first run, for the processor at
// hand. The pair loop (greek_loop.cpp) is the reference they agree with.
//
// Contract of a Greek window kernel (extends loops.h):
//   - It is entered at p where the Greek loop may start: state GREEK, no
//     overlay open, no --lower-case, nothing held back, every byte before p
//     taken (p is never a chunk's first byte). It treats the bytes before p as unknown.
//   - It reads the bytes [p, limit] (limit itself included, as look-ahead),
//     never beyond, where limit is the end of the loop's room (room_of_loop
//     with KERNEL_STORE), so that it writes at most PLAIN_FORM_MAX bytes per
//     byte taken and may store up to KERNEL_STORE bytes past them.
//   - It takes whole windows of bytes while each is a fixed character, a
//     vowel with a run of at most three diacritics (NUL included) that ends
//     in the window, "S" whose form the next byte decides, or, with
//     plain_lines, LEAD_NEXT_LINE followed by a text byte; all as the
//     rule functions and the tables built from them give.
//   - With the decomposed forms of --nfd (forms.marks_by_byte,
//     nfd_from_decomposed_forms) it writes each letter bare and each
//     diacritic as its mark, a capital's letter at its "*": so it takes a
//     vowel's run only where the run is in canonical order and the set
//     decomposes into the letter and those marks, and no capital with
//     diacritics after the letter or of a letter that is no vowel; the
//     rest it leaves to the pair loop, as the bytes that need the rules.
//   - With prefixed_lines (line starts with a prefix; plain_lines is then
//     false), at LEAD_NEXT_LINE followed by a text byte, every byte before
//     it taken and written, it writes the line start and goes on at the
//     text byte as at its own start (the bytes before count as unknown):
//     while the run's kept line start is ready and the spare room allows,
//     it copies that itself (copy_kept_line_start, KEPT_LINE_COST of the
//     spare room each) and counts the copy; otherwise it calls
//     prefixed_lines->write, with the copies counted so far, and goes on
//     with the limit and the spare room that write set; where write
//     returns false it hands back at the p that write left.
//   - It hands back at a clean cut: the first byte not taken is no
//     diacritic, and the byte before it is settled (nothing held back), so
//     that the pair loop starts there as at its own start.
//   - It changes nothing but output_buffer from out on and, with
//     prefixed_lines, the kept line start; it returns the plain line
//     starts it wrote, or the kept line starts it copied since the last
//     call of write, which the caller takes (take_loop_line_starts).
#pragma once

#include <cstdint>

// The kernels that can be compiled in; "off" is the pair loop alone.
enum class text_kernel : uint8_t { off, sse4, avx2, avx512, avx512vbmi2 };
inline constexpr int32_t TEXT_KERNEL_COUNT = 5;

// The room a kernel needs past the forms it writes: a whole vector may be
// stored where fewer bytes are kept.
inline constexpr int32_t KERNEL_STORE = 64;

// Where a kernel stopped and the line starts it wrote.
struct kernel_cursor {
    const unsigned char *p;
    char *out;
    int32_t line_starts;
};

// The line starts with a prefix of a Greek kernel's run. kept is the
// run's kept line start (line_start.h), which the kernel copies itself
// while it is ready (never, where the options keep none) and spare, the
// spare room past the limit that the kernel is given (room_of_loop),
// allows. write is the
// Greek loop's own step for a prefixed line start (the kept line start,
// else open_line_at), which the kernel calls at a lone next-line code
// when it copies no kept one, and goes on after. It first takes the
// at.line_starts copies that the kernel made before (take_loop_line_starts;
// at.line_starts is then 0), so that the citation table is up to date;
// then it writes the line start of the code at at.p, moves at.p past the
// code and at.out past the line start, and sets limit and spare to the
// room that is left (room_of_loop with KERNEL_STORE); it returns false
// where the kernel hands back at at.p: before the code, with nothing
// written, when the line start cannot be written there (no room, a work
// header due), or after it when the line start left the text Roman. The
// loop's own state follows it (loops.h).
struct kept_line_start;
struct prefixed_line_writer {
    kept_line_start *kept;
    int32_t spare;
    bool (*write)(prefixed_line_writer &self, kernel_cursor &at, const unsigned char *&limit, int32_t &spare);
};

struct window_form_table;
using greek_window_kernel = kernel_cursor (*)(const unsigned char *p, const unsigned char *limit, char *out,
                                              const window_form_table &forms, bool plain_lines,
                                              prefixed_line_writer *prefixed_lines);

// Contract of the Roman window kernel (extends loops.h; roman_loop.cpp
// runs it ahead of its own steps, which stay the reference):
//   - It is entered at p where the Roman loop takes its ordinary bytes:
//     state ROMAN, no overlay open, every byte before p taken and written.
//     It reads no byte before p.
//   - It reads whole windows before limit, the Roman loop's limit
//     (room_of_loop), and with plain_lines the byte after each; it writes
//     at most PLAIN_FORM_MAX bytes per byte taken, and stores a whole
//     window only where the output keeps room for PLAIN_FORM_MAX bytes for
//     each of the window's bytes, which the limit promises.
//   - It takes the bytes that roman_plain writes at once (roman_byte_is_plain:
//     letters, blanks, digits, punctuation, in the forms of that table),
//     and, with plain_lines, LEAD_NEXT_LINE followed by a text byte before
//     limit (is_lone_next_line_code) as PLAIN_LINE_START. It stops at the
//     first other byte (a code character, "-", a Roman diacritic, NUL, any
//     other byte with the high bit set), or where less than a window is left.
//   - It hands back there, and the Roman loop goes on as after its own
//     steps: it takes the bytes of the last part window and the line starts
//     with a prefix, gives back a letter that a diacritic follows and
//     clears accents.
//   - It changes nothing but output_buffer from out on; it returns the
//     plain line starts it wrote, which the caller takes
//     (take_loop_line_starts).
using roman_window_kernel = kernel_cursor (*)(const unsigned char *p, const unsigned char *limit, char *out,
                                              bool plain_lines);

// Contract of the NFD window kernel (the --nfd output under -V, where the
// converter writes its plain forms, normalise.cpp):
//   - It is entered at p, a character's first byte, of the converted text
//     [p, end), and writes the text's NFD into out: the characters of the
//     Greek blocks through the table of decomposed_forms.h, every other
//     byte as it is; exactly what the table loop of normalise.cpp writes.
//   - It reads no byte at or past end and writes no byte at or past
//     out_end; it stops while fewer than two windows and three bytes are
//     left, or too little room, and returns where it stopped: at a
//     character's first byte, the output up to there written.
struct nfd_cursor {
    const unsigned char *p;
    char *out;
};

using nfd_window_kernel = nfd_cursor (*)(const unsigned char *p, const unsigned char *end, char *out,
                                         const char *out_end);

// The kernel's name as the environment variable MORVA_KERNEL and the
// benchmark name it: off, sse4, avx2, avx512, avx512vbmi2.
const char *text_kernel_name(text_kernel kernel);

// True when the kernel is compiled in and the processor runs it.
bool text_kernel_available(text_kernel kernel);

// The kernel in use, chosen at the first call (dispatch.cpp): the one that
// MORVA_KERNEL names ("best": the best available), else the best of those
// that measure faster than the pair loop (AVX-512 with VBMI2), else off.
text_kernel text_kernel_in_use();

// The test hook: uses kernel from now on; false (nothing changed) when it
// is not available.
bool use_text_kernel(text_kernel kernel);

// The Greek window kernel in use, nullptr when off.
greek_window_kernel greek_window_kernel_in_use();

// The Greek kernel compiled for a target, nullptr when it is not compiled
// in (greek_window.cpp).
greek_window_kernel greek_window_for(text_kernel kernel);

// The Roman kernel in use, nullptr when none: the kernel that
// MORVA_KERNEL or the test hook chose; without a choice, the best
// available, since it measures faster than the Roman loop alone
// (bench/results.md).
roman_window_kernel roman_window_kernel_in_use();

// The Roman kernel compiled for a target, nullptr when it is not compiled
// in (roman_window.cpp).
roman_window_kernel roman_window_for(text_kernel kernel);

// The NFD kernel in use, nullptr when none: the kernel that MORVA_KERNEL
// or the test hook chose; without a choice, the best available, since it
// measures faster than the table loop alone (bench/results.md).
nfd_window_kernel nfd_window_kernel_in_use();

// The NFD kernel compiled for a target, nullptr when it is not compiled in
// (nfd_window.cpp).
nfd_window_kernel nfd_window_for(text_kernel kernel);

// The kernel in use, as a text_kernel value; -1 until the first choice.
// Process-wide (state.cpp) and kept by reset_state: like the processor, it
// holds for every run of the process.
extern int32_t text_kernel_choice;
// 1 when MORVA_KERNEL or the test hook chose the kernel, 0 when the
// default did (process-wide like text_kernel_choice, state.cpp).
extern int32_t text_kernel_named;
