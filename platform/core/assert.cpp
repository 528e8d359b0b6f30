/*
 * Prints a broken contract to stderr in file:line form, flushes it, then aborts the process.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace th {

void contractBroken(const char* condition, const char* contract, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: contract broken: %s (%s)\n", file, line, contract, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace th
