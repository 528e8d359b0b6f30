#pragma once
// Maths types of the engine. World space is y up; an object's forward is +z, right is +x, as the game's
// scenes are authored. Angles in scene data and in Euler APIs are degrees; Euler angles apply z, then x,
// then y (so yaw about y is outermost), and read back in [0, 360).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace th {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
};

Quat eulerToQuat(Vec3 degrees);
Vec3 quatToEuler(const Quat& q);  // each angle in [0, 360)
Quat angleAxis(float degrees, Vec3 axis);
Mat4 trs(Vec3 position, const Quat& rotation, Vec3 scale);

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};

}  // namespace th
