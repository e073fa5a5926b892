// The conversion driver (driver.cpp): opens the files, reads the input in
// chunks, has the block scanner convert them, writes the output buffer out
// and, with -W, switches to one file per work. It uses the modules; no
// module calls it.
#pragma once

#include <cstdint>

// The whole conversion; "" stands for standard input or standard output.
// Returns the exit status, 0 or 1.
int32_t morva(const char *input_path, const char *output_path);

// Reads the next chunk of the input on fd into input_buffer: 8192 bytes,
// fewer only at the end of the input, the rest of the buffer zeroed.
// Returns the byte count (0 at the end) or -1 on an error. Every reader of
// Beta Code takes its chunks from here, so that all see the same chunks.
int32_t fill_chunk(int fd);

struct line_record_sink;

// Converts the file at input_path with the options in force, every line to
// sink, in the conversion_session (session.h) that the caller holds.
// Returns the driver's status, 0 or 1 (after a message).
int32_t convert_to_records(const char *input_path, const line_record_sink *sink);
