/*
 * Keeps a component's enabled flag in step with the world's hooks, and hands its routines, delayed
 * calls and calls by name to World. Routines and delayed calls reach the world through node_, so a
 * component must be attached to a node before they are used.
 */
#include "platform/core/component.h"

#include "platform/core/node.h"
#include "platform/core/world.h"

namespace th {

const TypeInfo& Component::staticType() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = "Component";
        return i;
    }();
    return info;
}

Component::~Component() = default;

World& Component::world() const { return node_->world(); }

// Before attachment, or on a node that is not shown, only the flag changes; Node::showComponents
// reads it later.
void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!node_ || !node_->shown()) return;
    if (on && !live_) {
        // An earlier sibling's awake can enable this component before Node::showComponents reaches
        // it, so awake runs here. The flag is set first so that the hook cannot run twice.
        if (!awoken_) {
            awoken_ = true;
            awake();
        }
        world().componentShown(*this);
    } else if (!on && live_) {
        world().componentHidden(*this);
    }
}

bool Component::isActiveAndEnabled() const { return enabled_ && node_ && node_->shown(); }

RoutineId Component::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(id); }
void Component::stopAllRoutines() { world().stopRoutinesOf(*this); }

void Component::invoke(std::string_view method, double delay) { world().invoke(*this, method, delay); }
void Component::invokeRepeating(std::string_view method, double delay, double interval) {
    world().invoke(*this, method, delay, interval);
}
void Component::cancelInvoke(std::string_view method) { world().cancelInvoke(*this, method); }
void Component::cancelInvoke() { world().cancelInvoke(*this, {}); }
bool Component::isInvoking(std::string_view method) const { return world().isInvoking(*this, method); }

bool Component::call(std::string_view method, const CallArg& arg) {
    return World::callMethod(*this, method, arg);
}

void startRoutineFor(Component& c, Routine r) { c.startRoutine(std::move(r)); }

}  // namespace th
