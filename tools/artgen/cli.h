#pragma once

#include <optional>
#include <string>
#include <vector>

namespace th::artgen {

struct Options {
    enum class Mode { Generate, ContactSheet, List, Help };
    Mode mode = Mode::Generate;
    std::string outDir;        // Generate: where the resources go
    std::string sheetFile;     // ContactSheet: the PNG to write
    std::string resourcesDir;  // ContactSheet: the folder to show
    std::string only;          // only resource paths starting with this
    int jobs = 0;              // worker threads; 0 = one per core
};

struct ParsedArgs {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

// Arguments without the program name.
ParsedArgs parseArgs(const std::vector<std::string>& args);

extern const char* const kUsage;

// Runs the tool; the exit status: 0 on success, 1 when something failed or nothing matched `only`.
int run(const Options& options);

}  // namespace th::artgen
