// morva: TLG/PHI Beta Code to UTF-8 converter.
//
// The functions that the modules share, over the state of state.h, the
// output buffer of output.h and the normaliser of normalise.h.
#pragma once

#include <cstdint>

#include "normalise.h"
#include "output.h"
#include "state.h"

// ---------------------------------------------------------------------------
// Command line (command_line.cpp)
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Driver and block scanner (morva.cpp, block_scanner.cpp)
// ---------------------------------------------------------------------------

// The whole conversion; "" stands for standard input or standard output.
// Returns the exit status, 0 or 1.
int32_t morva(const char *input_path, const char *output_path);

// Reads the next chunk of the input on fd into input_buffer: 8192 bytes,
// fewer only at the end of the input, the rest of the buffer zeroed.
// Returns the byte count (0 at the end) or -1 on an error. Every reader of
// Beta Code takes its chunks from here, so that all see the same chunks.
int32_t fill_chunk(int fd);

// Scans the rest of the chunk (size bytes from iptr). Returns 0, -1 at the
// end-of-text code, or -2 when a work change was requested.
int32_t process_beta(int32_t size);
// Makes the block scanner's choices of a run (text_paths) from the options
// and fast_paths: the driver calls it at its start, and the block scanner
// when a scan comes first.
void choose_text_paths();

// ---------------------------------------------------------------------------
// Text translator (translator/rules.cpp; its decisions in translator/rules.h)
// ---------------------------------------------------------------------------

// Translates a text run starting at iptr, at most size bytes, up to the next
// byte of 0x80 or above (left unread). With the fast paths, the ordinary
// line codes inside the run may be taken too, as the block scanner would
// take them (see text_paths).
void beta_code(int32_t size);
// The decimal number at iptr: its value, 0 with no digit, -1 when incomplete.
int32_t getnum();
// Medial or final sigma, from the bytes at pos.
int32_t which_sigma(int32_t pos);

// ---------------------------------------------------------------------------
// Diacritics (diacritics.cpp; the vowel tables are in vowel_tables.h)
// ---------------------------------------------------------------------------

// Reads the run of diacritic characters at iptr into accents.
void get_accents();
// Adds the value of one diacritic character to accents.
void store_accents(int32_t ch);
// The -U remap: acute and diaeresis as tonos and dialytika forms.
void mod_accents();
// The combining marks of accents, in fixed order, after a Roman letter.
void output_accents();
// The vowel table of an accented letter ("AEHIOUWR"): the small table, or
// the capital one when capital is 1; nullptr for any other byte.
const int32_t *vowel_table_for(int32_t letter, int32_t capital);

// ---------------------------------------------------------------------------
// Escape codes (escape_codes.cpp; the symbols are in symbol_tables.h)
// ---------------------------------------------------------------------------

// One code character ch and the number n after it.
void handle_escape_codes(int32_t ch, int32_t n);
// The quotation toggle of "\"" is in quotation.h.

// ---------------------------------------------------------------------------
// ID-code decoder (id_code.cpp)
// ---------------------------------------------------------------------------

// Decodes the ID-code run at iptr, at most size bytes. Returns 0, -1 at the
// end-of-text code, -2 at a new work citation with -W. A code cut by the
// chunk end is held in id_pending; the block scanner calls id_code again at
// the start of the next chunk (whatever the byte there), which completes it.
int32_t id_code(int32_t size);

// Output position above which the decoder leaves a lead byte unread.
inline constexpr int32_t ID_OUTPUT_FULL = 0xFFFFE;

// The single-byte code of nearly every line: command 0 at level z.
inline constexpr int32_t LEAD_NEXT_LINE = 0x80;

// ---------------------------------------------------------------------------
// Line-start citation prefixes (citation.cpp)
// ---------------------------------------------------------------------------

// The work header, through output_string.
void output_work_header();
// The citation prefix that the options choose, as a zero-terminated text
// (valid until the next call).
const char *citation_prefix();
// The same prefix written into output_buffer at optr, which moves on; the
// buffer must have room for OUTBUF_SIZE bytes there. The -v..-z form goes
// straight into the buffer.
void append_citation_prefix();
// True when the prefix is the -v..-z form with level z, and no -e: it then
// ends in the number and text of z and a tab.
bool prefix_ends_in_level_z();
// Expands a custom citation format into outbuf and returns outbuf.
const char *resolve_cite_format(const char *format);
