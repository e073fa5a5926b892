// ICU's normal form of a whole text: the reference that the tests of
// --nfc and --nfd compare morva's normalised output with.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "morva.h"

namespace test_support {

// form is NORMAL_NFC or NORMAL_NFD, as morva's opt_normal_form.
inline std::string icu_normal_form(const std::string &text, int32_t form)
{
    UErrorCode code = U_ZERO_ERROR;
    const icu::Normalizer2 *n = form == NORMAL_NFD ? icu::Normalizer2::getNFDInstance(code)
                                                   : icu::Normalizer2::getNFCInstance(code);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    n->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, code);
    EXPECT_TRUE(U_SUCCESS(code)) << u_errorName(code);
    return out;
}

} // namespace test_support
