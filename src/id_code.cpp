// ID-code decoder: turns the runs of high-bit bytes before each line of text
// into changes of the citation table, reports the end of the text and, with
// -W, a change of work.
//
// Every code is measured before it is executed. A code whose level selector
// or operands lie beyond the chunk end is not executed there: its bytes are
// kept in id_pending, and the next call (at the start of the next chunk)
// completes it from the bytes at iptr and executes it then, so that a code
// split by a read gives exactly what the same code inside one chunk gives.
#include <cstdio>
#include <cstring>

#include "id_code.h"

#include "id_code_tables.h"
#include "line_start.h"
#include "state.h"

namespace {

constexpr int32_t LEAD_ESCAPE_FIRST = 0xE0;
constexpr int32_t LEAD_ESCAPE_LAST = 0xEF;
constexpr int32_t LEAD_END_OF_TEXT = 0xF0;
constexpr int32_t LEAD_EXCEPTION_START = 0xF8;
constexpr int32_t LEAD_EXCEPTION_END = 0xF9;
constexpr int32_t LEAD_END_OF_BLOCK = 0xFE;
constexpr int32_t END_OF_STRING = 0xFF;

constexpr int32_t INCOMPLETE = -1; // a length that needs bytes beyond the chunk end

bool is_escape(int32_t lead)
{
    return lead >= LEAD_ESCAPE_FIRST && lead <= LEAD_ESCAPE_LAST;
}

bool has_command(int32_t lead)
{
    return lead <= LEAD_ESCAPE_LAST;
}

// Bytes that the text operand at bytes takes: through the 0xFF that ends it,
// or exactly 31 when 31 characters come first (the byte after them is then
// the next lead byte). INCOMPLETE when the available bytes run out first.
int32_t text_operand_length(const unsigned char *bytes, int32_t available)
{
    for (int32_t i = 0; i < CITATION_TEXT_MAX; i++) {
        if (i >= available)
            return INCOMPLETE;
        if (bytes[i] == END_OF_STRING)
            return i + 1;
    }
    return CITATION_TEXT_MAX;
}

// Length of the whole code that starts with the lead byte code[0], of which
// available bytes (at least 1) are at hand; INCOMPLETE if it is longer.
int32_t code_length(const unsigned char *code, int32_t available)
{
    int32_t lead = code[0];
    if (!has_command(lead))
        return 1;
    const size_t command = static_cast<size_t>(lead & 15);
    int32_t length = (is_escape(lead) ? 2 : 1) + command_fixed_operands[command];
    if (available < length)
        return INCOMPLETE;
    if (command_has_text[command]) {
        int32_t text = text_operand_length(code + length, available - length);
        if (text == INCOMPLETE)
            return INCOMPLETE;
        length += text;
    }
    return length;
}

// Row of the level that the selector byte of an ID escape names.
int32_t level_of_selector(int32_t selector)
{
    int32_t s = selector & 0x7F;
    if (s >= 0x7B)
        return CITATION_LEVELS - 1; // Z
    if (s >= 0x61)
        return s - 0x61 + LEVEL_CAPITAL_A;
    int32_t row = s & 7;
    return row == 4 ? LEVEL_D : row; // 4 is d, not e
}

int32_t number7(const unsigned char *operand)
{
    return operand[0] & 0x7F;
}

int32_t number14(const unsigned char *operands)
{
    return (operands[0] & 0x7F) * 128 + (operands[1] & 0x7F);
}

void set_text_char(int32_t level, int32_t byte)
{
    citation[level][0] = static_cast<char>(byte & 0x7F);
    citation[level][1] = '\0';
}

// Stores the text operand at bytes (already measured, so its 0xFF or its 31st
// character is there) as the text of level.
void store_text(int32_t level, const unsigned char *bytes)
{
    for (id_char = 0; id_char < CITATION_TEXT_MAX && bytes[id_char] != END_OF_STRING; id_char++)
        citation[level][id_char] = static_cast<char>(bytes[id_char] & 0x7F);
    citation[level][id_char] = '\0';
}

// After command 15 at level b: a text that differs from the last work
// citation becomes the new one, and with -W stops the run (result -2).
// Every work citation, changed or not, sets book_change.
int32_t check_work()
{
    int32_t result = 0;
    if (std::strncmp(citation[LEVEL_B], previous_bcit[LEVEL_B], CITATION_TEXT_MAX) != 0) {
        if (opt_multiple) {
            result = -2;
            if (opt_verbose)
                std::fprintf(message_stream, "\nmorva: book citation: %s, previous: %s", citation[LEVEL_B],
                            previous_bcit[LEVEL_B]);
        }
        std::memcpy(previous_bcit[LEVEL_B], citation[LEVEL_B], CITATION_TEXT_MAX);
        previous_bcit[LEVEL_B][CITATION_TEXT_MAX] = '\0';
    }
    book_change = 1;
    return result;
}

// Executes id_command on id_level with the operands at operands. Returns 0,
// or -2 from the work check.
int32_t execute_command(const unsigned char *operands)
{
    int32_t level = id_level;
    switch (id_command) {
    case 0:
        advance_citation(level);
        break;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        icitation[level] = id_command;
        citation[level][0] = '\0';
        break;
    case 8:
        icitation[level] = number7(operands);
        citation[level][0] = '\0';
        break;
    case 9:
        icitation[level] = number7(operands);
        set_text_char(level, operands[1]);
        break;
    case 10:
        icitation[level] = number7(operands);
        store_text(level, operands + 1);
        break;
    case 11:
        icitation[level] = number14(operands);
        citation[level][0] = '\0';
        break;
    case 12:
        icitation[level] = number14(operands);
        set_text_char(level, operands[2]);
        break;
    case 13:
        icitation[level] = number14(operands);
        store_text(level, operands + 2);
        break;
    case 14:
        set_text_char(level, operands[0]);
        break;
    case 15:
        icitation[level] = 0;
        store_text(level, operands);
        if (level == LEVEL_B)
            return check_work();
        break;
    }
    return 0;
}

void clear_levels(int32_t first, int32_t last, int32_t number)
{
    for (int32_t level = first; level <= last; level++) {
        icitation[level] = number;
        citation[level][0] = '\0';
    }
}

// The levels inside level start afresh: at 0 below a, b and n, at 1 below
// v, w, x and y. The other levels contain none.
void reset_inner_levels(int32_t level)
{
    switch (level) {
    case LEVEL_A:
    case LEVEL_B:
        clear_levels(LEVEL_N, LEVEL_N, 0);
        clear_levels(LEVEL_V, LEVEL_Z, 0);
        for (int32_t capital = LEVEL_CAPITAL_A; capital < CITATION_LEVELS; capital++)
            citation[capital][0] = '\0';
        break;
    case LEVEL_N:
        clear_levels(LEVEL_V, LEVEL_Z, 0);
        break;
    case LEVEL_V:
    case LEVEL_W:
    case LEVEL_X:
    case LEVEL_Y:
        clear_levels(level + 1, LEVEL_Z, 1);
        break;
    default:
        break;
    }
}

// Keeps the set of levels v..z that the codes of the work address: a work,
// author or n citation starts it afresh.
void note_addressed_level(int32_t level)
{
    if (level == LEVEL_A || level == LEVEL_B || level == LEVEL_N)
        addressed_levels = 0;
    else if (level >= LEVEL_V && level <= LEVEL_Z)
        addressed_levels |= 1 << (level - LEVEL_V);
}

// Skips the zero padding after an end-of-block code, up to end.
void skip_padding(int32_t end)
{
    while (iptr < end && input_buffer[iptr] == 0)
        iptr++;
    if (opt_debug_cit)
        std::fprintf(message_stream, "morva: EOB %x\n", iptr - 1);
}

// Handles a lead byte without a command; position is where it lay.
// Returns -1 for the end of text, else 0.
int32_t run_mark(int32_t lead, int32_t position, int32_t end)
{
    switch (lead) {
    case LEAD_END_OF_TEXT:
        return -1;
    case LEAD_END_OF_BLOCK:
        skip_padding(end);
        break;
    case END_OF_STRING:
        if (opt_debug_cit) {
            std::fprintf(message_stream, "morva: %d %s\n", id_level, citation[id_level]);
            std::fprintf(message_stream, "morva: EOS %x\n ", position);
        }
        break;
    case LEAD_EXCEPTION_START:
        if (opt_debug_cit)
            std::fprintf(message_stream, "morva: Exception start %x\n", position);
        break;
    case LEAD_EXCEPTION_END:
        if (opt_debug_cit)
            std::fprintf(message_stream, "morva: Exception end %x\n", position);
        break;
    default: // 0xF1-0xF7, 0xFA-0xFD
        break;
    }
    return 0;
}

// Sets id_level and id_command from the lead byte (and the level selector
// of an ID escape) at code; returns the offset of the first operand.
int32_t decode_lead(const unsigned char *code)
{
    int32_t lead = code[0];
    id_command = lead & 15;
    if (is_escape(lead)) {
        if (opt_debug_cit)
            std::fprintf(message_stream, "morva: Escape %x", lead);
        id_level = level_of_selector(code[1]);
        if (opt_debug_cit)
            std::fprintf(message_stream, " ID level: %d\n", id_level);
        return 2;
    }
    if (opt_debug_cit)
        std::fprintf(message_stream, "morva: IDchar %x case %x\n", lead, (lead >> 4) & 7);
    id_level = level_code_row[static_cast<size_t>((lead >> 4) - 8)];
    return 1;
}

// Runs one complete code whose bytes are at code; iptr is already past it
// (or, for a code completed from id_pending, past its last byte in this
// chunk). position is where a single-byte code lay. Returns 0, -1 or -2.
int32_t run_code(const unsigned char *code, int32_t position, int32_t end)
{
    if (!has_command(code[0]))
        return run_mark(code[0], position, end);
    int32_t operands = decode_lead(code);
    int32_t result = execute_command(code + operands);
    if (opt_debug_cit)
        std::fprintf(message_stream, "morva: Command: %x ID level: %d, Binary: %d, ASCII: %s iptr++ %x\n", id_command,
                    id_level, icitation[id_level], citation[id_level], iptr);
    reset_inner_levels(id_level);
    note_addressed_level(id_level);
    return result;
}

// Keeps the bytes from iptr to end, the beginning of a code cut by the
// chunk end, for the next call; iptr ends at end.
void hold_pending_code(int32_t end)
{
    id_pending_count = end - iptr;
    std::memcpy(id_pending, &input_buffer[iptr], static_cast<std::size_t>(id_pending_count));
    iptr = end;
}

// Adds bytes from iptr to the held code until it is complete. Returns true
// when it is; false when the chunk ended first (the bytes stay held).
bool complete_pending_code(int32_t end)
{
    while (code_length(id_pending, id_pending_count) == INCOMPLETE) {
        if (iptr >= end)
            return false;
        id_pending[id_pending_count++] = input_buffer[iptr++];
    }
    return true;
}

} // namespace

int32_t id_code(int32_t size)
{
    int32_t end = iptr + size;
    if (end > INPUT_SIZE)
        end = INPUT_SIZE;
    int32_t result = 0;

    if (id_pending_count > 0) {
        if (!complete_pending_code(end))
            return 0;
        id_pending_count = 0;
        result = run_code(id_pending, iptr, end);
    }

    while (result == 0 && iptr < end) {
        int32_t lead = input_buffer[iptr];
        if (!is_id_code_byte(lead) || optr > ID_OUTPUT_FULL)
            break;
        int32_t length = code_length(&input_buffer[iptr], end - iptr);
        if (length == INCOMPLETE) {
            hold_pending_code(end);
            break;
        }
        int32_t position = iptr;
        iptr += length;
        result = run_code(&input_buffer[position], position, end);
    }
    return result;
}
