// How a work citation stands in the name of its per-work file, for the
// converter that writes the files (-W) and the catalogue that finds them.
#pragma once

// A character of the work citation in the file name: every "/" becomes "_",
// so that a citation read from the input never names a file outside the
// output's directory.
constexpr char work_file_name_char(char c) { return c == '/' ? '_' : c; }

static_assert(work_file_name_char('/') == '_' && work_file_name_char('.') == '.');
