/*
 * Moves, turns and scales nodes over time. Builder calls fill a slot made by make(), and once per
 * frame advance() steps the active slots, which wait out their delay, read their start values in
 * begin() and then write to the node. Finished tweens queue a completion message that is sent
 * after the stepping round. A killed slot stays in the active list until the end of advance(), so
 * cancelling during a pass is possible, and a generation number in each id keeps old ids from
 * reaching a reused slot.
 */
#include "platform/tween/tweens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/log.h"

namespace th {

namespace {
constexpr double kTimeEpsilon = 1e-9;  // sums of frame times land a hair short of round figures
constexpr int kMaxRounds = 64;         // chains of instant tweens made by completion calls, per frame
constexpr std::uint8_t kAllAxes = 7;

// Brings an angle difference to the short way round: 350 becomes -10, because 350 / 360 rounds to
// 1.
float wrap180(float d) { return d - 360.0f * std::round(d / 360.0f); }

bool driven(std::uint8_t axes, int i) { return (axes >> i) & 1; }

// The same orientation in the engine's Euler order has a second reading (180 - x, y + 180, z + 180);
// a per-axis rotation keeps to the reading whose driven angles are nearest to what it last wrote,
// so a driven x angle can pass 90 degrees without the others flipping.
Vec3 nearestReading(Vec3 e, Vec3 last, std::uint8_t axes) {
    // For example, a driven x that last wrote 95 may be read back as x 85, y 180, z 180. The
    // alternative has x 95, which matches exactly, so it is chosen. Undriven angles take no part
    // in the comparison.
    Vec3 alt{180.0f - e.x, e.y + 180.0f, e.z + 180.0f};
    float dE = 0, dAlt = 0;
    for (int i = 0; i < 3; ++i)
        if (driven(axes, i)) {
            dE += std::abs(wrap180(e[i] - last[i]));
            dAlt += std::abs(wrap180(alt[i] - last[i]));
        }
    return dAlt < dE ? alt : e;
}

Vec3 readVec(const Node& n, TweenKind kind, Space space) {
    switch (kind) {
        case TweenKind::Move:
            return space == Space::World ? n.position() : n.localPosition();
        case TweenKind::Rotate:
            return space == Space::World ? n.euler() : n.localEuler();
        case TweenKind::Scale:
            // Scale ignores the space setting and is read and written as local scale.
            return n.localScale();
    }
    return {};
}

void writeVec(Node& n, TweenKind kind, Space space, Vec3 v) {
    switch (kind) {
        case TweenKind::Move:
            space == Space::World ? n.setPosition(v) : n.setLocalPosition(v);
            break;
        case TweenKind::Rotate:
            space == Space::World ? n.setEuler(v) : n.setLocalEuler(v);
            break;
        case TweenKind::Scale:
            n.setLocalScale(v);
            break;
    }
}
}  // namespace

// The result can pass 1 under Spring: at t 0.4 it is 1 + 0.216 = 1.216, so a move from 0 to 10
// goes through 12.16. Callers must not treat it as a fraction limited to 1.
float easeValue(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::Spring: {
            // A cosine swing under a cubic envelope: about +21% at 0.4, -1% at 0.8, exactly 1 at 1.
            if (t >= 1.0f) return 1.0f;
            float u = 1.0f - t;
            return 1.0f - u * u * u * std::cos(2.5f * std::numbers::pi_v<float> * t);
        }
    }
    return t;
}

// State of one tween, reused through free_. make() resets everything except gen. delay counts down
// until begin(), and elapsed starts counting from there.
struct Tweens::Slot {
    // Starting at 1 keeps the id of slot 0 from being zero, which stands for no tween.
    std::uint32_t gen = 1;
    std::uint32_t nodeSlot = 0;  // in the world's object table
    std::uint32_t nodeGen = 0;
    std::uint32_t nodeHandle = 0;
    State state = State::Free;
    TweenKind kind = TweenKind::Move;
    Space space = Space::World;
    std::uint8_t axes = kAllAxes;
    Ease ease = Ease::Linear;
    bool pingPong = false;
    bool paused = false;
    bool unscaled = false;
    bool begun = false;
    std::uint64_t madeFrame = 0;
    double delay = 0;
    double duration = 0;
    double elapsed = 0;
    Vec3 target{0.0f};
    Vec3 from{0.0f};
    Vec3 delta{0.0f};
    Vec3 last{0.0f};  // per-axis rotation: the Euler reading written last
    Quat qFrom{1, 0, 0, 0};
    Quat qTo{1, 0, 0, 0};
};

