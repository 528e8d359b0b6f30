// Render components without any renderer or window: their state and motion work headless.
#include <gtest/gtest.h>

#include <fstream>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/png.h"
#include "platform/render/render_types.h"
#include "platform/services/resources.h"
#include "temp_folder.h"

namespace th::test {
namespace {

void expectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Size in degrees of the rotation that leads from a to b. The axis is dropped, so a turn of -30
// and one of 30 both read as 30.
float angleBetween(const Quat& a, const Quat& b) { return glm::degrees(glm::angle(glm::inverse(a) * b)); }

TEST(Animator, SwingsAroundThePoseItStartedFromAndPutsItBack) {
    World w;
    Node* mop = w.createNode("mop");
    mop->setLocalPosition({1, 2, 3});
    auto* a = mop->addComponent<Animator>();
    // Switched off while the fields are set, so that the run begins with the full settings and
    // from the resting pose.
    a->setEnabled(false);
    a->positionAmplitude = {0.5f, 0, 0};
    a->eulerAmplitude = {0, 30, 0};
    a->eulerPhase = {0, 0.25f, 0};  // the yaw leads by a quarter cycle
    a->period = 1;
    a->setEnabled(true);

    w.frame(0.25);  // a quarter cycle: the position is at its peak, the yaw back at zero
    // The offset is amplitude * sin(2π * (time / period + phase)). At 0.25 s the position gets 0.5
    // * sin(90°) = 0.5 and the yaw 30 * sin(180°) = 0.
    expectNear(mop->localPosition(), {1.5f, 2, 3});
    EXPECT_NEAR(angleBetween(mop->localRotation(), Quat(1, 0, 0, 0)), 0, 0.01f);
    w.frame(0.25);  // half a cycle
    expectNear(mop->localPosition(), {1, 2, 3});
    // The yaw is at 30 * sin(270°) = -30 here, which angleBetween reports as 30.
    EXPECT_NEAR(angleBetween(mop->localRotation(), Quat(1, 0, 0, 0)), 30, 0.01f);

    // Stops at 0.625 of a cycle, where neither offset is zero, so the checks after disabling prove
    // that both were taken back.
    w.frame(0.125);
    a->setEnabled(false);
    expectNear(mop->localPosition(), {1, 2, 3});
    EXPECT_NEAR(angleBetween(mop->localRotation(), Quat(1, 0, 0, 0)), 0, 0.01f);
    w.frame(0.25);  // disabled: nothing moves
    expectNear(mop->localPosition(), {1, 2, 3});
}

TEST(Animator, KeepsMovesMadeByOthersAndRestoresWhenHidden) {
    World w;
    Node* parent = w.createNode("hand");
    Node* mop = w.createNode("mop", parent);
    auto* a = mop->addComponent<Animator>();
    a->positionAmplitude = {0, 0, 0.2f};
    a->period = 2;
    w.frame(0.3);
    // Builds on the current position, which already contains the animator's offset. The animator
    // must therefore swap its own offset and not write back a remembered position, or this move
    // would be lost.
    mop->setLocalPosition(mop->localPosition() + Vec3(0, 1, 0));  // e.g. a tween on the same object
    w.frame(0.3);
    parent->setActive(false);  // hiding disables the animator: its offset goes, the other move stays
    expectNear(mop->localPosition(), {0, 1, 0});
    parent->setActive(true);
    w.frame(0.25);
    w.frame(0.25);  // a new run starts from time zero: a quarter of a 2 s cycle
    expectNear(mop->localPosition(), {0, 1, 0.2f});
}

TEST(ParticleSystem, ABurstFliesFallsAndEnds) {
    World w;
    Node* n = w.createNode("fx");
    n->setPosition({0, 1, 0});
    auto* ps = n->addComponent<ParticleSystem>();
    EXPECT_FALSE(ps->isPlaying());
    ps->count = 20;
    ps->lifetime = 0.5f;
    ps->spread = 0;  // straight up
    ps->gravity = 2;
    ps->play();
    EXPECT_TRUE(ps->isPlaying());
    // Checked before any frame has run: play emits the whole burst at once.
    EXPECT_EQ(ps->aliveCount(), 20);

    // Moving the emitter after the burst shows whether particles follow it; an x near 0 below
    // means they do not.
    n->setPosition({50, 50, 50});  // world-space particles stay where they were emitted
    w.frame(0.1);
    for (int i = 0; i < ps->aliveCount(); ++i) {
        const auto& p = ps->particles()[i];
        EXPECT_NEAR(p.position.x, 0, 1e-3f);
        EXPECT_GT(p.position.y, 1.0f);
        EXPECT_LT(p.velocity.y, ps->speed);  // slowed by gravity
    }
    // Together with the frame above this makes 0.6 s, past the 0.5 s lifetime, so the system must
    // have stopped on its own.
    for (int f = 0; f < 5; ++f) w.frame(0.1);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_EQ(ps->aliveCount(), 0);
}

TEST(ParticleSystem, BurstsShareOneFixedPoolAndStopClearsIt) {
    World w;
    auto* ps = w.createNode("fx")->addComponent<ParticleSystem>();
    ps->count = 100;
    ps->play();
    EXPECT_TRUE(ps->call("play"));  // bound by name for scene controls
    // Two bursts ask for 200 particles in all; the pool's size caps the total instead of growing.
    EXPECT_EQ(ps->aliveCount(), ParticleSystem::kMaxParticles);
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    // A negative count emits nothing, the same as zero.
    ps->count = -3;
    ps->play();
    EXPECT_EQ(ps->aliveCount(), 0);
}

TEST(Material, TextureSlotsByName) {
    Material m;
    auto tex = Texture::fromImage(Image{1, 1, {10, 20, 30, 255}}, "t");
    EXPECT_TRUE(m.setTexture("_MainTex", tex));
    EXPECT_TRUE(m.setTexture("_BumpMap", tex));
    EXPECT_EQ(m.getTexture("_MainTex"), tex.get());
    EXPECT_EQ(m.getTexture("_BumpMap"), tex.get());
    // Null is a valid value for a known slot, so the call still returns true and just clears the
    // reference.
    EXPECT_TRUE(m.setTexture("_BumpMap", nullptr));  // set to none
    EXPECT_EQ(m.getTexture("_BumpMap"), nullptr);
    EXPECT_TRUE(m.bumpMap.empty());
    EXPECT_EQ(m.getTexture("_MainTex"), tex.get());

    Log::clear();
    // An unknown slot is refused on writing and gives null on reading. Each of the two calls logs
    // a line, and the textures already set stay in place.
    EXPECT_FALSE(m.setTexture("_DetailTex", tex));
    EXPECT_EQ(m.getTexture("_Nope"), nullptr);
    EXPECT_EQ(Log::lines().size(), 2u);
    EXPECT_EQ(m.getTexture("_MainTex"), tex.get());
}

TEST(Material, BlendsWhenItsColourOrItsTextureIsTranslucent) {
    auto opaque = Texture::fromImage(Image{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}});
    // One pixel with alpha below 255 is enough to make the whole texture count as translucent.
    auto holes = Texture::fromImage(Image{2, 1, {1, 2, 3, 255, 4, 5, 6, 0}});
    struct Case {
        float alpha;
        std::shared_ptr<Texture> tex;
        bool blends;
    };
    // A material blends if its colour's alpha is below 1 or its texture has alpha; either is
    // enough. An opaque texture does not cancel a translucent colour, as the last case shows.
    for (const Case& c : {Case{1, nullptr, false}, Case{0.99f, nullptr, true}, Case{0, nullptr, true},
                          Case{1, opaque, false}, Case{1, holes, true}, Case{0.5f, opaque, true}}) {
        Material m;
        m.color.a = c.alpha;
        m.setTexture("_MainTex", c.tex);
        EXPECT_EQ(m.transparent(), c.blends) << "alpha " << c.alpha;
    }
    // Edited pixels count once marked changed.
    auto edited = Texture::fromImage(Image{1, 1, {9, 9, 9, 255}});
    auto before = edited->image()->version;
    // Byte 3 is the alpha of the single RGBA pixel. The edit goes straight into the image, so
    // markChanged has to follow before hasAlpha is asked.
    edited->image()->rgba[3] = 100;
    edited->markChanged();
    EXPECT_TRUE(edited->hasAlpha());
    EXPECT_GT(edited->image()->version, before);
}

class TextureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The resource roots are global, so they are saved before being replaced and put back in
        // TearDown; otherwise later tests would look in this temporary folder.
        saved_ = Resources::roots();
        std::filesystem::create_directories(dir_ / "resources" / "Textures");
        Resources::setRoots({dir_.path()});
    }
    void TearDown() override { Resources::setRoots(saved_); }
    TempFolder dir_;
    std::vector<std::filesystem::path> saved_;
};

