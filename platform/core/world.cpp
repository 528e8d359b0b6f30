/*
 * Owns the node tree and drives it through time. Each frame() runs a pending scene load, the input
 * hooks, the fixed steps that are due, updates, routines, delayed calls, tweens, late updates and
 * rendering, and destroys queued nodes and components last. Showing a component enters it in the
 * per-hook lists and the start queue; hiding it takes it out. Callbacks may change the lists they
 * are called from, so the loops fix their length beforehand, entries are marked or nulled instead
 * of erased, and the gaps are closed after the walk.
 */
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/assert.h"
#include "platform/core/log.h"

namespace th {

namespace {
// Absorbs rounding in summed times, so that something due exactly now is not put off by a frame:
// adding 0.1 ten times gives 0.9999999999999999, which still has to count as 1.
constexpr double kTimeEpsilon = 1e-9;

// Holds a flag (or counts a level) for a scope, so an exception out of a component leaves it right.
template <class T>
struct Within {
    T& flag;
    // Putting back the saved value, not a fixed one, lets scopes nest: walks_ goes 0, 1, 2 and
    // back to 1, 0.
    T saved;
    Within(T& f, T value) : flag(f), saved(f) { flag = value; }
    ~Within() { flag = saved; }
};
constexpr int kMaxRepeatsPerFrame = 100;  // a repeating call shorter than a frame catches up, within reason
}  // namespace

// One started routine. Slots are held by unique_ptr, so a slot keeps its address when routines_
// grows while the routine is running.
struct World::RoutineSlot {
    RoutineId id = 0;
    Ref<Component> owner;
    // Only compared with other addresses, never dereferenced; whether the owner still exists is
    // asked of the reference above.
    const Component* ownerRaw = nullptr;
    Routine::Handle h{};
    WaitKind wait = WaitKind::None;
    // In scaled time for Seconds and in unscaled time for SecondsRealtime.
    double until = 0;
    RoutineId other = 0;
    // The frame and the resume pass in which the current wait began, compared in resumeRoutines so
    // that a wait is not met by the pass that set it.
    std::uint64_t setFrame = 0;
    std::uint64_t setTick = 0;
    // While running is set the coroutine is on the call stack and cannot be destroyed; stopping it
    // then only sets dead, and resumeRoutine frees it afterwards.
    bool running = false;
    bool dead = false;
};

struct World::DelayedCall {
    Ref<Component> target;
    const Component* raw = nullptr;
    std::string method;
    double due = 0;
    // Negative means a single call; zero or more means the call repeats.
    double interval = -1;
    bool cancelled = false;
};

World::World() = default;

World::~World() {
    tearingDown_ = true;
    // Each root leaves the list before its callbacks run, and the loop goes on until the list is
    // empty, so roots created by those callbacks are destroyed too.
    while (!roots_.empty()) {
        auto n = std::move(roots_.back());
        roots_.pop_back();
        destroyNow(std::move(n));
    }
    storage_.clear();
    // A coroutine handle does not own its frame, so routines that are left must be destroyed by
    // hand before their slots go.
    for (auto& r : routines_)
        if (r->h) r->h.destroy();
    routines_.clear();
    while (!owned_.empty()) owned_.pop_back();  // the last made goes first
    // Links that still exist are cut off, so a later release() returns at once instead of reaching
    // into a destroyed world.
    for (ServiceLink* link : links_) {
        link->world_ = nullptr;
        link->provided_.clear();
    }
}

// ---- services ----

void ServiceLink::bind(World& world) {
    // Binding to the same world again keeps the services and steps; binding to another releases
    // them first, so a link belongs to one world at a time.
    if (world_ == &world) return;
    release();
    world_ = &world;
    world.links_.push_back(this);
}

// The step is registered with this link as its owner, which is the key release() removes it by.
void ServiceLink::onPhase(Phase p, std::function<void()> step) {
    TH_ASSERT(world_, "a link provides a service before it adds steps");
    if (world_)
        world_->addPhaseHook(
            p, [step = std::move(step)](World&) { step(); }, this);
}

void ServiceLink::release() {
    if (!world_) return;
    World& w = *world_;
    // An entry is erased only while it still holds this link's service. If another one has since
    // been registered for the same type, that one stays.
    for (const auto& [type, service] : provided_)
        if (auto it = w.services_.find(type); it != w.services_.end() && it->second == service)
            w.services_.erase(it);
    provided_.clear();
    w.removePhaseHooks(this);
    std::erase(w.links_, this);
    world_ = nullptr;
}

// ---- objects ----

Node* World::createNode(std::string name, Node* parent) {
    TH_ASSERT(!parent || &parent->world() == this, "a node's parent belongs to the same world");
    std::unique_ptr<Node> n(new Node(*this, std::move(name)));
    Node* raw = n.get();
    if (parent) {
        // The parent and the scene flag are set before refreshShown, so that it works from the
        // node's final place in the tree.
        raw->parent_ = parent;
        raw->inScene_ = parent->inScene_;
        parent->children_.push_back(std::move(n));
        raw->refreshShown();
        return raw;
    }
    return adoptRoot(std::move(n), false);
}

// Storage nodes stay outside roots_, so forEachNode and the searches do not reach them and a scene
// load does not remove them.
Node* World::createStorageNode(std::string name) {
    std::unique_ptr<Node> n(new Node(*this, std::move(name)));
    Node* raw = n.get();
    storage_.push_back(std::move(n));
    return raw;
}

// Takes ownership and makes the node a scene root; keep decides whether loadSceneNow passes it
// over. The node is in roots_ before refreshShown, which can run component code.
Node* World::adoptRoot(std::unique_ptr<Node> n, bool keep) {
    Node* raw = n.get();
    raw->parent_ = nullptr;
    raw->keepAcrossLoads_ = keep;
    raw->inScene_ = true;
    raw->markDirty();
    roots_.push_back(std::move(n));
    raw->refreshShown();
    return raw;
}

// Takes a node out of its list without destroying it. The caller receives ownership, and dropping
// the result frees the whole subtree. Returns null when the node is in none of the lists.
std::unique_ptr<Node> World::detach(Node& n) {
    // Walks go by index, so erasing an entry under one would make it skip the next sibling.
    TH_ASSERT(walks_ == 0, "no node is moved or removed while forEachNode walks the tree");
    auto take = [&](std::vector<std::unique_ptr<Node>>& list) -> std::unique_ptr<Node> {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == &n) {
                auto out = std::move(*it);
                list.erase(it);
                return out;
            }
        return nullptr;
    };
    std::unique_ptr<Node> out = n.parent_ ? take(n.parent_->children_) : take(roots_);
    if (!out && !n.parent_) out = take(storage_);
    n.parent_ = nullptr;
    return out;
}

