// The feedback on a finished task and house: the rising "+10", the counting coin counter, the task
// bar's count and pulse, the "House clean!" card, reduce motion, and an idle layer doing nothing.
#include "game/feedback.h"

#include "platform/render/camera.h"
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

class FeedbackTest : public JobsTest {
protected:
    void SetUp() override {
        // The base scene's camera node carries only audio. The reward label depends on whether its
        // object is in front of the camera, so this suite adds a real one.
        camera->addComponent<th::Camera>();
        // One task of each kind, spread over two rooms, so finishing all three also finishes the
        // house.
        addTask(house, "Kitchen", "Bag1", Kind::Bag, {-1, 0.5f, 3});
        addTask(house, "Kitchen", "Spot1", Kind::Patch, {0, 0.5f, 3});
        addTask(house, "Hall", "Wall1", Kind::Wall, {1, 1.6f, 5});
        loadAllPresent(house);
        fx = c->feedback.get();
        ASSERT_NE(fx, nullptr);
    }
    // The effects live outside the fixture's scene, under a root of their own, so they are found
    // by absolute path.
    Node* effects(const std::string& path) const { return w.findByPath("/Feedback/Effects/" + path); }
    th::Text* firstReward() const {
        Node* n = effects("Reward/Label");
        return n ? n->getComponent<th::Text>() : nullptr;
    }
    th::Text* countLabel() const {
        // The fixture puts no Count node into the widget. Finding one shows that the game added it
        // at start-up.
        Node* n = c->scrollView->child(0)->findChild("Count");
        return n ? n->getComponent<th::Text>() : nullptr;
    }
    game::FeedbackFx* fx = nullptr;
};

TEST_F(FeedbackTest, IdleLayerIsSwitchedOffAndShowsTheCount) {
    EXPECT_FALSE(fx->enabled()) << "nothing plays, so the layer does no work";
    ASSERT_NE(countLabel(), nullptr);
    EXPECT_EQ(countLabel()->text(), "0 / 3");
}

TEST_F(FeedbackTest, RewardRisesFadesAndTheCounterCountsUp) {
    // Reports the wall as finished directly, without plastering it, so the feedback starts at a
    // known moment.
    c->Plasted(inHouse("Hall/Wall1"));
    EXPECT_TRUE(fx->enabled());
    EXPECT_EQ(countLabel()->text(), "1 / 3");
    th::Text* reward = firstReward();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->text(), "+10");
    Node* popup = reward->node()->parent();
    EXPECT_TRUE(popup->activeSelf()) << "the wall is in front of the camera";
    const float y0 = popup->localPosition().y;
    EXPECT_FLOAT_EQ(reward->color().a, 1.0f);

    run(game::FeedbackFx::kCountSeconds / 2);
    int mid = std::stoi(c->Cash->text());
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 10) << "the counter passes through the values between";
    // The extra frame takes up rounding, so the count has surely reached its end.
    run(game::FeedbackFx::kCountSeconds / 2 + kDt);
    EXPECT_EQ(c->Cash->text(), "10");

    run(0.3);  // past the middle of its life: higher and fading
    EXPECT_GT(popup->localPosition().y, y0 + 30);
    EXPECT_LT(reward->color().a, 1.0f);
    // A whole rise time on top of what has already passed, so every effect must have ended and the
    // layer can switch itself off.
    run(game::FeedbackFx::kRiseSeconds);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_FALSE(fx->animating());
    EXPECT_FALSE(fx->enabled()) << "switched off again once everything has ended";
}

TEST_F(FeedbackTest, TaskBarPulsesUnlessMotionIsReduced) {
    Node* progress = c->scrollView.get();
    c->Plasted(inHouse("Hall/Wall1"));
    run(0.12);
    // 0.12 s falls within the pulse, when the bar is clearly enlarged; 0.6 s later it must be back
    // at its scale of 1, or repeated pulses would add up.
    EXPECT_GT(progress->localScale().x, 1.05f);
    run(0.6);
    EXPECT_NEAR(progress->localScale().x, 1.0f, 1e-4f);

    fx->reduceMotion = true;
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    // Checked right after the task is reported: under reduced motion no tween may be started at
    // all, not merely a smaller one.
    EXPECT_FALSE(tweens.isTweening(progress));
    run(0.12);
    EXPECT_FLOAT_EQ(progress->localScale().x, 1.0f);
    EXPECT_EQ(countLabel()->text(), "2 / 3") << "the count still shows";
}

