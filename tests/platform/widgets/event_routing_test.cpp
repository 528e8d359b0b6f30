/*
 * Feeds touches and mouse input to overlapping controls and checks which one hears of each press,
 * drag, release and click. Recorders write entries such as "A:down#0", made of the control, the
 * event and the pointer's id, into one shared list that the tests compare in order. The later
 * tests cover bubbling from child to parent, selection, and a press that turns into a scroll.
 */
#include "ui_fixture.h"

namespace th::test {
namespace {

using Events = std::vector<std::string>;

TEST_F(UiFixture, DownUpAndClickFollowWhereThePointerIsReleased) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;  // down at the first point, moves, up at the last
        Events expected;
    };
    const Vec2 onA{200, 200}, onB{500, 200}, nowhere{900, 600};
    // The control that took the press also gets the release, wherever it happens, but a click
    // needs the release to be over that control again. Moves in between are drags and do not
    // cancel the click.
    const Case cases[] = {
        {"tap", {onA, onA + Vec2(5, 0)}, {"A:down#0", "A:up#0", "A:click#0"}},
        {"press here, release over another control", {onA, onB}, {"A:down#0", "A:up#0"}},
        {"press here, release over nothing", {onA, nowhere}, {"A:down#0", "A:up#0"}},
        {"drag away and back",
         {onA, onB, nowhere, onA},
         {"A:down#0", "A:drag#0", "A:drag#0", "A:up#0", "A:click#0"}},
        {"press on nothing, release here", {nowhere, onA}, {}},
    };
    recorder(box("A", onA, {100, 100}), "A");
    recorder(box("B", onB, {100, 100}), "B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        down(c.path.front());
        // Only the points between the first and last are moves, so a two-point path has none.
        // Writing i + 1 < size avoids subtracting from an unsigned size.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) moveTo(c.path[i]);
        up(c.path.back());
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(UiFixture, TheTopmostShownTargetTakesThePressAndHiddenPanelsNothing) {
    recorder(box("Back", {300, 300}, {400, 400}), "Back");
    Node* front = box("Front", {300, 300}, {100, 100});  // later sibling: on top
    recorder(front, "Front");
    tap({300, 300});
    EXPECT_EQ(events, (Events{"Front:down#0", "Front:up#0", "Front:click#0"}));

    events.clear();
    front->setActive(false);
    tap({300, 300});
    EXPECT_EQ(events, (Events{"Back:down#0", "Back:up#0", "Back:click#0"}));

    // A panel hidden while its control is held: the control gets neither the release nor a click.
    Node* panel = box("Panel", {300, 300}, {200, 200}, nullptr, false);
    recorder(box("InPanel", {300, 300}, {50, 50}, panel), "InPanel");
    events.clear();
    down({300, 300});
    // Hiding the parent is enough to end the press, though the control's own active flag is
    // untouched.
    panel->setActive(false);
    up({300, 300});
    EXPECT_EQ(events, (Events{"InPanel:down#0"}));
    EXPECT_EQ(ui.raycast({300, 300})->name(), "Back");
}

TEST_F(UiFixture, APressBubblesToTheNearestHandlerAndPlainImagesBlock) {
    Node* button = box("Button", {200, 200}, {200, 100});
    int clicks = 0;
    button->addComponent<Button>()->addListener([&] { ++clicks; });
    // The icon covers x 140 to 180 and is hit first at 160; having no handler, it passes the press
    // up to its parent button.
    Node* icon = box("Icon", {160, 200}, {40, 40}, button);
    icon->addComponent<Target>();  // a component that takes no pointer events does not stop the press
    tap({160, 200});
    EXPECT_EQ(clicks, 1);

    // A label lets touches through unless it is a raycast target; a plain image takes them.
    recorder(box("Area", {600, 200}, {200, 200}), "Area");
    Node* label = box("Label", {600, 200}, {200, 50}, nullptr, false);
    label->addComponent<Text>()->setText("hello");
    tap({600, 200});
    EXPECT_EQ(events, (Events{"Area:down#0", "Area:up#0", "Area:click#0"}));
    events.clear();
    // Spans y 240 to 280 inside Area and lies above it. As it is no child of Area, the press
    // cannot bubble there and is lost.
    box("Cover", {600, 260}, {200, 40});
    tap({600, 260});
    EXPECT_TRUE(events.empty());
}

TEST_F(UiFixture, TwoFingersAndTheMouseEachHaveTheirOwnPress) {
    recorder(box("A", {200, 200}, {100, 100}), "A");
    recorder(box("B", {600, 200}, {100, 100}), "B");
    recorder(box("C", {1000, 200}, {100, 100}), "C");
    input.feedTouch(0, Touch::Phase::Began, {200, 200});
    input.feedTouch(1, Touch::Phase::Began, {600, 200});
    frame();
    input.feedMouseMove({1000, 200});
    input.feedMouseButton(MouseButton::Left, true);
    input.feedTouch(1, Touch::Phase::Ended, {600, 210});
    frame();
    input.feedTouch(0, Touch::Phase::Ended, {600, 200});  // finger 0 slides onto B: no click on either
    input.feedMouseButton(MouseButton::Left, false);
    frame();
    // Within a frame the events keep the order in which they were fed: the mouse press comes
    // before finger 1's release, and finger 0's release before the mouse's. The mouse has the id
    // -1. B hears nothing of finger 0, because that press belongs to A.
    EXPECT_EQ(events, (Events{"A:down#0", "B:down#1", "C:down#-1", "B:up#1", "B:click#1", "A:up#0", "C:up#-1",
                              "C:click#-1"}));
}

TEST_F(UiFixture, TheSelectedControlIsTheButtonOrTogglePressedLast) {
    Node* button = box("Button", {200, 200}, {100, 100});
    button->addComponent<Button>();
    Node* toggle = box("Toggle", {400, 200}, {100, 100});
    toggle->addComponent<Toggle>();
    Node* area = box("TouchArea", {800, 400}, {400, 400});
    recorder(area, "Area");
    Node* off = box("Disabled", {200, 500}, {100, 100});
    off->addComponent<Button>()->setInteractable(false);
    EventSystem* es = world.service<EventSystem>();
    // Stops the test here if the service is missing, since the steps below dereference it.
    ASSERT_NE(es, nullptr);

    struct Step {
        Vec2 at;
        Node* selected;
    };
    // Each step that should select nothing follows one that selected a control, so a stale
    // selection would show. The last taps a disabled button, which must clear the selection too.
    const Step steps[] = {{{200, 200}, button}, {{800, 400}, nullptr}, {{400, 200}, toggle},
                          {{50, 700}, nullptr}, {{200, 200}, button},  {{200, 500}, nullptr}};
    for (const Step& s : steps) {
        tap(s.at);
        EXPECT_EQ(es->currentSelected(), s.selected) << s.at.x << "," << s.at.y;
    }
    es->setSelected(toggle);
    EXPECT_EQ(es->currentSelected(), toggle);
}

TEST_F(UiFixture, AButtonPressedInsideAListCanBeDraggedIntoAScrollInsteadOfAClick) {
    Node* view = box("View", {640, 360}, {400, 300});
    auto* sv = view->addComponent<ScrollView>();
    Node* content = box("Content", {640, 510}, {400, 1000}, view, false);
    // With the pivot on the top edge, the position y of 510 is the content's top and matches the
    // top of the view.
    content->getComponent<UiRect>()->pivot = {0.5f, 1.0f};
    sv->content = content;
    Node* item = box("Item", {640, 460}, {400, 100}, content);
    recorder(item, "Item");
    frame();
    down({640, 460});
    moveTo({640, 465});  // under the threshold: still a press
    EXPECT_EQ(events, (Events{"Item:down#0"}));
    // 60 pixels from the press is past the threshold, so the list takes over: the item gets its
    // release but neither a drag nor a click, and the position drops below 1, which is the top of
    // the list.
    moveTo({640, 520});
    up({640, 520});
    EXPECT_EQ(events, (Events{"Item:down#0", "Item:up#0"}));
    EXPECT_LT(sv->verticalNormalizedPosition(), 1.0f);
}

}  // namespace
}  // namespace th::test