// Copies the tree, the node settings and fresh components, but no field values: instantiate fills
// those in once map is complete, since a field may refer to a node that is cloned later. Each pair
// in comps has the copy first and its source second.
std::unique_ptr<Node> World::cloneTree(const Node& src, RemapMap& map,
                                       std::vector<std::pair<Component*, const Component*>>& comps) {
    std::unique_ptr<Node> n(new Node(*this, src.name_));
    n->tag_ = src.tag_;
    n->layer_ = src.layer_;
    n->active_ = src.active_;
    n->localPos_ = src.localPos_;
    n->localRot_ = src.localRot_;
    n->localScale_ = src.localScale_;
    map[&src] = n.get();
    for (auto& c : src.components_) {
        // Such a component is missing from the copy and from map, so copied references to it keep
        // pointing at the original.
        if (!c->type().create) {
            Log::error("cannot copy " + c->type().name + " on " + src.path() +
                       ": its type cannot be created");
            continue;
        }
        auto copy = c->type().create();
        copy->node_ = n.get();
        copy->enlist(objects_);
        copy->enabled_ = c->enabled_;
        map[c.get()] = copy.get();
        comps.emplace_back(copy.get(), c.get());
        n->components_.push_back(std::move(copy));
    }
    for (auto& ch : src.children_) {
        auto cc = cloneTree(*ch, map, comps);
        cc->parent_ = n.get();
        n->children_.push_back(std::move(cc));
    }
    return n;
}