TEST_F(FeedbackTest, LastTaskShowsTheHouseCardWithCoinsAndTime) {
    Node* card = effects("House Clean");
    ASSERT_NE(card, nullptr);
    c->Plasted(inHouse("Hall/Wall1"));
    run(2.0);
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    EXPECT_FALSE(card->activeSelf());
    // The fade is a routine and needs many frames, so the house is not finished at this call. The
    // loop below waits for the card and stops at 60 s of game time if it never comes.
    c->startRoutine(c->Fade(inHouse("Kitchen/Spot1")));
    while (!card->activeSelf() && w.time().time < 60) frame();
    ASSERT_TRUE(card->activeSelf());
    EXPECT_TRUE(fx->cardShown());
    EXPECT_TRUE(fx->confettiFalling());
    // Three tasks at 10 coins each.
    EXPECT_EQ(card->findChild("Coins")->getComponent<th::Text>()->text(), "Coins earned: 30");
    // Searching backwards from position 0 tests for a prefix. It fits a time below ten seconds,
    // such as 0:04, without fixing the exact second.
    EXPECT_EQ(card->findChild("Time")->getComponent<th::Text>()->text().rfind("Time: 0:0", 0), 0u);
    run(game::FeedbackFx::kCardSeconds + kDt);
    EXPECT_FALSE(card->activeSelf());
    EXPECT_FALSE(fx->confettiFalling());
    EXPECT_FALSE(fx->enabled());
}

TEST_F(FeedbackTest, ReducedMotionShowsTheCardWithoutConfetti) {
    fx->reduceMotion = true;
    c->Plasted(inHouse("Hall/Wall1"));
    c->DestroyTrash(inHouse("Kitchen/Bag1"));
    c->startRoutine(c->Fade(inHouse("Kitchen/Spot1")));
    while (!fx->cardShown() && w.time().time < 60) frame();
    ASSERT_TRUE(fx->cardShown());
    EXPECT_FALSE(fx->confettiFalling());
    EXPECT_FALSE(effects("Confetti")->activeSelf());
}

// The object a prompt speaks of wears the outline on every mesh of it, and only while the prompt is
// there: it moves with the view, goes with the prompt, with the view ray and with the object itself.
TEST_F(FeedbackTest, TheOutlineFollowsThePromptAndItsObject) {
    Node* bag = inHouse("Kitchen/Bag1");
    Node* spot = inHouse("Kitchen/Spot1");
    Node* wall = inHouse("Hall/Wall1");
    // Bags from the fixture have no mesh. One goes on the bag and one on a child, to show that the
    // outline reaches the whole object and not just its top node.
    auto* body = bag->addComponent<th::MeshRenderer>("Sphere");
    auto* knot = w.createNode("Knot", bag)->addComponent<th::MeshRenderer>("Sphere");
    auto* stain = spot->getComponent<th::MeshRenderer>();
    // Lists the outlined meshes in a fixed order, so one string comparison also proves that the
    // others are not outlined.
    auto outlined = [&] {
        std::string s;
        for (auto [name, m] : {std::pair{"bag", body}, {"knot", knot}, {"spot", stain}})
            if (m->highlight > 0) s += std::string(s.empty() ? "" : " ") + name;
        return s;
    };
    hold("hands");
    lookAt(bag);
    EXPECT_EQ(prompt(), "Click to throw away");
    EXPECT_EQ(outlined(), "bag knot");
    aim(spot->position());  // straight on to the next object
    frame();
    EXPECT_EQ(prompt(), "Choose MOP to clean the surfaces") << "a wrong tool still names the object";
    EXPECT_EQ(outlined(), "spot");
    c->actionIndicator = false;  // prompts off: the outline alone says what a tap acts on
    frame();
    EXPECT_EQ(outlined(), "spot");
    c->actionIndicator = true;
    lookAway();
    EXPECT_EQ(prompt(), "");
    EXPECT_EQ(outlined(), "");
    EXPECT_EQ(c->highlighted(), nullptr);

    lookAt(spot);
    // This flag is static and outlives the test, so it has to be set back to true below, or later
    // tests would run without a view ray.
    rayCastSript::is_Casting = false;  // a panel opened over play
    frame();
    EXPECT_EQ(outlined(), "");
    rayCastSript::is_Casting = true;
    frame();
    EXPECT_EQ(outlined(), "spot");

    lookAt(wall);
    ASSERT_EQ(c->highlighted(), wall);
    // The object is destroyed while it is outlined. The controller must drop its reference instead
    // of touching the dead node.
    w.destroy(wall);
    frame();
    EXPECT_EQ(c->highlighted(), nullptr);
    lookAt(bag);
    EXPECT_EQ(outlined(), "bag knot");
    leaveHouse();  // the bag goes with its house
    frame();
    EXPECT_EQ(c->highlighted(), nullptr);
}

TEST(FeedbackClock, ReadsMinutesAndHours) {
    // Fractions are cut off, so 9.9 reads 0:09, and negative times read as zero. Hours appear from
    // 3600 s on: 3723 = 3600 + 2 * 60 + 3 gives 1:02:03.
    const std::pair<double, const char*> cases[] = {{-3, "0:00"}, {0, "0:00"},     {9.9, "0:09"},
                                                    {65, "1:05"}, {3599, "59:59"}, {3723, "1:02:03"}};
    for (auto [s, want] : cases) EXPECT_EQ(game::FeedbackFx::clockText(s), want) << s;
}

}  // namespace
}  // namespace jobs_test
