#pragma once
// A component that records its hooks and exposes a few methods by name, for the core tests.
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace th::test {

class Probe : public Component {
    TH_COMPONENT(Probe, Component)
public:
    std::vector<std::string>* events = nullptr;
    std::string label = "p";
    int counter = 0;
    float lastFloat = 0;
    Ref<Node> lastObject;
    Ref<Node> target;  // reflected reference
    Ref<Probe> buddy;  // reflected component reference
    std::vector<Ref<Node>> list;

    void awake() override { log("awake"); }
    void onEnable() override { log("enable"); }
    void start() override { log("start"); }
    void update() override { log("update"); }
    void onDisable() override { log("disable"); }
    void onDestroy() override { log("destroy"); }

    void bump() {
        ++counter;
        log("bump@" + std::to_string(world().time().frameCount));
    }
    void setFloat(float f) { lastFloat = f; }
    void take(Node* n) { lastObject = n; }
    Routine waitTwice() {
        co_await nextFrame();
        ++counter;
        co_await nextFrame();
        ++counter;
    }

    void log(const std::string& what) {
        if (events) events->push_back(label + ":" + what);
    }
};

inline void registerProbe() { registerType<Probe>(); }

}  // namespace th::test