TEST_F(TextureFiles, LoadsAPngByResourcePathAndSharesIt) {
    // Four RGBA pixels, of which the last has alpha 128, so the loaded texture must report alpha.
    Image img{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128}};
    ASSERT_TRUE(savePng(img, dir_ / "resources" / "Textures" / "Check.png"));
    auto t = Texture::load("Textures/Check");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->image()->rgba, img.rgba);
    EXPECT_TRUE(t->hasAlpha());
    EXPECT_EQ(t->path(), "Textures/Check");
    // Sharing is judged by pointer equality while t still holds the texture.
    EXPECT_EQ(Texture::load("Textures/Check"), t);  // one copy while in use

    ResourceRef<Texture> ref("Textures/Check");  // as a scene field holds it
    EXPECT_EQ(ref.get(), t.get());
}

TEST_F(TextureFiles, AMissingOrBrokenFileGivesNullAndOneLogLine) {
    Log::clear();
    EXPECT_EQ(Texture::load("Textures/Nope"), nullptr);
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0].text, "texture not found: \"Textures/Nope\"");

    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the load. The file is found this time, and decoding it is what fails.
    std::ofstream(dir_ / "resources" / "Textures" / "Broken.png") << "garbage";
    Log::clear();
    EXPECT_EQ(Texture::load("Textures/Broken"), nullptr);
    EXPECT_EQ(Log::lines().size(), 1u);
}