Node* World::instantiate(const Node& original, Node* parent, bool keepWorldPose) {
    TH_ASSERT(!parent || &parent->world() == this, "a copy's parent belongs to the world that makes it");
    RemapMap map;
    std::vector<std::pair<Component*, const Component*>> comps;
    auto copy = cloneTree(original, map, comps);
    // Each field first takes over the original's references and then has them redirected: a
    // reference to a child of the original becomes one to the copied child, while one to a node
    // outside the tree is shared.
    for (auto& pair : comps) {
        Component* dst = pair.first;
        const Component* src = pair.second;
        src->type().forEachField([&](const FieldInfo& f) {
            if (f.isStatic) return;
            f.copy(dst, src);
            f.remap(dst, map);
        });
    }
    Node* raw = copy.get();
    if (parent) {
        raw->parent_ = parent;
        raw->inScene_ = parent->inScene_;
        parent->children_.push_back(std::move(copy));
    } else {
        adoptRoot(std::move(copy), false);
    }
    // Done after the parent is set, since a world pose gives a local one only relative to a
    // parent. The local scale stays as copied.
    if (keepWorldPose) {
        raw->setPosition(original.position());
        raw->setRotation(original.rotation());
    }
    raw->markDirty();
    raw->refreshShown();
    return raw;
}

// Only queues the node; runDestruction removes it at the end of the frame. The pending flag keeps
// a second call from queueing it again.
void World::destroy(Node* n) {
    TH_ASSERT(!n || &n->world() == this, "a node is destroyed by its own world");
    if (!n || n->destroyPending_) return;
    n->destroyPending_ = true;
    destroyQueue_.push_back(n);
}

// A component may be queued twice: once the first entry has been handled, the second reads as null
// in runDestruction.
void World::destroy(Component* c) {
    TH_ASSERT(!c || !c->node() || &c->world() == this, "a component is destroyed by its own world");
    if (c) componentDestroyQueue_.push_back(c);
}

// The mark goes to the topmost ancestor, because loadSceneNow looks only at roots. The whole tree
// around n is therefore kept.
void World::keepAcrossLoads(Node* n) {
    if (!n) return;
    while (n->parent_) n = n->parent_;
    if (n->inScene_) n->keepAcrossLoads_ = true;
}

// Searches depth first with parents before children, and returns the first match in that order. A
// hidden node is passed over.
Node* World::findNode(std::string_view name) const {
    Node* found = nullptr;
    forEachNode([&](Node& n) {
        if (n.shown() && n.name() == name) return found = &n, false;
        return true;
    });
    return found;
}

namespace {
// Returning false from fn ends the whole walk, not just this branch. The child count is read at
// each step, so children that fn appends are visited too.
bool visit(Node& n, const std::function<bool(Node&)>& fn) {
    if (!fn(n)) return false;
    for (std::size_t i = 0; i < n.childCount(); ++i)
        if (!visit(*n.child(i), fn)) return false;
    return true;
}

// "#k" selects child k; anything else the first child of that name.
Node* pick(const std::vector<Node*>& candidates, std::string_view seg) {
    if (!seg.empty() && seg[0] == '#') {
        // For "#12" k becomes 1 and then 12. The bound is tested before each digit, so a long
        // number is given up before it can overflow. A bare "#" selects nothing.
        std::size_t k = 0;
        for (char c : seg.substr(1)) {
            if (c < '0' || c > '9' || k >= candidates.size()) return nullptr;  // no index wraps round
            k = k * 10 + std::size_t(c - '0');
        }
        return seg.size() > 1 && k < candidates.size() ? candidates[k] : nullptr;
    }
    for (Node* c : candidates)
        if (c->name() == seg) return c;
    return nullptr;
}
}  // namespace

