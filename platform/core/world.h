#pragma once
// The world: loaded scenes, the frame, time, routines, delayed calls and the engine's systems.
//
// One frame (World::frame), in this order:
//   1. a scene load requested during the last frame takes effect
//   2. time advances (frame time, unscaled frame time, time scale)
//   3. Phase::Input systems (input devices, pointer events)
//   4. fixed steps, as many as the time that passed holds, each: start() of new components,
//      fixedUpdate(), Phase::Physics systems (simulation, contact events), routines waiting a step
//   5. start() of new components, then update()
//   6. routines waiting a frame or seconds (scaled and real time), and routines waiting another routine
//   7. delayed and repeating calls
//   8. Phase::Tweens systems
//   9. lateUpdate(), then Phase::Late systems (UI layout, audio)
//  10. Phase::Render systems
//  11. routines waiting for the end of the frame
//  12. destruction of what was destroyed during the frame
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/node.h"
#include "platform/core/routine.h"

namespace th {

struct Time {
    double deltaTime = 0;  // scaled frame time, seconds
    double unscaledDeltaTime = 0;
    double time = 0;  // scaled time since start
    double unscaledTime = 0;
    double fixedDeltaTime = 0.02;  // one physics step
    double fixedTime = 0;
    double timeScale = 1;
    double maximumDeltaTime = 1.0 / 3.0;  // a long stall counts as this much
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;  // while fixed steps run, deltaTime reads fixedDeltaTime
};

enum class Phase { Input, Physics, Tweens, Late, Render, Count };

class World;

// A service's hold on one world: while it lasts, world.service<S>() finds what it provides and the
// world runs its phase steps. It lets go when its owner destroys it, and simply comes undone when the
// world goes first, so a service and its world may end in either order. Main thread only.
class ServiceLink {
public:
    ServiceLink() = default;
    ~ServiceLink() { release(); }
    ServiceLink(const ServiceLink&) = delete;
    ServiceLink& operator=(const ServiceLink&) = delete;

    // Registers service as the world's S, replacing another; a link holds one world at a time.
    template <class S>
    void provide(World& world, S* service);
    // Runs step in phase p of every frame of the linked world (provide first).
    void onPhase(Phase p, std::function<void()> step);
    // Takes the steps and the services that are still the world's out of it.
    void release();
    World* world() const { return world_; }

private:
    friend class World;
    void bind(World& world);
    World* world_ = nullptr;
    std::vector<std::pair<std::type_index, void*>> provided_;
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Objects.
    Node* createNode(std::string name, Node* parent = nullptr);  // a scene root when parent is null
    // A hidden root outside every scene (prefab files, templates); never shown, kept until the world ends.
    Node* createStorageNode(std::string name);
    // Deep copy of original with its components' fields; references into the copied tree point at the
    // copy. The copy goes under parent (null: scene root) and is shown at once when it and parent are.
    Node* instantiate(const Node& original, Node* parent = nullptr, bool keepWorldPose = false);
    void destroy(Node* n);          // at the end of the frame, with its children
    void destroy(Component* c);     // at the end of the frame
    void keepAcrossLoads(Node* n);  // moves the node's root out of the scene, to survive loads
    const std::vector<std::unique_ptr<Node>>& roots() const { return roots_; }  // scene, then kept
    Node* findNode(std::string_view name) const;    // first shown object of that name
    Node* findByPath(std::string_view path) const;  // "/A/B/#3"; first match per level
    template <class T>
    T* findFirst() const {  // first enabled component of type T on a shown object, in hierarchy order
        T* found = nullptr;
        forEachNode([&](Node& n) {
            if (!n.shown()) return true;
            for (auto& c : n.components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled()) return found = t, false;
            return true;
        });
        return found;
    }
    // Visits shown and hidden nodes depth first in hierarchy order until fn returns false. fn may
    // create and destroy (deferred) nodes, but not move or remove any while the walk goes on.
    void forEachNode(const std::function<bool(Node&)>& fn) const;

    // Scenes. Loads take effect at the start of the next frame; kept objects survive them.
    using SceneLoader = std::function<bool(World&, const std::string& sceneName)>;
    void setSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    void setBuildScenes(std::vector<std::string> names) { buildScenes_ = std::move(names); }
    const std::vector<std::string>& buildScenes() const { return buildScenes_; }
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    // Runs a load now (the app's first scene, tests); false when the loader failed.
    bool loadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    std::uint64_t scenesLoaded() const { return scenesLoaded_; }  // loads started so far

