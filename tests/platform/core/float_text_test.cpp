// The printf-based number text (the browser build's) must give what std::to_chars / from_chars give,
// or console output and saved fields would differ between the desktop and the browser.
#include "platform/core/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

// Gives the reference text. Without a format argument std::to_chars yields the shortest text that
// reads back as the same value, and 64 characters hold that for float and double, so the error
// code is not examined.
template <class T>
std::string viaStd(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

TEST(FloatText, PortableShortestMatchesToCharsOnEdgesAndRandomBits) {
    // The edges include the sign of zero, values around the switch to exponent form, the largest
    // float, the smallest subnormal and normal ones, and 16777217, which a float can only hold as
    // 16777216.
    for (float v : {0.0f,
                    -0.0f,
                    1.0f,
                    -1.0f,
                    0.1f,
                    2.5f,
                    10.0f,
                    100000.0f,
                    123456.0f,
                    1e7f,
                    1e-4f,
                    1.5e-5f,
                    0.0001f,
                    3.4028235e38f,
                    1e-45f,
                    1.17549435e-38f,
                    0.3f,
                    16777216.0f,
                    16777217.0f,
                    std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(th::portableShortestText(v), viaStd(v)) << viaStd(v);
    // The fixed seed makes a mismatch repeatable. Random bits rather than random values spread the
    // samples over all exponents, very small and very large alike.
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) {
        float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        if (std::isnan(v)) continue;
        // An assertion stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(th::portableShortestText(v), viaStd(v));
    }
    for (double v : {0.0, 10.0, 2.5, 0.1, 1e21, 1e-7, 123456789.125})
        EXPECT_EQ(th::portableShortestText(v), viaStd(v));
    std::mt19937_64 rng64(7);
    for (int i = 0; i < 50000; ++i) {
        double v = std::bit_cast<double>(static_cast<std::uint64_t>(rng64()));
        if (std::isnan(v)) continue;
        ASSERT_EQ(th::portableShortestText(v), viaStd(v));
    }
}

TEST(FloatText, PortableParseAcceptsWhatFromCharsAccepts) {
    // from_chars takes no leading plus or space. "1 ", "0x10" and "1e" parse only in part, while
    // "1e40" and "1e-50" are beyond float but fit a double.
    for (const char* s :
         {"1",  "-2.5", "0.125", "1e3", "1E-3", ".5",  "5.",   "inf",          "-inf",  "nan",   "+1",   " 1",
          "1 ", "0x10", "",      "-",   "1e",   "abc", "1e40", "3.4028235e38", "1e-50", "1e-45", "1e-39"}) {
        std::string text = s;
        float a = 0, b = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), a);
        // Success requires the whole text to be consumed, not just a valid start.
        bool stdOk = r.ec == std::errc() && r.ptr == text.data() + text.size();
        bool ok = th::portableParseNumberText(text, b);
        EXPECT_EQ(ok, stdOk) << '"' << text << '"';
        // NaN never equals itself, so for it only the acceptance is compared.
        if (ok && stdOk && !std::isnan(a)) {
            EXPECT_EQ(a, b) << text;
        }
        // Repeated for double because the range differs; here only acceptance is compared, not the
        // value.
        double da = 0, db = 0;
        auto rd = std::from_chars(text.data(), text.data() + text.size(), da);
        bool stdOkD = rd.ec == std::errc() && rd.ptr == text.data() + text.size();
        EXPECT_EQ(th::portableParseNumberText(text, db), stdOkD) << '"' << text << "\" as double";
    }
}

}  // namespace
