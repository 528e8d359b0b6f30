/*
 * Lays out small canvases and checks the list of draw commands that a frame leaves in the batch,
 * along with the sizes and positions that layouts compute. Changes to a node show in the batch
 * only after a frame, so the tests edit, call frame() and then read. The list tests share a
 * fixture with a scroll view, ten rows and a bar, and check that clipping, touches and scrolling
 * agree on the same viewport.
 */
#include "platform/render/texture.h"
#include "ui_fixture.h"

namespace th::test {
namespace {

TEST_F(UiFixture, TheBatchDrawsShownGraphicsInHierarchyOrderWithTheirColourAndFill) {
    Node* panel = box("Panel", {640, 360}, {400, 200});
    panel->getComponent<UiImage>()->setColor(Color::red());
    Node* a = box("A", {540, 360}, {100, 100}, panel);
    a->getComponent<UiImage>()->setColor(Color::green());
    Node* b = box("B", {740, 360}, {100, 100}, panel);
    b->getComponent<UiImage>()->setColor({0, 0, 1, 0.5f});
    b->getComponent<UiImage>()->setFillAmount(0.25f);
    // Neither an inactive node nor one with zero alpha may add a command, which leaves four: the
    // backdrop, the panel, A and B.
    box("Hidden", {640, 360}, {10, 10}, panel)->setActive(false);
    box("Invisible", {640, 360}, {10, 10}, panel)->getComponent<UiImage>()->setColor({1, 1, 1, 0});

    Node* under = world.createNode("Under");  // a canvas that sorts below, though it comes later
    // Sort order outranks creation order between canvases, so the backdrop becomes command 0,
    // ahead of the panel.
    under->addComponent<Canvas>()->sortOrder = -1;
    box("Backdrop", {640, 360}, {1280, 720}, under)->getComponent<UiImage>()->setColor(Color::white());
    frame();

    const auto& cmds = ui.batch().cmds;
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0].rect.max, Vec2(1280, 720));
    EXPECT_EQ(cmds[1].color, Color::red());
    EXPECT_EQ(cmds[1].rect.min, Vec2(440, 260));
    EXPECT_EQ(cmds[2].color, Color::green());
    EXPECT_EQ(cmds[3].color, (Color{0, 0, 1, 0.5f}));
    EXPECT_EQ(cmds[3].rect.min, Vec2(690, 310));
    EXPECT_EQ(cmds[3].rect.max, Vec2(715, 410));  // a quarter of the width, from the left
    EXPECT_EQ(cmds[3].uvMax, Vec2(0.25f, 1));
    // A clip without area means unclipped, as no scroll view is involved here.
    for (const auto& c : cmds) EXPECT_FALSE(hasArea(c.clip));

    // A panel scaled to nothing (a pop-up tween's start) draws nothing.
    panel->setLocalScale(Vec3(0.0f));
    // The zero scale reaches the panel's children too, so the backdrop is the only command left.
    frame();
    EXPECT_EQ(ui.batch().cmds.size(), 1u);
}

