// The authored houses against the world objects: what each house holds can be moved and opened, and
// each builds into exactly the scene recorded in built_houses_digest.txt.
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/render/mesh_data.h"
#include "platform/scene/scene_files.h"
#include "tests/world/digest.h"
#include "world/houses.h"
#include "world_fixture.h"

namespace world_test {
namespace {

struct HouseWiringTest : WorldTest {
    // A house as its file builds it; `play` turns the template on, as the game does when it is played.
    Node* load(const std::string& name, bool play = true) {
        th::SceneFiles files(TH_CONTENT_DIR);
        th::installHouseExpander(files);
        th::Json doc = {{"objects", th::Json::array({{{"expand", "house"}, {"source", "houses/" + name}}})}};
        auto result = files.loadDocument(w, doc, name);
        EXPECT_TRUE(result.ok) << result.error;
        Node* house = w.findByPath("/" + name);
        if (house && play) house->setActive(true);
        physics.syncTransforms();
        return house;
    }
};

TEST_F(HouseWiringTest, EveryHousesFurnitureLiftsFreeWhereItStandsAndItsDoorsSwing) {
    for (auto& file : std::filesystem::directory_iterator(std::filesystem::path(TH_CONTENT_DIR) / "houses")) {
        std::string name = file.path().stem().string();
        SCOPED_TRACE(name);
        Node* house = load(name);
        ASSERT_NE(house, nullptr);
        frames(2);
        std::vector<Node*> items, leaves;
        w.forEachNode([&](Node& n) {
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
        w.destroy(house);
        frame();
    }
}

// One line per object of a built house: path, state, world matrix, every component with each field the
// loader set away from its type's default (so a field added to a component later does not change the
// digest), each mesh's materials, vertex count and world bounds.
std::string describe(Node& n) {
    std::ostringstream out;
    out << n.path() << " active=" << n.activeSelf() << " tag=" << n.tag() << " layer=" << n.layer()
        << " world=";
    const th::Mat4& m = n.worldMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out << th::formatFloat(m[c][r]) << ",";
    for (const auto& comp : n.components()) {
        out << " | " << comp->type().name;
        auto* mr = dynamic_cast<th::MeshRenderer*>(comp.get());
        std::unique_ptr<th::Component> fresh = comp->type().create ? comp->type().create() : nullptr;
        comp->type().forEachField([&](const th::FieldInfo& f) {
            if (f.isStatic || (mr && f.name == "materials")) return;
            std::string value = f.format(comp.get());
            if (!fresh || f.format(fresh.get()) != value) out << " " << f.name << "=" << value;
        });
        if (mr) {
            auto colour = [&](const th::Color& c) {
                for (float v : {c.r, c.g, c.b, c.a}) out << th::formatFloat(v) << ",";
            };
            for (const th::Material& mat : mr->materials()) {
                out << " material=";
                colour(mat.color);
                out << mat.mainTexture.path() << "," << mat.bumpMap.path() << ","
                    << th::formatFloat(mat.tiling.x) << "," << th::formatFloat(mat.tiling.y) << ","
                    << th::formatFloat(mat.smoothness) << ",";
                colour(mat.emission);
            }
            th::MeshData mesh = th::buildMesh(*th::meshKindFromName(mr->mesh));
            Vec3 lo(1e9f), hi(-1e9f);
            for (const auto& v : mesh.vertices) {
                Vec3 p = n.transformPoint(v.position);
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
            out << " vertices=" << mesh.vertices.size() << " bounds=";
            for (float v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}) out << th::formatFloat(v) << ",";
        }
    }
    out << "\n";
    for (std::size_t i = 0; i < n.childCount(); ++i) out << describe(*n.child(i));
    return out.str();
}

TEST_F(HouseWiringTest, EveryHouseBuildsTheSceneRecordedInItsDigest) {
    std::map<std::string, std::string> now;
    for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(TH_CONTENT_DIR) / "houses")) {
        std::string name = f.path().stem().string();
        // As loaded: the template stays inactive, so no script has run on it yet.
        Node* house = load(name, false);
        ASSERT_NE(house, nullptr) << name;
        now[name] = digest::hashOf(describe(*house));
        w.destroy(house);
        frame();
    }
    digest::expectRecorded(now, std::filesystem::path(TH_TEST_DIR) / "built_houses_digest.txt");
}

}  // namespace
}  // namespace world_test
