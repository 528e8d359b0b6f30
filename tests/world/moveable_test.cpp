/*
 * Follows a piece of furniture through being carried: the view finds the resting item, a tap swaps
 * it for a solid green ghost, look input and turn buttons move the ghost, and a second tap or a
 * cancel brings the item back. The tests set input by hand (click flag, look rotation, touches)
 * and then run frames to let it act. Item, ghost and rayCastSript share the GlobalValues slots and
 * the is_Casting flag, which the checks read. Expected distances rest on 0.02 s frames: a full
 * look moves the ghost 5.9 x 0.02 = 0.118 m a frame.
 */
#include "world_fixture.h"

namespace world_test {
namespace {

using game::GlobalValues;
using game::moveableScript;

TEST_F(WorldTest, TheItemInViewPromptsByToolAndOnlyAPlainTapWithHandsPicksItUp) {
    struct Case {
        const char* tool;
        bool uiSelected, indicator;
        const char* text;
        bool picked;
    } cases[] = {
        {"mop", false, true, "Choose HANDS to move the Item", false},
        {"trowel", false, false, "Choose HANDS to move the Item", false},
        {"hands", true, true, "Click to start moving the Item", false},
        {"hands", false, true, "", true},
    };
    Node* selected = panel("Some Button", nullptr);
    float x = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.tool) + (k.uiSelected ? " with a control selected" : ""));
        Node* it = item("Sofa", {x, 0, 0});
        x += 4;
        c->hands->setActive(std::string(k.tool) == "hands");
        c->mop->setActive(std::string(k.tool) == "mop");
        c->p_trowler->setActive(std::string(k.tool) == "trowel");
        c->actionIndicator = k.indicator;
        ui.events().setSelected(k.uiSelected ? selected : nullptr);
        c->click = false;
        // From eye height 1.6 m, a look 20 degrees down drops 0.8 m over 2.2 m, so the view ray
        // meets the item's top (y = 0.8) near its middle, about 2.34 m away and within the casting
        // distance of 4.
        stand(it->position().x, -2.2f, 0, 20);
        frame();
        c->click = true;
        frame();
        EXPECT_EQ(c->text->text(), k.text);
        EXPECT_EQ(c->actionCall_textPanel->activeSelf(), k.indicator && !k.picked);
        EXPECT_EQ(it->activeSelf(), !k.picked);
        EXPECT_EQ(ghost() != nullptr, k.picked);
        EXPECT_EQ(rayCastSript::is_Casting, !k.picked);
        EXPECT_FALSE(script(it)->detected);
        // An item left standing is switched off so it takes no part in the next case. The case
        // that picks up comes last because its ghost stays in hand.
        if (!k.picked) it->setActive(false);
    }
}

TEST_F(WorldTest, PickUpPutsAGreenSolidGhostExactlyWhereTheItemStood) {
    Node* room = world.createNode("Drawing Room");
    room->setPosition({0.5f, 0, 0});
    // In a room shifted by 0.5, the item's world x of 1 is a local 0.5, so a ghost that mixed up
    // the two would miss the position check below.
    Node* it = item("Sofa", {1, 0, 2}, {1.6f, 0.8f, 0.9f}, 30, room);
    frame();
    auto* itemBody = it->getComponent<th::Rigidbody>();
    EXPECT_TRUE(triggers(it));
    EXPECT_EQ(itemBody->constraints, th::Rigidbody::FreezeAll);
    EXPECT_FLOAT_EQ(itemBody->mass, 100);
    EXPECT_GT(itemBody->drag, 1e12f);

    Node* g = pickUp(it);
    ASSERT_NE(g, nullptr);
    frame();  // the ghost starts
    EXPECT_FALSE(it->shown());
    EXPECT_EQ(g->parent(), it->parent());
    expectNear(g->position(), {1, 0, 2});
    EXPECT_NEAR(yawOf(g), 30, 1e-3);
    EXPECT_TRUE(script(g)->IsClone());
    EXPECT_EQ(script(g)->originalObj.get(), it);
    EXPECT_EQ(script(it)->cloneObj.get(), g);
    EXPECT_EQ(GlobalValues::originalObject.get(), it);
    // Green throughout: the state colour on the first material, the rest of the copy wearing it too.
    EXPECT_EQ(colour(g), moveableScript::kFree);
    for (auto* r : g->getComponentsInChildren<th::MeshRenderer>())
        EXPECT_EQ(r->material().color, moveableScript::kFree);
    // The original must keep its own colours: the ghost's green may not reach it through a shared
    // material.
    for (auto* r : it->getComponentsInChildren<th::MeshRenderer>(true))
        EXPECT_NE(r->material().color, moveableScript::kFree);
    EXPECT_FALSE(g->getComponent<th::BoxCollider>()->isTrigger);
    auto* body = g->getComponent<th::Rigidbody>();
    EXPECT_FLOAT_EQ(body->mass, 1);
    EXPECT_FLOAT_EQ(body->drag, 0);
    // With height and rotation frozen, physics can slide the ghost over the floor but neither lift
    // nor tip it.
    EXPECT_EQ(body->constraints, th::Rigidbody::FreezePositionY | th::Rigidbody::FreezeRotation);
    EXPECT_EQ(body->collisionDetection, th::Rigidbody::Continuous);
    EXPECT_EQ(body->interpolation, th::Rigidbody::Interpolate);
    // The view ray, the prompt and the tools make way for the carry controls.
    EXPECT_FALSE(rayCastSript::is_Casting);
    EXPECT_FALSE(c->click);
    EXPECT_FALSE(c->actionCall_textPanel->activeSelf());
    EXPECT_EQ(c->text->text(), "");
    EXPECT_FALSE(c->toolsPanel->activeSelf());
    EXPECT_TRUE(c->instructionPanel->activeSelf());
}

