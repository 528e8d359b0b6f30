#pragma once
// Components: the behaviour attached to scene objects. The world calls the hooks below at fixed moments
// of the frame (see world.h for the order).
#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace th {

class Node;
class World;
class Collider;       // physics
struct Collision;     // physics
struct MoverHit;      // physics: the character mover touched a collider
struct PointerEvent;  // widgets

class Component : public Object {
public:
    using Base = void;
    Component() = default;
    ~Component() override;

    static const TypeInfo& staticType();
    virtual const TypeInfo& type() const { return staticType(); }

    Node* node() const { return node_; }
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on a shown object: the hooks run.
    bool isActiveAndEnabled() const;

    // Lifecycle hooks.
    virtual void awake() {}     // once, when the object is first shown
    virtual void onEnable() {}  // each time it becomes enabled and shown
    virtual void start() {}     // once, before the first update
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}  // only for components that were awoken

    // Physics and pointer events, raised by those systems on the components of the objects involved.
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionStay(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onMoverHit(const MoverHit&) {}
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}

    // Timed routines owned by this component; 0 when it could not start (object not shown).
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Delayed and repeating calls of a method of this component by its registered name.
    void invoke(std::string_view method, double delay);
    void invokeRepeating(std::string_view method, double delay, double interval);
    void cancelInvoke(std::string_view method);
    void cancelInvoke();
    bool isInvoking(std::string_view method) const;

    // Calls a registered method by name; an unknown name or a wrong argument writes a log line.
    bool call(std::string_view method, const CallArg& arg = {});

    // Called by the scene loader once every reference of a file is resolved; a non-empty result is a
    // load error of this component (an unknown method name in a binding, say).
    virtual std::string validate() const { return {}; }

    static void describe(TypeBuilder<Component>&) {}

private:
    friend class Node;
    friend class World;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;                // onEnable ran and onDisable has not
    int hookIndex_[3] = {-1, -1, -1};  // position in the world's list of each frame hook while live
};

template <class T>
TypeInfo buildType(const char* name, std::uint8_t frameHooks) {
    TypeInfo info;
    info.name = name;
    info.frameHooks = frameHooks;
    if constexpr (!std::is_same_v<typename T::Base, void>) info.base = &T::Base::staticType();
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> b(info);
    T::describe(b);
    return info;
}

}  // namespace th
