// The output buffer's way out: output_string, and the write-out of the
// buffer to the output descriptor. Who may move the buffer is said in
// output.h.
#include "output.h"

#include <cstdio>

#include "line_records.h"
#include "normalise.h"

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

namespace {

// Writes the bytes of output_buffer from output_written up to end to the
// output (normalised with --nfc or --nfd). They stay where they are, now
// counted in output_written. Returns 0, or -1 after a failed write
// (reported, and write_failed set), after which nothing more is written.
int32_t write_output_up_to(int32_t end)
{
    const int32_t from = output_written;
    output_written = end;
    // Line records take the text instead of the output.
    if (record_sink != nullptr) {
        take_record_output(end);
        return 0;
    }
    if (write_failed)
        return -1;
    // Messages printed through the buffered stream come before the text
    // converted after them.
    if (output_is_stdout)
        std::fflush(stdout);
    const char *text = output_buffer + from;
    return opt_normal_form == NORMAL_NONE ? write_output_text(text, end - from) : write_normalised(text, end - from);
}

} // namespace

int32_t write_output_buffer()
{
    const int32_t result = write_output_up_to(optr);
    if (record_sink != nullptr)
        record_output_emptied(optr);
    optr = 0;
    output_earlier = 0;
    output_written = 0;
    return result;
}

void write_earlier_output()
{
    if (output_earlier > output_written)
        write_output_up_to(output_earlier);
}
