// The output helper that writes a whole text: the work header and the
// line-start prefixes go into the converted text through it.
#include "morva.h"

void output_string(const char *text)
{
    // With no overlay open, every byte is its own one-byte form (a negative
    // value stands for its low byte): copied as it is, with the buffer
    // written out at the same places as output_utf would.
    if (quasi_bracket_code != 0) {
        for (const char *c = text; *c != '\0'; c++)
            output_utf(static_cast<signed char>(*c));
        return;
    }
    int32_t out = optr;
    for (const char *c = text; *c != '\0'; c++) {
        if (out > OUTPUT_SIZE - UTF8_MAX) {
            optr = out;
            write_output_buffer();
            out = optr;
        }
        output_buffer[out++] = *c;
    }
    optr = out;
}
