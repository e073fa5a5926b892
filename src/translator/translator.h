// The text translator (translator/translator.cpp; its decisions in
// translator/rules.h): runs of Beta Code text into the output buffer.
#pragma once

#include <cstdint>

// Translates a text run starting at iptr, at most size bytes, up to the next
// byte of 0x80 or above (left unread). With the fast paths, the ordinary
// line codes inside the run may be taken too, as the block scanner would
// take them (see text_paths).
void beta_code(int32_t size);
// The decimal number at iptr: its value, 0 with no digit, -1 when incomplete.
int32_t getnum();
// Medial or final sigma, from the bytes at pos.
int32_t which_sigma(int32_t pos);