void World::forEachNode(const std::function<bool(Node&)>& fn) const {
    // A count instead of a flag, so that one walk may start another; detach and loadSceneNow
    // insist on zero.
    Within<int> walking(walks_, walks_ + 1);
    for (std::size_t i = 0; i < roots_.size(); ++i)
        if (!visit(*roots_[i], fn)) return;
}

Node* World::findByPath(std::string_view path) const {
    if (path.empty() || path[0] != '/') return nullptr;
    std::vector<Node*> level;
    for (auto& r : roots_) level.push_back(r.get());
    Node* cur = nullptr;
    std::size_t pos = 1;
    // For "/A/#1", "A" is picked among the roots, then level becomes its children and "#1" picks
    // the second of them. An empty piece, as after a trailing slash, looks for a child with an
    // empty name.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        cur = pick(level, path.substr(pos, end - pos));
        if (!cur) return nullptr;
        level.clear();
        for (std::size_t i = 0; i < cur->childCount(); ++i) level.push_back(cur->child(i));
        pos = end + 1;
    }
    return cur;
}

// ---- components ----

void World::componentShown(Component& c) {
    c.live_ = true;
    const std::uint8_t hooks = c.type().frameHooks;
    // Bit k of the hooks enters the component in list k: a value of 5 means update and lateUpdate.
    // The index is kept so that componentHidden finds the entry without a search.
    for (int k = 0; k < 3; ++k)
        if (hooks & (1 << k)) {
            c.hookIndex_[k] = int(hookLists_[k].size());
            hookLists_[k].push_back(&c);
        }
    c.onEnable();
    if (!c.started_) startQueue_.push_back(&c);
}

void World::componentHidden(Component& c) {
    c.live_ = false;
    for (int k = 0; k < 3; ++k) {
        if (c.hookIndex_[k] >= 0) {
            // The entry is nulled, not erased: runUpdates may be walking this list, and other
            // components hold indexes into it.
            hookLists_[k][c.hookIndex_[k]] = nullptr;
            hookListHoles_[k] = true;
        }
        c.hookIndex_[k] = -1;
    }
    c.onDisable();
}

void World::runStarts() {
    // A start() may show further components, which join the emptied queue and are started by the
    // next turn of this loop.
    while (!startQueue_.empty()) {
        auto batch = std::move(startQueue_);
        startQueue_.clear();
        for (auto& r : batch) {
            Component* c = r.get();
            // Checked again because the component may have been destroyed, hidden or started since
            // it was queued. A hidden one is dropped here and queued again when it is next shown.
            if (c && c->live_ && !c->started_) {
                // Set before the call, so that hiding and showing the component inside start()
                // does not queue a second one.
                c->started_ = true;
                c->start();
            }
        }
    }
}

namespace {
// Indexes of hookLists_: the bit positions of FrameHook.
enum HookList : int { kUpdateList = 0, kFixedUpdateList = 1, kLateUpdateList = 2 };
}  // namespace

void World::runUpdates(int hook) {
    static constexpr void (Component::*kHooks[3])() = {&Component::update, &Component::fixedUpdate,
                                                       &Component::lateUpdate};
    std::vector<Component*>& list = hookLists_[hook];
    const auto call = kHooks[hook];
    // Components shown during the loop land beyond n and wait for the next run. Those not yet
    // started are skipped, so start() comes before the first hook.
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c && c->started_) (c->*call)();
    }
    if (hookListHoles_[hook]) {
        // Moves the entries down in order and corrects their indexes: [A, null, B] becomes [A, B],
        // and B's index goes from 2 to 1.
        std::size_t w = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (Component* c = list[i]) {
                c->hookIndex_[hook] = int(w);
                list[w++] = c;
            }
        list.resize(w);
        hookListHoles_[hook] = false;
    }
}

