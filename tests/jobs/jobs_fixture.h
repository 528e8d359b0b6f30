/*
 * Builds the whole scene in the constructor and runs one frame, so a derived SetUp finds a
 * controller that has already started. A test adds tasks to an inactive house template, loads a
 * copy of it, then aims the camera, taps and runs frames while the controller does the work. Which
 * tasks a first visit contains depends on the random seed, so the loaders try seeds until the
 * visit suits the test. Progress is kept in the in-memory store, and it has to be forgotten as
 * well as the house left before a visit counts as the first again. The small readers at the end
 * turn prompt, rows and notice into strings and return a fallback where something is missing.
 */
#pragma once
// A headless game world for the cleaning jobs: the player, camera and controller with its three tools,
// the HUD pieces the jobs touch (prompt, coins, task list, progress widget, notice, bucket purchase),
// and small house templates built in code. Frames are 1/80 s, so 0.025 s is exactly two frames.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "game/ray_cast_sript.h"
#include "jobs/jobs_types.h"
#include "jobs/task_components.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_types.h"
#include "platform/store/store.h"
#include "platform/store/store_service.h"
#include "platform/tween/tweens.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"
#include "progress/keys.h"

namespace jobs_test {

using game::rayCastSript;
using th::Node;
using th::Vec3;

constexpr double kDt = 1.0 / 80.0;

// The kind of a task decides its tag, its script and its mesh in addTask().
enum class Kind { Bag, Patch, Wall };

// A single opaque white pixel is enough, since nothing is drawn; tests tell textures apart by name
// and path.
inline std::shared_ptr<th::Texture> makeTexture(const std::string& name) {
    th::Image img;
    img.width = img.height = 1;
    img.rgba = {255, 255, 255, 255};
    return th::Texture::fromImage(img, name);
}

inline void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

class JobsTest : public ::testing::Test {
protected:
    JobsTest() {
        th::registerRenderTypes();  // the view ray switches the mop's animator by its type name
        game::registerJobsTypes();
        // Layer names are shared by the whole process. A name that is already set is left alone,
        // and the code below asks for the index instead of assuming 8 or 9.
        if (th::Layers::index("Objects") < 0) th::Layers::setName(8, "Objects");
        if (th::Layers::index("Bucket") < 0) th::Layers::setName(9, "Bucket");
        th::installStore(w, store);
        ui.install(w);
        // The store and the UI are installed before this, since the controller uses them in its
        // first frame. What a test changes later is not seen by the controller's start-up.
        buildScene();
        frame();  // the controller's start-up
    }
    // Runs while the store and the world still exist; the members are destroyed after this body.
    ~JobsTest() override { th::uninstallStore(w); }

    void frame() { w.frame(kDt); }
    void run(double seconds) {
        // Rounds to whole frames: run(0.5) is 40. Rounding matters because a quotient such as
        // 79.999 would otherwise be cut to 79 and lose a frame.
        for (long i = std::lround(seconds / kDt); i > 0; --i) frame();
    }

