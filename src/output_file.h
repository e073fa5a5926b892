// The descriptor that the converted text goes to (output_fd): the write
// that the output buffer and the normaliser both end in.
#pragma once

#include <cstdint>

// Where converted text goes instead of output_fd when the state's
// output_sink points at one (the library's conversions): every piece that
// write_output_text is given, in order, with the converter's own thread.
// The bytes are valid only during the call, which must not fail.
struct output_text_sink {
    void (*take)(void *context, const char *text, int32_t count);
    void *context;
};

// Writes count bytes of text to output_fd, whole (or hands them to
// output_sink, when set). Returns 0, or -1 after a
// failed write (reported, and write_failed set).
int32_t write_output_text(const char *text, int32_t count);

// The system error report: what, ": ", the system's description of errno
// and a line feed, on error_stream.
void report_system_error(const char *what);
