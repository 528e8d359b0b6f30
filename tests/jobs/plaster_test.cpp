// Fetching plaster from a bucket and plastering damaged walls with the trowel.
#include <cmath>

#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

// Each test starts with the house loaded, both walls present and the trowel in hand but not yet
// loaded.
class PlasterTest : public JobsTest {
protected:
    // The walls go into the house template first, because loading builds the copy the player walks
    // in; wall1 and wall2 are looked up in that copy afterwards.
    void SetUp() override {
        addTask(house, "Hall", "Wall1", Kind::Wall, {-1, 1.6f, 3});
        addTask(house, "Hall", "Wall2", Kind::Wall, {1, 1.6f, 3});
        loadAllPresent(house);
        wall1 = inHouse("Hall/Wall1");
        wall2 = inHouse("Hall/Wall2");
        bucket = w.createNode("Bucket");
        bucket->setTag("Bucket");
        bucket->setLayer(th::Layers::index("Bucket"));
        bucket->addComponent<th::BoxCollider>()->size = Vec3(0.3f);
        bucket->setPosition({0, 0.3f, 2});
        trowel = c->p_trowler.get();
        hold("trowel");
    }
    // The two seconds cover the whole trip, one to the bucket and one back, so the caller
    // continues with a loaded trowel at rest.
    void fetch() {
        lookAt(bucket);
        tap();
        run(2.0);
    }
    // Both the live tag and the stored flag must have changed; either one alone does not count as
    // plastered.
    bool plastered(Node* wall) const {
        return wall->tag() == "Untagged" && store.getInt(progress::isPlastedKey(key(wall))) == 1;
    }
    Node* wall1 = nullptr;
    Node* wall2 = nullptr;
    Node* bucket = nullptr;
    Node* trowel = nullptr;
};

TEST_F(PlasterTest, PromptsFollowTheToolAndTheLoad) {
    // The tool is judged before the load: a loaded flag with the mop or bare hands still asks for
    // the trowel.
    struct Case {
        const char* tool;
        bool loaded;
        bool atBucket;
        const char* prompt;
    } cases[] = {
        {"trowel", false, true, "Click to get Plaster on Prowler"},
        {"trowel", true, true, "Cannot get more Plaster"},
        {"hands", false, true, "Choose Plaster Trowler to get Paint"},
        {"mop", true, true, "Choose Plaster Trowler to get Paint"},
        {"hands", true, false, "Choose PLASTERING TROWEL to plaster the Wall"},
        {"trowel", false, false, "Get some Plaster to repair the wall"},
        {"trowel", true, false, "Click to apply the Plaster"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.prompt);
        hold(k.tool);
        // Setting the flag directly avoids a real fetch, so no trowel movement carries over from
        // one case to the next.
        c->p_trowler_OnTool = k.loaded;
        lookAt(k.atBucket ? bucket : wall1);
        EXPECT_EQ(prompt(), k.prompt);
    }
}

TEST_F(PlasterTest, FetchLoadsAtTheTapAndBringsTheTrowelBack) {
    // The rest pose is read before the tap, since the tap sets the trowel moving, and in local
    // space, where it must match again after the trip.
    Vec3 restPos = trowel->localPosition();
    Vec3 restRot = trowel->localEuler();
    lookAt(bucket);
    tap();
    EXPECT_TRUE(c->p_trowler_OnTool) << "loaded at the tap, before the trowel arrives";
    EXPECT_FALSE(c->plaster_onTrowler->activeSelf());
    run(1.0);
    expectNear(trowel->position(), bucket->position() + Vec3(0, 0.05f, 0));
    EXPECT_NEAR(trowel->euler().x, 90, 1e-2);
    EXPECT_TRUE(c->plaster_onTrowler->activeSelf());
    run(1.0);
    expectNear(trowel->localPosition(), restPos);
    expectNear(trowel->localEuler(), restRot, 1e-2f);

    // The bucket is not used up.
    c->p_trowler_OnTool = false;
    // The flag was cleared by hand because a loaded trowel is refused more plaster; a second load
    // then shows the bucket still works.
    lookAt(bucket);
    tap();
    EXPECT_TRUE(c->p_trowler_OnTool);
}

