// UTF-8 into two-byte units (UCS-2: every character below U+10000 one
// unit), the form of a Python str of Greek text. The Python module decodes
// the converter's text with it, part by part, straight into the str.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Not among the library's interfaces (namespace libmorva, which it exports):
// the module's own, and the tests'.
namespace ucs2_decoder {

// What a part of UTF-8 text holds, if it is well-formed: its characters
// (the bytes that are no continuation bytes) and its highest byte, by
// which the lead bytes say how wide its widest character is.
struct text_facts {
    size_t characters = 0;
    unsigned char highest = 0;
    bool operator==(const text_facts &) const = default;
};

// The facts of bytes; by vector steps where decode takes them.
text_facts facts_of(std::string_view bytes);

// The same byte by byte: what the vector steps must agree with.
text_facts facts_byte_by_byte(std::string_view bytes);

// Decodes bytes, which must be count characters below U+10000, into
// out[0, count). False for bytes that are no well-formed UTF-8, hold a
// character beyond U+FFFF or another count of characters; out may then
// hold anything in [0, count), and nothing beyond count is ever written.
// ICU's decoder has the last word; on a processor with AVX-512 and VBMI2
// (vpcompressb) whole 64-byte windows that are well-formed go by vector
// steps first, each window checked whole before a unit of it is trusted.
bool decode(std::string_view bytes, uint16_t *out, size_t count);

// Decodes bytes into out[0, room) without knowing their characters
// beforehand: the facts of the bytes, their characters the units written,
// or nothing for bytes that are no well-formed UTF-8, hold a character
// beyond U+FFFF or more than room characters (out may then hold anything
// in [0, room)). The same steps as decode, which is this one with room
// the count that the bytes must have.
std::optional<text_facts> decode_into(std::string_view bytes, uint16_t *out, size_t room);

// The same by ICU's decoder alone: what the vector steps must agree with.
bool decode_by_icu(std::string_view bytes, uint16_t *out, size_t count);

// Whether decode takes the vector steps on this processor.
bool windows_available();

} // namespace ucs2_decoder
