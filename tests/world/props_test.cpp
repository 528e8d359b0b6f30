/*
 * Tests the smaller props: the bucket from purchase to set-down, a spinning object and blinking
 * eyes. A bought bucket falls, is steered by the look rotation once it has landed, and is released
 * by a tap; meanwhile its Detected flag, is_Casting and the tools panel must change together. The
 * bucket tests call BuyBucket after shopBucket, which supplies the template, house and popup, and
 * read coins from the store's "Amount". The other two tests count 0.02 s frames to check speed and
 * timing.
 */
#include <vector>

#include "platform/core/random.h"
#include "world_fixture.h"

namespace world_test {
namespace {

TEST_F(WorldTest, ABoughtBucketIsPlacedByTheViewAfterLandingUntilATap) {
    shopBucket();
    store.setInt("Amount", 100);
    stand(0, 0);
    c->BuyBucket();
    // The copy is the newest root node, so it is found at the back of the list.
    Node* b = world.roots().back().get();
    ASSERT_EQ(b->tag(), "Bucket");
    auto* placing = b->getComponent<game::BucketScript>();
    auto* body = b->getComponent<th::Rigidbody>();
    frames(2);
    EXPECT_FALSE(placing->Detected);  // still falling
    EXPECT_TRUE(rayCastSript::is_Casting);
    // FreezeRotation is masked out and compared whole, so other constraints may be set beside it.
    EXPECT_EQ(body->constraints & th::Rigidbody::FreezeRotation, th::Rigidbody::FreezeRotation);
    run(1.0);
    EXPECT_TRUE(placing->Detected);
    EXPECT_FALSE(rayCastSript::is_Casting);
    EXPECT_FALSE(c->toolsPanel->activeSelf());

    // Steered in every frame, with or without fingers, flat over the floor.
    const std::pair<th::Vec2, Vec3> steps[] = {{{1, 0}, {0, 0, 2.5f}},
                                               {{0.4f, 0}, {0, 0, 1}},
                                               {{0, -2}, {-2.5f, 0, 0}},
                                               {{0, 0}, {0, 0, 0}},
                                               {{0.2f, 0.2f}, {0.5f, 0, 0.5f}}};
    for (auto& [look, velocity] : steps) {
        game::setLookRotation(look);
        frame();
        expectNear(body->velocity(), velocity);
    }

    // Opened by hand so that the tap can be seen to close it.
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
    // Steering would hold this at 2.5.
    EXPECT_LT(body->velocity().z, 1);

    // Pushed over into the next room, it touches that room's floor: it is not placed again.
    game::setLookRotation({0, 0});
    Node* next = world.createNode("Next Floor");
    next->setTag("Floor");
    // The first floor ends at z = 20 and this one spans 25 to 35, so the bucket can land on
    // nothing else. Its top is at y = 0, like the first.
    next->setPosition({0, -0.05f, 30});
    next->addComponent<th::BoxCollider>()->size = {10, 0.1f, 10};
    b->setPosition({0, 0.3f, 30});
    body->setVelocity(Vec3(0.0f));
    physics.syncTransforms();
    run(1.0);
    EXPECT_LT(b->position().y, 0.05f) << "it came down on the next floor";
    EXPECT_FALSE(placing->Detected);
    EXPECT_TRUE(rayCastSript::is_Casting);
    EXPECT_TRUE(c->toolsPanel->activeSelf());
}

// A house's own bucket knocked off its dust sheet onto the floor is not placed either.
TEST_F(WorldTest, AHousesOwnBucketIsNeverPlaced) {
    Node* b = bucket({3, 0.5f, 3});
    run(1.0);
    EXPECT_LT(b->position().y, 0.05f);
    EXPECT_FALSE(b->getComponent<game::BucketScript>()->Detected);
    EXPECT_TRUE(rayCastSript::is_Casting);
}

// Wherever the player looks, a bought bucket appears in view and clear of the player, then lands on
// the floor and is placed; with a wall right in front there is no room, and the coins stay.
TEST_F(WorldTest, ABoughtBucketAppearsInViewClearOfThePlayerOrIsRefused) {
    shopBucket();
    Node* wall = world.createNode("Wall");
    wall->setPosition({0, 1.5f, 0.55f});
    wall->addComponent<th::BoxCollider>()->size = {6, 3, 0.2f};
    wall->setActive(false);
    struct Case {
        const char* what;
        float pitch;  // degrees, down is positive
        bool facingWall;
        bool bought;
    } cases[] = {
        {"looking ahead", 0, false, true},          {"looking down at the floor", 75, false, true},
        {"looking straight down", 89, false, true}, {"looking up", -60, false, true},
        {"a wall 0.35 m ahead", 0, true, false},    {"a wall 0.35 m ahead, looking down", 75, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The last case's bucket is cleared so the searches below can only find a new one. The
        // template shares the name but hangs under the shop node, so it is not among the roots.
        for (auto& r : world.roots())
            if (r->name() == "Plaster Bucket") world.destroy(r.get());
        frame();
        wall->setActive(k.facingWall);
        stand(0, 0, 0, k.pitch);
        frame();
        // Exactly one bucket's price: a purchase leaves 0 and a refusal leaves 50.
        store.setInt("Amount", 50);
        c->BuyBucket();
        if (!k.bought) {
            EXPECT_EQ(store.getInt("Amount"), 50);
            for (auto& r : world.roots()) EXPECT_NE(r->name(), "Plaster Bucket");
            EXPECT_TRUE(c->noRoomPopup->activeSelf());
            run(1.0);
            EXPECT_FALSE(c->noRoomPopup->activeSelf());
            continue;
        }
        EXPECT_EQ(store.getInt("Amount"), 0);
        Node* b = world.roots().back().get();
        ASSERT_EQ(b->name(), "Plaster Bucket");
        Vec3 centre = b->position() + Vec3(0, 0.2f, 0);
        Vec3 toBucket = centre - camera->position();
        float ahead = glm::length(th::Vec2(b->position().x, b->position().z));
        // 0.3 is the capsule's radius, and 0.22 covers the half diagonal of the bucket's 0.3 m
        // square base (0.15 x 1.414 = 0.212), so the two stay apart however the bucket is turned.
        EXPECT_GT(ahead, 0.3f + 0.22f) << "clear of the capsule";
        // The dot product of two unit vectors is the cosine of the angle between them, here
        // between the line of sight and the direction to the bucket's middle.
        float offAxis = glm::degrees(std::acos(glm::dot(glm::normalize(toBucket), c->node()->forward())));
        EXPECT_LT(offAxis, 30.0f) << "in view (half the view's height is 31 degrees)";
        run(1.5);
        EXPECT_LT(b->position().y, 0.05f) << "landed on the floor, not on the player";
        EXPECT_TRUE(b->getComponent<game::BucketScript>()->Detected);
        // The tap ends the placing, so the next case does not start with a bucket still being
        // steered.
        c->click = true;
        frame();
    }
}

TEST_F(WorldTest, ASpinningObjectTurnsOnlyAboutTheVerticalAxis) {
    Node* fan = world.createNode("Fan");
    fan->setEuler({20, 10, 5});
    fan->addComponent<game::Rotate>();
    frame();  // starts, then turns once
    run(0.5);
    // 26 frames of 0.02 s at 100 degrees a second add 52 degrees to the yaw.
    expectNear(fan->euler(), {20, 10 + 100 * 0.52f, 5}, 0.01f);
}

TEST_F(WorldTest, EyesBlinkForATenthOfASecondAtOneIntervalFromThreeToFiveSeconds) {
    th::Random::seed(7);
    Node* eyes = world.createNode("Eyes");
    Node* open = world.createNode("Open", eyes);
    Node* shut = world.createNode("Shut", eyes);
    shut->setActive(false);
    auto* blink = eyes->addComponent<game::EyeBlinking>();
    double started = world.time().time;
    std::vector<double> starts;
    int shutFrames = 0;
    // 800 frames are 16 s. Even with the longest interval the third blink starts at 3 + 5 + 5 = 13
    // s, so three starts are sure to be seen.
    for (int i = 0; i < 800; ++i) {
        bool wasShut = shut->activeSelf();
        frame();
        EXPECT_NE(open->activeSelf(), shut->activeSelf());
        if (shut->activeSelf()) ++shutFrames;
        if (shut->activeSelf() && !wasShut) starts.push_back(world.time().time - started);
    }
    ASSERT_GE(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 3.0, 0.05);
    double interval = starts[1] - starts[0];
    EXPECT_GE(interval, 3 - 0.03);
    EXPECT_LE(interval, 5 + 0.03);
    for (std::size_t i = 2; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], interval, 0.03);
    // A tenth of a second is 5 frames. The count holds only if no blink is cut off by the end of
    // the loop, which depends on the seed.
    EXPECT_EQ(shutFrames, int(starts.size()) * 5);

    // Hidden in the middle of a blink: the eyes come back open and never blink again.
    while (!shut->activeSelf()) frame();
    eyes->setActive(false);
    eyes->setActive(true);
    EXPECT_TRUE(open->activeSelf());
    EXPECT_FALSE(shut->activeSelf());
    EXPECT_FALSE(blink->canBlink);
    // 300 frames are 6 s, longer than the longest interval, so a blink still pending would show.
    for (int i = 0; i < 300; ++i) {
        frame();
        ASSERT_FALSE(shut->activeSelf());
    }
}

}  // namespace
}  // namespace world_test