// Kept in completions_ at the same index as the tween's slot, so the two vectors have to grow
// together. An empty method means there is no message to send.
struct Tweens::Completion {
    Ref<Node> target;
    std::string method;
    CallArg arg;
};

struct Tweens::NodeEntry {
    std::uint32_t gen = 0;                 // the node generation this entry counts for
    std::uint32_t count = 0;               // live tweens of the node
    std::uint32_t running[3] = {0, 0, 0};  // per kind: slot index + 1 of the tween that has begun
};

TweenBuilder& TweenBuilder::world() {
    // Space, axes and delay are fixed once the tween has begun, because begin() captures start
    // values that depend on them. Ease, ping-pong and the choice of clock are read at every step
    // and can change later.
    if (auto* s = tweens_->find(id_); s && !s->begun) s->space = Space::World;
    return *this;
}

TweenBuilder& TweenBuilder::local() {
    if (auto* s = tweens_->find(id_); s && !s->begun) s->space = Space::Local;
    return *this;
}

TweenBuilder& TweenBuilder::axes(Axis a) {
    auto bits = std::uint8_t(std::uint8_t(a) & kAllAxes);
    // An empty mask is ignored, as it would leave a tween that drives nothing.
    if (auto* s = tweens_->find(id_); s && !s->begun && bits) s->axes = bits;
    return *this;
}

TweenBuilder& TweenBuilder::delay(double seconds) {
    // With this argument order, NaN as well as a negative delay becomes 0.
    if (auto* s = tweens_->find(id_); s && !s->begun) s->delay = std::max(0.0, seconds);
    return *this;
}

TweenBuilder& TweenBuilder::ease(Ease e) {
    if (auto* s = tweens_->find(id_)) s->ease = e;
    return *this;
}

TweenBuilder& TweenBuilder::pingPong() {
    if (auto* s = tweens_->find(id_)) s->pingPong = true;
    return *this;
}

TweenBuilder& TweenBuilder::unscaledTime() {
    if (auto* s = tweens_->find(id_)) s->unscaled = true;
    return *this;
}

TweenBuilder& TweenBuilder::onComplete(Node* target, std::string method, CallArg arg) {
    if (!tweens_->find(id_)) return *this;
    if (!target) {
        Log::warn("tween completion \"" + method + "\" has no target object");
        return *this;
    }
    // The low half of the id is the slot index. A second call replaces the first, so a tween has
    // at most one completion.
    auto& c = tweens_->completions_[std::uint32_t(id_.value)];
    c.target = target;
    c.method = std::move(method);
    c.arg = std::move(arg);
    return *this;
}

Tweens::Tweens(World& world) : world_(world) {
    slots_.reserve(256);
    completions_.reserve(256);
    active_.reserve(256);
    link_.provide<Tweens>(world_, this);
    link_.onPhase(Phase::Tweens, [this] { advance(); });
}

// Defined here because the nested structs are complete in this file, and destroying the vectors
// that hold them needs that.
Tweens::~Tweens() = default;

TweenBuilder Tweens::move(Node* node, Vec3 target, double seconds) {
    return make(TweenKind::Move, node, target, seconds);
}
TweenBuilder Tweens::rotate(Node* node, Vec3 eulerDegrees, double seconds) {
    return make(TweenKind::Rotate, node, eulerDegrees, seconds);
}
TweenBuilder Tweens::scale(Node* node, Vec3 target, double seconds) {
    return make(TweenKind::Scale, node, target, seconds);
}