    // ---- the scene ----
    void buildScene() {
        player = w.createNode("Player");
        camera = w.createNode("Main Camera", player);
        camera->setLocalPosition({0, 1.6f, 0});
        cameraAudio = camera->addComponent<th::AudioSource>();
        // Silent until the game plays something, so a clip found here later was put there by the
        // action under test.
        cameraAudio->playOnAwake = false;
        Node* ctl = w.createNode("Controller", camera);
        c = ctl->addComponent<rayCastSript>();
        // Long enough for the tasks the tests place, the farthest of them about 5 units away.
        c->RayCastingDistance = 10;

        // The parts the tools' motions pose: the tossing hand, the bin bag and the hand under it; the mop's
        // pole, its stick and its head.
        Node* hands = w.createNode("Hands", ctl);
        hands->setLocalPosition({0, -0.2f, 0.4f});
        w.createNode("Right Hand", hands)->setLocalPosition({0.2f, 0, 0});
        w.createNode("Left Hand", hands)->setLocalPosition({-0.2f, 0, 0});
        Node* sack = w.createNode("Bin Bag", hands);
        sack->setLocalPosition({-0.2f, 0.1f, 0.2f});
        Node* mop = w.createNode("Mop", ctl);
        mop->setLocalPosition({0.4f, -0.5f, 0.6f});
        Node* pole = w.createNode("Pole", mop);
        pole->setLocalEuler({-60, 0, 0});
        Node* stick = w.createNode("Stick", pole);
        // The stick is 0.6 long and centred at -0.3, so it runs from the pole's origin down to
        // -0.6, where the head is attached.
        stick->setLocalPosition({0, -0.3f, 0});
        stick->setLocalScale({0.02f, 0.6f, 0.02f});
        w.createNode("Mop Head", pole)->setLocalPosition({0, -0.6f, 0});
        mopAnimator = mop->addComponent<th::Animator>();
        // Starts disabled: a cleaning run switches it on and the end of the run switches it off,
        // which is what the tests check.
        mopAnimator->setEnabled(false);
        // The hands stay active while mop and trowel are hidden, so the game starts with the hands
        // as the chosen tool.
        mop->setActive(false);
        Node* trowel = w.createNode("Trowel", ctl);
        trowel->setLocalPosition({0.3f, -0.3f, 0.5f});
        trowel->setLocalEuler({10, 20, 0});
        Node* load = w.createNode("Plaster", trowel);
        // The plaster on the trowel is hidden at first: the trowel starts empty.
        load->setActive(false);
        trowel->setActive(false);
        c->hands = hands;
        c->mop = mop;
        c->p_trowler = trowel;
        c->plaster_onTrowler = load;
        c->TrashAudio = ctl->addComponent<th::AudioSource>();
        c->TrashAudio->playOnAwake = false;

        Node* hud = w.createNode("HUD");
        Node* panel = w.createNode("Prompt Panel", hud);
        c->actionCall_textPanel = panel;
        c->text = w.createNode("Prompt", panel)->addComponent<th::Text>();
        panel->setActive(false);
        c->Cash = w.createNode("Cash", hud)->addComponent<th::Text>();
        c->content = w.createNode("Content", hud);
        Node* progressView = w.createNode("Progress", hud);
        // The widget must be the first child of the progress view, because it is looked up by
        // index.
        Node* widget = w.createNode("Widget", progressView);
        bar = w.createNode("Bar", widget)->addComponent<th::UiImage>();
        w.createNode("Frame", widget);
        w.createNode("Label", widget);
        marker = w.createNode("All Done", widget);
        marker->setActive(false);
        c->scrollView = progressView;
        Node* notice = w.createNode("Notice", hud);
        notice->setPosition({640, -150, 0});
        notice->addComponent<th::UiRect>()->size = {620, 90};
        w.createNode("Notice Text", notice)->addComponent<th::Text>();
        notice->setActive(false);
        c->TaskCompleteNotify = notice;
        Node* menu = w.createNode("Main Menu", hud);
        menu->setPosition({640, 720, 0});
        menu->setActive(false);
        c->MainMenu = menu;
        Node* confirm = w.createNode("Bucket Confirmation", hud);
        w.createNode("Question", confirm)->addComponent<th::Text>();
        confirm->setActive(false);
        c->BucketPurchaseConfirmation = confirm;
        Node* popup = w.createNode("Coins Popup", hud);
        popup->setActive(false);
        c->paintCoinsPopup = popup;

        Node* effect = w.createNode("Dirt Effect");
        // The burst is a child of the effect node, so moving the effect to a cleaned patch carries
        // the particles along.
        particles = w.createNode("Burst", effect)->addComponent<th::ParticleSystem>();
        c->dirt_Cleaning_PS = effect;

        finishedSprite = makeTexture("Sprites/Row Done");
        // The reference carries its path along with the texture. rowFinished() compares that path
        // to tell a finished row from an open one.
        c->OnTasksComplete = th::ResourceRef<th::Texture>(finishedSprite, "Sprites/Row Done");
        repairedLook = makeTexture("Textures/Wall Repaired");
        c->RepaiedWallTexture = th::ResourceRef<th::Texture>(repairedLook, "Textures/Wall Repaired");

        // Templates hang under a storage node, which keeps them out of the list of root nodes that
        // the purchase tests search.
        Node* storage = w.createStorageNode("Templates");
        Node* row = w.createNode("Row", storage);
        row->addComponent<th::UiImage>();
        // Title is child 0 and Count child 1; rowText(i, 1) relies on this order to read texts
        // such as "1 / 2".
        w.createNode("Title", row)->addComponent<th::Text>();
        w.createNode("Count", row)->addComponent<th::Text>();
        row->setActive(false);
        c->prefabText = row;
        // Purchased copies keep this name, and the tests find them by it.
        Node* bucket = w.createNode("Bought Bucket", storage);
        bucket->setTag("Bucket");
        bucket->setLayer(th::Layers::index("Bucket"));
        bucket->addComponent<th::BoxCollider>()->size = Vec3(0.3f);
        bucket->setActive(false);
        c->plasterBucket = bucket;

        // The house has no rooms yet. Tests add them through addTask() before loading, since a
        // copy made earlier would not get them.
        house = makeHouse("House 1");
        c->houses = {house};
    }

