#include <vector>

#include "platform/core/random.h"
#include "world_fixture.h"

namespace world_test {
namespace {

TEST_F(WorldTest, ABoughtBucketIsPlacedByTheViewAfterLandingUntilATap) {
    Node* shop = w.createNode("Bucket Template");
    shop->setActive(false);
    bucket({0, 0, 0})->setParent(shop);
    c->plasterBucket = shop->child(0);
    store.setInt("Amount", 100);
    stand(0, 0);
    c->BuyBucket();
    Node* b = w.roots().back().get();
    ASSERT_EQ(b->tag(), "Bucket");
    auto* placing = b->getComponent<game::BucketScript>();
    auto* body = b->getComponent<th::Rigidbody>();
    frames(2);
    EXPECT_FALSE(placing->Detected);  // still falling
    EXPECT_TRUE(rayCastSript::is_Casting);
    EXPECT_EQ(body->constraints & th::Rigidbody::FreezeRotation, th::Rigidbody::FreezeRotation);
    run(1.0);
    EXPECT_TRUE(placing->Detected);
    EXPECT_FALSE(rayCastSript::is_Casting);
    EXPECT_FALSE(c->toolsPanel->activeSelf());

    // Steered in every frame, with or without fingers, flat over the floor.
    const std::pair<th::Vec2, Vec3> steps[] = {
        {{1, 0}, {0, 0, 2.5f}}, {{0.4f, 0}, {0, 0, 1}}, {{0, -2}, {-2.5f, 0, 0}}, {{0, 0}, {0, 0, 0}}, {{0.2f, 0.2f}, {0.5f, 0, 0.5f}}};
    for (auto& [look, velocity] : steps) {
        game::setLookRotation(look);
        frame();
        expectNear(body->velocity(), velocity);
    }

    c->instructionPanel->setActive(true);
    c->click = true;
    frame();
    EXPECT_FALSE(placing->Detected);
    EXPECT_FALSE(c->click);
    EXPECT_TRUE(rayCastSript::is_Casting);
    EXPECT_TRUE(c->toolsPanel->activeSelf());
    EXPECT_FALSE(c->instructionPanel->activeSelf());
    // Left to the physics from here: the view no longer steers it.
    game::setLookRotation({1, 0});
    frames(3);
    EXPECT_LT(body->velocity().z, 1);
}

TEST_F(WorldTest, ASpinningObjectTurnsOnlyAboutTheVerticalAxis) {
    Node* fan = w.createNode("Fan");
    fan->setEuler({20, 10, 5});
    fan->addComponent<game::Rotate>();
    frame();  // starts, then turns once
    run(0.5);
    expectNear(fan->euler(), {20, 10 + 100 * 0.52f, 5}, 0.01f);
}

TEST_F(WorldTest, EyesBlinkForATenthOfASecondAtOneIntervalFromThreeToFiveSeconds) {
    th::Random::seed(7);
    Node* eyes = w.createNode("Eyes");
    Node* open = w.createNode("Open", eyes);
    Node* shut = w.createNode("Shut", eyes);
    shut->setActive(false);
    auto* blink = eyes->addComponent<game::EyeBlinking>();
    double started = w.time().time;
    std::vector<double> starts;
    int shutFrames = 0;
    for (int i = 0; i < 800; ++i) {
        bool wasShut = shut->activeSelf();
        frame();
        EXPECT_NE(open->activeSelf(), shut->activeSelf());
        if (shut->activeSelf()) ++shutFrames;
        if (shut->activeSelf() && !wasShut) starts.push_back(w.time().time - started);
    }
    ASSERT_GE(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 3.0, 0.05);
    double interval = starts[1] - starts[0];
    EXPECT_GE(interval, 3 - 0.03);
    EXPECT_LE(interval, 5 + 0.03);
    for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], interval, 0.03);
    EXPECT_EQ(shutFrames, int(starts.size()) * 5);

    // Hidden in the middle of a blink: the eyes come back open and never blink again.
    while (!shut->activeSelf()) frame();
    eyes->setActive(false);
    eyes->setActive(true);
    EXPECT_TRUE(open->activeSelf());
    EXPECT_FALSE(shut->activeSelf());
    EXPECT_FALSE(blink->canBlink);
    for (int i = 0; i < 300; ++i) {
        frame();
        ASSERT_FALSE(shut->activeSelf());
    }
}

}  // namespace
}  // namespace world_test
