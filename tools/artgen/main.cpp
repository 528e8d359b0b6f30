/*
 * Passes the arguments to parseArgs and then run; unusable arguments print the error with the
 * usage text and exit with 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/artgen/cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    th::artgen::ParsedArgs parsed = th::artgen::parseArgs(args);
    if (!parsed.options) {
        std::fprintf(stderr, "th_artgen: %s\n%s", parsed.error.c_str(), th::artgen::kUsage);
        return 2;
    }
    return th::artgen::run(*parsed.options);
}
