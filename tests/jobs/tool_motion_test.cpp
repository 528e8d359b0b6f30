// The tools' motions around the actions: the toss into the bin bag (or the burst in place), the mop's
// reach and scrub with the ring round the aim dot, and everything back at rest afterwards, also when
// the house goes away mid-action.
#include "game/tool_motion.h"

#include "game/feedback.h"
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

using game::ToolMotion;

class ToolMotionTest : public JobsTest {
protected:
    void SetUp() override {
        addTask(house, "Kitchen", "Bag", Kind::Bag, {-1, 0.3f, 3});
        addTask(house, "Kitchen", "Spot", Kind::Patch, {1, 0.02f, 2.5f});
        loadAllPresent(house);
        bag = inHouse("Kitchen/Bag");
        spot = inHouse("Kitchen/Spot");
        motion = c->toolMotion.get();
        ASSERT_NE(motion, nullptr);
        hand = c->hands->findChild("Right Hand");
        holder = c->hands->findChild("Left Hand");
        sack = c->hands->findChild("Bin Bag");
        pole = c->mop->findChild("Pole");
        stick = c->mop->findChild("Pole/Stick");
        head = c->mop->findChild("Pole/Mop Head");
        handRest = hand->localPosition();
        holderRest = holder->localPosition();
        sackRest = sack->localPosition();
        poleRest = pole->localRotation();
        stickRest = stick->localScale();
        headRest = head->localPosition();
    }
    float alpha() const { return spot->getComponent<th::MeshRenderer>()->material().color.a; }
    // Every posed part is where the model put it, and nothing runs.
    void expectAtRest() {
        EXPECT_TRUE(motion->idle());
        EXPECT_FALSE(motion->enabled()) << "an idle frame costs nothing";
        expectNear(hand->localPosition(), handRest, 1e-5f);
        expectNear(holder->localPosition(), holderRest, 1e-5f);
        EXPECT_FALSE(sack->activeSelf());
        expectNear(sack->localPosition(), sackRest, 1e-5f);
        EXPECT_NEAR(std::abs(glm::dot(pole->localRotation(), poleRest)), 1.0f, 1e-5f);
        expectNear(stick->localScale(), stickRest, 1e-5f);
        expectNear(head->localPosition(), headRest, 1e-5f);
        EXPECT_FALSE(c->feedback->ringShown());
    }
    ToolMotion* motion = nullptr;
    Node *bag = nullptr, *spot = nullptr, *hand = nullptr, *holder = nullptr, *sack = nullptr;
    Node *pole = nullptr, *stick = nullptr, *head = nullptr;
    Vec3 handRest{0.0f}, holderRest{0.0f}, sackRest{0.0f}, stickRest{0.0f}, headRest{0.0f};
    th::Quat poleRest{1, 0, 0, 0};
};

