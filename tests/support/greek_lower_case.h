// Beta Code as other sources write it: the Greek text of a TLG file with
// its letters in lower case, and nothing else changed: not the Roman runs
// (from "&" to "$" or to the next line start), not the ID codes (every byte
// of 0x80 or above), not the numbers of the codes (digits). morva
// --lower-case must read such a copy exactly as morva reads the original.
// Header-only, free of any test framework.
#pragma once

#include <string>

namespace test_support {

// roman_lines: the text state at every line start is Roman (morva -r), so
// that only the text after "$" is Greek.
inline std::string lower_case_greek_text(const std::string &beta_code, bool roman_lines = false)
{
    std::string lowered = beta_code;
    bool greek = !roman_lines;
    bool after_id_code = false;
    for (char &c : lowered) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            after_id_code = true;
            continue;
        }
        // The first text byte after an ID code (NUL is no text byte) starts
        // a line, which resets the text state.
        if (byte != 0 && after_id_code) {
            after_id_code = false;
            greek = !roman_lines;
        }
        if (c == '&')
            greek = false;
        else if (c == '$')
            greek = true;
        else if (greek && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

} // namespace test_support
