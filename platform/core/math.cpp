/*
 * Converts between Euler angles, quaternions and matrices, keeping to the y, x, z product order in
 * both directions.
 */
#include "platform/core/math.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace th {
namespace {
float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative angle such as -1e-9 rounds to exactly 360 after the addition, which would
    // break the half-open range.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Quat angleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat eulerToQuat(Vec3 d) { return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward); }

Vec3 quatToEuler(const Quat& q) {
    // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto r = [&](int row, int col) { return m[col][row]; };
    // Rounding can push the sine just past 1, where asin gives NaN.
    float sx = glm::clamp(-r(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(r(0, 2), r(2, 2));
        z = std::atan2(r(1, 0), r(1, 1));
    } else {  // gimbal lock: fold the roll into the yaw
        // Near a pitch of 90 degrees cos(x) vanishes, and with it both arguments of the usual
        // atan2 calls.
        y = std::atan2(-r(2, 0), r(0, 0));
        z = 0;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

Mat4 trs(Vec3 position, const Quat& rotation, Vec3 scale) {
    Mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns applies the scale before the rotation.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

}  // namespace th