// ---- frame ----

void World::addPhaseHook(Phase p, PhaseHook hook, const void* owner) {
    // Growing the list could move the very function that is being called.
    TH_ASSERT(!runningHooks_, "no phase hook is added while the hooks run");
    hooks_[int(p)].push_back({owner, std::move(hook)});
}

void World::removePhaseHooks(const void* owner) {
    if (!owner) return;
    for (auto& list : hooks_) {
        if (runningHooks_) {  // the list is being walked: leave a hole, closed after the walk
            for (auto& h : list)
                if (h.owner == owner) h.removed = true, hookHoles_ = true;
        } else {
            std::erase_if(list, [owner](const HookEntry& h) { return h.owner == owner; });
        }
    }
}

void World::frame(double realDt) {
    TH_ASSERT(!inFrame_, "a frame does not run inside a frame");
    Within<bool> framing(inFrame_, true);
    // Loads before the clock moves, when no component code of the previous frame is on the stack.
    if (!pendingScene_.empty()) performSceneLoad();
    auto runHooks = [&](Phase p) {
        {
            Within<bool> hooking(runningHooks_, true);
            auto& list = hooks_[int(p)];
            for (std::size_t i = 0; i < list.size(); ++i)
                if (!list[i].removed) list[i].hook(*this);
        }
        // Closed only once the walk is over, and in all lists, since a hook may have removed its
        // owner's steps from other phases too.
        if (hookHoles_) {
            for (auto& list : hooks_) std::erase_if(list, [](const HookEntry& h) { return h.removed; });
            hookHoles_ = false;
        }
    };
    // A negative step counts as zero and a long stall as maximumDeltaTime, which also limits how
    // many fixed steps can pile up. unscaledTime grows by the clamped value as well.
    double dt = std::clamp(realDt, 0.0, time_.maximumDeltaTime);
    time_.frameCount++;
    time_.unscaledDeltaTime = dt;
    time_.unscaledTime += dt;
    time_.deltaTime = dt * time_.timeScale;
    time_.time += time_.deltaTime;

    runHooks(Phase::Input);
    // With a fixed step of 0.02, fixedTime at 0.1 and time at 0.15, two steps run, to 0.12 and
    // 0.14; the remaining 0.01 carries over to later frames.
    while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + kTimeEpsilon) {
        time_.fixedTime += time_.fixedDeltaTime;
        // During a step deltaTime reads as the step's length, and the frame's own value is put
        // back afterwards.
        double saved = time_.deltaTime;
        time_.deltaTime = time_.fixedDeltaTime;
        time_.inFixedStep = true;
        runStarts();
        runUpdates(kFixedUpdateList);
        runHooks(Phase::Physics);
        resumeRoutines(WaitKind::FixedStep);
        time_.inFixedStep = false;
        time_.deltaTime = saved;
    }
    // Needed again even after fixed steps, since those may have shown more components, and a frame
    // may have had no step at all.
    runStarts();
    runUpdates(kUpdateList);
    resumeRoutines(WaitKind::NextFrame);
    runDelayedCalls();
    runHooks(Phase::Tweens);
    // Comes after routines, delayed calls and tweens, so late updates see what those have moved.
    runUpdates(kLateUpdateList);
    runHooks(Phase::Late);
    runHooks(Phase::Render);
    resumeRoutines(WaitKind::EndOfFrame);
    // Last, so that nodes queued by destroy() remain valid through rendering.
    runDestruction();
}

// ---- routines ----

