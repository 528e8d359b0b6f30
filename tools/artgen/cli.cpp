/*
 * Turns command-line words into an Options value and carries out the chosen mode. parseArgs reads
 * flags in one pass, gathers the other words as positionals, and interprets them only afterwards,
 * once the mode is final, so flags and folders may come in any order. It returns either options or
 * an error text and prints nothing itself. run then dispatches on the mode and turns the outcome
 * into an exit status.
 */
#include "tools/artgen/cli.h"

#include <charconv>
#include <cstdio>

#include "tools/artgen/catalog.h"
#include "tools/artgen/contact_sheet.h"

namespace th::artgen {

const char* const kUsage =
    "usage: th_artgen [--jobs N] [--only PREFIX] OUT_DIR\n"
    "       th_artgen --contact-sheet OUT.png RESOURCES_DIR [--only PREFIX]\n"
    "       th_artgen --list\n";

ParsedArgs parseArgs(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> positional;
    // The last mode flag wins: "--contact-sheet --list" lists, and then rejects any positional.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following word by advancing i, so the loop does not see it again. The word
        // is taken even if it starts with a dash: "--jobs -3" reads -3 and fails the range check
        // below.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.mode = Options::Mode::Help;
        } else if (a == "--list") {
            o.mode = Options::Mode::List;
        } else if (a == "--contact-sheet") {
            o.mode = Options::Mode::ContactSheet;
        } else if (a == "--only") {
            if (!value(o.only)) return {std::nullopt, "--only needs a prefix"};
        } else if (a == "--jobs" || a == "-j") {
            std::string n;
            if (!value(n)) return {std::nullopt, "--jobs needs a number"};
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), o.jobs);
            // The end check rejects trailing characters such as "4x", which from_chars would
            // otherwise accept as 4. An explicit 0 is refused too, although 0 is the default when
            // the flag is absent.
            if (ec != std::errc() || end != n.data() + n.size() || o.jobs < 1)
                return {std::nullopt, "--jobs needs a positive number, not '" + n + "'"};
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short to count as an option and becomes a positional.
            return {std::nullopt, "unknown option '" + a + "'"};
        } else {
            positional.push_back(a);
        }
    }
    switch (o.mode) {
        case Options::Mode::Generate:
            if (positional.size() != 1) return {std::nullopt, "expected one output folder"};
            o.outDir = positional[0];
            break;
        case Options::Mode::ContactSheet:
            if (positional.size() != 2)
                return {std::nullopt, "--contact-sheet expects OUT.png and a resources folder"};
            o.sheetFile = positional[0];
            o.resourcesDir = positional[1];
            break;
        case Options::Mode::List:
        case Options::Mode::Help:
            if (!positional.empty()) return {std::nullopt, "unexpected argument '" + positional[0] + "'"};
            break;
    }
    return {o, {}};
}

int run(const Options& o) {
    switch (o.mode) {
        case Options::Mode::Help:
            std::fputs(kUsage, stdout);
            return 0;
        case Options::Mode::List:
            // rfind with start 0 can match only at the front, so this is a prefix test; an empty
            // prefix matches every path.
            for (const Resource& r : catalog())
                if (r.path.rfind(o.only, 0) == 0) std::printf("%s%s\n", r.path.c_str(), extension(r.kind));
            return 0;
        case Options::Mode::ContactSheet: {
            std::string error = writeContactSheet(o.sheetFile, o.resourcesDir, o.only);
            if (!error.empty()) {
                std::fprintf(stderr, "th_artgen: %s\n", error.c_str());
                return 1;
            }
            return 0;
        }
        case Options::Mode::Generate: {
            GenerateResult r = generateAll(o.outDir, o.jobs, o.only);
            // No files and no errors means the prefix selected nothing, which counts as a failure
            // so that a mistyped --only is noticed.
            if (r.written + r.unchanged == 0 && r.errors.empty()) {
                std::fprintf(stderr, "th_artgen: no resource path starts with '%s'\n", o.only.c_str());
                return 1;
            }
            for (const std::string& e : r.errors) std::fprintf(stderr, "th_artgen: %s\n", e.c_str());
            std::printf("th_artgen: %d written, %d unchanged, %zu failed in %s\n", r.written, r.unchanged,
                        r.errors.size(), o.outDir.c_str());
            return r.errors.empty() ? 0 : 1;
        }
    }
    return 1;
}

}  // namespace th::artgen