TweenBuilder Tweens::make(TweenKind kind, Node* node, Vec3 target, double seconds) {
    if (!node) {
        Log::error("tween of a missing object");
        // The empty id makes find() return null, so chained builder calls on it do nothing.
        return TweenBuilder(*this, {});
    }
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = std::uint32_t(slots_.size());
        slots_.emplace_back();
        completions_.emplace_back();
    }
    Slot& s = slots_[index];
    std::uint32_t gen = s.gen;
    // Clears what the previous tween left but keeps the generation, so ids from that earlier use
    // still fail to match. slots_ may have grown above, so Slot pointers must not be held across
    // this function.
    s = Slot{};
    s.gen = gen;
    s.state = State::Live;
    s.kind = kind;
    s.nodeSlot = node->slot();
    s.nodeGen = node->generation();
    s.nodeHandle = node->handleSlot();
    s.target = target;
    // Negative, infinite and NaN durations become 0, which puts the node on its target as soon as
    // the tween begins.
    s.duration = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    s.madeFrame = world_.time().frameCount;
    Completion& c = completions_[index];
    // Without this reset a reused slot could send the previous tween's message.
    c.target.reset();
    c.method.clear();
    c.arg = {};
    active_.push_back(index);
    ++live_;

    if (nodes_.size() <= s.nodeSlot) nodes_.resize(s.nodeSlot + 1);
    NodeEntry& e = nodes_[s.nodeSlot];
    // The table is indexed by object slot, which a new node can take over. A different generation
    // means the old counts belong to a node that is gone.
    if (e.gen != s.nodeGen) e = NodeEntry{s.nodeGen, 0, {0, 0, 0}};
    ++e.count;
    // Generation in the high 32 bits, index in the low 32: generation 3 and index 5 give 3 * 2^32
    // + 5.
    return TweenBuilder(*this, TweenId{(std::uint64_t(gen) << 32) | index});
}

Tweens::Slot* Tweens::find(TweenId id) {
    auto index = std::uint32_t(id.value);
    auto gen = std::uint32_t(id.value >> 32);
    if (!id || index >= slots_.size()) return nullptr;
    Slot& s = slots_[index];
    return s.state == State::Live && s.gen == gen ? &s : nullptr;
}

const Tweens::Slot* Tweens::find(TweenId id) const { return const_cast<Tweens*>(this)->find(id); }

Tweens::NodeEntry* Tweens::entryFor(std::uint32_t nodeSlot, std::uint32_t nodeGen) {
    if (nodeSlot >= nodes_.size() || nodes_[nodeSlot].gen != nodeGen) return nullptr;
    return &nodes_[nodeSlot];
}

const Tweens::NodeEntry* Tweens::entryFor(std::uint32_t nodeSlot, std::uint32_t nodeGen) const {
    return const_cast<Tweens*>(this)->entryFor(nodeSlot, nodeGen);
}

void Tweens::kill(std::uint32_t index) {
    Slot& s = slots_[index];
    if (s.state != State::Live) return;
    s.state = State::Dead;  // its slot is reused only after the next compaction
    // Raising the generation makes existing ids stale at once. On wraparound 0 is skipped.
    if (++s.gen == 0) s.gen = 1;
    --live_;
    if (NodeEntry* e = entryFor(s.nodeSlot, s.nodeGen)) {
        --e->count;
        auto& run = e->running[int(s.kind)];
        // A tween that has not begun is not the running one, so killing it must not clear another
        // tween's entry.
        if (run == index + 1) run = 0;
    }
}

void Tweens::cancel(TweenId id) {
    if (find(id)) kill(std::uint32_t(id.value));
}

void Tweens::pause(TweenId id) {
    if (Slot* s = find(id)) s->paused = true;
}

void Tweens::resume(TweenId id) {
    if (Slot* s = find(id)) s->paused = false;
}

bool Tweens::isActive(TweenId id) const { return find(id) != nullptr; }

