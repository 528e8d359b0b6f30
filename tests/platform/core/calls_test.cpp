/*
 * Checks calls made by method name on components: at once, delayed, repeating, or sent to a whole
 * node. The tests advance a World by fixed 0.02 s frames, so the moment a delayed call falls due
 * can be counted in frames. Results are read from a Probe's counter, its event list and the log.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "probe.h"

namespace th::test {
namespace {

constexpr double kDt = 1.0 / 50.0;  // 0.02 s frames make the arithmetic readable

TEST(Calls, DelayedCallFiresOnTheFrameItsTimeIsReached) {
    std::vector<std::string> ev;  // outlives the world, whose teardown still logs
    World w;
    auto* p = w.createNode("n")->addComponent<Probe>();
    p->events = &ev;
    // 0.1 s is five frames of 0.02 s, hence the "@5" in the expected event. The other five frames
    // show that the call does not fire again.
    p->invoke("bump", 0.1);  // t = 0 now
    for (int i = 0; i < 10; ++i) w.frame(kDt);
    EXPECT_EQ(p->counter, 1);
    EXPECT_NE(std::find(ev.begin(), ev.end(), "p:bump@5"), ev.end());
}

TEST(Calls, RepeatingCallFiresAtIntervalsUntilCancelled) {
    World w;
    auto* p = w.createNode("n")->addComponent<Probe>();
    p->invokeRepeating("bump", 0.1, 0.2);
    for (int i = 0; i < 25; ++i) w.frame(kDt);  // 0.5 s: calls at 0.1, 0.3, 0.5
    EXPECT_EQ(p->counter, 3);
    EXPECT_TRUE(p->isInvoking("bump"));
    p->cancelInvoke("bump");
    EXPECT_FALSE(p->isInvoking("bump"));
    // Another 0.5 s would bring more calls if the cancelled one were still scheduled.
    for (int i = 0; i < 25; ++i) w.frame(kDt);
    EXPECT_EQ(p->counter, 3);
}

TEST(Calls, RepeatingFasterThanTheFrameCatchesUp) {
    World w;
    auto* p = w.createNode("n")->addComponent<Probe>();
    // The interval is half a frame, so each frame owes two calls: 0.1 s / 0.01 s = 10 over five
    // frames.
    p->invokeRepeating("bump", 0.01, 0.01);
    for (int i = 0; i < 5; ++i) w.frame(kDt);  // 0.1 s
    EXPECT_EQ(p->counter, 10);
}

TEST(Calls, UnknownNamesAndWrongArgumentsLogAndDoNothing) {
    World w;
    auto* p = w.createNode("n")->addComponent<Probe>();
    Log::clear();
    EXPECT_FALSE(p->call("noSuchMethod"));
    EXPECT_TRUE(Log::contains("Probe has no method \"noSuchMethod\""));
    // The method exists but a string cannot serve its float parameter, so the call is refused.
    EXPECT_FALSE(p->call("setFloat", std::string("x")));
    p->invoke("alsoMissing", 0.1);
    for (int i = 0; i < 10; ++i) w.frame(kDt);
    EXPECT_EQ(p->counter, 0);
}

TEST(Calls, ArgumentsReachTheMethod) {
    World w;
    Node* n = w.createNode("n");
    auto* p = n->addComponent<Probe>();
    EXPECT_TRUE(p->call("setFloat", 3));  // an int serves a float parameter
    EXPECT_EQ(p->lastFloat, 3.0f);
    EXPECT_TRUE(p->call("take", Ref<Node>(n)));
    EXPECT_EQ(p->lastObject.get(), n);
}

TEST(Calls, MessageReachesEveryComponentThatHasTheMethod) {
    World w;
    Node* n = w.createNode("n");
    auto* a = n->addComponent<Probe>();
    auto* b = n->addComponent<Probe>();
    Log::clear();
    // Two components of the same type sit on one node, and both must receive the message, not just
    // the first.
    w.sendMessage(*n, "bump");
    EXPECT_EQ(a->counter, 1);
    EXPECT_EQ(b->counter, 1);
    w.sendMessage(*n, "Show_Interstitial_Ads");
    EXPECT_TRUE(Log::contains("message \"Show_Interstitial_Ads\" has no receiver on /n"));
}

TEST(Calls, DelayedCallOfADestroyedTargetIsDropped) {
    std::vector<std::string> ev;
    World w;
    Node* n = w.createNode("n");
    auto* p = n->addComponent<Probe>();
    p->events = &ev;
    p->invoke("bump", 0.1);
    w.destroy(n);
    for (int i = 0; i < 10; ++i) w.frame(kDt);
    // Matching by prefix catches the event whatever frame it might have fired on.
    EXPECT_EQ(std::count_if(ev.begin(), ev.end(), [](auto& s) { return s.rfind("p:bump", 0) == 0; }), 0);
}

}  // namespace
}  // namespace th::test