TEST_F(WorldTest, TheGhostFollowsTheLookRotationWithOneFingerAndKeepsItsVelocityOtherwise) {
    item("Chair", {0, 0, 0});
    stand(-2.2f, 0, 90, 20);  // facing +x: forward +x, right -z
    frame();
    c->click = true;
    frame();
    Node* g = ghost();
    ASSERT_NE(g, nullptr);
    auto* body = g->getComponent<th::Rigidbody>();
    // Order matters: the fourth and fifth steps expect the velocity the third one left. Facing +x,
    // look.x drives along +x and look.y along -z, each limited to 1, so 0.5 gives 0.5 x 5.9 =
    // 2.95.
    struct Step {
        th::Vec2 look;
        int fingers;
        Vec3 velocity;
    } steps[] = {
        {{1, 0}, 1, {5.9f, 0, 0}},       // dragging up pushes it away
        {{-3, 0}, 1, {-5.9f, 0, 0}},     // clamped to a full step
        {{0, 0.5f}, 1, {0, 0, -2.95f}},  // sideways, at half speed
        {{1, 1}, 0, {0, 0, -2.95f}},     // no finger: the last velocity stays
        {{1, 1}, 2, {0, 0, -2.95f}},     // two fingers: likewise
        {{0, 0}, 1, {0, 0, 0}},          // a still view stops it
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "look " << s.look.x << ", " << s.look.y << " with " << s.fingers);
        for (int f = 0; f < s.fingers; ++f) fingerDown(f);
        game::setLookRotation(s.look);
        frame();
        expectNear(body->velocity(), s.velocity);
        for (int f = 0; f < s.fingers; ++f) fingerUp(f);
        frame();
    }
}

TEST_F(WorldTest, SetDownIsRefusedWhileTheGhostOverlapsAnItemOrADoorSpace) {
    for (int obstacle = 0; obstacle < 2; ++obstacle) {
        SCOPED_TRACE(obstacle == 0 ? "another item" : "a door space");
        float x = 10.0f * float(obstacle);
        Node* it = item("Sofa", {x, 0, 0});
        // Both obstacles leave the same 0.5 m gap: the armchair's near face is at 1.5 - 0.5 = 1,
        // the door space's at 2 - 1 = 1, and the sofa's front is at 0.5.
        Node* other = obstacle == 0 ? item("Armchair", {x, 0, 1.5f}) : door("Kitchen Doorway", {x, 0, 2});
        Node* g = pickUp(it);
        ASSERT_NE(g, nullptr);
        frame();
        EXPECT_EQ(colour(g), moveableScript::kFree);

        // Pushed 0.59 m ahead, into the other's space.
        fingerDown();
        game::setLookRotation({1, 0});
        frames(5);
        // The look goes to zero while the finger is still down; lifting the finger instead would
        // let the ghost drift on.
        game::setLookRotation({0, 0});
        frames(2);
        EXPECT_EQ(colour(g), moveableScript::kOccupied);
        c->click = true;
        frame();
        EXPECT_TRUE(prompting("The Space is occupied"));
        Node* hint = c->instructionPanel->child(0);
        EXPECT_FALSE(hint->activeSelf()) << "the message stands in the carry hint's place";
        EXPECT_EQ(ghost(), g);
        EXPECT_FALSE(it->activeSelf());
        // The message is still up 22 frames after the refused tap and gone 5 frames later, which
        // puts its life between about 0.44 and 0.54 s.
        run(0.44);
        EXPECT_TRUE(prompting("The Space is occupied"));
        run(0.1);
        EXPECT_FALSE(c->actionCall_textPanel->activeSelf());
        EXPECT_EQ(c->text->text(), "");
        EXPECT_TRUE(hint->activeSelf());

        // Pulled back out it is free again, and the next tap sets it down there.
        game::setLookRotation({-1, 0});
        // Going back 3 x 0.118 = 0.354 m leaves the ghost about 0.24 m ahead of its start and 0.26
        // m short of the obstacle.
        frames(3);
        game::setLookRotation({0, 0});
        frames(2);
        fingerUp();
        frame();
        EXPECT_EQ(colour(g), moveableScript::kFree);
        // Read before the tap, because setting down removes the ghost whose position the item must
        // take over.
        Vec3 at = g->position();
        c->click = true;
        frame();
        EXPECT_TRUE(it->shown());
        expectNear(it->position(), at);
        EXPECT_TRUE(triggers(it));
        EXPECT_EQ(ghost(), nullptr);
        EXPECT_TRUE(rayCastSript::is_Casting);
        EXPECT_TRUE(c->toolsPanel->activeSelf());
        EXPECT_FALSE(c->instructionPanel->activeSelf());
        it->setActive(false);
        other->setActive(false);
    }
}

