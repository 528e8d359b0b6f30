// Anchored rects: authored for 1280 x 720, each keeps to its anchors on other screens, with the safe
// area, through objects without a rect, and without fighting positions that code sets.
#include "platform/render/screen.h"
#include "tests/platform/widgets/ui_fixture.h"

namespace th::test {
namespace {

class Anchors : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        world.setService<Screen>(&screen);
    }
    void TearDown() override { world.setService<Screen>(nullptr); }

    Node* anchored(const std::string& name, Vec2 centre, Vec2 size, Vec2 min, Vec2 max,
                   Node* parent = nullptr) {
        Node* n = box(name, centre, size, parent);
        n->setLocalPosition({centre.x, centre.y, 0});  // children: from their parent's place
        auto* r = n->getComponent<UiRect>();
        r->anchorMin = min;
        r->anchorMax = max;
        return n;
    }
    void show(Vec2 pixels, Insets safe = {}) {
        screen.setSize(pixels, pixels);
        screen.setSafeArea(safe);
        frame();
    }
    static std::string str(const Rect& r) {
        return "(" + std::to_string(r.min.x) + ", " + std::to_string(r.min.y) + ")-(" +
               std::to_string(r.max.x) + ", " + std::to_string(r.max.y) + ")";
    }

    Screen screen;
};

TEST_F(Anchors, EachRectKeepsToItsAnchorsOnEveryShape) {
    struct Case {
        const char* name;
        Vec2 centre, size, min, max;
        Rect wide, tall,
            notched;  // on 2400x1080 (1600 x 720 units), 2048x1536 (1280 x 960), 2400x1080 with insets
    };
    const Case cases[] = {
        {"corner",
         {100, 100},
         {100, 100},
         {0, 0},
         {0, 0},
         {{50, 50}, {150, 150}},
         {{50, 50}, {150, 150}},
         {{150, 80}, {250, 180}}},
        {"top right",
         {1180, 620},
         {100, 100},
         {1, 1},
         {1, 1},
         {{1450, 570}, {1550, 670}},
         {{1130, 810}, {1230, 910}},
         {{1450, 570}, {1550, 670}}},
        {"centred",
         {640, 360},
         {200, 100},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {{700, 310}, {900, 410}},
         {{540, 430}, {740, 530}},
         {{750, 325}, {950, 425}}},
        {"full screen",
         {640, 360},
         {1280, 720},
         {0, 0},
         {1, 1},
         {{0, 0}, {1600, 720}},
         {{0, 0}, {1280, 960}},
         {{0, 0}, {1600, 720}}},
        {"top strip",
         {640, 672},
         {1280, 96},
         {0, 1},
         {1, 1},
         {{0, 624}, {1600, 720}},
         {{0, 864}, {1280, 960}},
         {{0, 624}, {1600, 720}}},
    };
    std::vector<Node*> nodes;
    for (const Case& c : cases) nodes.push_back(anchored(c.name, c.centre, c.size, c.min, c.max));
    // The notched run keeps the first three inside a 150 px notch and a 45 px gesture bar (100 and 30
    // units at 1.5 px a unit); the backgrounds ignore it.
    for (int i = 0; i < 3; ++i) nodes[std::size_t(i)]->getComponent<UiRect>()->safeArea = true;

    auto expectAll = [&](const char* shape, Rect Case::*want) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            Rect got = uiRectOf(*nodes[i]), w = cases[i].*want;
            EXPECT_NEAR(got.min.x, w.min.x, 0.01) << shape << " " << cases[i].name << " " << str(got);
            EXPECT_NEAR(got.min.y, w.min.y, 0.01) << shape << " " << cases[i].name << " " << str(got);
            EXPECT_NEAR(got.max.x, w.max.x, 0.01) << shape << " " << cases[i].name << " " << str(got);
            EXPECT_NEAR(got.max.y, w.max.y, 0.01) << shape << " " << cases[i].name << " " << str(got);
        }
    };
    show({2400, 1080});
    expectAll("20:9", &Case::wide);
    show({2048, 1536});
    expectAll("4:3", &Case::tall);
    show({2400, 1080}, {150, 0, 0, 45});
    expectAll("20:9 notched", &Case::notched);
    // Back at the reference, everything is where it was authored.
    show({1280, 720});
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Rect got = uiRectOf(*nodes[i]);
        EXPECT_EQ((got.min + got.max) * 0.5f, cases[i].centre) << cases[i].name;
        EXPECT_EQ(got.max - got.min, cases[i].size) << cases[i].name;
    }
}

TEST_F(Anchors, ChildrenFollowTheirParentsRectAndPassThroughObjectsWithoutOne) {
    // A full-screen panel with a button at its right edge, and a group without a rect (at the top right
    // corner) holding a badge anchored to the top right of the screen.
    Node* panel = anchored("Panel", {640, 360}, {1280, 720}, {0, 0}, {1, 1});
    Node* button = anchored("Button", {560, 0}, {80, 80}, {1, 0.5f}, {1, 0.5f}, panel);
    Node* group = world.createNode("Group", canvas);
    group->setPosition({1200, 680, 0});
    Node* badge = anchored("Badge", {0, 0}, {40, 40}, {1, 1}, {1, 1}, group);
    show({2400, 1080});
    EXPECT_EQ(uiRectOf(*button).max.x, 1560);
    EXPECT_EQ(badge->position(), Vec3(1520, 680, 0));
    show({2048, 1536});
    EXPECT_EQ(uiRectOf(*button).min.y, 440);
    EXPECT_EQ(badge->position(), Vec3(1200, 920, 0));
}

TEST_F(Anchors, PositionsSetByCodeAndTweensHoldOnAnyShape) {
    // A notice anchored to the bottom edge parks below the screen and slides up, as the game's does.
    Node* notice = anchored("Notice", {640, -150}, {620, 90}, {0.5f, 0}, {0.5f, 0});
    show({2048, 1536});
    EXPECT_EQ(notice->position(), Vec3(640, -150, 0)) << "still parked below the bottom edge";
    notice->setPosition({640, 240, 0});
    frame();
    EXPECT_EQ(notice->position(), Vec3(640, 240, 0)) << "layout does not undo a move";
    show({2400, 1080});
    EXPECT_EQ(notice->position(), Vec3(800, 240, 0)) << "it keeps its anchor when the screen changes";
    notice->setPosition({800, -150, 0});
    show({1280, 720});
    EXPECT_EQ(notice->position(), Vec3(640, -150, 0));
    EXPECT_EQ(notice->localPosition(), Vec3(640, -150, 0)) << "local positions stay in authored units";
}

}  // namespace
}  // namespace th::test
