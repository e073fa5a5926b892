// The block scanner (block_scanner.cpp): the walk over a chunk.
#pragma once

#include <cstdint>

// Scans the rest of the chunk (size bytes from iptr). Returns 0, -1 at the
// end-of-text code, or -2 when a work change was requested.
int32_t process_beta(int32_t size);
// Makes the block scanner's choices of a run (text_paths) from the options
// and fast_paths: the driver calls it at its start, and the block scanner
// when a scan comes first.
void choose_text_paths();