TEST_F(UiFixture, SlicedImagesKeepTheirBordersPreserveAspectFitsAndCoverCrops) {
    Image pic;
    pic.width = 30;
    pic.height = 30;
    pic.rgba.assign(30 * 30 * 4, 255);
    ResourceRef<Texture> sprite(Texture::fromImage(pic, "panel"));
    Node* n = box("Panel", {200, 200}, {200, 100});
    auto* img = n->getComponent<UiImage>();
    img->setSprite(sprite);
    // Borders of 10 cut the 30 pixel picture into thirds and the 200 x 100 rect into nine pieces,
    // listed from the bottom left. The corners keep their 10 pixels, so the middle, command 4,
    // stretches to 180 x 80.
    img->sliced = {10, 10, 10, 10};
    frame();
    const auto& cmds = ui.batch().cmds;
    ASSERT_EQ(cmds.size(), 9u);
    EXPECT_EQ(cmds[0].rect.min, Vec2(100, 150));  // bottom-left corner: 10 x 10 pixels
    EXPECT_EQ(cmds[0].rect.max, Vec2(110, 160));
    EXPECT_NEAR(cmds[0].uvMin.y, 2.0f / 3, 1e-6);  // image rows run downwards
    EXPECT_NEAR(cmds[0].uvMax.x, 1.0f / 3, 1e-6);
    EXPECT_EQ(cmds[4].rect.min, Vec2(110, 160));  // the stretched middle
    EXPECT_EQ(cmds[4].rect.max, Vec2(290, 240));
    EXPECT_EQ(cmds[4].image.get(), sprite->image().get());

    img->sliced = Vec4(0.0f);
    // A square sprite fits the 200 x 100 rect at 100 x 100, centred, so x runs from 150 to 250.
    // The borders are zeroed first so that the image is one piece again.
    img->preserveAspect = true;
    frame();
    ASSERT_EQ(ui.batch().cmds.size(), 1u);
    EXPECT_EQ(ui.batch().cmds[0].rect.min, Vec2(150, 150));
    EXPECT_EQ(ui.batch().cmds[0].rect.max, Vec2(250, 250));

    // Cover fills the whole rect with the square sprite's middle half, rows 1/4 to 3/4.
    img->preserveAspect = false;
    // Filling a width of 200 makes the square 200 high, of which the rect shows 100. That is half
    // the rows, so v runs from 0.25 to 0.75.
    img->cover = true;
    frame();
    ASSERT_EQ(ui.batch().cmds.size(), 1u);
    EXPECT_EQ(ui.batch().cmds[0].rect.min, Vec2(100, 150));
    EXPECT_EQ(ui.batch().cmds[0].rect.max, Vec2(300, 250));
    EXPECT_EQ(ui.batch().cmds[0].uvMin, Vec2(0, 0.25f));
    EXPECT_EQ(ui.batch().cmds[0].uvMax, Vec2(1, 0.75f));
}

TEST_F(UiFixture, TextDrawsItsGlyphsAsAlphaMaskQuadsInsideItsRect) {
    Node* n = box("Label", {300, 300}, {200, 60}, nullptr, false);
    auto* text = n->addComponent<Text>();
    text->setText("Hi there");
    text->setColor({0, 1, 0, 1});
    text->setAlignment(TextAlign::MiddleCenter);
    frame();
    const auto& cmds = ui.batch().cmds;
    // The space in the text takes up room but draws no quad.
    ASSERT_EQ(cmds.size(), 7u);  // letters only
    for (const auto& c : cmds) {
        EXPECT_TRUE(c.alphaMask);
        EXPECT_EQ(c.color, (Color{0, 1, 0, 1}));
        EXPECT_GT(c.rect.min.x, 200);
        EXPECT_LT(c.rect.max.x, 400);
        EXPECT_GT(c.rect.min.y, 270);
        EXPECT_LT(c.rect.max.y, 330);
    }
    // Scaling the node scales the text about the rect, as a pop-up tween does.
    float width = cmds.back().rect.max.x - cmds.front().rect.min.x;
    n->setLocalScale(Vec3(0.5f));
    frame();
    EXPECT_NEAR(ui.batch().cmds.back().rect.max.x - ui.batch().cmds.front().rect.min.x, width / 2, 1e-3);
    // The smaller scale must not make the text wrap anew.
    EXPECT_EQ(text->layout()->lineCount(), 1);
}

TEST_F(UiFixture, AVerticalLayoutStacksShownChildrenFromTheTop) {
    Node* list = box("List", {300, 600}, {200, 0}, nullptr, false);
    list->getComponent<UiRect>()->pivot = {0.5f, 1};
    auto* stack = list->addComponent<VerticalLayout>();
    stack->spacing = 5;
    stack->paddingTop = 10;
    stack->paddingBottom = 20;
    // The height replaces the 0 given above: 10 + 50 + 5 + 20 + 20 = 105. The hidden child adds
    // neither its 30 nor a second gap.
    stack->fitHeight = true;
    Node* a = box("A", {0, 0}, {200, 50}, list);
    box("Gone", {0, 0}, {200, 30}, list)->setActive(false);
    Node* c = box("C", {50, 0}, {100, 20}, list);
    // A bottom pivot, unlike the others, shows that stacking goes by edges: the top of C must be
    // at 540 - 5 = 535 wherever its pivot is.
    c->getComponent<UiRect>()->pivot = {0.5f, 0};
    frame();
    EXPECT_EQ(list->getComponent<UiRect>()->size.y, 10 + 50 + 5 + 20 + 20);
    EXPECT_EQ(uiRectOf(*a).max.y, 590);
    EXPECT_EQ(uiRectOf(*a).min.y, 540);
    EXPECT_EQ(uiRectOf(*c).max.y, 535);
    EXPECT_EQ(c->position().x, 50);  // each child keeps its x
}