    // The frame.
    void frame(double realDeltaSeconds);  // not from inside a frame
    bool inFrame() const { return inFrame_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    using PhaseHook = std::function<void(World&)>;
    // Runs hook in phase p of every frame, after the hooks added before it, until removePhaseHooks(owner);
    // owner only names the hook (null: for the world's life). Not while hooks run.
    void addPhaseHook(Phase p, PhaseHook hook, const void* owner = nullptr);
    void removePhaseHooks(const void* owner);

    // Engine services (physics world, renderer, input, store, audio, fonts, adverts ...), one per type,
    // each world its own. setService registers one the caller keeps alive for as long as the world may
    // use it (a ServiceLink also lets go when either side goes first); null takes it out.
    template <class S>
    void setService(S* s) {
        if (s)
            services_[typeid(S)] = s;
        else
            services_.erase(typeid(S));
    }
    template <class S>
    S* service() const {
        auto it = services_.find(typeid(S));
        return it == services_.end() ? nullptr : static_cast<S*>(it->second);
    }
    // The world's S; when it has none, one made now and owned by the world, which destroys it after its
    // objects. For per-world state that needs no setting up (fonts, a quiet advert network).
    template <class S>
    S& ensureService() {
        if (S* s = service<S>()) return *s;
        auto owned = std::make_shared<S>();
        owned_.push_back(owned);
        setService<S>(owned.get());
        return *owned;
    }

    // Routines and delayed calls (components have the convenient forms).
    RoutineId startRoutine(Component& owner, Routine r);
    void stopRoutine(RoutineId id);
    void stopRoutinesOf(const Component& owner);
    bool routineRunning(RoutineId id) const;
    std::size_t routineCount() const;
    void invoke(Component& target, std::string_view method, double delay, double interval = -1);
    void cancelInvoke(const Component& target, std::string_view method);  // empty name: all of target
    bool isInvoking(const Component& target, std::string_view method) const;
    // Calls method on every component of n that has it; logs when none has.
    void sendMessage(Node& n, std::string_view method, const CallArg& arg = {});

    // Calls a method by name on one component, checking the name and argument kind; logs on failure.
    static bool callMethod(Component& c, std::string_view method, const CallArg& arg);

private:
    friend class Node;
    friend class Component;
    friend class ServiceLink;
    struct RoutineSlot;
    struct HookEntry {
        const void* owner = nullptr;
        PhaseHook hook;
        bool removed = false;  // while the hooks ran; the entry goes after them
    };
    struct DelayedCall;

    Node* adoptRoot(std::unique_ptr<Node> n, bool keep);
    std::unique_ptr<Node> detach(Node& n);
    std::unique_ptr<Node> cloneTree(const Node& src, RemapMap& map,
                                    std::vector<std::pair<Component*, const Component*>>& comps);
    void componentShown(Component& c);
    void componentHidden(Component& c);
    void runStarts();
    void runFixedStep();
    void runUpdates(int hook);
    void resumeRoutines(WaitKind kindMask);
    void resumeRoutine(std::size_t index);
    void compactRoutines();
    void runDelayedCalls();
    void runDestruction();
    void destroyNow(std::unique_ptr<Node> n);
    void performSceneLoad();
    void stopRoutinesIn(const Node& subtree);

    ObjectTable objects_;                         // first: it goes after everything that is in it
    std::vector<std::unique_ptr<Node>> roots_;    // scene roots, then kept roots
    std::vector<std::unique_ptr<Node>> storage_;  // prefab storage, never shown
    // By frame hook (update, fixedUpdate, lateUpdate): the live components whose type has that hook,
    // in enabling order; null = removed.
    std::vector<Component*> hookLists_[3];
    bool hookListHoles_[3] = {false, false, false};
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Node>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    std::vector<std::unique_ptr<RoutineSlot>> routines_;
    RoutineId nextRoutineId_ = 1;
    std::size_t runningRoutine_ = SIZE_MAX;  // index being resumed
    std::uint64_t phaseTick_ = 0;            // increases at each routine phase
    std::vector<DelayedCall> delayed_;
    std::vector<HookEntry> hooks_[static_cast<int>(Phase::Count)];
    bool hookHoles_ = false;
    std::unordered_map<std::type_index, void*> services_;
    std::vector<std::shared_ptr<void>> owned_;  // services made by ensureService, in making order
    std::vector<ServiceLink*> links_;
    SceneLoader sceneLoader_;
    std::uint64_t scenesLoaded_ = 0;
    std::vector<std::string> buildScenes_;
    std::string sceneName_;
    std::string pendingScene_;
    Time time_;
    double fixedAccumulator_ = 0;
    bool tearingDown_ = false;
    bool inFrame_ = false;
    bool runningHooks_ = false;
    mutable int walks_ = 0;  // forEachNode walks under way: the tree must keep its shape
};

template <class S>
void ServiceLink::provide(World& world, S* service) {
    bind(world);
    world.setService<S>(service);
    provided_.emplace_back(typeid(S), service);
}

}  // namespace th
