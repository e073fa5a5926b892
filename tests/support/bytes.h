// Bytes as the tests judge and print them: strict UTF-8, and a readable
// form of any bytes for failure messages. Free of any test framework.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// The length of the well-formed UTF-8 sequence at bytes[at] (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t utf8_sequence_length(const std::string &bytes, size_t at);

bool valid_utf8(const std::string &bytes);

// The bytes with the escapes of the end-to-end case files, so that a
// failure reads like a case: \n, \t and \\, \xHH for the other control
// bytes, DEL and every byte that is not part of well-formed UTF-8;
// printable ASCII and well-formed UTF-8 (Greek, say) as they are.
std::string show(const std::string &bytes);

} // namespace test_support
