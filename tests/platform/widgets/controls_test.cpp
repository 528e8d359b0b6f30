/*
 * Presses buttons, toggles and a joystick through simulated pointers and checks what they report,
 * how they look and when they stay silent. Button and toggle tests wire a control to a target
 * component through named bindings and to plain callbacks, then compare the recorded calls. The
 * joystick tests share a fixture with a 200 pixel base centred at (200, 200), so a finger offset
 * of 100 pixels is a full reading. Bindings are also checked before use, so that a wrong one is
 * found at load and not at the first click.
 */
#include <cmath>
#include <memory>

#include "platform/core/log.h"
#include "ui_fixture.h"

namespace th::test {
namespace {

using Events = std::vector<std::string>;

// Builds a binding with short defaults: a call with no component named is matched by its method
// name among the target's components, and value matters only when arg is "int".
CallBinding bind(Node* target, std::string method, std::string component = {}, std::string arg = "none",
                 int value = 0) {
    CallBinding b;
    b.target = target;
    b.method = std::move(method);
    b.component = std::move(component);
    b.arg = std::move(arg);
    b.intValue = value;
    return b;
}

TEST_F(UiFixture, AButtonClickRunsItsBindingsThenItsListenersAndTintsWhilePressed) {
    Node* ctrl = world.createNode("Controller");
    auto* target = ctrl->addComponent<Target>();
    target->log = &events;
    Node* node = box("Button", {200, 200}, {100, 100});
    auto* button = node->addComponent<Button>();
    // The two bindings show both forms, by method alone and by component with an int argument;
    // they run in list order, which gives "hit" before "take 7".
    button->onClick = {bind(ctrl, "hit"), bind(ctrl, "take", "Target", "int", 7)};
    button->addListener([&] { events.push_back("listener"); });
    EXPECT_EQ(button->validate(), "");

    down({200, 200});
    EXPECT_EQ(node->getComponent<UiImage>()->tint(), button->pressedColor);
    EXPECT_TRUE(events.empty());
    up({200, 200});
    EXPECT_EQ(events, (Events{"hit", "take 7", "listener"}));
    EXPECT_EQ(node->getComponent<UiImage>()->tint(), button->normalColor);

    events.clear();
    button->setInteractable(false);
    tap({200, 200});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(node->getComponent<UiImage>()->tint(), button->disabledColor);
}

// Listeners put on by an owner that goes first are taken off with it; one taken off by an earlier
// listener of the same click is not called.
TEST_F(UiFixture, ListenersGoWithTheirOwner) {
    auto* button = box("Button", {200, 200}, {100, 100})->addComponent<Button>();
    auto owner = std::make_unique<ButtonListeners>();
    // Declared ahead of the first listener because that listener captures it by reference, and the
    // id is known only once the second listener has been added.
    Button::ListenerId second = 0;
    button->addListener([&] {
        events.push_back("first");
        button->removeListener(second);
    });
    second = button->addListener([&] { events.push_back("second"); });
    owner->add(*button, [&] { events.push_back("owned"); });
    // The first listener removes the second while the click is still being dispatched. The second
    // must then be skipped without the owned one after it being lost, and a later click repeats
    // the removal with an id that is already gone.
    button->click();
    EXPECT_EQ(events, (Events{"first", "owned"}));

    events.clear();
    owner.reset();
    button->click();
    EXPECT_EQ(events, (Events{"first"}));

    ButtonListeners outlivesItsButton;
    outlivesItsButton.add(*button, [] {});
    // The button goes before the object holding its listener, so that object's destructor at the
    // end of the scope has to cope with a missing button.
    world.destroy(button->node());
    world.frame(0.02);
}  // and lets go of a button that is already gone

TEST_F(UiFixture, BindingsThatDoNotResolveAreLoadErrors) {
    Node* ctrl = world.createNode("Controller");
    ctrl->addComponent<Target>();
    struct Case {
        CallBinding binding;
        const char* error;  // empty: fine
    };
    // A misspelt component type and a real type that the node lacks give different errors. An
    // argument kind is checked against the method, so "take" without an int is refused even though
    // the method exists.
    const Case cases[] = {
        {bind(ctrl, "hit"), ""},
        {bind(ctrl, "take", "Target", "int", 3), ""},
        {bind(nullptr, "hit"), "binding of \"hit\" has no target"},
        {bind(ctrl, "jump"), "/Controller has no component with a method \"jump\""},
        {bind(ctrl, "hit", "Tagret"), "binding names unknown component type \"Tagret\""},
        {bind(ctrl, "hit", "Button"), "/Controller has no Button"},
        {bind(ctrl, "take"), "Target.take takes an int, the binding gives none"},
        {bind(ctrl, "take", "", "double"),
         "binding of \"take\": unknown argument kind \"double\" (none, int, float, string, bool, object)"},
    };
    for (const Case& c : cases) EXPECT_EQ(checkBinding(c.binding), c.error);

    auto* button = box("Button", {200, 200}, {100, 100})->addComponent<Button>();
    // The first binding is good, so the error has to carry the zero-based index 1 to point at the
    // second.
    button->onClick = {bind(ctrl, "hit"), bind(ctrl, "jump")};
    EXPECT_EQ(button->validate(), "onClick[1]: /Controller has no component with a method \"jump\"");

    // At play time a target destroyed since loading is a log line, not a crash.
    button->onClick = {bind(ctrl, "hit")};
    world.destroy(ctrl);
    frame();
    // Clearing the log first ensures that the message found below comes from this click.
    Log::clear();
    button->click();
    EXPECT_TRUE(Log::contains("binding of \"hit\" has no target"));
}

TEST_F(UiFixture, AToggleReportsEachChangeExactlyOnceAndShowsItsGraphicWhileOn) {
    Node* ctrl = world.createNode("Controller");
    auto* target = ctrl->addComponent<Target>();
    Node* node = box("Toggle", {200, 200}, {100, 100});
    node->setActive(false);  // as loaded: the fields are set before the toggle first shows
    Node* check = box("Check", {200, 200}, {60, 60}, node);
    auto* toggle = node->addComponent<Toggle>();
    toggle->graphic = check;
    toggle->onValueChanged = {bind(ctrl, "hit")};
    std::vector<bool> seen;
    toggle->addListener([&](bool on) { seen.push_back(on); });
    node->setActive(true);
    EXPECT_FALSE(check->activeSelf());

    tap({200, 200});
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(check->activeSelf());
    toggle->setIsOn(true);  // no change, no report
    // Changes the value without a report, yet the graphic still has to follow. It also makes the
    // next setIsOn(true) a real change, so the reports are on, on, off: three in all, with the
    // repeated setIsOn(true) adding none.
    toggle->setIsOnWithoutNotify(false);
    EXPECT_FALSE(check->activeSelf());
    toggle->setIsOn(true);
    tap({200, 200});
    EXPECT_EQ(target->hits, 3);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

class StickFixture : public UiFixture {
protected:
    // The base fixture has to be set up first, since box() builds on it; the handle is a child of
    // the base and is moved by the stick.
    void SetUp() override {
        UiFixture::SetUp();
        Node* base = box("Stick", centre, {200, 200});  // half size 100
        handle = box("Handle", centre, {60, 60}, base, false);
        stick = base->addComponent<Joystick>();
        stick->handle = handle;
    }
    // Holds the stick at an angle (degrees) and a radius (pixels) from its centre.
    Vec2 at(float degrees, float radius) const {
        float r = degrees * 3.14159265f / 180;
        return centre + radius * Vec2(std::cos(r), std::sin(r));
    }
    const Vec2 centre{200, 200};
    Node* handle = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(StickFixture, ReadingsFollowTheFingerWithDeadZoneAndAxisOption) {
    struct Case {
        float deadZone;
        int axes;
        Vec2 offset;
        Vec2 reading;
    };
    // A reading is the finger's offset divided by 100 and cut to length 1, so (200, 200) gives
    // 0.7071 on each axis. With a dead zone of 0.2, (15, 10) has length 0.18 and reads 0, while
    // (30, 0) reads its full 0.3 and is not rescaled from the zone's edge.
    const Case cases[] = {
        {0, Joystick::Both, {50, 0}, {0.5f, 0}},
        {0, Joystick::Both, {60, -80}, {0.6f, -0.8f}},
        {0, Joystick::Both, {300, 0}, {1, 0}},  // beyond the base: length 1
        {0, Joystick::Both, {200, 200}, {0.70710678f, 0.70710678f}},
        {0.2f, Joystick::Both, {15, 10}, {0, 0}},  // inside the dead zone
        {0.2f, Joystick::Both, {30, 0}, {0.3f, 0}},
        {0, Joystick::Horizontal, {50, 80}, {0.5f, 0}},
        {0, Joystick::Vertical, {50, 80}, {0, 0.8f}},
    };
    for (const Case& c : cases) {
        stick->deadZone = c.deadZone;
        stick->axisOptions = c.axes;
        down(centre);
        moveTo(centre + c.offset);
        EXPECT_NEAR(stick->horizontal(), c.reading.x, 1e-5) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(stick->vertical(), c.reading.y, 1e-5) << c.offset.x << "," << c.offset.y;
        // The handle follows the reading and not the finger, so it stays centred inside the dead
        // zone, on its own axis under an axis option, and at most 100 pixels out.
        Vec3 h = handle->position();
        EXPECT_NEAR(h.x, centre.x + c.reading.x * 100, 1e-3);
        EXPECT_NEAR(h.y, centre.y + c.reading.y * 100, 1e-3);
        up(centre + c.offset);
    }
}

TEST_F(StickFixture, SnappingReadsMinusOneZeroOrOneByThe22Point5DegreeRule) {
    struct Case {
        float degrees;
        Vec2 snapped;
    };
    // An axis snaps to 0 when the stick points within 22.5 degrees of the other axis, and
    // otherwise to 1 or -1 by its sign. So y turns on between 22 and 23 degrees, and x turns off
    // between 67 and 68.
    const Case cases[] = {
        {0, {1, 0}},    {10, {1, 0}},   {22, {1, 0}},   {23, {1, 1}},   {45, {1, 1}},
        {67, {1, 1}},   {68, {0, 1}},   {90, {0, 1}},   {135, {-1, 1}}, {170, {-1, 0}},
        {200, {-1, 0}}, {250, {0, -1}}, {315, {1, -1}},
    };
    stick->snapX = stick->snapY = true;
    down(centre);
    for (const Case& c : cases) {
        moveTo(at(c.degrees, 80));
        EXPECT_EQ(stick->horizontal(), c.snapped.x) << c.degrees;
        EXPECT_EQ(stick->vertical(), c.snapped.y) << c.degrees;
    }
    stick->snapY = false;  // each axis snaps on its own
    // The raw y is 0.8 * sin(30) = 0.4, while x still snaps to 1.
    moveTo(at(30, 80));
    EXPECT_EQ(stick->horizontal(), 1);
    EXPECT_NEAR(stick->vertical(), 0.4f, 1e-5);
}

TEST_F(StickFixture, ReleaseReturnsToZeroAndTheDragDistanceStaysForTheReport) {
    std::vector<std::pair<Vec2, float>> reports;
    // Records the state as a release listener sees it: the input is already zero, but the distance
    // still holds the last drag.
    stick->addReleaseListener([&] { reports.emplace_back(stick->input(), stick->distance); });
    down(centre + Vec2(30, 40));
    EXPECT_FLOAT_EQ(stick->distance, 50);
    moveTo(centre + Vec2(90, 120));
    EXPECT_FLOAT_EQ(stick->distance, 150);  // beyond the base: the finger's distance, not the handle's
    up(centre + Vec2(90, 120));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, Vec2(0, 0));
    EXPECT_FLOAT_EQ(reports[0].second, 150);
    EXPECT_EQ(stick->direction(), Vec2(0, 0));
    EXPECT_EQ(Vec2(handle->position()), centre);

    // A second finger on a held stick does not take it over; hiding the stick lets go without a report.
    down(centre + Vec2(50, 0), 0);
    // Had this finger taken over, the reading would be -0.5.
    down(centre + Vec2(-50, 0), 1);
    EXPECT_FLOAT_EQ(stick->horizontal(), 0.5f);
    stick->node()->setActive(false);
    EXPECT_EQ(stick->input(), Vec2(0, 0));
    EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace th::test