// Satisfies the reader's interface and drops node references, which is enough because the fields
// read below contain none.
struct NoReferences : ReadContext {
    void resolveLater(const Json&, std::function<void(Node*)>) override {}
};

TEST(RenderTypes, AreRegisteredWithTheirFieldNamesAndReadFromSceneData) {
    registerRenderTypes();
    for (const char* name : {"Camera", "Light", "MeshRenderer", "ParticleSystem", "Animator", "LineRenderer"})
        EXPECT_NE(TypeRegistry::find(name), nullptr) << name;
    const TypeInfo* mr = TypeRegistry::find("MeshRenderer");
    for (const char* f : {"mesh", "materials", "castShadows"}) EXPECT_NE(mr->findField(f), nullptr) << f;
    const TypeInfo* cam = TypeRegistry::find("Camera");
    for (const char* f : {"fieldOfView", "nearClipPlane", "farClipPlane", "backgroundColor"})
        EXPECT_NE(cam->findField(f), nullptr) << f;

    World w;
    // The component is created from its type info, as a scene loader would do. The cast is valid
    // because mr describes MeshRenderer.
    auto* r = static_cast<MeshRenderer*>(w.createNode("patch")->addComponent(*mr));
    NoReferences ctx;
    mr->findField("mesh")->read(r, Json("Plane"), ctx);
    mr->findField("materials")
        ->read(r,
               Json::parse(
                   R"([{"color": [0.5, 0.4, 0.3, 0.8], "mainTexture": "Textures/Dirt", "tiling": [2, 3]}])"),
               ctx);
    EXPECT_EQ(r->mesh, "Plane");
    ASSERT_EQ(r->materials().size(), 1u);
    const Material& m = r->materials()[0];
    EXPECT_EQ(m.color, (Color{0.5f, 0.4f, 0.3f, 0.8f}));
    EXPECT_EQ(m.mainTexture.path(), "Textures/Dirt");
    EXPECT_EQ(m.tiling, Vec2(2, 3));
    EXPECT_TRUE(m.bumpMap.empty());
    // A misspelt key throws instead of being skipped, so a typo in a scene file does not quietly
    // leave a default in place.
    EXPECT_THROW(mr->findField("materials")->read(r, Json::parse(R"([{"colour": [1, 1, 1, 1]}])"), ctx),
                 FieldError);
}