// fn may kill tweens, because kill() leaves active_ alone, but it must not make any: that appends
// to the vector being walked. The count check avoids the scan for nodes without tweens.
template <class Fn>
void Tweens::forEachOf(const Node* node, Fn&& fn) {
    if (!node) return;
    const NodeEntry* e = entryFor(node->slot(), node->generation());
    if (!e || e->count == 0) return;
    for (std::uint32_t index : active_) {
        const Slot& s = slots_[index];
        if (s.state == State::Live && s.nodeSlot == node->slot() && s.nodeGen == node->generation())
            fn(index);
    }
}

void Tweens::cancelAll(const Node* node) {
    forEachOf(node, [this](std::uint32_t i) { kill(i); });
}

void Tweens::pauseAll(const Node* node) {
    forEachOf(node, [this](std::uint32_t i) { slots_[i].paused = true; });
}

void Tweens::resumeAll(const Node* node) {
    forEachOf(node, [this](std::uint32_t i) { slots_[i].paused = false; });
}

bool Tweens::isTweening(const Node* node) const {
    if (!node) return false;
    const NodeEntry* e = entryFor(node->slot(), node->generation());
    return e && e->count > 0;
}

void Tweens::advance() {
    if (advancing_) return;
    advancing_ = true;
    const Time& t = world_.time();
    std::size_t from = 0;
    // Tweens made by completion calls join in a further round of the same frame: they begin (read
    // their start values, take over from older ones) but get no time until the next frame.
    for (int round = 0; round < kMaxRounds && from < active_.size(); ++round) {
        // Fixing the end first splits the work into rounds. If A completes and its handler makes
        // B, B is stepped in the next round. Whatever remains after kMaxRounds stays in active_
        // for the next frame.
        std::size_t to = active_.size();
        for (std::size_t i = from; i < to; ++i)
            step(active_[i], t.deltaTime, t.unscaledDeltaTime, t.frameCount);
        from = to;
        runCompletions();
    }
    // This is where dead slots become reusable. Freeing one earlier could put its index into
    // active_ twice and have it stepped twice. The survivors keep their order.
    std::size_t kept = 0;
    for (std::uint32_t index : active_) {
        if (slots_[index].state == State::Dead) {
            slots_[index].state = State::Free;
            free_.push_back(index);
        } else {
            active_[kept++] = index;
        }
    }
    active_.resize(kept);
    advancing_ = false;
}

void Tweens::step(std::uint32_t index, double frameDt, double realDt, std::uint64_t frame) {
    Slot& s = slots_[index];
    if (s.state != State::Live) return;
    auto* node = static_cast<Node*>(Object::lookup(s.nodeHandle, s.nodeGen));
    // A tween whose node is gone ends without a completion message. This is tested before the
    // pause, so paused tweens are cleared up too.
    if (!node) {
        kill(index);
        return;
    }
    if (s.paused) return;
    double dt = s.madeFrame == frame ? 0.0 : (s.unscaled ? realDt : frameDt);
    if (!s.begun) {
        if (s.delay > dt + kTimeEpsilon) {
            s.delay -= dt;
            return;
        }
        // Time left over from the delay counts as running time: a delay of 0.03 with frames of
        // 0.016 leaves 0.014 after the first, and the second begins the tween with 0.002 already
        // elapsed.
        dt = std::max(0.0, dt - s.delay);
        s.delay = 0;
        begin(index, *node);
    }
    s.elapsed += dt;
    if (s.pingPong) {
        // Avoids dividing by zero below. Such a tween holds its target and stays active until it
        // is cancelled, replaced or its node goes away.
        if (s.duration <= 0) {
            applyTarget(s, *node);
            return;
        }
        s.elapsed = std::fmod(s.elapsed, 2 * s.duration);
        double u = s.elapsed / s.duration;
        // The second half runs the ease afresh and turns it round: with duration 2 and elapsed
        // 2.5, u is 1.25, a linear ease gives 0.25 and k is 0.75.
        bool back = u >= 1;
        float k = easeValue(s.ease, float(back ? u - 1 : u));
        apply(s, *node, back ? 1 - k : k);
        return;
    }
    if (s.elapsed + kTimeEpsilon >= s.duration) {
        applyTarget(s, *node);
        // Queued rather than sent, since a handler may make tweens and reallocate slots_ while s
        // still refers into it. By the time the message goes out, the tween no longer counts as
        // active.
        if (!completions_[index].method.empty()) due_.push_back(index);
        kill(index);
        return;
    }
    apply(s, *node, easeValue(s.ease, float(s.elapsed / s.duration)));
}