RoutineId World::startRoutine(Component& owner, Routine r) {
    TH_ASSERT(!owner.node() || &owner.world() == this, "a routine runs in its owner's world");
    if (!r.valid()) return 0;
    if (!owner.node() || !owner.node()->shown()) {
        Log::warn("cannot start a routine of " + owner.type().name + ": " +
                  (owner.node() ? owner.node()->path() : std::string("(no object)")) + " is not shown");
        // r still owns the coroutine here, and its destructor frees it.
        return 0;
    }
    auto slot = std::make_unique<RoutineSlot>();
    slot->id = nextRoutineId_++;
    slot->owner = &owner;
    slot->ownerRaw = &owner;
    slot->h = r.release();
    RoutineId id = slot->id;
    routines_.push_back(std::move(slot));
    // Runs to the first co_await before returning. The slot is at the end of the list, so a
    // resumeRoutines loop already under way does not reach it.
    resumeRoutine(routines_.size() - 1);
    return id;
}

void World::resumeRoutine(std::size_t index) {
    RoutineSlot* s = routines_[index].get();
    TH_ASSERT(!s->running, "a routine is not resumed from inside itself");
    s->running = true;
    s->h.resume();
    s->running = false;
    // The routine may have been stopped from inside itself, directly or through its owner. It
    // could not be freed while running, so that happens here.
    if (s->dead || s->h.done()) {
        s->dead = true;
        s->h.destroy();
        s->h = nullptr;
        return;
    }
    // The co_await just reached has left its request in the promise. A wait of 2 seconds begun at
    // time 5 is due at 7.
    auto& p = s->h.promise();
    s->wait = p.wait;
    s->other = p.other;
    s->setFrame = time_.frameCount;
    s->setTick = phaseTick_;
    if (p.wait == WaitKind::Seconds) s->until = time_.time + p.duration;
    if (p.wait == WaitKind::SecondsRealtime) s->until = time_.unscaledTime + p.duration;
}

void World::resumeRoutines(WaitKind phase) {
    // Numbers the passes: an EndOfFrame or FixedStep wait begun during this pass has the same tick
    // and so holds until a later one.
    ++phaseTick_;
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineSlot* s = routines_[i].get();
        if (s->dead) continue;
        if (!s->owner) {
            s->dead = true;
            s->h.destroy();
            s->h = nullptr;
            continue;
        }
        bool ready = false;
        switch (s->wait) {
            case WaitKind::NextFrame:
                // The frame test keeps a wait begun during this frame's updates from ending in the
                // same frame. It applies to the timed waits too, so even zero seconds last until a
                // later frame.
                ready = phase == WaitKind::NextFrame && s->setFrame < time_.frameCount;
                break;
            case WaitKind::Seconds:
                ready = phase == WaitKind::NextFrame && s->setFrame < time_.frameCount &&
                        time_.time + kTimeEpsilon >= s->until;
                break;
            case WaitKind::SecondsRealtime:
                ready = phase == WaitKind::NextFrame && s->setFrame < time_.frameCount &&
                        time_.unscaledTime + kTimeEpsilon >= s->until;
                break;
            case WaitKind::Routine:
                // There is no frame test here, so a wait for a routine that has already ended can
                // finish in this same frame.
                ready = phase == WaitKind::NextFrame && !routineRunning(s->other);
                break;
            case WaitKind::EndOfFrame:
            case WaitKind::FixedStep:
                ready = phase == s->wait && s->setTick < phaseTick_;
                break;
            case WaitKind::None:
                ready = phase == WaitKind::NextFrame;
                break;
        }
        if (ready) resumeRoutine(i);
    }
    compactRoutines();
}

void World::compactRoutines() {
    // A dead slot that is still running stays, because resumeRoutine holds a pointer to it.
    routines_.erase(
        std::remove_if(routines_.begin(), routines_.end(),
                       [](const std::unique_ptr<RoutineSlot>& s) { return s->dead && !s->running; }),
        routines_.end());
}

