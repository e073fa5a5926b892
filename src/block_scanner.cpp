// The block scanner: the walk over a chunk that alternates between ID-code
// runs, which go to the decoder, and text runs, which go to the translator
// after the line start that an ID-code run calls for.
#include <cstdio>

#include "block_scanner.h"

#include "line_start.h"
#include "id_code.h"
#include "state.h"
#include "translator/kernels/kernels.h"
#include "translator/loops.h"
#include "translator/translator.h"

void choose_text_paths()
{
    text_path_choice &paths = text_paths;
    paths.fast_codes = fast_paths && !opt_debug_cit && !opt_verbose;
    paths.simple_lines = line_start_is_simple();
    // The Greek text loop may take the ordinary line start itself: as a
    // line feed alone, or with what the options print (and where, with -r,
    // the text state changes to Roman, it stops after the line start).
    paths.greek_line_starts = !paths.fast_codes                      ? LINES_NONE
                              : paths.simple_lines && !opt_roman ? LINES_PLAIN
                                                                 : LINES_PREFIXED;
    // The Roman loop only with -r, where a line start leaves the text
    // Roman (without it a line start turns the text Greek).
    paths.roman_line_starts = !paths.fast_codes || !opt_roman ? LINES_NONE
                              : paths.simple_lines            ? LINES_PLAIN
                                                              : LINES_PREFIXED;
    // Line records are cut at every line start, which open_line reports:
    // the loops take each line start as one with a prefix, through
    // open_line, and no line start is kept (a kept one is a copy that
    // passes open_line by).
    const bool records = record_sink != nullptr;
    if (records) {
        paths.greek_line_starts = paths.greek_line_starts == LINES_NONE ? LINES_NONE : LINES_PREFIXED;
        paths.roman_line_starts = paths.roman_line_starts == LINES_NONE ? LINES_NONE : LINES_PREFIXED;
    }
    paths.keep_greek_lines = paths.greek_line_starts == LINES_PREFIXED && !records && line_start_can_be_kept(GREEK);
    paths.keep_roman_lines = paths.roman_line_starts == LINES_PREFIXED && !records && line_start_can_be_kept(ROMAN);
    // The window kernel is chosen once per process, at the first run; the
    // loops' kernels once per run.
    text_kernel_in_use();
    paths.greek_windows = greek_loop_kernel();
    paths.roman_windows = roman_window_kernel_in_use();
    paths.chosen = true;
}

namespace {

// An ID-code run at iptr through the decoder (with -r the text state turns
// Roman first). Returns the decoder's result; the next text byte opens a
// line.
int32_t scan_id_codes(int32_t end)
{
    if (opt_roman)
        betastate = ROMAN;
    // The decoder may move any level: the next record's citation is read
    // whole.
    record_citation_kept = 0;
    const int32_t result = id_code(end - iptr);
    if (result == -1 && opt_verbose)
        std::fprintf(message_stream, "\nmorva: EOF while processing id code");
    if (result == -2 && opt_verbose)
        std::fprintf(message_stream, "\nmorva: book change request");
    start_new_line = 1;
    return result;
}

} // namespace

// Walks the chunk from iptr: NUL bytes are skipped, a byte of 0x80 or above
// (or the rest of an ID code cut by the previous chunk end) goes to the
// ID-code decoder, and a text byte to the translator, after the line start
// when an ID-code run came before it. The output buffer never overflows
// here: output_utf writes it out whenever it fills.
int32_t process_beta(int32_t size)
{
    if (!text_paths.chosen)
        choose_text_paths();
    int32_t result = 0;
    const int32_t end = iptr + size;
    if (opt_verbose)
        std::fprintf(message_stream, "\n\nmorva: process_beta - %d bytes, iptr = %4.4x, iptr_max = %4.4x", size, iptr, end);
    while (iptr <= INPUT_LAST && iptr < end) {
        const int32_t byte = input_buffer[iptr];
        if (is_id_code_byte(byte) || id_pending_count > 0) {
            if (text_paths.fast_codes && take_next_line_code(end)) {
                // The text byte follows: the line starts at once.
                open_line();
                beta_code(end - iptr);
                continue;
            }
            const int32_t before = iptr;
            result = scan_id_codes(end);
            if (result == -1 || result == -2)
                break;
            // The decoder takes no code while the output buffer is full
            // (ID_OUTPUT_FULL): the scan ends here, the driver writes the
            // buffer out and calls again for the rest.
            if (iptr == before)
                break;
        } else if (byte == 0) {
            iptr++;
        } else {
            if (start_new_line)
                open_line();
            beta_code(end - iptr);
        }
    }
    if (opt_verbose)
        std::fprintf(message_stream, "\nmorva: iptr - %4.4x, optr - %4.4x ", iptr, optr);
    return result;
}
