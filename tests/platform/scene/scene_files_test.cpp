/*
 * Drives the scene loader with JSON written to a temporary folder and compares the node tree,
 * component fields and error text that result. The fixture keeps one World and one SceneFiles over
 * that folder; a test writes a scene, loads it by its bare name and looks nodes up by path. The
 * checks go from plain loading and the refusal of faulty files to entries whose content is built
 * only on copying, scenes read ahead of their load, and loads asked of the World itself. An
 * expander has to be registered before the load that needs it, and some expanders count their
 * calls so that a test can tell when the work was done.
 */
#include "platform/scene/scene_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/core/log.h"

namespace th {
namespace {

// Covers the kinds of value a scene entry can set here: numbers, text, a vector, a colour,
// references to a node and to a component, and lists of references and of strings.
class Holder : public Component {
    TH_COMPONENT(Holder, Component)
public:
    int count = 0;
    float speed = 1;
    std::string title;
    Vec3 offset{0.0f};
    Color tint;
    Ref<Node> target;
    Ref<Holder> peer;
    std::vector<Ref<Node>> houses;
    std::vector<std::string> names;
    // Not among the registered fields, so it turns true through awake alone and shows that a
    // loaded component was woken.
    bool awoken = false;
    void awake() override { awoken = true; }
};
// The strings are the keys a component entry may use. A key outside this list refuses the whole
// file, as "colour" does in the bad cases below, so a renamed field needs its scenes changed with
// it.
TH_DEFINE_TYPE(Holder) {
    t.field("count", &Holder::count)
        .field("speed", &Holder::speed)
        .field("title", &Holder::title)
        .field("offset", &Holder::offset)
        .field("tint", &Holder::tint)
        .field("target", &Holder::target)
        .field("peer", &Holder::peer)
        .field("houses", &Holder::houses)
        .field("names", &Holder::names);
}

// Members are initialised in the order they are declared, so dir must stay above files, which is
// built from it.
struct SceneFilesTest : ::testing::Test {
    // The process id keeps test runs going on at the same time apart. Tests within one process
    // share the path, which is why TearDown has to empty it.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("th_scene_test_" + std::to_string(::getpid()));
    World world;
    SceneFiles files{dir};
    // Runs before each test, as the type must be registered and the folders must exist before
    // anything is written or loaded.
    void SetUp() override {
        registerType<Holder>();
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "prefabs");
        // The prefab refers to its own child by id. Two copies of it in one scene therefore both
        // contain "label", which puts the scoping of ids to the test.
        write("prefabs/Row.json", R"({ "objects": [ { "name": "Row", "id": "row", "components": [
            { "type": "Holder", "target": "#label" } ],
            "children": [ { "name": "Label", "id": "label" } ] } ] })");
    }
    // Runs before the fixture's members are destroyed, so files is still alive when its folder
    // disappears.
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream is closed at the end of the statement, so the text is complete on disk
    // before the next load. An existing file is replaced, but a missing parent folder is not
    // created.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
};

TEST_F(SceneFilesTest, LoadsObjectsFieldsReferencesAndPrefabs) {
    // References come in several forms: "/Canvas/Panel/#0" takes Panel's child at index 0, which
    // is Leaf; "#canvas" goes by id; "prefab:prefabs/Row" gives a template instead of an object of
    // the scene. Player comes first yet points at objects listed after it, so references can only
    // be settled once the objects exist.
    write("scenes/Main.json", R"({
      // comments are allowed
      "objects": [
        { "name": "Player", "id": "player", "tag": "Player", "position": [1, 2, 3],
          "components": [ { "type": "Holder", "count": 3, "speed": 2.5, "title": "Tidy", "tint": "#ff000080",
                            "offset": [0, 1.5, 0], "target": "/Canvas/Panel/#0", "peer": "#canvas",
                            "houses": ["#house", "prefab:prefabs/Row"], "names": ["a", "b"] } ] },
        { "name": "Canvas", "id": "canvas", "components": [ { "type": "Holder" } ],
          "children": [ { "name": "Panel", "children": [ { "name": "Leaf" } ] } ] },
        { "name": "House", "id": "house", "active": false },
        { "name": "First Row", "prefab": "prefabs/Row", "position": [0, 5, 0] },
        { "name": "Second Row", "prefab": "prefabs/Row" }
      ] })");
    // The streamed part is evaluated only when the assertion fails, so the second load runs just
    // to fetch the error text.
    ASSERT_TRUE(files.loadScene(world, "Main")) << files.loadScene(world, "Main").error;
    Node* player = world.findByPath("/Player");
    ASSERT_NE(player, nullptr);
    auto* h = player->getComponent<Holder>();
    EXPECT_TRUE(h->awoken);
    EXPECT_EQ(h->count, 3);
    EXPECT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->title, "Tidy");
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502, compared with a
    // tolerance because it is a rounded float.
    EXPECT_NEAR(h->tint.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(h->target.get(), world.findByPath("/Canvas/Panel/Leaf"));
    // "#canvas" names a node, but peer is a Ref<Holder>, so the reference ends at the Holder on
    // that node. The bad case with "/B has no Holder" is the other side of this rule.
    EXPECT_EQ(h->peer.get(), world.findByPath("/Canvas")->getComponent<Holder>());
    ASSERT_EQ(h->houses.size(), 2u);
    EXPECT_EQ(h->houses[0]->name(), "House");
    EXPECT_FALSE(h->houses[1]->shown());  // a prefab template lives outside the scene
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_EQ(player->position().y, 2.0f);
    // ids inside a prefab resolve within each copy
    Node* r1 = world.findByPath("/First Row");
    Node* r2 = world.findByPath("/Second Row");
    EXPECT_EQ(r1->getComponent<Holder>()->target.get(), r1->child(0));
    EXPECT_EQ(r2->getComponent<Holder>()->target.get(), r2->child(0));
    // A position in the scene's entry applies to the copy, although the prefab itself gives none.
    EXPECT_EQ(r1->position().y, 5.0f);
}

