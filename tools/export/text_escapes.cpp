// Escapes for the exports' text (see text_escapes.h).
#include "text_escapes.h"

#include <cstdint>

namespace exporter {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

} // namespace

size_t utf8_character_length(std::string_view s, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length;
    uint32_t cp;
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; cp = lead & 0x1Fu; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; cp = lead & 0x0Fu; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; cp = lead & 0x07u; }
    else return 0;
    if (at + length > s.size())
        return 0;
    for (size_t k = 1; k < length; k++) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(at + k) & 0x3Fu);
    }
    // No overlong forms, no surrogates, nothing above U+10FFFF.
    if ((length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

void append_json_string(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0; // start of the bytes not yet appended that need nothing
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            i++;
            continue;
        }
        size_t length = c < 0x80 ? 1 : utf8_character_length(s, i);
        if (length > 1) {
            i += length;
            continue;
        }
        out.append(s.substr(plain, i - plain));
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += replacement_character;
        }
        i++;
        plain = i;
    }
    out.append(s.substr(plain));
    out += '"';
}

bool append_xml_text(std::string &out, std::string_view s)
{
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    size_t plain = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t length = utf8_character_length(s, i);
        const char *escaped = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : nullptr;
        if (escaped == nullptr && length > 0) {
            i += length;
            continue;
        }
        out.append(s.substr(plain, i - plain));
        out += escaped != nullptr ? std::string_view(escaped) : replacement_character;
        i++;
        plain = i;
    }
    out.append(s.substr(plain));
    return true;
}

} // namespace exporter