// Destroying a coroutine while it executes is undefined behaviour, so a running one is only
// marked. The slot stays in the list in case a loop is walking it. An unknown id does nothing.
void World::stopRoutine(RoutineId id) {
    for (auto& s : routines_)
        if (s->id == id && !s->dead) {
            s->dead = true;
            if (!s->running && s->h) {
                s->h.destroy();
                s->h = nullptr;
            }
        }
}

void World::stopRoutinesOf(const Component& owner) {
    for (auto& s : routines_)
        if (s->ownerRaw == &owner && !s->dead) {
            s->dead = true;
            if (!s->running && s->h) {
                s->h.destroy();
                s->h = nullptr;
            }
        }
}

// Ended routines leave the list, so an id that is not found counts as ended; routines waiting for
// another rely on this.
bool World::routineRunning(RoutineId id) const {
    for (auto& s : routines_)
        if (s->id == id) return !s->dead;
    return false;
}

std::size_t World::routineCount() const {
    std::size_t n = 0;
    // Dead slots may still be in the list, so its size would be too high.
    for (auto& s : routines_) n += !s->dead;
    return n;
}

// ---- calls by name ----

bool World::callMethod(Component& c, std::string_view method, const CallArg& arg) {
    const MethodInfo* m = c.type().findMethod(method);
    if (!m) {
        Log::warn(c.type().name + " has no method \"" + std::string(method) + "\"");
        return false;
    }
    // Checked before the call, so that a wrong argument gives a warning and the method does not
    // run.
    if (!argFits(m->arg, arg)) {
        Log::warn(c.type().name + "." + std::string(method) + " takes " + argKindName(m->arg));
        return false;
    }
    m->call(c, arg);
    return true;
}

void World::invoke(Component& target, std::string_view method, double delay, double interval) {
    TH_ASSERT(!target.node() || &target.world() == this, "a delayed call goes to a component of this world");
    // Looked up now, so that a misspelt name is reported where it is passed, not when the call
    // falls due.
    if (!target.type().findMethod(method)) {
        Log::warn(target.type().name + " has no method \"" + std::string(method) + "\" to call later");
        return;
    }
    DelayedCall d;
    d.target = &target;
    d.raw = &target;
    d.method = std::string(method);
    // Counted in scaled time, so a time scale of zero holds the call back. A negative delay counts
    // as zero.
    d.due = time_.time + std::max(0.0, delay);
    d.interval = interval;
    delayed_.push_back(std::move(d));
}

// An empty name matches every method of the target. Entries are only marked, because
// runDelayedCalls may be walking the list.
void World::cancelInvoke(const Component& target, std::string_view method) {
    for (auto& d : delayed_)
        if (d.raw == &target && (method.empty() || d.method == method)) d.cancelled = true;
}

bool World::isInvoking(const Component& target, std::string_view method) const {
    for (auto& d : delayed_)
        if (!d.cancelled && d.raw == &target && (method.empty() || d.method == method) && d.target)
            return true;
    return false;
}

void World::runDelayedCalls() {
    // Calls added while this runs lie beyond n and wait for the next frame, even with no delay.
    std::size_t n = delayed_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // With a call due at 1.00, an interval of 0.02 and the time at 1.05, it runs for 1.00,
        // 1.02 and 1.04 and is next due at 1.06.
        for (int repeat = 0; repeat < kMaxRepeatsPerFrame; ++repeat) {
            // Fetched anew on each turn and not used after the call, which may have moved the
            // list; hence the index further down.
            DelayedCall& d = delayed_[i];
            if (d.cancelled) break;
            Component* c = d.target.get();
            if (!c) {
                d.cancelled = true;
                break;
            }
            if (time_.time + kTimeEpsilon < d.due) break;
            // Settled before the call, so isInvoking already leaves out a single call while it
            // runs. The next due time counts from the planned one, so repeats do not drift, and a
            // minimum step keeps it advancing when the interval is zero.
            if (d.interval < 0)
                d.cancelled = true;
            else
                d.due += std::max(d.interval, 1e-4);
            std::string method = d.method;  // the call may add calls and move the list
            callMethod(*c, method, {});
            if (delayed_[i].interval < 0) break;
        }
    }
    delayed_.erase(
        std::remove_if(delayed_.begin(), delayed_.end(), [](const DelayedCall& d) { return d.cancelled; }),
        delayed_.end());
}

