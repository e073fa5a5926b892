// Escapes for the exports' text: a JSON string and XML character data,
// appended to a buffer. The texts are UTF-8; a byte that is not part of a
// well-formed UTF-8 character becomes U+FFFD, so that what is written is
// always well-formed.
#pragma once

#include <string>
#include <string_view>

namespace exporter {

// s as a JSON string, quotes included: '"', '\\' and the control
// characters below U+0020 escaped (\n, \t, ... or \u00XX).
void append_json_string(std::string &out, std::string_view s);

// s as XML character data (also fit for an attribute value in double
// quotes): & < > " escaped. Returns false, with nothing appended, when s
// holds a control character that XML 1.0 does not allow (below U+0020
// other than tab, line feed and carriage return).
bool append_xml_text(std::string &out, std::string_view s);

// The length of the well-formed UTF-8 character at s[at], or 0 when the
// bytes there are none.
size_t utf8_character_length(std::string_view s, size_t at);

} // namespace exporter