TEST_F(WorldTest, LeavingOneOfTwoOverlappingItemsKeepsTheGhostOccupied) {
    Node* it = item("Sofa", {0, 0, 0});
    // The chair left behind is made last, so its contact ends after the other's goes on in a step.
    item("Right Chair", {0.6f, 0, 1.5f});
    item("Left Chair", {-0.6f, 0, 1.5f});
    Node* g = pickUp(it);
    fingerDown();
    game::setLookRotation({1, 0});
    frames(5);
    game::setLookRotation({0, 0});
    frames(2);
    ASSERT_EQ(colour(g), moveableScript::kOccupied);
    // Slide right, out of the left chair and still inside the right one.
    game::setLookRotation({0, 1});
    // Moving 4 x 0.118 = 0.472 m puts the ghost's left edge at x = -0.028, past the left chair's
    // edge at -0.1, while it still overlaps the right chair, which begins at 0.1.
    frames(4);
    game::setLookRotation({0, 0});
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_EQ(colour(g), moveableScript::kOccupied);
    }
}

TEST_F(WorldTest, TurnButtonsStartAndStopTheTurn) {
    Node* g = pickUp(item("Sofa", {0, 0, 0}));
    ASSERT_NE(g, nullptr);
    c->RotateRight(true);
    EXPECT_TRUE(c->isRotating);
    run(0.5);
    float turned = yawOf(g);
    // A steady 90 degrees a second.
    EXPECT_NEAR(turned, 45, 1);
    EXPECT_GT(c->right_Rot, 0);
    c->RotateCompleted();
    run(0.5);
    EXPECT_FLOAT_EQ(yawOf(g), turned);
    EXPECT_FALSE(c->isRotating);
    EXPECT_EQ(c->right_Rot, 0);

    // Both buttons pressed one after the other: one turn runs (to the left), and the release stops it.
    c->RotateRight(true);
    c->RotateRight(false);
    run(0.25);
    // A quarter second at 90 degrees a second is 22.5 degrees. Two turns running at once would
    // miss this angle, and one that outlived the release would fail the check on the held yaw.
    EXPECT_NEAR(yawOf(g), turned - 22.5f, 1);
    c->RotateCompleted();
    EXPECT_FALSE(c->isInvoking("Rotation"));
    float held = yawOf(g);
    run(0.5);
    EXPECT_FLOAT_EQ(yawOf(g), held);

    // The set-down item takes the ghost's turn.
    Node* it = GlobalValues::originalObject.get();
    c->click = true;
    frame();
    EXPECT_NEAR(yawOf(it), held, 1e-3);
}

TEST_F(WorldTest, AHeldTurnButtonTurnsAQuarterTurnASecondAtAnyFrameRate) {
    Node* g = pickUp(item("Sofa", {0, 0, 0}));
    ASSERT_NE(g, nullptr);
    float start = yawOf(g);
    for (double dt : {1.0 / 30, 1.0 / 60, 1.0 / 120}) {
        SCOPED_TRACE(1 / dt);
        c->RotateRight(true);
        // One second in 30, 60 or 120 frames. The world is stepped directly because frame() has a
        // fixed step.
        for (int i = 0; i < int(std::lround(1.0 / dt)); ++i) world.frame(dt);
        c->RotateCompleted();
        // yawOf jumps from 180 to -180, so the difference is wrapped: from 90 to -179 is -269,
        // which becomes 91.
        float turned = std::remainder(yawOf(g) - start, 360.0f);
        EXPECT_NEAR(turned, 90, 2);
        start = yawOf(g);
    }
}

