// The decoder of UTF-8 into a str's two-byte units against ICU's decoder
// alone: the same verdict and the same units for well-formed text of every
// width, for each kind of malformed sequence at every place of a window,
// with the count of characters given or found, and no store beyond the
// units asked for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ucs2_decoder.h"

namespace {

// The characters that the Python module counts: bytes that are no
// continuation bytes (an independent count of the tests' own).
size_t characters_of(std::string_view bytes)
{
    size_t count = 0;
    for (const char c : bytes)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void append_utf8(std::string &out, uint32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | code_point >> 6);
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | code_point >> 12);
        out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// Text of characters below U+10000 (no surrogates) of about size bytes,
// the edges of each width among them, mostly Greek and blanks.
std::string random_text(std::mt19937 &random, size_t size)
{
    static const uint32_t edges[] = {0x00,   0x7F,   0x80,   0x7FF,  0x800, 0xFFF,
                                     0x1000, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF};
    std::string text;
    while (text.size() < size) {
        switch (random() % 6) {
        case 0: text += ' '; break;
        case 1: append_utf8(text, 0x3B1 + random() % 25); break;    // Greek
        case 2: append_utf8(text, 0x1F00 + random() % 0xFF); break; // Greek Extended
        case 3: append_utf8(text, edges[random() % std::size(edges)]); break;
        case 4: append_utf8(text, 0x20 + random() % 0x5F); break;
        default: {
            const uint32_t c = random() % 0xF800;
            append_utf8(text, c < 0xD800 ? c : c + 0x800);
        }
        }
    }
    return text;
}

// Decodes bytes with both decoders (count: the module's count) into
// buffers with guard units beyond count; both must agree, and neither
// may touch the guards.
void expect_same_as_icu(std::string_view bytes, const std::string &what)
{
    const size_t count = characters_of(bytes);
    constexpr uint16_t guard = 0xBEEF;
    std::vector<uint16_t> ours(count + 64, guard), icu(count + 64, guard);
    const bool ours_good = ucs2_decoder::decode(bytes, ours.data(), count);
    const bool icu_good = ucs2_decoder::decode_by_icu(bytes, icu.data(), count);
    ASSERT_EQ(ours_good, icu_good) << what;
    for (size_t i = count; i < ours.size(); i++)
        ASSERT_EQ(ours[i], guard) << what << ": unit " << i << " written beyond " << count;
    if (ours_good) {
        ours.resize(count);
        icu.resize(count);
        ASSERT_EQ(ours, icu) << what;
    }
    // Without the count: room for more, the same verdict, the facts of
    // the bytes, the same units; nothing beyond the room.
    const size_t room = count + 64;
    std::vector<uint16_t> uncounted(room + 64, guard);
    const std::optional<ucs2_decoder::text_facts> facts = ucs2_decoder::decode_into(bytes, uncounted.data(), room);
    ASSERT_EQ(facts.has_value(), icu_good) << what << ", without the count";
    for (size_t i = room; i < uncounted.size(); i++)
        ASSERT_EQ(uncounted[i], guard) << what << ": unit " << i << " written beyond the room " << room;
    if (facts) {
        ASSERT_EQ(*facts, ucs2_decoder::facts_byte_by_byte(bytes)) << what;
        uncounted.resize(count);
        ASSERT_EQ(uncounted, icu) << what << ", without the count";
    }
}

TEST(Ucs2Decoder, WellFormedTextOfEverySizeDecodesAsByIcu)
{
    if (!ucs2_decoder::windows_available())
        GTEST_SKIP() << "no AVX-512 with VBMI2 here: ICU decodes alone";
    std::mt19937 random(20);
    for (size_t size = 0; size < 400; size++) {
        const std::string text = random_text(random, size);
        SCOPED_TRACE(size);
        expect_same_as_icu(text, "well-formed text of " + std::to_string(text.size()) + " bytes");
        std::vector<uint16_t> units(characters_of(text));
        ASSERT_TRUE(ucs2_decoder::decode(text, units.data(), units.size()));
    }
    const std::string long_text = random_text(random, 1 << 20);
    expect_same_as_icu(long_text, "a megabyte of text");
}

TEST(Ucs2Decoder, EachMalformedSequenceAtEachPlaceIsRefusedAsByIcu)
{
    if (!ucs2_decoder::windows_available())
        GTEST_SKIP() << "no AVX-512 with VBMI2 here: ICU decodes alone";
    const struct {
        const char *bytes;
        const char *what;
    } faults[] = {
        {"\x80", "a continuation byte alone"},
        {"\xBF\xBF", "two continuation bytes alone"},
        {"\xC0\xAF", "C0: an overlong form of one byte"},
        {"\xC1\xBF", "C1: an overlong form of one byte"},
        {"\xC3", "a two-byte lead before a lead"},
        {"\xCE\xB1\x80", "a continuation byte too many"},
        {"\xE1\x80", "a three-byte lead with one continuation byte"},
        {"\xE0\x80\x80", "E0: an overlong form of one byte"},
        {"\xE0\x9F\xBF", "E0: an overlong form of two bytes"},
        {"\xED\xA0\x80", "ED: a high surrogate"},
        {"\xED\xBF\xBF", "ED: a low surrogate"},
        {"\xF0\x9F\x98\x80", "a character beyond U+FFFF"},
        {"\xF4\x8F\xBF\xBF", "the last code point"},
        {"\xF5\x80\x80\x80", "F5: beyond the last code point"},
        {"\xFE", "FE"},
        {"\xFF", "FF"},
    };
    std::mt19937 random(21);
    const std::string text = random_text(random, 200);
    for (const auto &fault : faults) {
        for (size_t at = 0; at <= text.size(); at++) {
            // Where a character begins: the fault stands between two.
            if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                continue;
            std::string bytes = text;
            bytes.insert(at, fault.bytes);
            expect_same_as_icu(bytes, std::string(fault.what) + " at " + std::to_string(at));
        }
    }
}

TEST(Ucs2Decoder, FactsOfAnyBytesAreTheFactsByteByByte)
{
    if (!ucs2_decoder::windows_available())
        GTEST_SKIP() << "no AVX-512 with VBMI2 here: the bytes are counted one by one";
    std::mt19937 random(23);
    for (size_t size = 0; size < 300; size++) {
        std::string text = random_text(random, size);
        SCOPED_TRACE(size);
        ASSERT_EQ(ucs2_decoder::facts_of(text), ucs2_decoder::facts_byte_by_byte(text));
        ASSERT_EQ(ucs2_decoder::facts_of(text).characters, characters_of(text));
        // The highest byte in each place, any byte at all.
        for (const unsigned char byte : {0xFF, 0xF0, 0x80, 0x00}) {
            std::string bytes = text;
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (size + 1)),
                         static_cast<char>(byte));
            ASSERT_EQ(ucs2_decoder::facts_of(bytes), ucs2_decoder::facts_byte_by_byte(bytes));
        }
    }
}

TEST(Ucs2Decoder, AWrongCountIsRefused)
{
    std::mt19937 random(22);
    const std::string text = random_text(random, 300);
    const size_t count = characters_of(text);
    std::vector<uint16_t> units(count + 1);
    EXPECT_TRUE(ucs2_decoder::decode(text, units.data(), count));
    EXPECT_FALSE(ucs2_decoder::decode(text, units.data(), count - 1));
    EXPECT_FALSE(ucs2_decoder::decode(text, units.data(), count + 1));
    // Room for one character too few.
    EXPECT_FALSE(ucs2_decoder::decode_into(text, units.data(), count - 1).has_value());
    EXPECT_TRUE(ucs2_decoder::decode_into(text, units.data(), count).has_value());
}

} // namespace