// Start values are read here and not in make(), so a delayed tween sets out from wherever the node
// is when the delay ends.
void Tweens::begin(std::uint32_t index, Node& node) {
    Slot& s = slots_[index];
    s.begun = true;
    NodeEntry& e = nodes_[s.nodeSlot];  // exists: the tween is live and its node too
    auto& run = e.running[int(s.kind)];
    // One tween of a kind runs per node, and the newer one takes over. The older is killed without
    // sending its completion. The stored value is index + 1, hence the subtraction.
    if (run && run != index + 1) kill(run - 1);
    run = index + 1;

    if (s.kind == TweenKind::Rotate && s.axes == kAllAxes) {
        s.qFrom = s.space == Space::World ? node.rotation() : node.localRotation();
        s.qTo = eulerToQuat(s.target);
        return;
    }
    s.from = readVec(node, s.kind, s.space);
    if (s.kind == TweenKind::Rotate) {
        s.last = s.from;
        // Turns the short way on each driven axis: from 350 to 10 the raw difference of -340
        // becomes +20.
        for (int i = 0; i < 3; ++i) s.delta[i] = driven(s.axes, i) ? wrap180(s.target[i] - s.from[i]) : 0.0f;
    } else {
        s.delta = s.target - s.from;
    }
}

void Tweens::apply(Slot& s, Node& node, float k) {
    if (s.kind == TweenKind::Rotate && s.axes == kAllAxes) {
        // With all axes driven the rotation blends as a quaternion, which avoids the jumps between
        // Euler readings that the per-axis path has to handle.
        Quat q = glm::slerp(s.qFrom, s.qTo, k);
        s.space == Space::World ? node.setRotation(q) : node.setLocalRotation(q);
        return;
    }
    Vec3 v = s.from + s.delta * k;
    if (s.axes == kAllAxes) {
        writeVec(node, s.kind, s.space, v);
        return;
    }
    // Reading the current value every step preserves what other code wrote to the undriven axes.
    // Writing v whole would pull them back to their start.
    Vec3 cur = readVec(node, s.kind, s.space);
    if (s.kind == TweenKind::Rotate) cur = nearestReading(cur, s.last, s.axes);
    for (int i = 0; i < 3; ++i)
        if (driven(s.axes, i)) cur[i] = v[i];
    if (s.kind == TweenKind::Rotate) s.last = cur;
    writeVec(node, s.kind, s.space, cur);
}

// Writes the stored target itself instead of from + delta, so the end value carries no rounding
// from the interpolation.
void Tweens::applyTarget(Slot& s, Node& node) {
    if (s.axes == kAllAxes) {
        writeVec(node, s.kind, s.space, s.target);
        return;
    }
    Vec3 cur = readVec(node, s.kind, s.space);
    if (s.kind == TweenKind::Rotate) cur = nearestReading(cur, s.last, s.axes);
    for (int i = 0; i < 3; ++i)
        if (driven(s.axes, i)) cur[i] = s.target[i];
    if (s.kind == TweenKind::Rotate) s.last = cur;
    writeVec(node, s.kind, s.space, cur);
}

void Tweens::runCompletions() {
    for (std::size_t i = 0; i < due_.size(); ++i) {
        // Moved out first: the handler may make tweens and so move completions_.
        Completion c = std::move(completions_[due_[i]]);
        // The target is looked up at sending time, and the message is dropped if the lookup gives
        // null.
        if (Node* target = c.target.get()) world_.sendMessage(*target, c.method, c.arg);
    }
    due_.clear();
}

}  // namespace th
