// Line records (see line_records.h): the records cut out of the output
// buffer at the line starts, and the conversion of a file into them.
#include "line_records.h"

#include <algorithm>
#include <bit>

#include "state.h"
#include "utf8.h"

static_assert(LINE_TEXT_WIDTH == CITATION_WIDTH, "a line's citation texts are rows of the table");

namespace {

// The citation that the records open with: its texts are the rows of the
// table, which stay where they are; the numbers, the count and the hint
// are filled in as a line opens.
line_citation table_citation = {
    citation[LEVEL_A], citation[LEVEL_B], {},
    {citation[LEVEL_V], citation[LEVEL_W], citation[LEVEL_X], citation[LEVEL_Y], citation[LEVEL_Z]}, 1, false};

// The citation table as it stands, in table_citation. Where only next-line
// steps came since it was filled, only z's number can differ.
const line_citation &citation_of_table(bool lowest_only)
{
    line_citation &c = table_citation;
    c.lowest_only = lowest_only;
    if (lowest_only) {
        c.number[LINE_LEVELS - 1] = icitation[LEVEL_Z];
        return c;
    }
#pragma GCC unroll 5
    for (int32_t i = 0; i < LINE_LEVELS; i++)
        c.number[i] = icitation[LEVEL_V + i];
    // The outermost addressed level (the lowest bit of v..y) decides the
    // count; z counts always.
    const auto outer = static_cast<uint32_t>(addressed_levels) & ((1u << (LINE_LEVELS - 1)) - 1);
    c.levels = outer == 0 ? 1 : LINE_LEVELS - std::countr_zero(outer);
    return c;
}

} // namespace

line_citation current_line_citation()
{
    return citation_of_table(false);
}

namespace {

// The open record's text from record_text_from up to to goes to the sink.
void pass_record_text(int32_t to)
{
    if (to > record_text_from && record_sink->text != nullptr)
        record_sink->text(record_sink->context, output_buffer + record_text_from, to - record_text_from);
    record_text_from = std::max(record_text_from, to);
}

// The citation of text before any ID code: the table as the driver
// clears it at the start of a run.
line_citation empty_line_citation()
{
    static const char empty[LINE_TEXT_WIDTH] = {};
    line_citation c{};
    c.author = empty;
    c.work = empty;
    for (const char *&text : c.text)
        text = empty;
    c.levels = 1;
    return c;
}

// The citation of a record that a line start opens: the table's, saying
// lowest_only when no ID code but next-line steps came since the record
// before was given the table's citation (the block scanner clears
// record_citation_kept as the decoder runs).
const line_citation &citation_of_line_start()
{
    const bool lowest_only = record_citation_kept != 0;
    record_citation_kept = 1;
    return citation_of_table(lowest_only);
}

// The state of an open record whose text starts at from.
void start_record_text(int32_t from)
{
    record_title_code = 0;
    record_hyphen_joined = 0;
    record_phase = RECORD_OPEN;
    record_text_from = from;
}

// Opens a record whose text starts at from in output_buffer; the text
// before the first line start has the empty citation.
void open_record(bool after_line_start, int32_t from)
{
    start_record_text(from);
    if (!after_line_start)
        record_citation_kept = 0;
    record_sink->open(record_sink->context, after_line_start ? citation_of_line_start() : empty_line_citation(),
                      after_line_start);
}

// Text before the first line start of the input, of which end bytes are
// in the buffer, is a record of its own, with the empty citation (it came
// before any ID code).
void open_leading_record(int32_t end)
{
    if (record_phase == RECORD_NONE && end > 0)
        open_record(false, 0);
}

// The rest of the text goes with the close, in place: most records are
// one piece, which the sink then reads where the converter wrote it.
void close_record(int32_t end)
{
    const int32_t rest = std::max(end - record_text_from, 0);
    record_sink->close(record_sink->context, output_buffer + record_text_from, rest, record_title_code != 0,
                       record_hyphen_joined != 0);
    record_noted = 0;
}

} // namespace

void end_line_record()
{
    if (record_sink == nullptr)
        return;
    open_leading_record(optr);
    if (record_phase == RECORD_OPEN)
        close_record(optr);
    record_phase = RECORD_LINE_START;
}

void begin_line_record()
{
    if (record_sink == nullptr)
        return;
    open_record(true, optr);
    // What the converter noted in the line-start text is not the record's.
    record_noted = 0;
    // An open overlay puts its mark after the line feed too: the line's
    // text begins with it, as a reader of the output sees the line. The
    // mark is a combining character: the record is left to the normaliser.
    if (quasi_bracket_code != 0 && !opt_nospace && record_sink->text != nullptr) {
        const utf8_form mark = utf8_form_of(quasi_bracket_code);
        record_sink->text(record_sink->context, mark.bytes.data(), mark.length);
        record_noted = 1;
    }
}

void turn_line_record(int32_t end, int32_t from)
{
    if (record_sink->turn == nullptr) {
        close_record(end);
        open_record(true, from);
        return;
    }
    // close_record's arguments and open_record's citation, in one call;
    // the note of the record that closes is read during it.
    const int32_t rest = std::max(end - record_text_from, 0);
    record_sink->turn(record_sink->context, output_buffer + record_text_from, rest, record_title_code != 0,
                      record_hyphen_joined != 0, citation_of_line_start());
    record_noted = 0;
    start_record_text(from);
}

void take_record_output(int32_t end)
{
    // Bytes that leave while a line start is written are that line start's.
    open_leading_record(end);
    if (record_phase == RECORD_OPEN && record_text_from < end)
        pass_record_text(end);
}

void record_output_emptied(int32_t count)
{
    record_text_from = std::max(record_text_from - count, 0);
}

void finish_line_records()
{
    if (record_sink == nullptr)
        return;
    open_leading_record(optr);
    if (record_phase == RECORD_OPEN)
        close_record(optr);
    record_phase = RECORD_NONE;
}
