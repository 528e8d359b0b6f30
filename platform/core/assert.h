#pragma once
// TH_ASSERT(condition, "the contract"): the engine's contracts, checked in debug and sanitizer builds
// (TH_ASSERTS: on unless NDEBUG). A broken one writes the contract with its file and line and aborts,
// so a misuse shows where it happens instead of as a corruption frames later. Other builds compile
// the checks away, so a condition must have no effects.
#ifndef TH_ASSERTS
#ifdef NDEBUG
#define TH_ASSERTS 0
#else
#define TH_ASSERTS 1
#endif
#endif

namespace th {
[[noreturn]] void contractBroken(const char* condition, const char* contract, const char* file, int line);
}  // namespace th

#if TH_ASSERTS
#define TH_ASSERT(condition, contract) \
    ((condition) ? void(0) : ::th::contractBroken(#condition, contract, __FILE__, __LINE__))
#else
#define TH_ASSERT(condition, contract) void(0)
#endif
