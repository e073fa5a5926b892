// The descriptor that the converted text goes to (output_fd): the write
// that the output buffer and the normaliser both end in.
#pragma once

#include <cstdint>

// Writes count bytes of text to output_fd, whole. Returns 0, or -1 after a
// failed write (reported, and write_failed set).
int32_t write_output_text(const char *text, int32_t count);

// The system error report: what, ": ", the system's description of errno
// and a line feed, on error_stream.
void report_system_error(const char *what);
