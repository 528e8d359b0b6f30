/*
 * Evaluates curves and converts them to and from the scene file's key lists. Reading enforces
 * increasing key times, which the binary search in evaluate() relies on.
 */
#include "player/curve.h"

#include <algorithm>

namespace game {

float Curve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The returns above leave t strictly between the first and last key, so there is a key on both
    // sides.
    auto after =
        std::upper_bound(keys.begin(), keys.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
    const CurveKey& a = *(after - 1);
    const CurveKey& b = *after;
    float span = b.time - a.time;
    if (span <= 0) return b.value;
    float s = (t - a.time) / span;
    float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the scaling by span.
    // Between flat keys (0, 0) and (0.5, 1), t = 0.125 gives s = 0.25 and a value of 0.15625.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * span * a.outTangent +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * span * b.inTangent;
}

}  // namespace game

void th::FieldCodec<game::Curve>::read(game::Curve& v, const Json& j, ReadContext&) {
    if (!j.is_array())
        codec_detail::expected("a list of curve keys [time, value(, inTangent, outTangent)]", j);
    // Keys gather in a local curve, so a throw on a bad key leaves v as it was.
    game::Curve c;
    for (const Json& k : j) {
        bool ok = k.is_array() && (k.size() == 2 || k.size() == 4) &&
                  std::all_of(k.begin(), k.end(), [](const Json& x) { return x.is_number(); });
        if (!ok)
            codec_detail::expected("a curve key [time, value] or [time, value, inTangent, outTangent]", k);
        game::CurveKey key{k[0].get<float>(), k[1].get<float>()};
        if (k.size() == 4) {
            key.inTangent = k[2].get<float>();
            key.outTangent = k[3].get<float>();
        }
        if (!c.keys.empty() && key.time <= c.keys.back().time)
            throw FieldError("curve key times must increase: " + j.dump());
        c.keys.push_back(key);
    }
    v = std::move(c);
}

std::string th::FieldCodec<game::Curve>::format(const game::Curve& v) {
    std::string s = "[";
    for (std::size_t i = 0; i < v.keys.size(); ++i) {
        const auto& k = v.keys[i];
        if (i) s += ", ";
        s += "[" + formatFloat(k.time) + ", " + formatFloat(k.value);
        // Tangents that are both 0 are left out, since a two-number key reads back with the same
        // zeros.
        if (k.inTangent != 0 || k.outTangent != 0)
            s += ", " + formatFloat(k.inTangent) + ", " + formatFloat(k.outTangent);
        s += "]";
    }
    return s + "]";
}
