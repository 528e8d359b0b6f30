/*
 * Turns floats and doubles into their shortest round-trip text and back. The portable functions
 * are compiled on every platform and work by printing, reading back and comparing. The public
 * shortestText and parseNumberText use the standard calls when __cpp_lib_to_chars is defined, and
 * forward to the portable ones otherwise.
 */
#include "platform/core/float_text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <type_traits>

namespace th {

namespace {
// The fewest significant digits that read back as v, then the shorter of the plain and the exponent
// form of those digits (the plain one on a tie), as std::to_chars chooses.
template <class T>
std::string shortest(T v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char sci[64];
    // max_digits10 (9 for float, 17 for double) is enough for a finite value to read back, so sci
    // ends up holding a match; 0.1 stops at one digit, "1e-01". Floats are read with strtof,
    // because rounding to double first could give a neighbouring float.
    for (int digits = 1; digits <= std::numeric_limits<T>::max_digits10; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, double(v));
        T back = std::is_same_v<T, float> ? T(std::strtof(sci, nullptr)) : T(std::strtod(sci, nullptr));
        if (back == v) break;
    }
    std::string s = sci;
    bool negative = s[0] == '-';
    std::string body = negative ? s.substr(1) : s;
    std::size_t e = body.find('e');
    int exponent = std::atoi(body.c_str() + e + 1);
    std::string mantissa;  // the significant digits alone
    for (std::size_t i = 0; i < e; ++i)
        if (body[i] != '.') mantissa += body[i];
    int n = int(mantissa.size());
    // The exponent places the point: 1234.5 has digits 12345 and exponent 3, so four digits go
    // before it; 0.00123 has digits 123 and exponent -3, so two zeros follow "0.".
    std::string plain;
    if (exponent >= n - 1) {
        // A whole number in plain form is written exactly, not as its short digits padded with zeros.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(v)));
        plain = whole;
    } else if (exponent >= 0) {
        plain =
            mantissa.substr(0, std::size_t(exponent + 1)) + "." + mantissa.substr(std::size_t(exponent + 1));
    } else {
        plain = "0." + std::string(std::size_t(-exponent - 1), '0') + mantissa;
    }
    // 10000 ties with "1e+04" at five characters and stays plain; 100000 is longer than "1e+05"
    // and takes the exponent form.
    std::string chosen = plain.size() <= body.size() ? plain : body;
    return negative ? "-" + chosen : chosen;
}
}  // namespace

std::string portableShortestText(float v) { return shortest(v); }
std::string portableShortestText(double v) { return shortest(v); }

namespace {
template <class T>
bool parsePortable(std::string_view s, T& out) {
    // strtod would skip leading blanks and accept a plus sign or hex, which from_chars refuses.
    if (s.empty() || s[0] == '+' || std::isspace(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (c == 'x' || c == 'X') return false;
    std::string text(s);
    char* end = nullptr;
    errno = 0;
    T v = std::is_same_v<T, float> ? T(std::strtof(text.c_str(), &end)) : T(std::strtod(text.c_str(), &end));
    // ERANGE alone is not a refusal, since strtod may also set it for subnormal results that are
    // still usable. Only overflow to infinity ("1e400") or underflow to zero ("1e-400") fails.
    if (end != text.c_str() + text.size() || (errno == ERANGE && (std::isinf(v) || v == 0))) return false;
    out = v;
    return true;
}
}  // namespace

bool portableParseNumberText(std::string_view s, float& out) { return parsePortable(s, out); }
bool portableParseNumberText(std::string_view s, double& out) { return parsePortable(s, out); }

#if defined(__cpp_lib_to_chars)

namespace {
template <class T>
std::string viaStd(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
}  // namespace

std::string shortestText(float v) { return viaStd(v); }
std::string shortestText(double v) { return viaStd(v); }

namespace {
template <class T>
bool parseStd(std::string_view s, T& out) {
    // from_chars stops at the first character it cannot use, so "1.5x" parses as 1.5 and is
    // refused only by the end check.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

bool parseNumberText(std::string_view s, float& out) { return parseStd(s, out); }
bool parseNumberText(std::string_view s, double& out) { return parseStd(s, out); }
#else
std::string shortestText(float v) { return portableShortestText(v); }
std::string shortestText(double v) { return portableShortestText(v); }
bool parseNumberText(std::string_view s, float& out) { return portableParseNumberText(s, out); }
bool parseNumberText(std::string_view s, double& out) { return portableParseNumberText(s, out); }
#endif

}  // namespace th
