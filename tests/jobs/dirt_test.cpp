// Mopping dirt patches: the fade in real-time steps, its end and its interruption.
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

class DirtTest : public JobsTest {
protected:
    void SetUp() override {
        // Tasks go into the template first, because loading copies it. The pointers kept below
        // must come from the copy; the template's own nodes stay inactive and are never cleaned.
        addTask(house, "Kitchen", "Spot1", Kind::Patch, {-1, 0.5f, 3});
        addTask(house, "Kitchen", "Spot2", Kind::Patch, {1, 0.5f, 3});
        loadAllPresent(house);
        spot1 = inHouse("Kitchen/Spot1");
        spot2 = inHouse("Kitchen/Spot2");
        hold("mop");
    }
    float alpha(Node* n) const { return n->getComponent<th::MeshRenderer>()->material().color.a; }
    void setAlpha(Node* n, float a) { n->getComponent<th::MeshRenderer>()->material().color.a = a; }
    // Real seconds from the tap until the patch is gone.
    double secondsToClean(Node* n) {
        tap();
        // The clock is read after the frame of the tap, so that frame is not part of the result.
        // The loop gives up after 1000 frames, or 12.5 s, if the patch never goes.
        double t0 = world.time().unscaledTime;
        for (int i = 0; i < 1000 && n->activeSelf(); ++i) frame();
        return world.time().unscaledTime - t0;
    }
    Node* spot1 = nullptr;
    Node* spot2 = nullptr;
};

TEST_F(DirtTest, FadeTimingAndTheEndOfARun) {
    struct Case {
        float startAlpha;
        double timeScale;
        double frameTime;
        int soundSetting;
        // Both ends count: from 1.00 down to 0.30 in steps of 0.01 there are 71 values, so 71
        // waits or 1.775 s; from 0.60 there are 31, or 0.775 s.
        double seconds;  // one wait of 0.025 s per value from the start alpha down to 0.30
    } cases[] = {
        {1.0f, 1.0, kDt, 1, 71 * 0.025},
        {0.6f, 1.0, kDt, 0, 31 * 0.025},
        {1.0f, 0.5, 1.0 / 60, 1, 71 * 0.025},  // real time, and not stretched by a frame rate off the beat
    };
    Node* spots[] = {spot1, spot2, spot1};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(i);
        // The first case has already cleaned Spot1, so the third needs a fresh visit. Leaving
        // destroys the old copy and with it the node in spots[2], which must be looked up again.
        if (i == 2) {
            leaveHouse();
            forgetVisit();
            loadAllPresent(house);
            spots[2] = inHouse("Kitchen/Spot1");
        }
        Node* spot = spots[i];
        setAlpha(spot, k.startAlpha);
        store.setInt("Sound", k.soundSetting);
        // Cleared so that the win sound of an earlier case cannot pass for this one's; with sound
        // off the path has to stay empty.
        cameraAudio->clip = {};
        world.time().timeScale = k.timeScale;
        int coins = store.getInt("Amount");
        lookAt(spot);
        EXPECT_EQ(prompt(), "Click to clean the surface");

        c->click = true;
        frame();
        EXPECT_TRUE(c->IsCleaning);
        EXPECT_TRUE(mopAnimator->enabled());
        EXPECT_FLOAT_EQ(alpha(spot), k.startAlpha) << "the first value set is the alpha the patch has";
        double t0 = world.time().unscaledTime;
        while (spot->activeSelf() && world.time().unscaledTime - t0 < 5) world.frame(k.frameTime);
        // The end is only seen at a frame boundary, hence a tolerance counted in frames. At 1/60 s
        // a wait of 0.025 s is one and a half frames, and rounding each wait up to two would add
        // far more than this allows.
        EXPECT_NEAR(world.time().unscaledTime - t0, k.seconds, 1.5 * k.frameTime);
        EXPECT_NEAR(alpha(spot), 0.3f, 0.006f);

        EXPECT_FALSE(c->IsCleaning);
        EXPECT_FALSE(mopAnimator->enabled());
        // The default of -1 tells a stored 0, which marks the task as done, from a key that is
        // absent.
        EXPECT_EQ(store.getInt(key(spot), -1), 0);
        EXPECT_EQ(store.getInt("Amount"), coins + 10);
        expectNear(c->dirt_Cleaning_PS->position(), spot->position());
        EXPECT_TRUE(particles->isPlaying());
        EXPECT_EQ(cameraAudio->clip.path(), k.soundSetting == 1 ? "Sounds/Win Sound" : "");
        // Restored before the mop's way back to its rest pose is timed, and so that the next case
        // starts at normal speed.
        world.time().timeScale = 1;
        run(0.25);
        expectNear(c->mop->localPosition(), c->MopPos);
    }
    // The stored progress was forgotten before the third case, so one finished patch is recorded
    // and not two.
    EXPECT_EQ(store.getString("House 1d_TD-1"), "1/");
}

