#pragma once
// A one-dimensional animation curve: keys of (time, value) joined by cubic Hermite segments. A key
// without tangents is flat there, so a curve through (0, 0), (0.5, 1), (1, 0) eases in and out like a
// wave. Outside its keys the curve holds the first or last value; an empty curve reads 0.
//
// In scene files: [[time, value], ...] or [[time, value, inTangent, outTangent], ...].
#include <vector>

#include "platform/core/reflect.h"

namespace game {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at the key
    float outTangent = 0;  // slope leaving it
};

struct Curve {
    std::vector<CurveKey> keys;  // sorted by time

    Curve() = default;
    Curve(std::initializer_list<CurveKey> k) : keys(k) {}

    float evaluate(float t) const;
    float lastTime() const { return keys.empty() ? 0.0f : keys.back().time; }
};

}  // namespace game

template <>
struct th::FieldCodec<game::Curve> {
    static void read(game::Curve& v, const Json& j, ReadContext&);
    static std::string format(const game::Curve& v);
    static void remap(game::Curve&, const RemapMap&) {}
};