TEST(MeshRenderer, MaterialsBelongToEachCopy) {
    World w;
    Node* ghost = w.createNode("ghost");
    auto* r = ghost->addComponent<MeshRenderer>("Box", Color::green());
    Node* copy = w.instantiate(*ghost);
    auto* rc = copy->getComponent<MeshRenderer>();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->material().color, Color::green());
    // material() gives access to the stored material itself, so this write would show in the
    // original too if the copy shared its list.
    rc->material().color = Color::red();
    EXPECT_EQ(r->material().color, Color::green());

    MeshRenderer empty;  // an empty list gets a default material on first use
    EXPECT_EQ(empty.material().color, Color::white());
    EXPECT_EQ(empty.materials().size(), 1u);
}

TEST(Camera, TheMainCameraIsTheTaggedOneElseTheFirstEnabled) {
    World w;
    EXPECT_EQ(Camera::findMain(w), nullptr);
    auto* first = w.createNode("a")->addComponent<Camera>();
    Node* tagged = w.createNode("b");
    tagged->setTag("MainCamera");
    auto* main = tagged->addComponent<Camera>();
    // The tagged camera wins although it was created second, so the tag outranks creation order.
    EXPECT_EQ(Camera::findMain(w), main);
    // A disabled camera loses its claim despite the tag. Further down, a camera on an inactive
    // node is passed over as well, which leaves none.
    main->setEnabled(false);
    EXPECT_EQ(Camera::findMain(w), first);
    first->node()->setActive(false);
    EXPECT_EQ(Camera::findMain(w), nullptr);
    EXPECT_FLOAT_EQ(first->fieldOfView, 60);
    EXPECT_FLOAT_EQ(first->nearClipPlane, 0.05f);
    EXPECT_FLOAT_EQ(first->farClipPlane, 200);
}

TEST(Camera, ViewKeepsWorldRightOnTheRight) {
    World w;
    Node* n = w.createNode("cam");
    n->setPosition({0, 0, -5});
    auto* cam = n->addComponent<Camera>();
    // Projects a world point to normalised device coordinates. Dividing by w keeps the signs
    // meaningful just for points in front of the camera, as those used below are.
    auto ndc = [&](Vec3 p) {
        Vec4 c = cam->projectionMatrix(16.0f / 9.0f) * cam->viewMatrix() * Vec4(p, 1);
        return Vec3(c) / c.w;
    };
    EXPECT_GT(ndc({1, 0, 0}).x, 0);                  // +x right
    EXPECT_GT(ndc({0, 1, 0}).y, 0);                  // +y up
    EXPECT_LT(ndc({0, 0, 0}).z, ndc({0, 0, 10}).z);  // farther along +z is deeper
    n->setEuler({0, 90, 0});                         // now looking along +x: +z is on the left
    // Seen from (0, 0, -5) the point is 5 ahead and 6 to the side. It may fall outside the
    // picture; the sign of x is what matters.
    EXPECT_LT(ndc({5, 0, 1}).x, 0);
}

TEST(LineRenderer, PositionsByIndex) {
    World w;
    auto* l = w.createNode("graph")->addComponent<LineRenderer>();
    l->setPositionCount(6);
    EXPECT_EQ(l->positionCount(), 6);
    // With 6 positions, 5 is the last valid index and 6 is the first invalid one, tried below.
    l->setPosition(5, {1, 2, 3});
    EXPECT_EQ(l->getPosition(5), Vec3(1, 2, 3));
    Log::clear();
    l->setPosition(6, {9, 9, 9});
    l->setPosition(-1, {9, 9, 9});
    // Both writes are refused with one log line apiece; the line does not grow to fit the index.
    EXPECT_EQ(Log::lines().size(), 2u);
    // Reading out of range gives a zero vector and not the last stored position.
    EXPECT_EQ(l->getPosition(6), Vec3(0.0f));
    // A negative count is treated as zero and empties the line.
    l->setPositionCount(-2);
    EXPECT_EQ(l->positionCount(), 0);
}

}  // namespace
}  // namespace th::test