// The cases overwrite one file in turn and look for a fragment of the error, so the temporary
// folder in front of the name does not matter. The fragments mostly run from file to object path
// to component and field; for a missing prefab it is the prefab's file that is named, not the
// scene's.
TEST_F(SceneFilesTest, BadFilesAreRefusedWholeWithFilePathAndField) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"({ "objects": [ { "name": "A", } ] })", "Bad.json: [json.exception.parse_error"},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })",
         "Bad.json: /A: unknown component type \"Nope\""},
        {R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "components": [ { "type": "Holder", "colour": 1 } ] } ] } ] })",
         "Bad.json: /A/B: Holder has no field \"colour\""},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "count": "three" } ] } ] })",
         "Bad.json: /A: Holder.count: expected an int, got string \"three\""},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "target": "/Missing" } ] } ] })",
         "Bad.json: /A: Holder.target: dangling reference \"/Missing\""},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "peer": "/B" } ] }, { "name": "B" } ] })",
         "Bad.json: /A: Holder.peer: /B has no Holder"},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "names": ["x", 2] } ] } ] })",
         "Bad.json: /A: Holder.names: [1]: expected a string"},
        {R"({ "objects": [ { "name": "A", "prefab": "prefabs/Missing" } ] })",
         "Missing.json: cannot read the file"},
        {R"({ "objects": [ { "name": "A", "layer": "Nowhere" } ] })", "Bad.json: /A: layer: unknown layer"},
    };
    for (const auto& c : cases) {
        write("scenes/Bad.json", c.text);
        LoadResult r = files.loadScene(world, "Bad");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
        // The world is shared by the cases, so a root left by one of them would also fail those
        // after it.
        EXPECT_TRUE(world.roots().empty()) << c.text;  // nothing half-loaded
    }
}

