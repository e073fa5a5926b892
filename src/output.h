// The output buffer and everything that writes into it or out of it: the
// UTF-8 encoder, output_string, and the write-out to the output descriptor
// (through the normaliser with --nfc and --nfd).
//
// Who may move output_buffer. The bytes of the buffer stay where they are
// written until write_output_buffer empties it: it writes out what is left
// of [0, optr) and sets optr to 0, so that every position held in the
// buffer is void after it. It is called
//   - by the driver between two scans of the block scanner, and
//   - by the encoder (append_utf8, output_form, output_utf, output_utf2,
//     output_string) when a character might not fit.
// write_earlier_output, which a message calls so that it follows the text
// converted before the current scan (the number reader, an unknown item in
// a -Z format), writes bytes out but moves none: a position taken before
// it is valid after it. Code that holds a position in the buffer across a
// call that may encode therefore either re-reads optr after the call, or
// first makes sure the room that the call can use is free, so that the
// buffer cannot fill inside it (the text loops: room_of_loop, and the room
// they check before open_line_at).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "decomposed_forms.h"
#include "normalise.h"
#include "output_file.h"
#include "state.h"
#include "utf8.h"

// Writes what output_buffer holds and has not been written to output_fd,
// and empties the buffer (optr = 0). Returns 0, or -1 after a failed write
// (reported, and write_failed set).
int32_t write_output_buffer();
// Writes the part of output_buffer that was converted before the current
// scan of the chunk (output_earlier bytes), so that a message printed now
// follows it, as it did when the buffer was written after every scan. The
// bytes stay in place (output_written counts them), and so do all others.
void write_earlier_output();

// Output that the driver keeps in output_buffer between scans: it writes
// the buffer once fewer bytes than this are left free.
inline constexpr int32_t OUTPUT_BATCH_ROOM = 65536;
// The same with --nfc and --nfd: the buffer is written once it holds more.
inline constexpr int32_t NORMAL_BATCH_SIZE = 65536;

// Copies a UTF-8 form into output_buffer at position out, which must leave
// room for UTF8_MAX bytes, and returns the position after it. All four
// bytes are copied whatever the length; only length of them count.
inline int32_t put_utf8(int32_t out, const utf8_form &form)
{
    std::memcpy(output_buffer + out, form.bytes.data(), UTF8_MAX);
    return out + form.length;
}

// Appends a UTF-8 form to output_buffer, writing the buffer out first when
// a 4-byte form might not fit.
inline void append_utf8(const utf8_form &form)
{
    if (optr > OUTPUT_SIZE - UTF8_MAX)
        write_output_buffer();
    optr = put_utf8(optr, form);
}

// The overlay step after a character: the mark of the open overlay, if
// any, noted for the normaliser.
inline void output_overlay_mark()
{
    if (quasi_bracket_code != 0) {
        note_unnormalised(optr);
        append_utf8(utf8_form_of(quasi_bracket_code));
    }
}

// output_utf of a character whose form is already known.
inline void output_form(const utf8_form &form)
{
    append_utf8(form);
    output_overlay_mark();
}

// output_utf of a character in its NFD form (a letter and its marks, for
// --nfd): the bytes of the form, then the overlay mark once after them, as
// after the one character it stands for.
inline void output_decomposed(const decomposed_form &form)
{
    if (optr > OUTPUT_SIZE - DECOMPOSED_MAX)
        write_output_buffer();
    std::memcpy(output_buffer + optr, form.bytes.data(), DECOMPOSED_MAX);
    optr += form.length;
    output_overlay_mark();
}

// Appends a code point in UTF-8 to output_buffer, then the overlay mark
// while an overlay is open. Writes the buffer out when it is full.
inline void output_utf(int32_t code_point)
{
    output_form(utf8_form_of(code_point));
}

// The same encoder without the overlay step.
inline void output_utf2(int32_t code_point)
{
    append_utf8(utf8_form_of(code_point));
}

// Each byte of text, as a signed 8-bit value, through output_utf.
void output_string(const char *text);
