// The ID-code decoder (id_code.cpp): ID codes into the citation table.
#pragma once

#include <cstdint>

// A byte of 0x80 or above in Beta Code input is a byte of an ID code (the
// text is 7-bit); the block scanner hands it to the ID-code decoder.
constexpr bool is_id_code_byte(int32_t byte)
{
    return byte >= 0x80;
}

// Decodes the ID-code run at iptr, at most size bytes. Returns 0, -1 at the
// end-of-text code, -2 at a new work citation with -W. A code cut by the
// chunk end is held in id_pending; the block scanner calls id_code again at
// the start of the next chunk (whatever the byte there), which completes it.
int32_t id_code(int32_t size);
