// Command line (command_line.cpp): the options into the flags of state.h.
#pragma once

#include <cstdint>

#include "state.h"

// Reads the options of argv into the flags. Returns -1 when the conversion
// should run, with *input_path and *output_path set ("" for a standard
// stream); otherwise the exit status (0 after the usage text, 1 for a
// missing or oversized parameter).
int32_t read_options(int argc, char **argv, const char **input_path, const char **output_path);
void usage_info();
// Closes the buffered standard output stream at exit, as the usual tools
// do: a usage text or message that could not be written (a full device, a
// closed descriptor) is reported on standard error and makes the status 1.
// Returns the final status. When the converted text went to standard
// output, the driver has checked the stream already.
int32_t finish_standard_output(int32_t status);