void World::sendMessage(Node& n, std::string_view method, const CallArg& arg) {
    TH_ASSERT(&n.world() == this, "a message goes to a node of this world");
    bool any = false;
    // Goes by index and reads the size each time, since a receiver may change the component list.
    for (std::size_t i = 0; i < n.components().size(); ++i) {
        Component* c = n.components()[i].get();
        if (c->type().findMethod(method)) {
            any = true;
            callMethod(*c, method, arg);
        }
    }
    if (!any) Log::warn("message \"" + std::string(method) + "\" has no receiver on " + n.path());
}

// ---- destruction ----

void World::runDestruction() {
    // onDisable and onDestroy may queue more, so this repeats until both queues are empty and the
    // later ones go in the same frame.
    while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            Node* n = c->node();
            // The component is hidden and its routines and delayed calls are stopped before
            // onDestroy, so none of those are left from before when it runs. The memory goes last.
            if (c->live_) componentHidden(*c);
            stopRoutinesOf(*c);
            cancelInvoke(*c, {});
            if (c->awoken_) c->onDestroy();
            auto& list = n->components_;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == c) {
                    list.erase(it);
                    break;
                }
        }
        auto nodes = std::move(destroyQueue_);
        destroyQueue_.clear();
        // A node that was already freed along with its parent reads as null here and is skipped.
        for (auto& r : nodes)
            if (Node* n = r.get()) destroyNow(detach(*n));
    }
}

void World::destroyNow(std::unique_ptr<Node> n) {
    if (!n) return;
    n->inScene_ = false;
    n->refreshShown();  // onDisable of every live component below, routines stopped
    // Collected first and called afterwards, so that the components of the tree are still in
    // memory while onDestroy runs; n.reset() then frees them together.
    std::vector<Component*> awoken;
    visit(*n, [&](Node& x) {
        for (auto& c : x.components_) {
            cancelInvoke(*c, {});
            stopRoutinesOf(*c);
            if (c->awoken_) awoken.push_back(c.get());
        }
        return true;
    });
    for (Component* c : awoken) c->onDestroy();
    n.reset();
}

// ---- scenes ----

void World::loadScene(std::string_view name) { pendingScene_ = std::string(name); }

// Only notes the scene; the load happens at the start of the next frame, and a later request made
// before then replaces this one.
void World::loadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildScenes_.size())) {
        Log::error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    pendingScene_ = buildScenes_[buildIndex];
}

void World::performSceneLoad() {
    // Taken out and cleared before loading, so that a loadScene() made during the load is kept for
    // the next frame.
    std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    loadSceneNow(name);
}

bool World::loadSceneNow(const std::string& name) {
    TH_ASSERT(walks_ == 0, "no scene is loaded while forEachNode walks the tree");
    // Goes backwards and checks the index again, because callbacks in destroyNow may change
    // roots_. Each root is out of the list before its callbacks run.
    for (std::size_t i = roots_.size(); i-- > 0;) {
        if (i >= roots_.size() || roots_[i]->keepAcrossLoads_) continue;
        auto n = std::move(roots_[i]);
        roots_.erase(roots_.begin() + long(i));
        destroyNow(std::move(n));
    }
    // The name and the count change before the loader runs, so they stand even when loading fails.
    sceneName_ = name;
    ++scenesLoaded_;
    if (!sceneLoader_) {
        Log::error("no scene loader to load \"" + name + "\"");
        return false;
    }
    return sceneLoader_(*this, name);
}

}  // namespace th
