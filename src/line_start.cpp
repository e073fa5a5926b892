// The line start and the ID code of an ordinary line (see line_start.h).
#include "line_start.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "line_records.h"
#include "citation.h"
#include "output.h"
#include "state.h"
#include "utf8.h"
#include "option_table.h"

void next_line_steps(int32_t count)
{
    // A step on a text moves its last character, one step at a time, until
    // the text is empty (a character wrapped round to NUL). On a level
    // without a text every step adds one to the number, stopping at the
    // largest number: those steps are taken at once.
    for (; count > 0 && citation[LEVEL_Z][0] != '\0'; count--)
        next_line_step();
    if (count == 0)
        return;
    id_command = 0;
    id_level = LEVEL_Z;
    icitation[LEVEL_Z] = static_cast<int32_t>(std::min<int64_t>(int64_t{icitation[LEVEL_Z]} + count, INT32_MAX));
}

bool line_start_is_simple() { return !option_given_with(OPTION_LINE_START); }

namespace {

// The line feed and the prefix of a line start that is not the usual one.
void write_line_start_text()
{
    if (book_change) {
        if (opt_cit_id)
            output_work_header();
        book_change = 0;
    }
    if (!opt_nospace)
        output_utf('\n');
    // Straight into the buffer where the longest prefix fits and no overlay
    // mark follows each byte; otherwise byte by byte, as output_string
    // writes the buffer out when it fills. The bytes are the same.
    if (quasi_bracket_code == 0 && OUTPUT_SIZE - optr >= OUTBUF_SIZE)
        append_citation_prefix();
    else
        output_string(citation_prefix());
}

// What every line start leaves, after its text.
void enter_line()
{
    line_starts++;
    start_new_line = 0;
    betastate = opt_roman ? ROMAN : GREEK;
}

} // namespace

void open_line()
{
    if (record_sink != nullptr)
        end_line_record();
    // The usual line start: no header due, no prefix, no overlay mark after
    // the line feed; only the line feed itself.
    if (text_paths.simple_lines && !book_change && quasi_bracket_code == 0)
        append_utf8(utf8_form_of(PLAIN_LINE_START));
    else
        write_line_start_text();
    enter_line();
    if (record_sink != nullptr)
        begin_line_record();
}

char *open_line_at(char *out)
{
    optr = static_cast<int32_t>(out - output_buffer);
    assert(OUTPUT_SIZE - optr >= OPEN_LINE_ROOM && book_change == 0);
    open_line();
    return output_buffer + optr;
}

char *open_usual_record_line(char *out)
{
    assert(record_line_is_usual());
    const auto end = static_cast<int32_t>(out - output_buffer);
    *out = PLAIN_LINE_START;
    optr = end + 1;
    enter_line();
    turn_line_record(end, end + 1);
    return out + 1;
}

void take_loop_line_starts(int32_t count)
{
    if (count == 0)
        return;
    next_line_steps(count);
    line_starts += count;
    start_new_line = 0;
}

bool take_next_line_code(int32_t end)
{
    if (id_pending_count > 0 || optr > ID_OUTPUT_FULL || iptr + 1 >= end
        || !is_lone_next_line_code(input_buffer[iptr], input_buffer[iptr + 1]))
        return false;
    next_line_step();
    iptr++;
    return true;
}

// ---------------------------------------------------------------------------
// The kept next line start
// ---------------------------------------------------------------------------

bool line_start_can_be_kept(int32_t state)
{
    const int32_t line_state = opt_roman ? ROMAN : GREEK;
    return state == line_state && prefix_ends_in_level_z();
}

namespace {

// z prints as the number alone, a number that the kept bytes may hold.
bool level_z_can_be_kept(int32_t printed_number)
{
    return citation[LEVEL_Z][0] == '\0' && printed_number >= 1 && printed_number <= KEPT_NUMBER_LIMIT;
}

} // namespace

void prepare_kept_line_start(kept_line_start &kept)
{
    kept.ready = false;
    if (book_change != 0 || icitation[LEVEL_Z] >= KEPT_NUMBER_LIMIT || !level_z_can_be_kept(icitation[LEVEL_Z] + 1))
        return;
    // The prefix as the next step will leave the table.
    icitation[LEVEL_Z]++;
    const char *prefix = citation_prefix();
    icitation[LEVEL_Z]--;
    const int32_t feed = opt_nospace ? 0 : 1;
    const int32_t length = static_cast<int32_t>(std::strlen(prefix)) + feed;
    if (length > KEPT_LINE_MAX)
        return;
    kept.bytes[0] = '\n';
    std::memcpy(kept.bytes + feed, prefix, static_cast<size_t>(length - feed));
    kept.length = length;
    kept.ready = true;
}

void keep_line_start(kept_line_start &kept, const char *line, const char *end)
{
    kept.ready = false;
    if (!level_z_can_be_kept(icitation[LEVEL_Z]) || icitation[LEVEL_Z] == KEPT_NUMBER_LIMIT
        || end - line > KEPT_LINE_MAX)
        return;
    kept.length = static_cast<int32_t>(end - line);
    std::memcpy(kept.bytes, line, static_cast<size_t>(kept.length));
    kept.ready = true;
    bump_kept_number(kept);
}

void carry_kept_number(kept_line_start &kept)
{
    char *const first = kept.bytes + (opt_nospace ? 0 : 1);
    char *digit = kept.bytes + kept.length - 2;
    while (digit >= first && *digit == '9')
        *digit-- = '0';
    kept.ready = digit >= first && *digit >= '0' && *digit <= '9';
    if (kept.ready)
        ++*digit;
}