TEST_F(PlasterTest, ATapOnAWallWithoutPlasterDoesNothing) {
    lookAt(wall1);
    tap();
    // An application lasts 1.5 s from tap to rest, so a wrongly started one would have repaired
    // the wall by now.
    run(1.5);
    EXPECT_EQ(wall1->tag(), "DryWall");
    EXPECT_EQ(c->taskDone, 0);
    EXPECT_FALSE(tweens.isTweening(trowel));
}

TEST_F(PlasterTest, ApplicationRepairsTheWallAsTheUpStrokeBegins) {
    fetch();
    Vec3 restPos = trowel->localPosition();
    lookAt(wall1);
    Node* button = w.createNode("Some Button");
    ui.events().setSelected(button);  // does not hold the wall back
    tap();
    // Stopping one step short of 0.25 s and then taking that step pins the repair to a single
    // frame.
    run(0.25 - kDt);
    EXPECT_FALSE(plastered(wall1));
    run(kDt);
    // Laid on the wall where the player tapped, a little in front of its face.
    const Vec3 tapped = c->aimPoint;
    // A positive dot product puts the trowel on the player's side of the tapped point, and the
    // length check keeps it within 0.12 of it.
    const Vec3 towardsEye = glm::normalize(c->node()->position() - tapped);
    EXPECT_GT(glm::dot(trowel->position() - tapped, towardsEye), 0.0f);
    EXPECT_LT(glm::length(trowel->position() - tapped), 0.12f);
    EXPECT_TRUE(plastered(wall1));
    EXPECT_FALSE(store.hasPendingWrites()) << "committed at once";
    auto& m = wall1->getComponent<th::MeshRenderer>()->material();
    EXPECT_EQ(m.getTexture("_MainTex"), repairedLook.get());
    EXPECT_EQ(m.getTexture("_BumpMap"), nullptr);
    EXPECT_EQ(rowText(0, 1), "1 / 2");
    EXPECT_EQ(store.getString("House 1p_TD-1"), "1/");
    EXPECT_EQ(store.getInt(key(wall1)), 1) << "a plastered wall stays present";
    EXPECT_EQ(c->taskDone, 1);
    EXPECT_EQ(store.getInt("Amount"), 10);

    // Up, then down past where it started, in the trowel's local space: the blade passes over the
    // crack from above the tapped point to below it.
    float y = trowel->localPosition().y;
    // With y taken at 0.25 s, the stroke peaks at y + 0.25 by 0.75 s, bottoms at y - 0.25 by 1.25
    // s and is back at rest by 1.5 s.
    run(0.5);
    EXPECT_NEAR(trowel->localPosition().y, y + 0.25f, 1e-4);
    EXPECT_GT(trowel->position().y, tapped.y);
    run(0.5);
    EXPECT_NEAR(trowel->localPosition().y, y - 0.25f, 1e-4);
    EXPECT_LT(trowel->position().y, tapped.y - 0.2f);
    // The load is spent at the end of the down stroke, not at the repair, which leaves a window
    // for tapping another wall.
    EXPECT_FALSE(c->p_trowler_OnTool);
    EXPECT_FALSE(c->plaster_onTrowler->activeSelf());
    run(0.25);
    expectNear(trowel->localPosition(), restPos);

    // The view ray no longer offers the plastered wall.
    lookAt(wall1);
    EXPECT_EQ(prompt(), "");
}

TEST_F(PlasterTest, OneLoadPlastersASecondWallTappedBeforeTheTrowelReturns) {
    fetch();
    lookAt(wall1);
    tap();
    // At 0.5 s the first wall is done (0.25 s) but the load is not yet spent (1.25 s), so the
    // second tap falls inside that window.
    run(0.5);
    ASSERT_TRUE(plastered(wall1));
    EXPECT_TRUE(c->p_trowler_OnTool);
    aim(wall2->position());
    tap();
    EXPECT_EQ(prompt(), "Click to apply the Plaster");
    run(0.25);
    EXPECT_TRUE(plastered(wall2));
    EXPECT_EQ(rowText(0, 1), "2 / 2");
    EXPECT_TRUE(rowFinished(0));
    EXPECT_EQ(noticeText(), "Tasks in Hall are Completed");
    // This reaches 2.25 s after the first tap, beyond the 2.0 s at which a second application
    // begun at 0.5 s would end.
    run(1.5);
    EXPECT_FALSE(c->p_trowler_OnTool);
    EXPECT_FALSE(c->plaster_onTrowler->activeSelf());
}

}  // namespace
}  // namespace jobs_test