TEST_F(WorldTest, CancelRestoresTheOldPoseWithTriggersAndTheTools) {
    Node* it = item("Sofa", {2, 0, 3}, {1, 0.8f, 1}, 45);
    Node* g = pickUp(it);
    ASSERT_NE(g, nullptr);
    fingerDown();
    game::setLookRotation({0, 1});
    // The drag of 10 x 0.118 = 1.18 m and the turn take the ghost well away from the old pose, so
    // an item that came back with the ghost's pose would fail below.
    frames(10);
    c->RotateRight(true);
    run(0.5);
    c->RotateCompleted();
    c->RevertObject();
    frame();
    EXPECT_EQ(ghost(), nullptr);
    EXPECT_TRUE(it->shown());
    expectNear(it->position(), {2, 0, 3});
    EXPECT_NEAR(yawOf(it), 45, 1e-3);
    EXPECT_TRUE(triggers(it));
    EXPECT_TRUE(rayCastSript::is_Casting);
    EXPECT_TRUE(c->toolsPanel->activeSelf());
    EXPECT_FALSE(c->instructionPanel->activeSelf());
}

TEST_F(WorldTest, TurnAndCancelWithNoGhostInHandDoNothing) {
    Node* it = item("Sofa", {0, 0, 0});
    // Never picked up, then set down (the slots still name the last pick-up), then gone altogether.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            pickUp(it);
            c->click = true;
            frame();
        }
        if (round == 2) {
            world.destroy(it);
            frame();
        }
        // A real cancel switches both of these on, so starting with them off makes an unwanted
        // restore visible.
        rayCastSript::is_Casting = false;
        c->toolsPanel->setActive(false);
        c->RotateRight(true);
        EXPECT_FALSE(c->isRotating);
        EXPECT_FALSE(c->isInvoking("Rotation"));
        c->RevertObject();
        EXPECT_FALSE(rayCastSript::is_Casting);
        EXPECT_FALSE(c->toolsPanel->activeSelf());
        // The last round has destroyed the item, so its pointer may not be read there.
        if (round < 2) {
            EXPECT_EQ(it->activeSelf(), true);
        }
    }
}

TEST_F(WorldTest, AGhostDriftsOnAfterTheFingerLiftsUntilAWallStopsIt) {
    Node* wall = world.createNode("Wall");
    wall->setPosition({0, 1, 3});
    wall->addComponent<th::BoxCollider>()->size = {6, 2, 0.2f};
    Node* g = pickUp(item("Sofa", {0, 0, 0}));
    fingerDown();
    game::setLookRotation({0.5f, 0});
    frame();
    // The look stays at 0.5, but without a finger it no longer steers, so the body coasts on the
    // velocity it has.
    fingerUp();
    frame();
    float z0 = g->position().z;
    run(0.2);
    EXPECT_GT(g->position().z, z0 + 0.4f);  // still drifting at 2.95 units a second
    // The ghost's centre can travel 3 - 0.1 - 0.5 = 2.4 m before its front meets the wall, about
    // 0.81 s at 2.95 a second, so this run lasts past the impact.
    run(1.0);
    float stopped = g->position().z;
    EXPECT_LT(stopped, 3 - 0.1f - 0.5f + 0.05f);  // against the wall, not through it
    run(0.5);
    EXPECT_NEAR(g->position().z, stopped, 1e-3);
    expectNear(g->getComponent<th::Rigidbody>()->velocity(), {0, 0, 0});
    EXPECT_NEAR(g->position().y, 0, 1e-4);
    EXPECT_NEAR(yawOf(g), 0, 1e-3);
}

TEST_F(WorldTest, ARestingItemIsSolidWhileThePlayerTouchesItAndATriggerOtherwise) {
    Node* it = item("Sofa", {0, 0, 0});
    frame();
    ASSERT_TRUE(triggers(it));
    stand(0, -0.78f);  // the capsule reaches 0.02 m into the item
    std::string seen;
    // Each frame adds one letter, so a collider switching back and forth shows as a mix. The check
    // skips the first two frames, in which the contact may still be settling.
    for (int i = 0; i < 12; ++i) {
        frame();
        seen += triggers(it) ? "t" : "s";
    }
    EXPECT_EQ(seen.substr(2), std::string(10, 's'));  // no flicker while the touch lasts
    stand(0, -3);
    frames(3);
    EXPECT_TRUE(triggers(it));
}

}  // namespace
}  // namespace world_test