class ListFixture : public UiFixture {
protected:
    // A 400 x 300 viewport (y 210..510) over ten 100-pixel rows, with a scroll bar.
    void SetUp() override {
        UiFixture::SetUp();
        Node* viewNode = box("View", {640, 360}, {400, 300});
        view = viewNode->addComponent<ScrollView>();
        content = box("Content", {640, 510}, {400, 0}, viewNode, false);
        content->getComponent<UiRect>()->pivot = {0.5f, 1};
        // Ten rows of 100 make the content 1000 high, so its starting height of 0 and the rows' y
        // of 0 are placeholders until the frame at the end of SetUp.
        content->addComponent<VerticalLayout>()->fitHeight = true;
        for (int i = 0; i < 10; ++i)
            recorder(box("Row" + std::to_string(i), {640, 0}, {400, 100}, content),
                     "Row" + std::to_string(i));
        view->content = content;
        Node* barNode = box("Bar", {860, 360}, {20, 300});
        bar = barNode->addComponent<Scrollbar>();
        bar->handle = box("Handle", {860, 360}, {20, 20}, barNode);
        view->verticalScrollbar = barNode;
        frame();
    }
    // Moves in four equal steps, as a finger would, and releases at the last of them, so the
    // release itself adds no distance.
    void drag(float dy) {
        down({640, 300});
        for (int i = 1; i <= 4; ++i) moveTo({640, 300 + dy * float(i) / 4});
        up({640, 300 + dy});
    }
    ScrollView* view = nullptr;
    Node* content = nullptr;
    Scrollbar* bar = nullptr;
};

TEST_F(ListFixture, TheViewportClipsDrawingAndTouches) {
    // The content's 1000 less the viewport's 300.
    EXPECT_FLOAT_EQ(view->scrollRange(), 700);
    Rect viewport{{440, 210}, {840, 510}};
    int clipped = 0;
    for (const auto& c : ui.batch().cmds)
        if (c.clip.min == viewport.min && c.clip.max == viewport.max) ++clipped;
    EXPECT_EQ(clipped, 10);  // every row, the visible ones and those below
    // Row0 reaches from 410 to 510 at the start, and the rows follow downwards in steps of 100.
    EXPECT_EQ(ui.raycast({640, 460})->name(), "Row0");
    EXPECT_EQ(ui.raycast({640, 160}), nullptr);  // Row3 lies there, outside the viewport
    tap({640, 160});
    EXPECT_TRUE(events.empty());
}

TEST_F(ListFixture, DraggingScrollsWithinBoundsAndKeepsTheScrollBarInStep) {
    // The handle's share is the visible part, 300 of 1000, and a value of 1 means the top.
    EXPECT_FLOAT_EQ(bar->size(), 0.3f);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    drag(200);  // the finger moves up: the rows follow it
    // The content's top rises from 510 by the full 200, out of a range of 700.
    EXPECT_NEAR(uiRectOf(*content).max.y, 710, 1e-3);
    EXPECT_NEAR(view->verticalNormalizedPosition(), 1 - 200.0f / 700, 1e-5);
    EXPECT_NEAR(bar->value(), view->verticalNormalizedPosition(), 1e-6);
    EXPECT_TRUE(std::find(events.begin(), events.end(), "Row1:click#0") == events.end());

    // Far more than the range in either direction: the top stops at 510 + 700 = 1210, and on the
    // way back at 510.
    drag(5000);
    EXPECT_NEAR(uiRectOf(*content).max.y, 1210, 1e-3);  // the last row's bottom at the viewport's bottom
    EXPECT_EQ(view->verticalNormalizedPosition(), 0);
    drag(-9000);
    EXPECT_NEAR(uiRectOf(*content).max.y, 510, 1e-3);

    events.clear();
    bar->setValue(0);  // the bar moves the list too
    frame();
    frame();
    EXPECT_NEAR(uiRectOf(*content).max.y, 1210, 1e-3);
    // At the end of the list the last row fills y 210 to 310, so touches must find it where it is
    // now drawn.
    tap({640, 260});
    EXPECT_EQ(events, (std::vector<std::string>{"Row9:down#0", "Row9:up#0", "Row9:click#0"}));
}

}  // namespace
}  // namespace th::test
