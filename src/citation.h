// Line-start citation prefixes (citation.cpp): the work header and the
// prefixes, built from the citation table.
#pragma once

#include <cstdint>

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
