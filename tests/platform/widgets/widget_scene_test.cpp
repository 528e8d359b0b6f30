/*
 * Builds widgets from scene text or by copying a node, then taps them to see which component a
 * binding reaches. Checking the call itself, not just the loaded fields, shows that target, method
 * and argument were all resolved. A refused document is checked through its error text and through
 * the node it must not leave behind.
 */
#include <gmock/gmock.h>

#include "platform/scene/scene_files.h"
#include "ui_fixture.h"

namespace th::test {
namespace {

class WidgetScene : public UiFixture {
protected:
    LoadResult load(const char* text) {
        // The last argument is the name that leads the load errors, as the refusal test expects
        // "test.json: " in front.
        return files.loadDocument(world, SceneFiles::parseText(text, "test"), "test.json");
    }
    SceneFiles files{std::filesystem::temp_directory_path()};
};

TEST_F(WidgetScene, WidgetsLoadFromSceneFilesWithTheirBindings) {
    LoadResult r = load(R"({ "objects": [
        { "name": "Controller", "id": "ctrl", "components": [ { "type": "Target" } ] },
        { "name": "Ui", "components": [ { "type": "Canvas" } ], "children": [
          { "name": "Play", "position": [200, 200, 0], "components": [
            { "type": "UiRect", "size": [120, 60] },
            { "type": "UiImage", "color": "#ff000080", "sliced": [4, 4, 4, 4], "fillAmount": 0.5 },
            { "type": "Button", "onClick": [ { "target": "#ctrl", "component": "Target", "method": "take",
                                               "arg": "int", "int": 5 } ] } ],
            "children": [ { "name": "Label", "components": [ { "type": "UiRect" },
              { "type": "Text", "text": "Play", "alignment": "MiddleCenter", "font": "Comfortaa", "bold": true } ] } ] },
          { "name": "Sound", "id": "sound", "position": [500, 200, 0], "components": [
            { "type": "UiRect" }, { "type": "UiImage" }, { "type": "Toggle", "isOn": true, "graphic": "#check" } ],
            "children": [ { "name": "Check", "id": "check", "active": false } ] },
          { "name": "Stick", "components": [ { "type": "UiRect" }, { "type": "UiImage" },
            { "type": "Joystick", "deadZone": 0.1, "axisOptions": 1, "snapX": true } ] } ] } ] })");
    ASSERT_TRUE(r) << r.error;
    Node* play = world.findByPath("/Ui/Play");
    ASSERT_NE(play, nullptr);
    // The alpha byte 80 is hexadecimal, so 128 of 255, about 0.502.
    EXPECT_NEAR(play->getComponent<UiImage>()->color().a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(play->getComponent<UiImage>()->fillAmount(), 0.5f);
    auto* label = world.findByPath("/Ui/Play/Label")->getComponent<Text>();
    EXPECT_EQ(label->alignment(), TextAlign::MiddleCenter);
    EXPECT_TRUE(label->bold());
    // The file saves Check as inactive, so it is only active here because isOn is true.
    EXPECT_TRUE(world.findByPath("/Ui/Sound/Check")->activeSelf());  // the toggle shows its graphic
    EXPECT_EQ(world.findByPath("/Ui/Stick")->getComponent<Joystick>()->axisOptions, Joystick::Horizontal);

    // The centre of the 120 x 60 button; its binding passes the stored int 5 to take().
    tap({200, 200});
    EXPECT_EQ(world.findByPath("/Controller")->getComponent<Target>()->lastInt, 5);
}

TEST_F(WidgetScene, ABindingToAnUnknownMethodRefusesTheFile) {
    LoadResult r = load(R"({ "objects": [
        { "name": "Controller", "id": "ctrl", "components": [ { "type": "Target" } ] },
        { "name": "Button", "components": [ { "type": "Button", "onClick": [ { "target": "#ctrl", "method": "nope" } ] } ] } ] })");
    ASSERT_FALSE(r);
    // Only the two ends of the message are fixed: where the binding sits, down to its index in
    // onClick, and what could not be found.
    EXPECT_THAT(r.error, ::testing::StartsWith("test.json: /Button: Button: onClick[0]: "));
    EXPECT_THAT(r.error, ::testing::EndsWith("Controller has no component with a method \"nope\""));
    // A refusal must be complete, with no half-built button left in the world.
    EXPECT_EQ(world.findByPath("/Button"), nullptr);
}

TEST_F(WidgetScene, ACopiedListItemCallsItsOwnCopy) {
    Node* item = box("Item", {200, 200}, {100, 100});
    auto* own = item->addComponent<Target>();
    CallBinding b;
    // The binding points at the node that owns the button. Copying has to turn that into the
    // copy's own node, or the tap below would count on the original.
    b.target = item;
    b.method = "hit";
    item->addComponent<Button>()->onClick = {b};
    Node* copy = world.instantiate(*item, canvas);
    // Both boxes are 100 wide, so the copy covers x 550 to 650 and the original 150 to 250; the
    // tap can only meet the copy.
    copy->setPosition({600, 200, 0});
    frame();
    tap({600, 200});
    EXPECT_EQ(copy->getComponent<Target>()->hits, 1);
    EXPECT_EQ(own->hits, 0);
}

}  // namespace
}  // namespace th::test