    // An inactive house template whose children are rooms.
    Node* makeHouse(const std::string& name) {
        Node* h = w.createNode(name);
        // Kept inactive so that the template's own tasks stay out of play; loadHouse() activates
        // just the copy.
        h->setActive(false);
        return h;
    }
    Node* room(Node* h, const std::string& name) {
        // A room that exists is used again, so two tasks added to "Kitchen" count as two tasks of
        // one room.
        if (Node* r = h->findChild(name)) return r;
        return w.createNode(name, h);
    }
    // A task object in a room of a template, at a world position in front of the player.
    Node* addTask(Node* h, const std::string& roomName, const std::string& name, Kind kind, Vec3 pos) {
        Node* n = w.createNode(name, room(h, roomName));
        // House and room both sit at the origin, so this local position is also the position in
        // the world.
        n->setLocalPosition(pos);
        // The view ray only meets objects on its own layers; on another layer the task could be
        // neither looked at nor tapped.
        n->setLayer(th::Layers::index("Objects"));
        n->addComponent<th::BoxCollider>()->size = Vec3(0.4f);
        switch (kind) {
            case Kind::Bag:
                n->setTag("TRASH BAG");
                n->addComponent<game::trashBagScript>();
                break;
            case Kind::Patch:
                n->setTag("mould");
                n->addComponent<th::MeshRenderer>("Quad");
                n->addComponent<game::mouldScript>();
                break;
            case Kind::Wall: {
                n->setTag("DryWall");
                auto* mr = n->addComponent<th::MeshRenderer>("Box");
                // The cracks are a bump map on the wall's material, set apart from the wall's own
                // look, which the script holds.
                mr->material().bumpMap =
                    th::ResourceRef<th::Texture>(makeTexture("Textures/Cracks"), "Textures/Cracks");
                auto* wall = n->addComponent<game::plastingScript>();
                // Made with the first wall and shared by all later ones, so a test can compare any
                // wall with this one texture.
                if (!ownLook) ownLook = makeTexture("Textures/Wall Own");
                wall->texture = th::ResourceRef<th::Texture>(ownLook, "Textures/Wall Own");
                break;
            }
        }
        return n;
    }

    // ---- playing a house ----
    // What the loading routine does for the jobs: activate a copy, load, save, build the list.
    void loadHouse(Node* tmpl) {
        // The template is left untouched, so the same house can be loaded again and again with
        // different seeds.
        Node* copy = w.instantiate(*tmpl);
        c->currHouse = copy;
        copy->setActive(true);
        // The order counts: loading settles which tasks are present, saving stores that choice,
        // and the list is then built from the result.
        c->LoadAllTasks();
        c->SaveAllTasks();
        c->Init_Tasks();
        frame();
    }
    void leaveHouse() {
        // The task list is cleared while the house still exists. The frame at the end lets the
        // removal take effect before the test goes on.
        c->ClearTasks();
        if (c->currHouse) w.destroy(c->currHouse.get());
        frame();
    }
    // Tries seeds from 1 on until the first visit of tmpl satisfies pred; fails the test if none does.
    void loadFirstVisitWhere(Node* tmpl, const std::function<bool()>& pred) {
        // Fixed seeds in a fixed order make the search repeatable: a test gets the same visit on
        // every run.
        for (std::uint64_t seed = 1; seed <= 512; ++seed) {
            th::Random::seed(seed);
            loadHouse(tmpl);
            if (pred()) return;
            leaveHouse();
            // Without this the next load would find the stored tasks of the rejected visit, and
            // the new seed would change nothing.
            forgetVisit();
        }
        FAIL() << "no seed gives the wanted first visit";
    }
    // Every task object of the copy came up present, except `hidden` (when given), which came up 0.
    bool allPresent(const Node* hidden = nullptr) const {
        std::function<bool(Node*)> visit = [&](Node* n) {
            bool task = n->getComponent<game::trashBagScript>() || n->getComponent<game::mouldScript>() ||
                        n->getComponent<game::plastingScript>();
            // A task is expected to be active unless it is the hidden one, and the first mismatch
            // ends the search. With hidden null every task must be active; with it set, that one
            // must be inactive.
            if (task && n->activeSelf() != (n != hidden)) return false;
            for (std::size_t i = 0; i < n->childCount(); ++i)
                if (!visit(n->child(i))) return false;
            return true;
        };
        return c->currHouse && visit(c->currHouse.get());
    }
    bool allPresentBut(const std::string& path) const {
        // A wrong path gives false instead of falling back to the check without a hidden task.
        Node* odd = inHouse(path);
        return odd && allPresent(odd);
    }
    // Deletes every key of the house and job in play, as if it had never been visited.
    void forgetVisit() {
        // For "House 1" and job -1 the tail is "House 1-1", and every key that ends with it
        // belongs to this visit.
        std::string tail = c->HouseName + std::to_string(c->OpenedEmail);
        for (const std::string& k : store.keys()) {
            bool mine = k.size() >= tail.size() && k.compare(k.size() - tail.size(), tail.size(), tail) == 0;
            for (progress::TaskCategory cat : progress::kTaskCategories) {
                // Keys per category have text between the name and the job number, as in "House
                // 1d_TD-1". They do not end with the tail, so they are compared whole.
                auto keys = progress::categoryKeys(c->HouseName, cat, c->OpenedEmail);
                mine = mine || k == keys.rooms || k == keys.counts || k == keys.done;
            }
            if (mine) store.deleteKey(k);
        }
    }
    void loadAllPresent(Node* tmpl) {
        loadFirstVisitWhere(tmpl, [&] { return allPresent(); });
    }
    Node* inHouse(const std::string& path) const {
        // The path is relative to the loaded copy. Without a house the result is null, and
        // pointers from an earlier visit must not be used after leaving it.
        return c->currHouse ? c->currHouse->findChild(path) : nullptr;
    }