TEST_F(DirtTest, BothPatchesDoneFinishTheRoom) {
    lookAt(spot1);
    secondsToClean(spot1);
    EXPECT_EQ(rowText(0, 1), "1 / 2");
    lookAt(spot2);
    secondsToClean(spot2);
    EXPECT_EQ(rowText(0, 1), "2 / 2");
    EXPECT_TRUE(rowFinished(0));
    EXPECT_EQ(noticeText(), "Tasks in Kitchen are Completed");
}

TEST_F(DirtTest, LookingAwayKeepsTheAlphaReachedAndTheNextTapContinues) {
    lookAt(spot1);
    tap();
    run(0.5);
    float reached = alpha(spot1);
    // Half a second holds 20 waits of 0.025 s, so the alpha has dropped by about 0.20, to around
    // 0.80.
    EXPECT_LT(reached, 0.85f);
    EXPECT_GT(reached, 0.75f);

    lookAway();
    EXPECT_FALSE(c->IsCleaning);
    EXPECT_FALSE(mopAnimator->enabled());
    run(1.0);
    EXPECT_FLOAT_EQ(alpha(spot1), reached);
    EXPECT_TRUE(spot1->activeSelf());
    // The stored 1 means the task is still to be done: an interrupted run saves nothing and pays
    // nothing.
    EXPECT_EQ(store.getInt(key(spot1)), 1);
    EXPECT_EQ(c->taskDone, 0);
    expectNear(c->mop->localPosition(), c->MopPos);

    lookAt(spot1);
    int steps = 0;
    // Counts the remaining values with the same float steps as the fade, so rounding falls alike.
    // From about 0.80 that is some 51 values, or 1.275 s; a fade restarted from 1.0 would take
    // 1.775 s.
    for (float f = reached; f >= 0.3f; f -= 0.01f) ++steps;
    EXPECT_NEAR(secondsToClean(spot1), steps * 0.025, 1.5 * kDt);
    EXPECT_EQ(c->taskDone, 1);
}

TEST_F(DirtTest, TheFirstTapWorksWhenTheViewCameStraightFromAnotherObject) {
    lookAt(spot1);
    aim(spot2->position());  // onto the next patch with no frame of empty view between
    frame();
    // With no empty frame between, the remembered object is still the old patch. The tap must not
    // be taken for a change of object that ends the run at once.
    EXPECT_EQ(c->prevDetecet.get(), spot1);
    tap();
    run(0.3);
    EXPECT_TRUE(c->IsCleaning) << "the run goes on while the patch stays in view";
    EXPECT_LT(alpha(spot2), 0.95f);
    EXPECT_EQ(c->prevDetecet.get(), spot2);
}

TEST_F(DirtTest, OnlyTheMopCleansAndOnlyWithoutASelectedControl) {
    struct Case {
        const char* tool;
        bool controlSelected;
        const char* prompt;
    } cases[] = {
        {"hands", false, "Choose MOP to clean the surfaces"},
        {"trowel", false, "Choose MOP to clean the surfaces"},
        {"mop", true, "Click to clean the surface"},
    };
    Node* button = world.createNode("Some Button");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        hold(k.tool);
        // With a control selected the prompt still shows, but the tap belongs to that control and
        // must not start a run.
        ui.events().setSelected(k.controlSelected ? button : nullptr);
        lookAt(spot1);
        EXPECT_EQ(prompt(), k.prompt);
        tap();
        EXPECT_FALSE(c->IsCleaning);
        run(0.2);
        EXPECT_FLOAT_EQ(alpha(spot1), 1.0f);
    }
}

TEST_F(DirtTest, APatchAlreadyBelowTheLimitIsDoneInTheFrameOfTheTap) {
    // The fade's lowest value is 0.30, so from 0.25 there is nothing to step through and the task
    // completes without a single wait.
    setAlpha(spot1, 0.25f);
    lookAt(spot1);
    tap();
    EXPECT_FALSE(spot1->activeSelf());
    EXPECT_EQ(c->taskDone, 1);
}

}  // namespace
}  // namespace jobs_test