// A deferred template holds nothing until copied; each copy is built afresh from its entry (the
// expansion run again), looks as an instantiated copy would, and a fault of the content shows there.
TEST_F(SceneFilesTest, DeferredTemplatesAreBuiltOnlyWhenCopied) {
    // Tells when content is built: 1 after the load, then one more for each copy of "Big".
    int expansions = 0;
    // Receives the scene's entry and returns the object to build from it. What the entry says
    // itself wins over the expansion: the copies are called "Big", not "Room".
    files.addExpander("room", [&](const Json& entry) {
        ++expansions;
        if (entry.value("broken", false)) throw std::runtime_error("no such room");
        return Json::parse(R"({ "name": "Room", "children": [ { "name": "Floor", "id": "floor" },
            { "name": "Lamp", "components": [ { "type": "Holder", "target": "#floor" } ] } ] })");
    });
    // "Big" gets its content from the expander and "Plain" from children written out in the entry,
    // so both sources are deferred. "Controller" is ordinary and refers to "Big" by id.
    write("scenes/Main.json", R"({ "objects": [
        { "name": "Big", "id": "big", "active": false, "position": [1, 0, 0], "expand": "room", "deferred": true },
        { "name": "Plain", "active": false, "deferred": true, "children": [ { "name": "Inner" } ] },
        { "name": "Controller", "components": [ { "type": "Holder", "houses": ["#big"] } ] } ] })");
    ASSERT_TRUE(files.loadScene(world, "Main")) << files.loadScene(world, "Main").error;
    EXPECT_EQ(expansions, 1) << "the expansion is checked at load";
    // Reaching the template through a reference shows that a deferred object can be pointed at
    // while it is still empty.
    Node* big = world.findByPath("/Controller")->getComponent<Holder>()->houses.at(0).get();
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->childCount(), 0u) << "the template holds none of its content";
    EXPECT_EQ(big->position().x, 1.0f);

    // Two rounds show that a copy does not use the template up: the count reaches 2 after the
    // first and 3 after the second.
    for (int copyNo = 1; copyNo <= 2; ++copyNo) {
        Node* copy = instantiateTemplate(world, *big);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->name(), "Big");
        EXPECT_FALSE(copy->activeSelf()) << "a copy is as inactive as its template";
        EXPECT_EQ(copy->position().x, 1.0f);
        ASSERT_EQ(copy->childCount(), 2u);
        // Child 0 is Floor and child 1 is Lamp, whose Holder refers to "#floor". With the
        // expansion run for each copy, the id has to find that copy's own Floor.
        EXPECT_EQ(copy->child(1)->getComponent<Holder>()->target.get(), copy->child(0))
            << "ids resolve within the copy";
        EXPECT_EQ(expansions, 1 + copyNo);
        world.destroy(copy);
    }
    Node* plain = instantiateTemplate(world, *world.findByPath("/Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->child(0)->name(), "Inner");
    // Not a deferred object: an ordinary copy.
    Node* controller = instantiateTemplate(world, *world.findByPath("/Controller"));
    ASSERT_NE(controller, nullptr);
    EXPECT_NE(controller->getComponent<Holder>(), nullptr);

    // Content wrong in a way the expansion does not see fails on the copy, logged, with nothing built.
    write("scenes/Late.json", R"({ "objects": [ { "name": "Late", "active": false, "deferred": true,
        "components": [ { "type": "Nope" } ] } ] })");
    // The load succeeds despite the unknown component type, because a deferred entry's components
    // are not looked at until it is copied.
    ASSERT_TRUE(files.loadScene(world, "Late"));
    Log::clear();
    // A frame runs before each of the two root counts, so both are taken at the same point of the
    // world's cycle and a half-built copy would show as a difference.
    world.frame(1.0 / 60);
    const std::size_t roots = world.roots().size();
    // A failed copy gives null instead of throwing, and the reason must be the last line logged.
    EXPECT_EQ(instantiateTemplate(world, *world.findByPath("/Late")), nullptr);
    EXPECT_FALSE(Log::lines().empty());
    EXPECT_NE(Log::lines().back().text.find("unknown component type \"Nope\""), std::string::npos);
    world.frame(1.0 / 60);
    EXPECT_EQ(world.roots().size(), roots);
}

// Covers what a load can refuse without building the content: a failing expansion, flags that are
// not booleans, a template that is not inactive, and a prefab combined with "deferred". An entry
// without "active" counts as active, so the second case is refused.
TEST_F(SceneFilesTest, DeferredEntriesAreCheckedAtLoad) {
    files.addExpander("room", [](const Json& entry) -> Json {
        if (entry.value("broken", false)) throw std::runtime_error("no such room");
        return {{"name", "Room"}};
    });
    // In the last case "#b" exists, but its child Inner is not built at load, so a reference into
    // a deferred template dangles.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"({ "objects": [ { "name": "A", "active": false, "expand": "room", "broken": true, "deferred": true } ] })",
         "Bad.json: /A: no such room"},
        {R"({ "objects": [ { "name": "A", "deferred": true } ] })", "must be inactive"},
        {R"({ "objects": [ { "name": "A", "active": "no", "deferred": true } ] })",
         "Bad.json: /A: active: expected true or false"},
        {R"({ "objects": [ { "name": "A", "active": false, "deferred": 1 } ] })",
         "deferred: expected true or false"},
        {R"({ "objects": [ { "name": "A", "active": false, "deferred": true, "prefab": "prefabs/Row" } ] })",
         "a prefab copy cannot be deferred"},
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Holder", "target": "#b/Inner" } ] },
                           { "name": "B", "id": "b", "active": false, "deferred": true, "children": [ { "name": "Inner" } ] } ] })",
         "dangling reference \"#b/Inner\""},
    };
    for (const auto& c : cases) {
        write("scenes/Bad.json", c.text);
        LoadResult r = files.loadScene(world, "Bad");
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << r.error;
        EXPECT_TRUE(world.roots().empty()) << c.text;
        // Read and checked ahead, the load says the same.
        files.prepareScene("Bad");
        // The first error is the yardstick: reading ahead must change neither the wording nor the
        // outcome.
        EXPECT_EQ(files.loadScene(world, "Bad").error, r.error);
        EXPECT_TRUE(world.roots().empty()) << c.text;
    }
}