    // ---- looking and tapping ----
    void aim(Vec3 target) {
        Vec3 d = glm::normalize(target - camera->position());
        // Yaw 0 looks along +z. For a target at (1, 1.6, 5) seen from (0, 1.6, 0) this gives about
        // 11.3 degrees with a pitch of 0. The target must not be at the camera itself, as the
        // direction would then have no length.
        float yaw = glm::degrees(std::atan2(d.x, d.z));
        // Negated because a positive pitch turns the view down; lookAway() uses -89 to look up.
        float pitch = -glm::degrees(std::asin(d.y));
        camera->setEuler({pitch, yaw, 0});
    }
    // Looks at nothing for a frame, then at n for a frame: the view ray's first object is n.
    void lookAt(Node* n) {
        // The empty frame makes the controller forget the object seen before and ends any cleaning
        // run. Tests that need a direct change from one object to another call aim() and frame()
        // themselves.
        lookAway();
        aim(n->position());
        frame();
    }
    void lookAway() {
        // Almost straight up, where the scene has nothing for the ray to meet.
        camera->setEuler({-89, 0, 0});
        frame();
    }
    void tap() {
        // Sets the flag and gives the controller one frame to act on it. The view must already be
        // on the target, so lookAt() comes first.
        c->click = true;
        frame();
    }
    void hold(const char* tool) {
        // Switches the nodes directly, past the tool menu with its sound and buttons. A name that
        // is none of the three leaves the player with no tool.
        c->hands->setActive(std::string(tool) == "hands");
        c->mop->setActive(std::string(tool) == "mop");
        c->p_trowler->setActive(std::string(tool) == "trowel");
    }

    std::string prompt() const { return c->text ? c->text->text() : ""; }
    std::string rowText(std::size_t i, int child) const {
        Node* row = i < c->tasks.size() ? c->tasks[i].get() : nullptr;
        Node* label = row ? row->child(std::size_t(child)) : nullptr;
        auto* t = label ? label->getComponent<th::Text>() : nullptr;
        return t ? t->text() : "<none>";
    }
    bool rowFinished(std::size_t i) const {
        Node* row = i < c->tasks.size() ? c->tasks[i].get() : nullptr;
        auto* image = row ? row->getComponent<th::UiImage>() : nullptr;
        return image && image->sprite().path() == "Sprites/Row Done";
    }
    std::string noticeText() const {
        auto* t = c->TaskCompleteNotify->getComponentInChildren<th::Text>(true);
        return t ? t->text() : "";
    }
    // The store key of one task object in the current house and job. Its value is 1 while the task
    // is to be done and 0 once it is finished.
    std::string key(Node* n) const { return progress::HashKey(*n, c->HouseName, c->OpenedEmail); }

    // The order of these members matters: tweens and physics refer to the world and must come
    // after it, and the store comes before it so that it is destroyed later.
    th::Store store = th::Store::openInMemory();
    th::World w;
    th::Tweens tweens{w};
    th::PhysicsWorld physics{w};
    th::UiSystem ui;

    // Plain pointers into the scene, owned by the world and filled in by buildScene(). The null
    // defaults are applied before the constructor's body, so they do not undo what it sets.
    Node* player = nullptr;
    Node* camera = nullptr;
    th::AudioSource* cameraAudio = nullptr;
    rayCastSript* c = nullptr;
    th::Animator* mopAnimator = nullptr;
    th::UiImage* bar = nullptr;
    Node* marker = nullptr;
    th::ParticleSystem* particles = nullptr;
    Node* house = nullptr;
    // Kept here so that tests can compare the textures the game has put on rows and walls with
    // these. The last one stays empty until a wall is added.
    std::shared_ptr<th::Texture> finishedSprite, repairedLook, ownLook;
};

}  // namespace jobs_test
