#pragma once
// Timed routines: C++20 coroutines owned by a component.
//
//   th::Routine Blink() { eyes->setActive(false); co_await th::seconds(0.1f); eyes->setActive(true); }
//   startRoutine(Blink());
//
// A started routine runs at once up to its first co_await. It never outlives its owner: it is stopped
// when the owner is destroyed or its object stops being shown, and it never resumes after that.
#if __has_include(<coroutine>)
#include <coroutine>
#else
// The browser toolchain's library (emscripten 3.1.6) still keeps coroutines under experimental/.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>

namespace th {

enum class WaitKind : std::uint8_t {
    None,
    NextFrame,
    Seconds,
    SecondsRealtime,
    EndOfFrame,
    FixedStep,
    Routine
};

using RoutineId = std::uint64_t;

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double duration = 0;  // seconds, for the two timed waits
        RoutineId other = 0;  // for WaitKind::Routine
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine() {
        if (h_) h_.destroy();
    }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }
    bool valid() const { return static_cast<bool>(h_); }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_{};
};

struct WaitAwaitable {
    WaitKind kind;
    double duration = 0;
    RoutineId other = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().duration = duration;
        h.promise().other = other;
    }
    void await_resume() const noexcept {}
};

// Resumes in the next frame, after the frame's updates.
inline WaitAwaitable nextFrame() { return {WaitKind::NextFrame}; }
// Resumes in the first frame in which that much scaled time has passed.
inline WaitAwaitable seconds(double s) { return {WaitKind::Seconds, s}; }
// As seconds(), in unscaled time: the time scale does not stretch it.
inline WaitAwaitable secondsRealtime(double s) { return {WaitKind::SecondsRealtime, s}; }
// Resumes at the end of the current frame, after rendering.
inline WaitAwaitable endOfFrame() { return {WaitKind::EndOfFrame}; }
// Resumes after the next physics step.
inline WaitAwaitable fixedStep() { return {WaitKind::FixedStep}; }
// Resumes once the given routine has ended (at once if it already has).
inline WaitAwaitable routineEnd(RoutineId id) { return {WaitKind::Routine, 0, id}; }

}  // namespace th
