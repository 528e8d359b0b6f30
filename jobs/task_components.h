#pragma once
// The task components of a house: one on each trash bag, dirt or mould patch and damaged wall. When its
// object is first shown (the loading routine activating a house copy) each one decides, once per house
// and job, whether the object is present, and a present one registers as a task of its room (the
// object's parent) with the controller.
#include <string>
#include <vector>

#include "game/ray_cast_sript.h"
#include "platform/core/resource.h"
#include "platform/render/texture.h"

namespace game {

// One of the controller's own task lists, seen through a handle to the controller: the wall reads the
// very list the controller keeps, never a copy, and reads nothing once the controller is gone.
template <class T>
class ControllerList {
public:
    using Member = std::vector<T> rayCastSript::*;
    explicit ControllerList(Member member) : member_(member) {}

    void bind(rayCastSript* controller) { owner_ = controller; }
    const Ref<rayCastSript>& owner() const { return owner_; }
    // Null until registration has bound it, or after the controller is destroyed.
    std::vector<T>* get() const {
        rayCastSript* c = owner_.get();
        return c ? &(c->*member_) : nullptr;
    }

private:
    Ref<rayCastSript> owner_;
    Member member_;
};

class trashBagScript : public th::Component {
    TH_COMPONENT(trashBagScript, th::Component)
public:
    std::string HashKey;
    Ref<rayCastSript> RayCaster;

    void awake() override;
};

class mouldScript : public th::Component {
    TH_COMPONENT(mouldScript, th::Component)
public:
    std::string HashKey;
    Ref<rayCastSript> rayCaster;

    void awake() override;
};

class plastingScript : public th::Component {
    TH_COMPONENT(plastingScript, th::Component)
public:
    ControllerList<std::string> parents{&rayCastSript::plaster_parents};
    ControllerList<int> noOftasks{&rayCastSript::plaster_task};
    ControllerList<int> tasksDone{&rayCastSript::plaster_tasksDone};
    std::string HashKey;
    th::ResourceRef<th::Texture> texture;  // the repaired look restored on later visits (scene)
    Ref<rayCastSript> rayCaster;

    void awake() override;
};

}  // namespace game

namespace th {

// In files the lists are left out (or null): registration binds them. The console shows their items.
template <class T>
struct FieldCodec<game::ControllerList<T>> {
    static void read(game::ControllerList<T>&, const Json& j, ReadContext&) {
        if (!j.is_null()) throw FieldError("bound to the controller's list at registration; leave it out");
    }
    static std::string format(const game::ControllerList<T>& v) {
        const std::vector<T>* list = v.get();
        return list ? FieldCodec<std::vector<T>>::format(*list) : std::string("null");
    }
    static void remap(game::ControllerList<T>& v, const RemapMap& m) {
        Ref<game::rayCastSript> owner = v.owner();
        FieldCodec<Ref<game::rayCastSript>>::remap(owner, m);
        v.bind(owner.get());
    }
};

}  // namespace th
