/*
 * Turns a JSON document into an AdSettings value that starts out with the built-in defaults.
 * Values are replaced one at a time, so a bad entry costs just that entry, while an unreadable
 * document leaves the defaults untouched. Reader does the checking: section() picks a nested
 * object, field() checks the type and copies, and timing() adds range checks for a delay and fill
 * rate pair. Problems go to the log through fault() with a dotted path such as
 * "network.banner.fillRate".
 */
#include "platform/services/adnet_settings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/core/log.h"

namespace th {
namespace {
using nlohmann::json;

class Reader {
public:
    explicit Reader(const std::filesystem::path& file) : file_(file.string()) {}

    // A missing key returns silently, since fields are optional, while a wrong type is logged and
    // leaves out as it was. For std::uint32_t the JSON number must be an unsigned integer, so a
    // seed of -3 or 1.0 is refused. A double also accepts whole numbers.
    template <class T>
    void field(const json& obj, const std::string& where, const char* key, T& out) const {
        if (!obj.is_object() || !obj.contains(key)) return;
        const auto& v = obj.at(key);
        const bool ok = [&] {
            if constexpr (std::is_same_v<T, std::string>)
                return v.is_string();
            else if constexpr (std::is_same_v<T, std::uint32_t>)
                return v.is_number_unsigned();
            else
                return v.is_number();
        }();
        if (!ok) {
            fault(where + key, "has the wrong type");
            return;
        }
        out = v.get<T>();
    }

    // Returns a reference into obj or to a shared empty object, so obj must outlive the result.
    // With the empty object, later field() calls find no key and keep their defaults without
    // further log lines.
    const json& section(const json& obj, const std::string& where, const char* key) const {
        static const json empty = json::object();
        if (!obj.is_object() || !obj.contains(key)) return empty;
        if (!obj.at(key).is_object()) {
            fault(where + key, "is not an object");
            return empty;
        }
        return obj.at(key);
    }

    void timing(const json& network, const char* key, AdLoadTiming& t) const {
        const auto& s = section(network, "network.", key);
        const std::string where = std::string("network.") + key + ".";
        // Reading into a copy lets the range checks run before t changes, and an absent field
        // simply passes with its old value. The two values are judged separately: loadDelay 0.2
        // with fillRate 1.5 takes the delay and keeps the old rate.
        AdLoadTiming read = t;
        field(s, where, "loadDelay", read.loadDelay);
        field(s, where, "fillRate", read.fillRate);
        if (read.loadDelay < 0)
            fault(where + "loadDelay", "is negative");
        else
            t.loadDelay = read.loadDelay;
        if (read.fillRate < 0 || read.fillRate > 1)
            fault(where + "fillRate", "is outside 0..1");
        else
            t.fillRate = read.fillRate;
    }

    void fault(const std::string& field, const char* what) const {
        Log::error(file_ + ": field \"" + field + "\" " + what + "; default kept");
    }

private:
    std::string file_;
};
}  // namespace

AdSettings AdSettings::load(const std::filesystem::path& file) {
    AdSettings s;
    std::ifstream in(file);
    if (!in) {
        Log::warn(file.string() + ": no advert settings file; defaults used");
        return s;
    }
    // The arguments mean no callback, no exceptions and comments allowed. A syntax error therefore
    // gives a discarded value, tested below, instead of a throw.
    const json root = json::parse(in, nullptr, false, true);
    if (root.is_discarded() || !root.is_object()) {
        Log::error(file.string() + ": not a JSON object; default advert settings used");
        return s;
    }
    const Reader r(file);
    const auto& units = r.section(root, "", "units");
    r.field(units, "units.", "banner", s.bannerUnit);
    r.field(units, "units.", "interstitial", s.interstitialUnit);
    r.field(units, "units.", "rewardedVideo", s.rewardedVideoUnit);
    r.field(units, "units.", "native", s.nativeUnit);

    const auto& net = r.section(root, "", "network");
    r.field(net, "network.", "seed", s.seed);
    r.field(net, "network.", "noFillMessage", s.noFillMessage);
    r.field(net, "network.", "rewardType", s.rewardType);
    r.field(net, "network.", "rewardAmount", s.rewardAmount);
    // Both go through locals seeded with the defaults, so a negative number never reaches s.
    double countdown = s.rewardCountdown, autoClose = s.autoCloseSeconds;
    r.field(net, "network.", "rewardCountdown", countdown);
    r.field(net, "network.", "autoCloseSeconds", autoClose);
    if (countdown < 0)
        r.fault("network.rewardCountdown", "is negative");
    else
        s.rewardCountdown = countdown;
    if (autoClose < 0)
        r.fault("network.autoCloseSeconds", "is negative");
    else
        s.autoCloseSeconds = autoClose;
    r.timing(net, "banner", s.banner);
    r.timing(net, "interstitial", s.interstitial);
    r.timing(net, "rewardedVideo", s.rewardedVideo);
    return s;
}

}  // namespace th
