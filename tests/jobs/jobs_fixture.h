#pragma once
// The cleaning jobs' scene: the player rig with its three tools, the HUD pieces the jobs touch
// (prompt, coins, task list, progress widget, notice, bucket purchase) and an empty house template
// that each test fills with task objects. Frames are 1/80 s, so 0.025 s is exactly two frames.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "jobs/task_components.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_types.h"
#include "platform/widgets/graphic.h"
#include "progress/keys.h"
#include "tests/fixture/scene_test.h"

namespace jobs_test {

using game::rayCastSript;
using th::Node;
using th::Vec3;

constexpr double kDt = 1.0 / 80.0;

enum class Kind { Bag, Patch, Wall };

inline std::shared_ptr<th::Texture> makeTexture(const std::string& name) {
    th::Image img;
    img.width = img.height = 1;
    img.rgba = {255, 255, 255, 255};
    return th::Texture::fromImage(img, name);
}

inline void expectNear(Vec3 actual, Vec3 expected, float tol = 1e-3f) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tol) << "component " << i;
}

class JobsTest : public game::test::SceneTest {
protected:
    JobsTest() : SceneTest(kDt) {
        load({"rig", "hud", "jobs"});
        cameraAudio = camera->getComponent<th::AudioSource>();
        mopAnimator = c->mop->getComponent<th::Animator>();
        bar = find<th::UiImage>("/Canvas/Progress/Widget/Bar");
        marker = find("/Canvas/Progress/Widget/All Done");
        particles = find<th::ParticleSystem>("/Dirt Effect/Burst");
        house = find("/House 1");
        // The sprites and textures the jobs show, made here rather than read from the content.
        finishedSprite = makeTexture("Sprites/Row Done");
        c->OnTasksComplete = th::ResourceRef<th::Texture>(finishedSprite, "Sprites/Row Done");
        repairedLook = makeTexture("Textures/Wall Repaired");
        c->RepaiedWallTexture = th::ResourceRef<th::Texture>(repairedLook, "Textures/Wall Repaired");
        frame();  // the controller's start-up
    }

    Node* room(Node* h, const std::string& name) {
        if (Node* r = h->findChild(name)) return r;
        return world.createNode(name, h);
    }
    // A task object in a room of a template, at a world position in front of the player.
    Node* addTask(Node* h, const std::string& roomName, const std::string& name, Kind kind, Vec3 pos) {
        Node* n = world.createNode(name, room(h, roomName));
        n->setLocalPosition(pos);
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
                mr->material().bumpMap =
                    th::ResourceRef<th::Texture>(makeTexture("Textures/Cracks"), "Textures/Cracks");
                auto* wall = n->addComponent<game::plastingScript>();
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
        Node* copy = world.instantiate(*tmpl);
        c->currHouse = copy;
        copy->setActive(true);
        c->LoadAllTasks();
        c->SaveAllTasks();
        c->Init_Tasks();
        frame();
    }
    void leaveHouse() {
        c->ClearTasks();
        if (c->currHouse) world.destroy(c->currHouse.get());
        frame();
    }
    // Tries seeds from 1 on until the first visit of tmpl satisfies pred; fails the test if none does.
    void loadFirstVisitWhere(Node* tmpl, const std::function<bool()>& pred) {
        for (std::uint64_t seed = 1; seed <= 512; ++seed) {
            th::Random::seed(seed);
            loadHouse(tmpl);
            if (pred()) return;
            leaveHouse();
            forgetVisit();
        }
        FAIL() << "no seed gives the wanted first visit";
    }
    // Every task object of the copy came up present, except `hidden` (when given), which came up 0.
    bool allPresent(const Node* hidden = nullptr) const {
        std::function<bool(Node*)> visit = [&](Node* n) {
            bool task = n->getComponent<game::trashBagScript>() || n->getComponent<game::mouldScript>() ||
                        n->getComponent<game::plastingScript>();
            if (task && n->activeSelf() != (n != hidden)) return false;
            for (std::size_t i = 0; i < n->childCount(); ++i)
                if (!visit(n->child(i))) return false;
            return true;
        };
        return c->currHouse && visit(c->currHouse.get());
    }
    bool allPresentBut(const std::string& path) const {
        Node* odd = inHouse(path);
        return odd && allPresent(odd);
    }
    // Deletes every key of the house and job in play, as if it had never been visited.
    void forgetVisit() {
        std::string tail = c->HouseName + std::to_string(c->OpenedEmail);
        for (const std::string& k : store.keys()) {
            bool mine = k.size() >= tail.size() && k.compare(k.size() - tail.size(), tail.size(), tail) == 0;
            for (progress::TaskCategory cat : progress::kTaskCategories) {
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
        return c->currHouse ? c->currHouse->findChild(path) : nullptr;
    }

    // ---- looking and tapping ----
    void aim(Vec3 target) {
        Vec3 d = glm::normalize(target - camera->position());
        float yaw = glm::degrees(std::atan2(d.x, d.z));
        float pitch = -glm::degrees(std::asin(d.y));
        camera->setEuler({pitch, yaw, 0});
    }
    // Looks at nothing for a frame, then at n for a frame: the view ray's first object is n.
    void lookAt(Node* n) {
        lookAway();
        aim(n->position());
        frame();
    }
    void lookAway() {
        camera->setEuler({-89, 0, 0});
        frame();
    }
    void tap() {
        c->click = true;
        frame();
    }
    void hold(const char* tool) {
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
    std::string key(Node* n) const { return progress::HashKey(*n, c->HouseName, c->OpenedEmail); }

    th::AudioSource* cameraAudio = nullptr;
    th::Animator* mopAnimator = nullptr;
    th::UiImage* bar = nullptr;
    Node* marker = nullptr;
    th::ParticleSystem* particles = nullptr;
    Node* house = nullptr;
    std::shared_ptr<th::Texture> finishedSprite, repairedLook, ownLook;
};

}  // namespace jobs_test
