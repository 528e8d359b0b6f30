/*
 * Checks in which frame a coroutine started on a component resumes, and what stops it. The fixture
 * gives each test a fresh world with one node and one Probe; a test starts routines, steps the
 * world in frames of 1/60 s and compares frame numbers or counters. The first stretch of a routine
 * runs inside startRoutine, the rest inside later frames.
 */
#include <gtest/gtest.h>

#include "probe.h"

namespace th::test {
namespace {

constexpr double kDt = 1.0 / 60.0;

struct Fixture : ::testing::Test {
    World w;
    // Members are initialised in declaration order, so the world must come before the node, and
    // the node before its component.
    Node* n = w.createNode("owner");
    Probe* p = n->addComponent<Probe>();
    std::uint64_t resumedAt = 0;
    void frames(int k) {
        for (int i = 0; i < k; ++i) w.frame(kDt);
    }
};

Routine waitThenMark(World& w, double s, bool realtime, std::uint64_t& out) {
    if (realtime)
        co_await secondsRealtime(s);
    else
        co_await seconds(s);
    // Still 0 in the caller's variable means the wait has not ended.
    out = w.time().frameCount;
}

TEST_F(Fixture, ScaledWaitResumesOnTheRightFrame) {
    frames(1);  // frame 1, t = 1/60
    p->startRoutine(waitThenMark(w, 0.5, false, resumedAt));
    frames(29);
    EXPECT_EQ(resumedAt, 0u);  // 29 frames = 0.483 s
    frames(1);
    EXPECT_EQ(resumedAt, 31u);  // 30 frames after the start
}

TEST_F(Fixture, RealtimeWaitIgnoresTheTimeScale) {
    w.time().timeScale = 0.25;
    p->startRoutine(waitThenMark(w, 0.5, true, resumedAt));
    frames(30);
    EXPECT_EQ(resumedAt, 30u);
    std::uint64_t scaled = 0;
    p->startRoutine(waitThenMark(w, 0.5, false, scaled));
    frames(119);
    EXPECT_EQ(scaled, 0u);
    frames(1);
    // At a quarter of the speed 0.5 s takes 2 s, or 120 frames; started after frame 30, the wait
    // ends in frame 150.
    EXPECT_EQ(scaled, 150u);
}

TEST_F(Fixture, StartRunsToTheFirstWaitAndEndOfFrameResumesSameFrame) {
    std::vector<std::string> ev;
    // The captures live in the lambda object, not in the coroutine, so it is kept in a local that
    // outlasts the frames below.
    auto r = [&]() -> Routine {
        ev.push_back("begin");
        co_await endOfFrame();
        ev.push_back("end of frame " + std::to_string(w.time().frameCount));
        co_await nextFrame();
        ev.push_back("next " + std::to_string(w.time().frameCount));
    };
    frames(1);
    p->startRoutine(r());
    EXPECT_EQ(ev, (std::vector<std::string>{"begin"}));
    frames(1);
    EXPECT_EQ(ev, (std::vector<std::string>{"begin", "end of frame 2"}));
    frames(1);
    EXPECT_EQ(ev, (std::vector<std::string>{"begin", "end of frame 2", "next 3"}));
}

TEST_F(Fixture, StoppingAllRoutinesOfAComponentStopsThemAll) {
    int ticks = 0;
    auto loop = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    };
    p->startRoutine(loop());
    p->startRoutine(loop());
    auto* other = n->addComponent<Probe>();
    other->startRoutine(loop());
    frames(2);
    // Three routines tick once at the start and once in each of two frames: 3 * 3 = 9.
    EXPECT_EQ(ticks, 9);
    p->stopAllRoutines();
    frames(2);
    EXPECT_EQ(ticks, 11);  // only the other component's routine goes on
    EXPECT_EQ(w.routineCount(), 1u);
}

TEST_F(Fixture, RoutineStoppingItselfAndItsSiblingsFromInside) {
    int after = 0;
    auto self = [&]() -> Routine {
        co_await nextFrame();
        p->stopAllRoutines();  // the running routine included: it ends at its next wait
        co_await nextFrame();
        ++after;
    };
    p->startRoutine(self());
    // Due after about 6 frames, so within the 20 run below it would have marked its frame had it
    // not been stopped.
    p->startRoutine(waitThenMark(w, 0.1, false, resumedAt));
    frames(20);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(resumedAt, 0u);
    EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(Fixture, RoutineOfADestroyedOrHiddenOwnerNeverResumes) {
    bool resumed = false;
    auto r = [&]() -> Routine {
        co_await seconds(0.05);
        resumed = true;
    };
    p->startRoutine(r());
    w.destroy(n);
    frames(10);
    EXPECT_FALSE(resumed);

    Node* m = w.createNode("m");
    auto* q = m->addComponent<Probe>();
    q->startRoutine(r());
    m->setActive(false);
    frames(10);
    m->setActive(true);
    frames(10);
    EXPECT_FALSE(resumed);
    m->setActive(false);
    EXPECT_EQ(q->startRoutine(r()), 0u);  // not started on a hidden object
}

TEST_F(Fixture, WaitingForAnotherRoutine) {
    std::uint64_t doneAt = 0;
    RoutineId inner = p->startRoutine(waitThenMark(w, 0.1, false, resumedAt));
    auto outer = [&]() -> Routine {
        co_await routineEnd(inner);
        doneAt = w.time().frameCount;
    };
    p->startRoutine(outer());
    frames(10);
    EXPECT_GT(resumedAt, 0u);
    // The order within a frame is left open: the waiting routine may go on in the same frame or a
    // later one.
    EXPECT_GE(doneAt, resumedAt);
}

TEST_F(Fixture, MethodReturningARoutineStartsWhenCalledByName) {
    EXPECT_TRUE(p->call("waitTwice"));
    frames(3);
    EXPECT_EQ(p->counter, 2);
}

}  // namespace
}  // namespace th::test
