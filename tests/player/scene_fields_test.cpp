// The player's components as a scene file sets them: every field by its name, nested objects and curves.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/scene/scene_files.h"
#include "player/first_person_controller.h"
#include "player/player_types.h"

namespace game::test {
namespace {

// Loads a one-object scene into an empty world. The player types are registered in the constructor
// because the loader has to know "FirstPersonController" by name before any document is read.
class SceneFieldsTest : public ::testing::Test {
protected:
    SceneFieldsTest() {
        th::Log::setEcho(false);
        registerPlayerTypes();
    }
    // The fields are pasted in after the type and a comma, so they must be at least one JSON
    // member, without a trailing comma.
    th::LoadResult load(const std::string& controllerFields) {
        std::string text =
            R"({ "objects": [ { "name": "Player", "components": [ { "type": "FirstPersonController", )" +
            controllerFields + " } ] } ] }";
        return files.loadDocument(world, th::SceneFiles::parseText(text, "fixture"), "fixture");
    }
    th::World world;
    th::SceneFiles files{"."};
};

TEST_F(SceneFieldsTest, ControllerFieldsLoadByName) {
    // A curve key is written as time and value, or as four numbers when it also sets its tangents.
    auto r = load(R"("m_WalkSpeed": 3, "m_UseFovKick": false,
        "m_MouseLook": { "XSensitivity": 0.5, "MinimumX": -60, "smooth": true },
        "m_FovKick": { "increase": 5, "curve": [[0, 0], [1, 1]] },
        "m_HeadBob": { "horizontalRange": 0.1, "curve": [[0, 0], [0.5, 1, 2, 2], [1, 0]] },
        "m_JumpBob": { "duration": 0.3, "amount": 0.05 },
        "m_FootstepSounds": ["Sounds/Step1", "Sounds/Step2"], "m_LandSound": "Sounds/Land")");
    ASSERT_TRUE(r) << r.error;
    auto* c = world.findNode("Player")->getComponent<FirstPersonController>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_WalkSpeed, 3.0f);
    EXPECT_FALSE(c->m_UseFovKick);
    EXPECT_EQ(c->m_MouseLook.XSensitivity, 0.5f);
    EXPECT_EQ(c->m_MouseLook.MinimumX, -60.0f);
    EXPECT_EQ(c->m_MouseLook.MaximumX, 90.0f) << "unset fields keep their defaults";
    EXPECT_TRUE(c->m_MouseLook.smooth);
    EXPECT_EQ(c->m_FovKick.increase, 5.0f);
    // Absent from the text: naming one field of a nested object leaves its neighbours at their
    // defaults.
    EXPECT_EQ(c->m_FovKick.timeToIncrease, 1.0f);
    EXPECT_EQ(c->m_HeadBob.horizontalRange, 0.1f);
    EXPECT_EQ(c->m_HeadBob.verticalRange, 0.33f);
    // Asserted, not expected, because the next line indexes the keys.
    ASSERT_EQ(c->m_HeadBob.curve.keys.size(), 3u);
    EXPECT_EQ(c->m_HeadBob.curve.keys[1].outTangent, 2.0f);
    EXPECT_EQ(c->m_HeadBob.curve.lastTime(), 1.0f);
    EXPECT_EQ(c->m_JumpBob.duration, 0.3f);
    ASSERT_EQ(c->m_FootstepSounds.size(), 2u);
    EXPECT_EQ(c->m_FootstepSounds[1].path(), "Sounds/Step2");
}

// The four curves fail in different ways: times running backwards, a key without a value, a value
// that is no number, and an object in place of the list. The error must name the outer field as
// well as the curve.
TEST_F(SceneFieldsTest, BadCurveIsRefusedNamingTheField) {
    for (const char* curve : {R"([[1, 0], [0, 1]])", R"([[0]])", R"([[0, "up"]])", R"({"keys": []})"}) {
        SCOPED_TRACE(curve);
        auto r = load(std::string(R"("m_HeadBob": { "curve": )") + curve + " }");
        EXPECT_FALSE(r);
        EXPECT_NE(r.error.find("m_HeadBob"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("curve"), std::string::npos) << r.error;
        // The world is shared by all four loads, so this also keeps one refused file from
        // affecting the next.
        EXPECT_EQ(world.findNode("Player"), nullptr) << "nothing of a refused file stays";
    }
}

// The default head bob curve: a wave through the keys, flat at each of them.
TEST(Curve, EvaluatesThroughItsKeysAndHoldsTheEndsOutside) {
    HeadBob bob;
    const Curve& c = bob.curve;
    struct Case {
        float t, value;
    };
    // Halfway between two flat keys the curve is at the mean of their values: t = 0.25 lies
    // between 0 and 1 and gives 0.5. The times -1 and 3 lie outside the keys and take the end
    // values.
    for (Case k : {Case{-1, 0}, Case{0, 0}, Case{0.25f, 0.5f}, Case{0.5f, 1}, Case{1, 0}, Case{1.25f, -0.5f},
                   Case{1.5f, -1}, Case{2, 0}, Case{3, 0}})
        EXPECT_NEAR(c.evaluate(k.t), k.value, 1e-6f) << "t = " << k.t;
    EXPECT_GT(c.evaluate(0.4f), c.evaluate(0.1f));
    // A curve without keys evaluates to zero.
    EXPECT_EQ(Curve{}.evaluate(0.3f), 0.0f);
}

}  // namespace
}  // namespace game::test
