#pragma once
// Value tweens: move, rotate and scale scene objects over time.
//
//   Tweens tweens(world);  // installs itself as world.service<Tweens>()
//   tweens.move(bag, {0, y0 + 0.5f, 0}, 0.25).axes(Axis::Y);
//   tweens.move(bag, {0, y0 - 2, zc + 2}, 0.5).axes(Axis::Y | Axis::Z).delay(0.5)
//       .onComplete(controller, "DestroyTrash", Ref<Node>(bag));
//
// Rules every tween follows:
// - It runs in the world's tween phase on scaled frame time (unscaledTime() opts out), also while
//   its object is hidden. A tween made during a frame's updates starts at that frame's time: it
//   first advances in the next frame, as a delayed call would.
// - Start values are read when it begins running, after its delay, not when it is made.
// - One tween per kind (move, rotate, scale) runs on an object: when a tween begins, a running one
//   of the same kind on that object (paused or not) stops where it is, whatever axes either
//   drives, and makes no completion call. So a y-only move and an x/z move do not share an
//   object: the one that begins later wins. A delayed tween takes over only when its delay is
//   over; until then the running one goes on.
// - A per-axis tween writes only its axes at each step; the others keep whatever they are at
//   that moment, so other code may drive them meanwhile.
// - It ends exactly on its target. The completion call then goes, like a message, to every
//   component of the target object that has the named method; an unknown name writes a log line.
//   Completion calls run after every tween of the frame has stepped, and may start and cancel
//   tweens freely.
// - An object destroyed mid-tween ends its tweens silently; a completion whose target object is
//   gone is skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace th {

enum class Ease : std::uint8_t {
    Linear,
    Spring,  // overshoots by about a fifth of the way, swings back and settles on the target
};

// Eased progress for t in [0, 1]; 0 at 0 and exactly 1 at 1.
float easeValue(Ease e, float t);

enum class Space : std::uint8_t { World, Local };

enum class Axis : std::uint8_t { X = 1, Y = 2, Z = 4, All = 7 };
constexpr Axis operator|(Axis a, Axis b) { return Axis(std::uint8_t(a) | std::uint8_t(b)); }

enum class TweenKind : std::uint8_t { Move, Rotate, Scale };

// Names one tween; stale (and harmless to use) once the tween has ended or been cancelled.
struct TweenId {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const TweenId&) const = default;
};

class Tweens;

// Configures a tween that has just been made; every setter returns the builder. Set everything in
// the same frame the tween is made: a tween that has begun running ignores later changes of its
// space, axes and delay.
class TweenBuilder {
public:
    TweenBuilder& world();       // the default: world position / world rotation
    TweenBuilder& local();       // local position / local rotation (scale is always local)
    TweenBuilder& axes(Axis a);  // only these components of the target are driven
    TweenBuilder& delay(double seconds);
    TweenBuilder& ease(Ease e);
    TweenBuilder& pingPong();      // back and forth without end; never completes
    TweenBuilder& unscaledTime();  // runs on real time, ignoring the world's time scale
    // Calls method by name on every component of target that has it, with arg, when the tween ends.
    TweenBuilder& onComplete(Node* target, std::string method, CallArg arg = {});

    TweenId id() const { return id_; }
    operator TweenId() const { return id_; }  // NOLINT: lets `TweenId id = tweens.move(...)...` read well

private:
    friend class Tweens;
    TweenBuilder(Tweens& t, TweenId id) : tweens_(&t), id_(id) {}
    Tweens* tweens_;
    TweenId id_;
};

class Tweens {
public:
    // Becomes world.service<Tweens>() and is stepped in the world's tween phase from now on.
    // Destroy it before its world.
    explicit Tweens(World& world);
    ~Tweens();
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Each returns a builder of a tween of node towards target over seconds (0 jumps at the next
    // step); a null node writes a log line and gives a builder with an empty id.
    TweenBuilder move(Node* node, Vec3 target, double seconds);
    // Euler degrees (the engine's order). On all three axes the rotation turns the shortest way
    // from its start to the target orientation; on chosen axes only, each chosen Euler angle goes
    // the shortest way round from its current value (350 to 10 passes 0) and the others are kept.
    TweenBuilder rotate(Node* node, Vec3 eulerDegrees, double seconds);
    TweenBuilder scale(Node* node, Vec3 target, double seconds);

    void cancel(TweenId id);
    void pause(TweenId id);  // holds its value and the rest of its delay until resumed
    void resume(TweenId id);
    bool isActive(TweenId id) const;  // waiting out its delay, running or paused

    // Every tween of node, of any kind, whether waiting, running or paused. Tweens made later are
    // not affected by an earlier pauseAll.
    void cancelAll(const Node* node);
    void pauseAll(const Node* node);
    void resumeAll(const Node* node);
    bool isTweening(const Node* node) const;

    std::size_t activeCount() const { return live_; }

    // One step of every tween; the world's tween phase calls it once per frame.
    void advance();

private:
    friend class TweenBuilder;
    enum class State : std::uint8_t { Free, Live, Dead };
    struct Slot;
    struct Completion;
    struct NodeEntry;

    Slot* find(TweenId id);
    const Slot* find(TweenId id) const;
    TweenBuilder make(TweenKind kind, Node* node, Vec3 target, double seconds);
    NodeEntry* entryFor(std::uint32_t nodeSlot, std::uint32_t nodeGen);
    const NodeEntry* entryFor(std::uint32_t nodeSlot, std::uint32_t nodeGen) const;
    void begin(std::uint32_t index, Node& node);
    void step(std::uint32_t index, double frameDt, double realDt, std::uint64_t frame);
    void apply(Slot& s, Node& node, float k);
    void applyTarget(Slot& s, Node& node);
    void kill(std::uint32_t index);
    void runCompletions();
    template <class Fn>
    void forEachOf(const Node* node, Fn&& fn);

    World& world_;
    ServiceLink link_;
    std::vector<Slot> slots_;
    std::vector<Completion> completions_;  // parallel to slots_
    std::vector<std::uint32_t> active_;    // live and dead slots in the order they were made
    std::vector<std::uint32_t> free_;
    std::vector<NodeEntry> nodes_;    // by the node's object slot
    std::vector<std::uint32_t> due_;  // slots whose completion call is due, in order
    std::size_t live_ = 0;
    bool advancing_ = false;
};

}  // namespace th
