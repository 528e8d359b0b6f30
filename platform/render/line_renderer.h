#pragma once
// A polyline drawn as a flat ribbon that faces the camera, unlit in one colour.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace th {

class LineRenderer : public Component {
    TH_COMPONENT(LineRenderer, Component)
public:
    ~LineRenderer() override;

    std::vector<Vec3> positions;
    float width = 0.05f;
    Color color;
    bool useWorldSpace = true;  // false: positions are in the object's local space

    int positionCount() const { return int(positions.size()); }
    void setPositionCount(int n);
    // Out-of-range indices write a log line and change nothing.
    void setPosition(int index, Vec3 p);
    Vec3 getPosition(int index) const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class Renderer;
    int renderSlot_ = -1;
};

}  // namespace th