// A scene read ahead is built from what was read, with its templates' expansions already checked;
// only its next load takes it, and what cannot be read says so there.
TEST_F(SceneFilesTest, APreparedSceneLoadsAsItWouldUnprepared) {
    // Atomic because the expander may run on another thread while this one polls the count.
    std::atomic<int> expansions = 0;
    auto room = [&](const Json& entry) -> Json {
        ++expansions;
        if (entry.value("broken", false)) throw std::runtime_error("no such room");
        // Json::array states the list outright, since nlohmann's brace lists otherwise have to be
        // guessed to be an array or an object.
        return {{"name", "Room"}, {"children", Json::array({{{"name", "Floor"}}})}};
    };
    files.addExpander("room", room);
    // Two deferred entries, one of them nested, can be checked ahead, while "Shown" is expanded
    // only when built. That makes 2 expansions before the load and 3 after it.
    write("scenes/Main.json", R"({ "objects": [
        { "name": "Big", "active": false, "expand": "room", "deferred": true },
        { "name": "Street", "children": [ { "name": "Small", "active": false, "expand": "room", "deferred": true } ] },
        { "name": "Shown", "expand": "room" } ] })");
    files.prepareScene("Main");
    // Once its templates are being checked the file has been read: what the load builds is that.
    for (int i = 0; i < 2000 && expansions < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop gives up after 2000 sleeps of at least 1 ms, so a read-ahead that stalls fails here
    // instead of hanging the test.
    ASSERT_EQ(expansions, 2);
    // Changing the file now makes the source of each load visible: finding "Street" means the text
    // read ahead, finding "Other" means the text now on disk.
    write("scenes/Main.json", R"({ "objects": [ { "name": "Other" } ] })");
    ASSERT_TRUE(files.loadScene(world, "Main"));
    EXPECT_EQ(expansions, 3) << "each template checked once, ahead; the shown one built at load";
    ASSERT_NE(world.findByPath("/Street/Small"), nullptr);
    EXPECT_NE(world.findByPath("/Shown/Floor"), nullptr);
    // The file no longer mentions "Big", so the copy must be built from what the template kept.
    Node* copy = instantiateTemplate(world, *world.findByPath("/Big"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->child(0)->name(), "Floor");
    world.destroy(copy);
    // A separate world keeps the objects of the first load out of this check.
    World again;
    ASSERT_TRUE(files.loadScene(again, "Main"));  // not prepared again: read afresh
    EXPECT_NE(again.findByPath("/Other"), nullptr);

    // An expander added after the scene was prepared is the one its load checks with.
    SceneFiles late(dir);
    write("scenes/Late.json",
          R"({ "objects": [ { "name": "L", "active": false, "expand": "room", "deferred": true } ] })");
    // "room" is still unknown to late at this point. The load below succeeds all the same, so a
    // fault met while reading ahead must not be final.
    late.prepareScene("Late");
    late.addExpander("room", room);
    World other;
    EXPECT_TRUE(late.loadScene(other, "Late")) << late.loadScene(other, "Late").error;

    // A file that cannot be read, or is not JSON, fails its load as unprepared.
    write("scenes/Broken.json", "{ \"objects\": [");
    for (const char* name : {"Missing", "Broken"}) {
        // The plain load comes first, as its error is what the prepared one is compared with.
        std::string unprepared = files.loadScene(world, name).error;
        files.prepareScene(name);
        LoadResult r = files.loadScene(world, name);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.error, unprepared);
    }
    // One prepared and never loaded goes with its scene files.
    files.prepareScene("Main");
}

// Once installed, the scene files answer the World's own loads, both by name and by position in
// the list of build scenes.
TEST_F(SceneFilesTest, InstalledLoaderServesWorldSceneLoads) {
    write("scenes/Start.json", R"({ "objects": [ { "name": "Boot" } ] })");
    write("scenes/SampleScene.json", R"({ "objects": [ { "name": "Game" } ] })");
    files.installAsSceneLoader(world);
    world.setBuildScenes({"Start", "SampleScene"});
    ASSERT_TRUE(world.loadSceneNow("Start"));
    // Index 1 is "SampleScene". The change is looked for only after a frame, whereas loadSceneNow
    // reports its result at once. Boot must be gone by then, since the new scene replaces the old.
    world.loadScene(1);
    world.frame(1.0 / 60);
    EXPECT_EQ(world.findNode("Boot"), nullptr);
    EXPECT_NE(world.findNode("Game"), nullptr);
}

}  // namespace
}  // namespace th