// The bag goes into the bin bag in the other hand along a bow above the straight line (off to the
// side of the view, not along world z); with "Reduce motion" nothing flies at the player: it bursts where it
// hangs. Either way it counts one second after the tap, a puff marks where it went, and all is at rest
// afterwards.
TEST_F(ToolMotionTest, TheTossEndsInTheBinBagOrBurstsInPlaceAndThenAllRests) {
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        if (c->ReduceMotion != reduce) c->Toggle_ReduceMotion();
        EXPECT_EQ(motion->reduceMotion, reduce);
        hold("hands");
        lookAt(bag);
        const Vec3 hopTop = bag->position() + Vec3(0, 0.5f, 0);
        const Vec3 mouth = c->hands->transformPoint(sackRest + Vec3(0, 0.06f, 0));
        tap();
        EXPECT_TRUE(motion->enabled());
        EXPECT_EQ(sack->activeSelf(), !reduce);
        run(0.2);
        EXPECT_GT(glm::distance(hand->localPosition(), handRest), 0.05f) << "the hand reaches for the bag";
        EXPECT_EQ(glm::distance(holder->localPosition(), holderRest) > 0.05f, !reduce)
            << "the other holds the sack";
        run(0.55);  // mid-flight
        if (!reduce) {
            const Vec3 p = bag->position();
            const float s = glm::length(Vec3(p.x - hopTop.x, 0, p.z - hopTop.z)) /
                            glm::length(Vec3(mouth.x - hopTop.x, 0, mouth.z - hopTop.z));
            EXPECT_GT(p.y, glm::mix(hopTop.y, mouth.y, s) + 0.1f) << "a bow, not a straight line";
        } else {
            expectNear(bag->position(), hopTop, 1e-4f);
        }
        run(0.25);
        EXPECT_FALSE(bag->activeSelf());
        EXPECT_EQ(c->taskDone, reduce ? 2 : 1);
        expectNear(bag->position(), reduce ? hopTop : mouth, 1e-3f);
        EXPECT_TRUE(motion->puff()->getComponent<th::ParticleSystem>()->isPlaying());
        expectNear(motion->puff()->position(), bag->position(), 1e-4f);
        run(ToolMotion::kThrowSeconds - 1.0 + 2 * kDt);
        expectAtRest();

        // The same bag again, for the other case.
        bag->setActive(true);
        bag->setLocalScale(Vec3(1.0f));
        bag->getComponent<th::BoxCollider>()->setEnabled(true);
        bag->setPosition(hopTop - Vec3(0, 0.5f, 0));
    }
}

// The mop reaches out to the patch and scrubs over it while the ring round the aim dot fills with the
// fade; a look away cuts the run short and everything comes back; a run to the end does the same.
TEST_F(ToolMotionTest, TheMopScrubsThePatchWhileTheRingFillsWithTheFade) {
    hold("mop");
    lookAt(spot);
    tap();
    EXPECT_TRUE(motion->wiping());
    run(0.5);
    ASSERT_TRUE(c->IsCleaning);
    ASSERT_TRUE(c->feedback->ringShown());
    EXPECT_NEAR(c->feedback->ringFill(), (1 - alpha()) / 0.7f, 0.06f);
    EXPECT_GT(c->feedback->ringFill(), 0.2f);
    // Its head on the patch (swinging across it, just off the surface), its stick grown to reach.
    EXPECT_LT(glm::distance(head->position(), spot->position()), 0.3f);
    EXPECT_GT(stick->localScale().y, stickRest.y * 2);
    const Vec3 was = head->position();
    run(0.15);
    EXPECT_GT(glm::distance(head->position(), was), 0.05f) << "it scrubs";

    lookAway();  // cut short at the alpha reached
    EXPECT_FALSE(c->IsCleaning);
    EXPECT_FALSE(c->feedback->ringShown());
    run(ToolMotion::kBackSeconds + kDt);
    expectAtRest();

    const float resumedAt = alpha();
    lookAt(spot);
    tap();
    frame();
    EXPECT_NEAR(c->feedback->ringFill(), (1 - resumedAt) / 0.7f, 0.06f) << "the ring goes on from there";
    for (int i = 0; i < 400 && spot->activeSelf(); ++i) frame();
    EXPECT_FALSE(spot->activeSelf());
    EXPECT_FALSE(c->feedback->ringShown());
    run(ToolMotion::kBackSeconds + kDt);
    expectAtRest();
}

// Leaving the house in the middle of a toss or a scrub puts everything back at once.
TEST_F(ToolMotionTest, LeavingTheHouseMidActionPutsTheToolsAtRestAtOnce) {
    for (const char* tool : {"hands", "mop"}) {
        SCOPED_TRACE(tool);
        hold(tool);
        lookAt(std::string(tool) == "hands" ? bag : spot);
        tap();
        run(0.6);
        EXPECT_FALSE(motion->idle());
        c->Reset();
        frame();
        expectAtRest();
        run(2.0);
        EXPECT_EQ(c->taskDone, 0);
        expectAtRest();
        loadAllPresent(house);
        bag = inHouse("Kitchen/Bag");
        spot = inHouse("Kitchen/Spot");
    }
}

}  // namespace
}  // namespace jobs_test
