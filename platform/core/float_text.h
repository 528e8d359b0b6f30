#pragma once
// Floating-point numbers to and from text, exactly as std::to_chars / std::from_chars do them (the
// shortest text that reads back to the same value; no blanks, '+' or hex accepted). The browser
// toolchain's library lacks the floating-point overloads, so it gets an equivalent built on printf
// and strtod; elsewhere these are the standard calls.
#include <string>
#include <string_view>

namespace th {

std::string shortestText(float v);
std::string shortestText(double v);
// False for text that is not a whole number in plain or exponent form, or out of range.
bool parseNumberText(std::string_view s, float& out);

// The same, built on printf and strtod: what a library without the overloads gets (tested against
// the standard calls where they exist).
std::string portableShortestText(float v);
std::string portableShortestText(double v);
bool portableParseNumberText(std::string_view s, float& out);

}  // namespace th
