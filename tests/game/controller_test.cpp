#include "controller_fixture.h"
#include "game/prompt_backdrop.h"

namespace game::test {
namespace {

TEST_F(ControllerFixture, StartUpRecordsThePoseAndWritesTheFirstRunSettings) {
    build();
    player->setPosition({1, 0, 2});
    player->setEuler({0, 90, 0});
    c->bucketPrice = 30;
    frames(1);
    EXPECT_EQ(c->OrgPosChar, th::Vec3(1, 0, 2));
    EXPECT_NEAR(c->fps_Rot.y, 90, 1e-3);
    EXPECT_EQ(c->HouseName, "My House");
    EXPECT_EQ(c->OpenedEmail, -1);
    EXPECT_EQ(c->layerMask, int((1u << 8) | (1u << 9)));
    EXPECT_EQ(c->MopPos, th::Vec3(0.3f, -0.3f, 0.5f));
    EXPECT_EQ(c->Cash->text(), "0");
    EXPECT_EQ(c->BucketPurchaseConfirmation->child(0)->getComponent<th::Text>()->text(),
              "Do you want to buy plaster bucket?\nCost: 30");
    EXPECT_EQ(store.getInt("isMusicOn"), 1);
    EXPECT_EQ(store.getInt("Sound"), 1);
    EXPECT_TRUE(rayCastSript::is_Casting);
}

TEST_F(ControllerFixture, AStoredSoundSettingSurvivesLaterStarts) {
    store.setInt("isMusicOn", 1);
    store.setInt("Sound", 0);
    build();
    frames(1);
    EXPECT_EQ(store.getInt("Sound"), 0);
}

TEST_F(ControllerFixture, LoadingCountsTenPercentAFrameThenHoldsHalfASecond) {
    build();
    frames(1);
    c->play();
    Node* bar = c->LoadingScreen->child(1);
    auto* percent = bar->child(0)->getComponent<th::Text>();
    EXPECT_TRUE(c->LoadingScreen->shown());
    EXPECT_FALSE(c->MainMenu->shown());
    std::vector<std::string> seen{percent->text()};
    for (int i = 0; i < 10; ++i) {
        frames(1);
        seen.push_back(percent->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0%", "10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%",
                                              "90%", "100%"}));
    EXPECT_FLOAT_EQ(bar->getComponent<th::Scrollbar>()->size(), 1.0f);
    ASSERT_TRUE(c->currHouse);
    EXPECT_TRUE(c->currHouse->shown());
    frames(30);  // the eleventh step's frame, then 0.5 s less a frame
    EXPECT_TRUE(c->LoadingScreen->shown());
    frames(1);
    EXPECT_FALSE(c->LoadingScreen->shown());
    EXPECT_TRUE(c->touchFieldPanel->shown());
    EXPECT_TRUE(c->skip_Tutorial->shown());  // the tutorial is not completed yet
}

TEST_F(ControllerFixture, ATapWhileLookingAtNothingOrAnUnhandledObjectIsDiscarded) {
    build();
    frames(1);
    c->click = true;
    frames(1);
    EXPECT_FALSE(c->click);
    boxAhead("Crate", "Untagged", 2);
    c->click = true;
    c->text->setText("Click to throw away");
    frames(1);
    EXPECT_FALSE(c->click);
    EXPECT_EQ(c->text->text(), "");
    EXPECT_FALSE(c->actionCall_textPanel->activeSelf());
}

TEST_F(ControllerFixture, ViewRayStateTable) {
    build();
    frames(1);
    Node* a = boxAhead("A", "Untagged", 2);
    frames(1);
    EXPECT_EQ(c->prevDetecet.get(), a);  // first hit since an empty frame

    // A cleaning run survives while the first object stays in view ...
    c->IsCleaning = true;
    frames(1);
    EXPECT_TRUE(c->IsCleaning);
    // ... and ends when another object comes into view: the mop returns.
    c->mop->setLocalPosition({1, 1, 1});
    a->setActive(false);
    boxAhead("B", "Untagged", 3);
    frames(1);
    EXPECT_FALSE(c->IsCleaning);
    EXPECT_EQ(c->prevDetecet.get(), nullptr);
    EXPECT_TRUE(tweens.isTweening(c->mop.get()));
    frames(20);
    EXPECT_EQ(c->mop->localPosition(), c->MopPos);

    // An empty frame ends a run too.
    frames(1);
    c->IsCleaning = true;
    world.findNode("B")->setActive(false);
    frames(1);
    EXPECT_FALSE(c->IsCleaning);
    EXPECT_EQ(c->prevDetecet.get(), nullptr);
}

// The run's own fade stops; the loading routine (or a pop-up) running beside it goes on.
TEST_F(ControllerFixture, InterruptingARunStopsOnlyItsOwnFade) {
    build();
    frames(1);
    int fadeTicks = 0, otherTicks = 0;
    auto loop = [](int& ticks) -> th::Routine {
        for (;;) {
            ++ticks;
            co_await th::nextFrame();
        }
    };
    c->startRoutine(loop(otherTicks));
    c->cleaningRun = c->startRoutine(loop(fadeTicks));
    c->IsCleaning = true;
    frames(1);  // nothing in view: the run is interrupted
    int fadeAt = fadeTicks, otherAt = otherTicks;
    frames(3);
    EXPECT_FALSE(c->IsCleaning);
    EXPECT_EQ(fadeTicks, fadeAt);
    EXPECT_EQ(otherTicks, otherAt + 3);
}

TEST_F(ControllerFixture, DoorNamesFlipEveryStateDigit) {
    build();
    const std::pair<const char*, const char*> cases[] = {
        {"Door 10", "Door 11"}, {"Door 11", "Door 00"}, {"Door A0", "Door A1"}, {"Door", "Door"}, {"", ""}};
    for (auto& [from, to] : cases) {
        Node* d = world.createNode(from);
        auto* box = d->addComponent<th::BoxCollider>();
        box->setTrigger(true);
        c->ToggleName(d);
        EXPECT_EQ(d->name(), to);
        EXPECT_FALSE(box->isTrigger);
    }
}

TEST_F(ControllerFixture, ToolMenuStateTableAndBucketButton) {
    build();
    frames(1);
    auto state = [&] {
        std::string s;
        for (Node* n : {c->hands.get(), c->mop.get(), c->p_trowler.get()}) s += n->activeSelf() ? "1" : "0";
        s += "|";
        for (Node* n : {c->hand_btn.get(), c->mop_btn.get(), c->trowler_btn.get()})
            s += n->activeSelf() ? "1" : "0";
        s += c->Bucket_btn->activeSelf() ? "|bucket" : "|";
        return s;
    };
    EXPECT_EQ(state(), "100|100|");
    c->setHandActive();  // expand
    EXPECT_EQ(state(), "100|111|");
    EXPECT_TRUE(c->_p1);
    c->setTrowlerActive();  // choose the trowel
    EXPECT_EQ(state(), "001|001|bucket");
    EXPECT_TRUE(c->isTrowlerActive());
    c->BucketPurchaseConfirmation->setActive(true);
    c->setTrowlerActive();  // expand: the trowel, its bucket button and the confirmation go away
    EXPECT_EQ(state(), "000|111|");
    EXPECT_FALSE(c->BucketPurchaseConfirmation->activeSelf());
    c->setMopActive();
    EXPECT_EQ(state(), "010|010|");
    c->setMopActive();  // expanding keeps the mop in hand
    EXPECT_EQ(state(), "010|111|");
    c->click = true;
    c->setTrowlerActive();
    EXPECT_FALSE(c->click);  // a tool button tap never acts on the world
}

TEST_F(ControllerFixture, PickSoundFollowsTheStoredSetting) {
    build();
    frames(1);
    std::size_t before = audio.plays().size();
    c->setHandActive();
    EXPECT_EQ(audio.plays().size(), before + 1);
    store.setInt("Sound", 0);
    c->setHandActive();
    ASSERT_EQ(audio.plays().size(), before + 2);
    EXPECT_TRUE(audio.plays().back().muted);  // recorded as started, but silent
    EXPECT_FALSE(audio.plays().back().mixed);
}

// A backdrop shows only behind words, and fades with them: the strip under a faded-out note is not
// left standing as an empty dark bar.
TEST_F(ControllerFixture, ABackdropShowsOnlyBehindWordsAndFadesWithThem) {
    Node* strip = panel("Strip");
    auto* image = strip->addComponent<th::UiImage>();
    image->setColor({0.2f, 0.2f, 0.3f, 0.9f});
    th::Text* note = label("Note", panel("Holder"));
    note->setText("You are already at home!");
    note->setColor({1, 1, 1, 0});
    strip->addComponent<PromptBackdrop>()->label = note;
    world.frame(kDt);
    EXPECT_FALSE(image->enabled()) << "a transparent note";
    note->setColor({1, 1, 1, 0.5f});
    world.frame(kDt);
    EXPECT_TRUE(image->enabled());
    EXPECT_NEAR(image->color().a, 0.45f, 1e-5f);
    note->setColor({1, 1, 1, 1});
    world.frame(kDt);
    EXPECT_NEAR(image->color().a, 0.9f, 1e-5f) << "back to the scene's own alpha";
    note->setText("");
    world.frame(kDt);
    EXPECT_FALSE(image->enabled()) << "nothing to stand behind";
}

}  // namespace
}  // namespace game::test
