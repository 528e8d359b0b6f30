// The authored houses against the world objects: what each house holds can be moved and opened.
#include <filesystem>

#include "platform/scene/scene_files.h"
#include "world/houses.h"
#include "world_fixture.h"

namespace world_test {
namespace {

struct HouseWiringTest : WorldTest {
    Node* loadHouse(const std::string& name) {
        th::SceneFiles files(TH_CONTENT_DIR);
        th::installHouseExpander(files);
        th::Json doc = {{"objects", th::Json::array({{{"expand", "house"}, {"source", "houses/" + name}}})}};
        auto result = files.loadDocument(world, doc, name);
        EXPECT_TRUE(result.ok) << result.error;
        Node* house = world.findByPath("/" + name);
        if (house) house->setActive(true);
        physics.syncTransforms();
        return house;
    }
};

TEST_F(HouseWiringTest, EveryHousesFurnitureLiftsFreeWhereItStandsAndItsDoorsSwing) {
    for (auto& file : std::filesystem::directory_iterator(std::filesystem::path(TH_CONTENT_DIR) / "houses")) {
        std::string name = file.path().stem().string();
        SCOPED_TRACE(name);
        Node* house = loadHouse(name);
        ASSERT_NE(house, nullptr);
        frames(2);
        std::vector<Node*> items, leaves;
        world.forEachNode([&](Node& n) {
            if (n.shown() && n.isSelfOrDescendantOf(house)) {
                if (n.compareTag("moveableObj")) items.push_back(&n);
                if (n.compareTag("Door")) leaves.push_back(&n);
            }
            return true;
        });
        EXPECT_FALSE(items.empty());
        EXPECT_FALSE(leaves.empty());
        for (Node* it : items) {
            SCOPED_TRACE(it->path());
            ASSERT_NE(script(it), nullptr);
            EXPECT_TRUE(triggers(it));
            rayCastSript::is_Casting = false;  // no view ray: the tap goes to this item as if it were in view
            script(it)->setDetected();
            c->click = true;
            frames(3);
            Node* g = ghost();
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(colour(g), game::moveableScript::kFree);
            c->RevertObject();
            frame();
            EXPECT_TRUE(it->shown());
        }
        for (Node* leaf : leaves) {
            SCOPED_TRACE(leaf->path());
            ASSERT_NE(leaf->parent()->getComponent<game::DoorScript>(), nullptr);
            ASSERT_TRUE(c->CheckDoor(leaf->name()));
            rayCastSript::is_Casting = false;
            c->click = true;
            c->OpenDoor(leaf);
            run(0.6);
            EXPECT_EQ(leaf->name().back(), '1');
            EXPECT_NEAR(leaf->localEuler().y, 90, 0.01);
        }
        world.destroy(house);
        frame();
    }
}

}  // namespace
}  // namespace world_test
