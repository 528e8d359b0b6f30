#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/png.h"
#include "platform/services/app_services.h"
#include "platform/services/resources.h"
#include "render_fixture.h"
#include "temp_folder.h"

namespace th::test {
namespace {

constexpr int kW = 1280, kH = 720;

int luminance(const Rgb& c) { return (c[0] * 3 + c[1] * 6 + c[2]) / 10; }

// A 2 x 2 red PNG at resources/<folder>/Red.png under a resource root of its own, while it lives.
class RedPictureFile {
public:
    explicit RedPictureFile(const char* folder) : savedRoots_(Resources::roots()) {
        Resources::setRoots({dir_.path()});
        std::filesystem::create_directories(dir_ / "resources" / folder);
        written = savePng(red, dir_ / "resources" / folder / "Red.png");
    }
    ~RedPictureFile() { Resources::setRoots(savedRoots_); }
    RedPictureFile(const RedPictureFile&) = delete;
    RedPictureFile& operator=(const RedPictureFile&) = delete;

    const Image red{
        2, 2, std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}};
    bool written = false;

private:
    TempFolder dir_;
    std::vector<std::filesystem::path> savedRoots_;
};

// A white floor of `side` metres under a sun from 60 degrees (down and towards +z), seen from 10 m
// straight above (+z up in the picture); gives the camera.
Node* sunlitFloor(World& world, float side) {
    Node* cam = world.createNode("Main Camera");
    cam->setPosition({0, 10, 0});
    cam->setEuler({90, 0, 0});
    cam->addComponent<Camera>();
    Node* sun = world.createNode("Sun");
    sun->setEuler({60, 0, 0});
    sun->addComponent<Light>();
    Node* floor = world.createNode("Floor");
    floor->setLocalScale({side, 1, side});
    floor->addComponent<MeshRenderer>("Plane", Color::white());
    return cam;
}

TEST_F(RenderTest, AKnownSceneShowsItsColoursWhereExpected) {
    camera({0, 0, -5}, {0.2f, 0.4f, 0.6f, 1});
    world_->createNode("Sun")->addComponent<Light>()->node()->setEuler({30, 20, 0});
    world_->createNode("Box")->addComponent<MeshRenderer>("Box", Color::red());

    Image img = frame();
    ASSERT_EQ(img.width, kW);
    ASSERT_EQ(img.height, kH);
    Rgb centre = pixel(img, kW / 2, kH / 2);
    EXPECT_GT(centre[0], 120);
    EXPECT_LT(centre[1], 30);
    EXPECT_LT(centre[2], 30);
    EXPECT_TRUE(near(pixel(img, 2, 2), {51, 102, 153}, 1));  // the clear colour in a corner
    EXPECT_TRUE(near(pixel(img, kW - 3, kH - 3), {51, 102, 153}, 1));
    int drawn = 0;
    for (int y = 0; y < kH; y += 8)
        for (int x = 0; x < kW; x += 8) drawn += !near(pixel(img, x, y), {51, 102, 153}, 1);
    EXPECT_GT(drawn, 150);  // the box covers a good part of the view
    EXPECT_GT(renderer_->stats().drawCalls, 0);
    EXPECT_EQ(renderer_->stats().triangles, 12);
}

TEST_F(RenderTest, WorldRightIsOnTheRightAndUpIsUp) {
    camera();
    flat("Sphere", {2, 0, 0}, Vec3(1), Color::red());
    flat("Sphere", {-2, 0, 0}, Vec3(1), {0, 0, 1, 1});
    flat("Box", {0, 1.5f, 0}, Vec3(0.5f), Color::green());
    Image img = frame();
    auto find = [&](const Rgb& want, double& mx, double& my) {
        int n = 0;
        mx = my = 0;
        for (int y = 0; y < kH; y += 4)
            for (int x = 0; x < kW; x += 4)
                if (near(pixel(img, x, y), want, 2)) mx += x, my += y, ++n;
        if (n) mx /= n, my /= n;
        return n;
    };
    double x, y;
    ASSERT_GT(find({255, 0, 0}, x, y), 50);
    EXPECT_GT(x, kW * 0.6);
    EXPECT_NEAR(y, kH / 2, 10);
    ASSERT_GT(find({0, 0, 255}, x, y), 50);
    EXPECT_LT(x, kW * 0.4);
    ASSERT_GT(find({0, 255, 0}, x, y), 20);
    EXPECT_NEAR(x, kW / 2, 10);
    EXPECT_LT(y, kH * 0.35);
}

TEST_F(RenderTest, TranslucentMaterialsBlendWithWhatIsBehind) {
    camera();
    flat("Quad", {0, 0, 1}, Vec3(20), Color::white());
    MeshRenderer* front = flat("Quad", {0, 0, 0}, Vec3(2), Color::red());
    struct Case {
        float alpha;
        Rgb expected;
    };
    // The alpha changes from frame to frame on the same material, as a fading patch does.
    for (Case c : {Case{1, {255, 0, 0}}, Case{0.5f, {255, 128, 128}}, Case{0.25f, {255, 191, 191}},
                   Case{0, {255, 255, 255}}, Case{1, {255, 0, 0}}}) {
        front->material().color.a = c.alpha;
        Image img = frame();
        EXPECT_TRUE(near(pixel(img, kW / 2, kH / 2), c.expected, 2)) << "alpha " << c.alpha;
        EXPECT_TRUE(near(pixel(img, 20, kH / 2), {255, 255, 255}, 1));
    }
}

TEST_F(RenderTest, FarBlendedMeshesAreDrawnBeforeNearOnes) {
    camera();
    flat("Quad", {0, 0, 2}, Vec3(6), Color::white());
    MeshRenderer* far = flat("Quad", {0, 0, 1}, Vec3(2), Color::red(), 0.5f);
    MeshRenderer* nearer = flat("Quad", {0, 0, 0}, Vec3(2), {0, 0, 1, 1}, 0.5f);
    (void)far;
    (void)nearer;
    // white, then red at half, then blue at half on top.
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), {128, 64, 191}, 2));
}

// A tool held in view that reaches into a wall (here: all of it behind the wall's face) stays whole;
// the same mesh without the flag is cut by the wall.
TEST_F(RenderTest, MeshesHeldInViewAreDrawnOverTheWorld) {
    camera();
    flat("Box", {0, 0, -4.6f}, {8, 8, 0.2f}, Color::white());  // a wall 0.3 in front of the eye
    MeshRenderer* tool = flat("Box", {-0.1f, 0, -4.3f}, {0.1f, 0.1f, 0.6f}, Color::red());
    MeshRenderer* other = flat("Box", {0.1f, 0, -4.3f}, {0.1f, 0.1f, 0.6f}, {0, 0, 1, 1});
    tool->firstPerson = true;
    Image img = frame();
    EXPECT_TRUE(near(pixel(img, kW / 2 - 120, kH / 2), {255, 0, 0}, 2)) << "the tool through the wall";
    EXPECT_TRUE(near(pixel(img, kW / 2 + 120, kH / 2), {255, 255, 255}, 2))
        << "the plain mesh stays behind it";
    other->firstPerson = true;
    other->node()->setPosition({-0.1f, 0, -4.5f});  // now both in view, in the same place: the first wins
    tool->node()->setPosition({-0.1f, 0, -4.55f});
    img = frame();
    EXPECT_TRUE(near(pixel(img, kW / 2 - 120, kH / 2), {255, 0, 0}, 2)) << "depth still sorts the tools";
    EXPECT_EQ(renderer_->stats().meshes, 3);
}

TEST_F(RenderTest, SharedDrawsKeepEachMeshsOwnMaterialAndMirroredMeshesStayOutsideIn) {
    camera({0, 0, -6});
    const Color colours[] = {Color::red(), Color::green(), {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) flat("Box", {float(i) * 1.5f - 1.5f, 1, 0}, Vec3(1), colours[i]);
    // Lit from the camera: an outward face towards us is bright, the inside of the far face would be dark.
    world_->createNode("Sun")->addComponent<Light>()->shadows = false;
    for (float sx : {1.0f, -1.0f}) {
        Node* n = world_->createNode("Lit");
        n->setPosition({sx * 1.2f, -1.2f, 0});
        n->setLocalScale({sx, 1, 1});
        n->addComponent<MeshRenderer>("Box", Color::white())->material().smoothness = 0;
    }
    Image img = frame();
    const float pxPerUnit = (kH / 2) / (6 * std::tan(glm::radians(30.0f)));
    auto at = [&](float x, float y) {
        return pixel(img, int(kW / 2 + x * pxPerUnit), int(kH / 2 - y * pxPerUnit));
    };
    EXPECT_TRUE(near(at(-1.5f, 1), {255, 0, 0}, 1));
    EXPECT_TRUE(near(at(0, 1), {0, 255, 0}, 1));
    EXPECT_TRUE(near(at(1.5f, 1), {0, 0, 255}, 1));
    EXPECT_LT(renderer_->stats().drawCalls, renderer_->stats().meshes);  // drawn together
    Rgb plain = at(1.2f, -1.2f), mirrored = at(-1.2f, -1.2f);
    EXPECT_GT(luminance(plain), 200);
    EXPECT_TRUE(near(mirrored, plain, 2));
}

TEST_F(RenderTest, HiddenDisabledAndDestroyedMeshesAreNotDrawn) {
    camera();
    MeshRenderer* r = flat("Box", {0, 0, 0}, Vec3(1), Color::green());
    const Rgb green{0, 255, 0}, clear{0, 0, 0};
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), green));
    r->setEnabled(false);
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), clear));
    r->setEnabled(true);
    r->node()->setActive(false);
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), clear));
    r->node()->setActive(true);
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), green));
    r->mesh = "Teapot";
    Log::clear();
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), clear));
    frame();
    EXPECT_EQ(Log::lines().size(), 1u);  // the unknown mesh is reported once
    r->mesh = "Sphere";
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), green));
    world_->destroy(r->node());
    frame();
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), clear));

    flat("Box", {0, 0, -10}, Vec3(1), Color::red());  // behind the camera
    frame();
    EXPECT_EQ(renderer_->stats().culled, 1);
    EXPECT_EQ(renderer_->stats().drawCalls, 0);
}

TEST_F(RenderTest, ObjectsMadeBeforeTheRendererAreDrawnToo) {
    renderer_.reset();
    camera();
    flat("Box", {0, 0, 0}, Vec3(1), Color::green());
    renderer_ = std::make_unique<Renderer>(*world_, *display_);
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), {0, 255, 0}));
}

TEST_F(RenderTest, TheTaggedCameraIsTheMainOne) {
    Node* other = world_->createNode("Other");
    other->setPosition({0, 0, -5});
    other->addComponent<Camera>()->backgroundColor = Color::red();
    Camera* main = camera({0, 0, -5}, Color::green());
    EXPECT_EQ(renderer_->mainCamera(), main);
    EXPECT_TRUE(near(pixel(frame(), 5, 5), {0, 255, 0}));
    main->setEnabled(false);
    EXPECT_TRUE(near(pixel(frame(), 5, 5), {255, 0, 0}));
    other->setActive(false);
    EXPECT_EQ(renderer_->mainCamera(), nullptr);
    EXPECT_TRUE(near(pixel(frame(), 5, 5), {0, 0, 0}));  // no camera: cleared, UI only
}

TEST_F(RenderTest, ShadowsDarkenWhatIsBehindACasterWithoutAcne) {
    sunlitFloor(*world_, 12);
    Node* box = world_->createNode("Box");
    box->setPosition({0, 1.5f, 0});
    box->setLocalScale(Vec3(0.6f));
    box->addComponent<MeshRenderer>("Box", Color::white());

    Image img = frame();
    EXPECT_TRUE(renderer_->stats().shadowMapRendered);
    const float pxPerMetre = (kH / 2) / (10 * std::tan(glm::radians(30.0f)));
    auto floorAt = [&](float x, float z) {
        return pixel(img, int(kW / 2 + x * pxPerMetre), int(kH / 2 - z * pxPerMetre));
    };
    Rgb lit = floorAt(0, -2), shadowed = floorAt(0, 1.0f);
    EXPECT_LT(luminance(shadowed), luminance(lit) * 0.7)
        << "lit " << luminance(lit) << " shadowed " << luminance(shadowed);
    for (float x = -4; x <= 4; x += 0.37f)  // a plain lit floor is even: no self-shadowing speckles
        for (float z = -4; z <= -0.8f; z += 0.41f) EXPECT_TRUE(near(floorAt(x, z), lit, 2)) << x << ", " << z;

    frame();
    EXPECT_FALSE(renderer_->stats().shadowMapRendered);  // nothing moved: the map is kept
    box->setPosition(box->position());
    frame();
    EXPECT_FALSE(renderer_->stats().shadowMapRendered);  // nor when a pose is written unchanged
    box->setPosition({1, 1.5f, 0});
    img = frame();
    EXPECT_TRUE(renderer_->stats().shadowMapRendered);
    EXPECT_LT(luminance(floorAt(1, 1.0f)), luminance(lit) * 0.7);
    EXPECT_TRUE(near(floorAt(0, 1.0f), lit, 2));
}

// What keeps moving is drawn over a copy of the still casters' map, only around where it was and is;
// the shadows must be the same as if the whole map were drawn again.
TEST_F(RenderTest, MovingCastersRedrawOnlyTheirPartOfTheShadowMap) {
    renderer_->settings().shadowSettleFrames = 4;
    sunlitFloor(*world_, 12);
    auto box = [&](const char* name, float x) {
        Node* b = world_->createNode(name);
        b->setPosition({x, 1.5f, 0});
        b->setLocalScale(Vec3(0.6f));
        b->addComponent<MeshRenderer>("Box", Color::white());
        return b;
    };
    box("Still", -2);
    Node* mover = box("Mover", 0.1f);
    const float pxPerMetre = (kH / 2) / (10 * std::tan(glm::radians(30.0f)));
    auto floorAt = [&](const Image& img, float x, float z) {
        return luminance(pixel(img, int(kW / 2 + x * pxPerMetre), int(kH / 2 - z * pxPerMetre)));
    };
    Image img;
    for (int i = 0; i < 6; ++i) img = frame();
    EXPECT_FALSE(renderer_->stats().shadowMapRendered);
    const int lit = floorAt(img, 0, -2);

    const int size = renderer_->settings().shadowMapSize;
    for (int step = 1; step <= 6; ++step) {  // steps longer than the box, so old and new places part
        const float x = 0.1f + 0.9f * float(step);
        mover->setPosition({x, 1.5f, 0});
        img = frame();
        const RenderStats& st = renderer_->stats();
        EXPECT_TRUE(st.shadowMapRendered);
        EXPECT_EQ(st.movingCasters, 1);
        // The first step takes the mover out of the still part; after that the still part is kept.
        EXPECT_EQ(st.stillShadowsRendered, step == 1) << step;
        if (step > 1) {
            EXPECT_LT(st.shadowTexelsCopied, size * size / 50) << step;
        }
        EXPECT_LT(floorAt(img, -2, 1.0f), lit * 0.7) << step;       // the still box's shadow stays
        EXPECT_LT(floorAt(img, x, 1.0f), lit * 0.7) << step;        // the mover's follows it
        EXPECT_NEAR(floorAt(img, x - 0.9f, 1.0f), lit, 2) << step;  // and is gone where it was
    }
    // Standing still again: it joins the still part once, then nothing is redrawn.
    int stillRedraws = 0;
    for (int i = 0; i < 6; ++i) {
        img = frame();
        stillRedraws += renderer_->stats().stillShadowsRendered;
    }
    EXPECT_EQ(stillRedraws, 1);
    EXPECT_FALSE(renderer_->stats().shadowMapRendered);
    EXPECT_LT(floorAt(img, 5.5f, 1.0f), lit * 0.7);

    // A caster that stops casting while it moves takes its shadow away.
    mover->setPosition({2, 1.5f, 0});
    frame();
    mover->setPosition({2.25f, 1.5f, 0});
    frame();
    mover->setActive(false);
    img = frame();
    EXPECT_NEAR(floorAt(img, 2.25f, 1.0f), lit, 2);
    EXPECT_LT(floorAt(img, -2, 1.0f), lit * 0.7);

    // A caster replaced by a new one (whose memory may well be the old one's) is a change.
    for (int round = 0; round < 4; ++round) {
        Node* old = world_->findNode("Still");
        const float x = old->position().x > 0 ? -2.0f : 2.0f;
        world_->destroy(old);
        frame();
        box("Still", x);
        for (int i = 0; i < 6; ++i) img = frame();
        EXPECT_LT(floorAt(img, x, 1.0f), lit * 0.7) << round;
        EXPECT_NEAR(floorAt(img, -x, 1.0f), lit, 2) << round;
    }
}

// The kept map is drawn again only where it changed: the strip a step of the view uncovers, the
// square of a caster that starts or stops moving. Each picture must match the whole map drawn afresh.
TEST_F(RenderTest, TheStillShadowMapIsRedrawnOnlyWhereItChanged) {
    renderer_->settings().shadowSettleFrames = 4;
    const int size = renderer_->settings().shadowMapSize;
    Node* cam = sunlitFloor(*world_, 40);
    std::vector<Node*> boxes;
    for (int i = -4; i <= 4; ++i)
        for (int j = -2; j <= 2; ++j) {
            Node* b = world_->createNode("Box");
            b->setPosition({float(i) * 2.3f + 0.4f, 1.5f, float(j) * 2.1f});
            b->setLocalScale(Vec3(0.6f));
            b->addComponent<MeshRenderer>(j % 2 ? "Sphere" : "Box", Color::white());
            boxes.push_back(b);
        }
    auto differing = [](const Image& a, const Image& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.rgba.size(); ++i) n += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 1;
        return n;
    };
    // The same view with the whole map drawn again: shadows off for a frame, then on.
    auto afresh = [&] {
        renderer_->settings().shadows = false;
        frame();
        renderer_->settings().shadows = true;
        Image img = frame();
        EXPECT_EQ(renderer_->stats().stillTexelsRedrawn, size * size);
        return img;
    };
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_FALSE(renderer_->stats().shadowMapRendered);

    // A step of an eighth of the square across the light (the sun turns about x only): the kept map
    // moves by whole texels and the strip it uncovers is drawn.
    const float cell = renderer_->settings().shadowDistance / 4;
    float from = 0;
    for (int steps : {1, -1, -2}) {
        const float x = from + float(steps) * cell;
        from = x;
        cam->setPosition({x, 10, 0});
        Image img = frame();
        const RenderStats& st = renderer_->stats();
        EXPECT_TRUE(st.stillShadowsRendered) << x;
        EXPECT_GT(st.stillTexelsRedrawn, 0) << x;
        EXPECT_LE(st.stillTexelsRedrawn, std::abs(steps) * size * size / 8) << x;
        EXPECT_EQ(differing(img, afresh()), 0) << x;
    }

    // A caster starts moving, and stops again: only its square is drawn.
    Node* mover = boxes[20];
    mover->setPosition(mover->position() + Vec3(0.4f, 0, 0.3f));
    Image img = frame();
    EXPECT_TRUE(renderer_->stats().stillShadowsRendered);
    EXPECT_LT(renderer_->stats().stillTexelsRedrawn, size * size / 100);
    EXPECT_EQ(differing(img, afresh()), 0);
    mover->setPosition(mover->position() + Vec3(0.4f, 0, 0));
    int joined = 0;
    for (int i = 0; i < 6; ++i) {
        img = frame();
        if (renderer_->stats().stillShadowsRendered) {
            ++joined;
            EXPECT_LT(renderer_->stats().stillTexelsRedrawn, size * size / 100);
            EXPECT_EQ(differing(img, afresh()), 0);
        }
    }
    EXPECT_EQ(joined, 1);
    // One taken away while it stands still.
    boxes[7]->setActive(false);
    img = frame();
    EXPECT_LT(renderer_->stats().stillTexelsRedrawn, size * size / 100);
    EXPECT_EQ(differing(img, afresh()), 0);
}

TEST_F(RenderTest, BumpMapSetToNoneDrawsLikeAMaterialThatNeverHadOne) {
    camera();
    Node* sun = world_->createNode("Sun");
    sun->setEuler({20, 30, 0});
    sun->addComponent<Light>()->shadows = false;
    auto tex = Texture::fromImage(Image{1, 1, {200, 180, 160, 255}});
    auto tilted = Texture::fromImage(Image{1, 1, {230, 128, 150, 255}, 1, true});  // normals leaning along +u
    auto make = [&](float x) {
        Node* n = world_->createNode("Wall");
        n->setPosition({x, 0, 0});
        auto* r = n->addComponent<MeshRenderer>("Quad", Color::white());
        r->material().smoothness = 0;
        r->material().setTexture("_MainTex", tex);
        return r;
    };
    MeshRenderer* bumped = make(-1);
    make(1);
    bumped->material().setTexture("_BumpMap", tilted);
    const int left = kW / 2 - 180, right = kW / 2 + 180;
    Image img = frame();
    EXPECT_FALSE(near(pixel(img, left, kH / 2), pixel(img, right, kH / 2), 4));  // the normal map shows
    bumped->material().setTexture("_BumpMap", nullptr);
    img = frame();
    EXPECT_TRUE(near(pixel(img, left, kH / 2), pixel(img, right, kH / 2), 0));
    EXPECT_EQ(renderer_->stats().meshes, 2);
}

TEST_F(RenderTest, AMissingTextureLogsOnceAndDrawsUntextured) {
    TempFolder empty;
    auto saved = Resources::roots();
    Resources::setRoots({empty.path()});
    camera();
    world_->createNode("Sun")->addComponent<Light>()->shadows = false;
    auto shape = [&](float x) {
        Node* n = world_->createNode("Box");
        n->setPosition({x, 0, 0});
        return n->addComponent<MeshRenderer>("Quad", Color{0.2f, 0.6f, 0.9f, 1});
    };
    shape(-1)->material().mainTexture = ResourceRef<Texture>("Textures/Missing");
    shape(1);
    Log::clear();
    Image img;
    for (int i = 0; i < 3; ++i) img = frame();
    Resources::setRoots(saved);
    EXPECT_EQ(Log::lines().size(), 1u);
    EXPECT_TRUE(Log::contains("texture not found: \"Textures/Missing\""));
    Rgb untextured = pixel(img, kW / 2 + 180, kH / 2);
    EXPECT_GT(untextured[2], 100);
    EXPECT_TRUE(near(pixel(img, kW / 2 - 180, kH / 2), untextured, 2));
}

// A picture read from a file keeps no pixels once uploaded; it still draws, a new renderer reads the
// file again, and asking for its pixels to edit gets them back (and keeps them).
TEST_F(RenderTest, AFilesPictureFreesItsPixelsOnceUploaded) {
    const RedPictureFile file("Textures");
    ASSERT_TRUE(file.written);
    auto tex = Texture::load("Textures/Red");
    ASSERT_TRUE(tex);
    camera();
    world_->createNode("Quad")->addComponent<MeshRenderer>("Quad")->material().setTexture("_MainTex", tex);
    auto isRed = [](Rgb c) { return c[0] > 100 && c[1] == 0 && c[2] == 0; };
    EXPECT_TRUE(isRed(pixel(frame(), kW / 2, kH / 2)));
    const std::shared_ptr<const Image> shown = tex->constImage();
    EXPECT_TRUE(shown->rgba.empty());
    EXPECT_EQ(shown->width, 2);
    EXPECT_TRUE(isRed(pixel(frame(), kW / 2, kH / 2)));

    renderer_.reset();  // a fresh GL side: the file is read again
    renderer_ = std::make_unique<Renderer>(*world_, *display_);
    EXPECT_TRUE(isRed(pixel(frame(), kW / 2, kH / 2)));
    EXPECT_TRUE(shown->rgba.empty());

    EXPECT_EQ(tex->image()->rgba, file.red.rgba);
    for (int i = 0; i < 4; ++i) tex->image()->rgba[i * 4] = 0, tex->image()->rgba[i * 4 + 1] = 255;
    tex->markChanged();
    Rgb green = pixel(frame(), kW / 2, kH / 2);
    EXPECT_GT(green[1], 100);
    EXPECT_EQ(tex->image()->rgba.size(), 16u);  // edited pixels are the only copy: kept
}

// The main menu's pictures while a house is played: a file's UI picture that is not drawn gives its
// GL copy back when a mesh's new picture arrives, and is read again when it shows next. A picture
// whose pixels exist only in memory stays.
TEST_F(RenderTest, AnIdleUiPictureFromAFileIsLetGoAndReadAgainWhenShown) {
    const RedPictureFile file("Sprites");
    ASSERT_TRUE(file.written);
    auto fromFile = Texture::load("Sprites/Red");
    ASSERT_TRUE(fromFile);
    auto inMemory = Texture::fromImage(Image{2, 2, std::vector<std::uint8_t>(16, 255)});
    renderer_->settings().idlePicturesOnLoad = 3;
    camera({0, 0, -5}, {0, 0, 0, 1});
    UiBatch menu;
    for (auto* tex : {&fromFile, &inMemory}) {
        UiDrawCmd cmd;
        cmd.image = (*tex)->constImage();
        const float x = tex == &fromFile ? 0.0f : 100.0f;
        cmd.rect = {{x, 0}, {x + 64, 64}};
        menu.cmds.push_back(cmd);
    }
    renderer_->setUiBatch(&menu);
    auto isRed = [](Rgb c) { return c[0] > 200 && c[1] < 20 && c[2] < 20; };  // UI y runs up
    EXPECT_TRUE(isRed(pixel(frame(), 10, kH - 10)));
    const int held = renderer_->stats().textures;

    renderer_->setUiBatch(nullptr);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(renderer_->stats().textures, held);  // not drawn, but nothing new came
    MeshRenderer* wall = flat("Quad", {0, 0, 0}, Vec3(2), Color::white());
    wall->material().setTexture("_MainTex",
                                Texture::fromImage(Image{4, 4, std::vector<std::uint8_t>(64, 90)}));
    frame();
    EXPECT_EQ(renderer_->stats().textures, held);  // the mesh's came, the file's picture went

    renderer_->setUiBatch(&menu);
    Image back = frame();
    EXPECT_TRUE(isRed(pixel(back, 10, kH - 10)));
    EXPECT_TRUE(near(pixel(back, 110, kH - 10), {255, 255, 255}));
    EXPECT_EQ(renderer_->stats().textures, held + 1);
    EXPECT_TRUE(fromFile->constImage()->rgba.empty());  // read for the upload, let go again
    renderer_->setUiBatch(nullptr);
}

TEST_F(RenderTest, EditedTexturePixelsShowAfterMarkChanged) {
    camera();
    auto tex = Texture::fromImage(Image{2, 2, std::vector<std::uint8_t>(16, 0)});
    for (int i = 0; i < 4; ++i) tex->image()->rgba[i * 4] = 255, tex->image()->rgba[i * 4 + 3] = 255;
    tex->markChanged();
    world_->createNode("Quad")->addComponent<MeshRenderer>("Quad")->material().setTexture("_MainTex", tex);
    Rgb red = pixel(frame(), kW / 2, kH / 2);
    EXPECT_GT(red[0], 100);
    EXPECT_EQ(red[1], 0);
    for (int i = 0; i < 4; ++i) tex->image()->rgba[i * 4] = 0, tex->image()->rgba[i * 4 + 1] = 255;
    tex->markChanged();
    Rgb green = pixel(frame(), kW / 2, kH / 2);
    EXPECT_EQ(green[0], 0);
    EXPECT_GT(green[1], 100);
}

// Far away a fine checker shows as its average grey: the mip chain is complete and each level
// averages the one above, whatever the picture's size (odd edges included).
TEST_F(RenderTest, AFarTextureShowsTheAverageOfItsTexels) {
    camera({0, 0, -5}, {0, 0, 0, 1});
    auto textured = [&](float x, const std::shared_ptr<Texture>& tex) {
        MeshRenderer* q = flat("Quad", {x, 0, 60}, Vec3(6), Color::white());
        q->material().emission = Color{0, 0, 0, 0};
        q->material().color = Color::white();
        q->material().setTexture("_MainTex", tex);
    };
    auto checker = [](int w, int h) {
        Image img{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, 255)};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((x + y) % 2)
                    for (int c = 0; c < 3; ++c) img.rgba[(std::size_t(y) * w + x) * 4 + c] = 0;
        return Texture::fromImage(std::move(img));
    };
    textured(-8, checker(256, 256));
    textured(0, Texture::fromImage(Image{1, 1, {128, 128, 128, 255}}));
    textured(8, checker(255, 129));
    Image img = frame();
    const float pxPerMetre = (kH / 2) / (65 * std::tan(glm::radians(30.0f)));
    const Rgb grey = pixel(img, kW / 2, kH / 2);
    EXPECT_GT(luminance(grey), 20);
    for (float x : {-8.0f, 8.0f}) {
        const int px = int(kW / 2 + x * pxPerMetre);
        EXPECT_TRUE(near(pixel(img, px, kH / 2), grey, 3)) << x;
        EXPECT_TRUE(near(pixel(img, px + 1, kH / 2 + 1), grey, 3)) << x;
    }
}

// A marked mesh gets an outline of light and dark along its edge: against a backdrop of its own grey
// only brightness tells it apart. Unmarked again, the frame is the same as before, with no extra draw.
TEST_F(RenderTest, AMarkedMeshIsOutlinedByBrightnessAndUnmarkedLeavesNoTrace) {
    camera({0, 0, -5}, {0.5f, 0.5f, 0.5f, 1});
    // A disc of opaque pixels in a clear picture, as a decal is.
    Image disc{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            disc.rgba[(std::size_t(y) * 64 + x) * 4 + 3] = std::hypot(x - 31.5f, y - 31.5f) < 20 ? 255 : 0;
    auto discTex = Texture::fromImage(disc);
    struct Case {
        const char* mesh;
        bool decal;
    };
    for (Case c : {Case{"Box", false}, Case{"Sphere", false}, Case{"Quad", true}}) {
        SCOPED_TRACE(c.mesh);
        MeshRenderer* m = flat(c.mesh, {0, 0, 0}, Vec3(2.5f), {0.3f, 0.3f, 0.3f, 1});
        if (c.decal)
            m->material().setTexture("_MainTex", discTex);
        else
            m->material().tiling = {2, 3};  // edges are the faces' own, whatever the tiling
        // The object's edge along the middle row, where its darker grey starts.
        Image plain = frame();
        int edge = -1;
        for (int x = 0; x < kW / 2 && edge < 0; ++x)
            if (luminance(pixel(plain, x, kH / 2)) < 110) edge = x;
        ASSERT_GT(edge, 0);
        const int calls = renderer_->stats().drawCalls;

        m->material().emission = {0.5f, 0.5f, 0.5f, 1};  // now the same grey as the backdrop
        m->highlight = 1;
        Image marked = frame();
        EXPECT_EQ(renderer_->stats().highlighted, 1);
        int bright = 0, dark = 0;
        // A decal's outline goes round its picture's alpha seen at 16 x 16, a little outside the edge.
        for (int x = edge - (c.decal ? 24 : 4); x <= edge + 6; ++x) {
            int l = luminance(pixel(marked, x, kH / 2));
            bright += l > 225;
            dark += l < 45;
        }
        EXPECT_GT(bright, 0) << "a light line at x " << edge;
        EXPECT_GT(dark, 0) << "with a dark rim";
        // Only the line is drawn: inside and far outside, the surface and the backdrop are untouched.
        EXPECT_TRUE(near(pixel(marked, kW / 2 - (kW / 2 - edge) / 3, kH / 2), {128, 128, 128}, 1));
        EXPECT_TRUE(near(pixel(marked, edge - 40, kH / 2), {128, 128, 128}, 1));

        m->highlight = 0;
        m->material().emission = {0.3f, 0.3f, 0.3f, 1};
        Image after = frame();
        EXPECT_EQ(after.rgba, plain.rgba);
        EXPECT_EQ(renderer_->stats().drawCalls, calls);
        EXPECT_EQ(renderer_->stats().highlighted, 0);
        m->node()->setActive(false);
    }
}

// An outline is part of the world: what stands in front of its mesh hides it, also when a tool held
// in view is drawn over a cleared depth buffer afterwards.
TEST_F(RenderTest, AnOutlineIsHiddenByWhatStandsInFrontOfItsMesh) {
    camera();
    MeshRenderer* marked = flat("Box", {0, 0, 0}, Vec3(2.5f), {0.3f, 0.3f, 0.3f, 1});
    flat("Quad", {0, 0, -2}, {1.4f, 8, 1}, Color::white());  // a post in front of the box's middle
    flat("Box", {0.4f, -0.3f, -4.4f}, Vec3(0.05f), Color::red())->firstPerson = true;
    Image plain = frame();
    marked->highlight = 1;
    Image outlined = frame();
    EXPECT_EQ(renderer_->stats().highlighted, 1);
    int changedOnThePost = 0, changedElsewhere = 0;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; x += 2) {
            bool differs = !near(pixel(outlined, x, y), pixel(plain, x, y), 1);
            bool post = near(pixel(plain, x, y), {255, 255, 255}, 1);
            (post ? changedOnThePost : changedElsewhere) += differs;
        }
    EXPECT_EQ(changedOnThePost, 0) << "the outline shows through the post";
    EXPECT_GT(changedElsewhere, 100) << "the box's edges on either side of it are outlined";
}

TEST_F(RenderTest, ParticlesAndLinesAreDrawn) {
    camera();
    Node* fx = world_->createNode("fx");
    auto* ps = fx->addComponent<ParticleSystem>();
    ps->color = {1, 1, 0, 1};
    ps->size = 0.5f;
    ps->speed = 0.01f;
    ps->gravity = 0;
    ps->play();
    auto* line = world_->createNode("graph")->addComponent<LineRenderer>();
    line->positions = {{-3, -1.5f, 0}, {3, -1.5f, 0}};
    line->width = 0.2f;
    line->color = {0, 1, 1, 1};
    Image img = frame();
    Rgb centre = pixel(img, kW / 2, kH / 2);
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[2], 40);
    const int lineRow = int(kH / 2 + 1.5f / (5 * std::tan(glm::radians(30.0f))) * (kH / 2));
    EXPECT_TRUE(near(pixel(img, kW / 2 + 100, lineRow), {0, 255, 255}, 1));
    ps->stop();
    EXPECT_TRUE(near(pixel(frame(), kW / 2, kH / 2), {0, 0, 0}, 1));
}

// UI pictures are uploaded without a mip chain; the same picture then put on a mesh, drawn small and
// far, still shows its colour (a texture missing its chain would sample black).
TEST_F(RenderTest, APictureFirstShownInTheUiTexturesAMeshToo) {
    camera({0, 0, -5}, {0, 0, 0, 1});
    auto tex = Texture::fromImage(Image{64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 200)});
    UiBatch batch;
    UiDrawCmd cmd;
    cmd.image = tex->constImage();
    cmd.rect = {{0, 0}, {64, 64}};
    batch.cmds.push_back(cmd);
    renderer_->setUiBatch(&batch);
    frame();
    renderer_->setUiBatch(nullptr);
    MeshRenderer* far = flat("Quad", {0, 0, 40}, Vec3(2), Color::white());
    far->material().emission = Color{0, 0, 0, 0};
    far->material().color = Color::white();
    far->material().setTexture("_MainTex", tex);
    Image img = frame();
    EXPECT_GT(luminance(pixel(img, kW / 2, kH / 2)), 60);
}

// Under an opaque picture or colour that covers the whole screen the 3D view is not drawn; anything
// less (a gap, a see-through pixel or colour, a clip) draws it, and so does a pending capture of the
// view alone.
TEST_F(RenderTest, AnInterfaceThatHidesTheViewSkipsIt) {
    camera({0, 0, -5}, {0.2f, 0.4f, 0.6f, 1});
    flat("Box", {0, 0, 0}, Vec3(2), Color::red());
    auto opaque = Texture::fromImage(Image{2, 2, std::vector<std::uint8_t>(16, 255)});
    auto holed = Texture::fromImage(
        Image{2, 2, {255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255}});
    struct Case {
        const char* what;
        std::shared_ptr<Texture> tex;
        Rect rect;
        float alpha;
        Rect clip;
        bool hides;
    };
    const Rect screen{{0, 0}, {float(kW), float(kH)}}, none{};
    const Case cases[] = {
        {"opaque picture", opaque, screen, 1, none, true},
        {"plain colour, larger than the screen", nullptr, {{-9, -9}, {kW + 9.0f, kH + 9.0f}}, 1, none, true},
        {"a gap at the top", opaque, {{0, 0}, {float(kW), kH - 1.0f}}, 1, none, false},
        {"a transparent pixel", holed, screen, 1, none, false},
        {"see-through colour", opaque, screen, 0.99f, none, false},
        {"clipped", opaque, screen, 1, {{0, 0}, {kW / 2.0f, float(kH)}}, false}};
    for (const Case& c : cases) {
        UiBatch batch;
        UiDrawCmd cmd;
        if (c.tex) cmd.image = c.tex->constImage();
        cmd.rect = c.rect;
        cmd.color = Color{1, 1, 1, c.alpha};
        cmd.clip = c.clip;
        batch.cmds.push_back(cmd);
        renderer_->setUiBatch(&batch);
        Image img = frame();
        EXPECT_EQ(renderer_->stats().meshes, c.hides ? 0 : 1) << c.what;
        if (c.hides) {
            EXPECT_TRUE(near(pixel(img, kW / 2, kH / 2), {255, 255, 255})) << c.what;
        }
    }
    TempFolder dir;
    UiBatch batch;
    UiDrawCmd cover;
    cover.rect = screen;
    cover.color = Color::white();
    batch.cmds.push_back(cover);
    renderer_->setUiBatch(&batch);
    renderer_->captureToFile(dir / "view.png", 0, false);
    frame();
    EXPECT_EQ(renderer_->stats().meshes, 1);
    auto view = loadImage(dir / "view.png");
    ASSERT_TRUE(view);
    EXPECT_TRUE(near(pixel(*view, kW / 2, kH / 2), pixel(*view, kW / 2, kH / 2 + 1)));
    EXPECT_GT(pixel(*view, kW / 2, kH / 2)[0], 100);  // the box, not the cover
    renderer_->setUiBatch(nullptr);
}

// At a lower render scale the 3D view is drawn smaller and scaled up; the UI keeps every pixel. The
// automatic mode steps the scale down while frames are slow and up again once they are quick.
TEST_F(RenderTest, RenderScaleDrawsTheViewSmallerAndTheUiAtFullResolution) {
    camera({0, 0, -5}, {0.2f, 0.4f, 0.6f, 1});
    flat("Box", {0, 0, 0}, Vec3(2), Color::red());
    UiBatch batch;
    UiDrawCmd line;  // one UI pixel wide, at an odd column
    line.rect = {{301, 100}, {302, 600}};
    line.color = Color::white();
    batch.cmds.push_back(line);
    renderer_->setUiBatch(&batch);
    Image full = frame();
    EXPECT_EQ(renderer_->renderScaleInUse(), 1.0f);
    renderer_->settings().renderScale = 0.5f;
    Image half = frame();
    EXPECT_EQ(renderer_->renderScaleInUse(), 0.5f);
    EXPECT_TRUE(near(pixel(half, kW / 2, kH / 2), pixel(full, kW / 2, kH / 2), 2));  // the box
    EXPECT_TRUE(near(pixel(half, 5, 5), {51, 102, 153}, 1));                         // the background
    for (int y = 130; y < 600; y += 37) {  // the line: as sharp as at full scale
        EXPECT_TRUE(near(pixel(half, 301, kH - y), {255, 255, 255}, 1)) << y;
        EXPECT_TRUE(near(pixel(half, 300, kH - y), pixel(full, 300, kH - y), 1)) << y;
    }
    renderer_->setUiBatch(nullptr);

    RenderSettings& rs = renderer_->settings();
    rs.renderScale = 1;
    rs.autoRenderScale = true;
    auto run = [&](int frames, double dt) {
        for (int i = 0; i < frames; ++i) world_->frame(dt);
        return renderer_->renderScaleInUse();
    };
    EXPECT_EQ(run(5, 1.0 / 20), 1.0f);    // a short hitch changes nothing
    EXPECT_EQ(run(30, 1.0 / 20), 0.75f);  // slow frames: a step down
    EXPECT_EQ(run(30, 1.0 / 20), 0.5f);
    EXPECT_EQ(run(60, 1.0 / 20), 0.5f);    // never below half
    EXPECT_EQ(run(200, 1.0 / 60), 0.75f);  // quick again: a step up
    rs.autoRenderScale = false;
    EXPECT_EQ(run(1, 1.0 / 60), 1.0f);
}

TEST_F(RenderTest, UiQuadsLandOnTheirScaledPixelsAtEveryWindowShape) {
    UiBatch batch;
    auto quad = [&](Rect r, Color c, Rect clip = {}) {
        UiDrawCmd cmd;
        cmd.rect = r;
        cmd.color = c;
        cmd.clip = clip;
        batch.cmds.push_back(cmd);
    };
    quad({{100, 100}, {300, 200}}, Color::red());
    quad({{1180, 620}, {1280, 720}}, Color::green());                        // the top right corner
    quad({{500, 300}, {700, 500}}, {0, 0, 1, 1}, {{500, 300}, {600, 400}});  // clipped to its lower left
    UiDrawCmd pic;  // 2 x 2 picture: red, green on the top row; blue, white below
    pic.image = std::make_shared<Image>(
        Image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}});
    pic.rect = {{800, 400}, {880, 480}};
    batch.cmds.push_back(pic);
    quad({{200, 150}, {250, 400}}, {1, 1, 1, 0.5f});  // drawn last: on top, blended
    renderer_->setUiBatch(&batch);

    for (glm::ivec2 size : {glm::ivec2{1280, 720}, {640, 360}, {1280, 960}, {1920, 720}}) {
        display_->resize(size.x, size.y);
        Image img = frame();
        ASSERT_EQ(img.width, size.x);
        UiSpace s = renderer_->uiSpace();
        EXPECT_FLOAT_EQ(renderer_->uiScale(), std::min(size.x / 1280.0f, size.y / 720.0f));
        auto at = [&](float x, float y) {  // a UI point to the picture's pixel
            Vec2 d = s.uiToDrawable({x, y});
            return pixel(img, std::min(int(d.x), size.x - 1), std::min(int(size.y - d.y), size.y - 1));
        };
        std::string where = std::to_string(size.x) + "x" + std::to_string(size.y);
        EXPECT_TRUE(near(at(110, 110), {255, 0, 0}, 1)) << where;
        EXPECT_TRUE(near(at(295, 195), {255, 0, 0}, 1)) << where;
        EXPECT_TRUE(near(at(305, 150), {0, 0, 0}, 1)) << where;
        EXPECT_TRUE(near(at(1275, 715), {0, 255, 0}, 1)) << where;
        EXPECT_TRUE(near(at(1170, 715), {0, 0, 0}, 1)) << where;
        EXPECT_TRUE(near(at(550, 350), {0, 0, 255}, 1)) << where;
        EXPECT_TRUE(near(at(650, 350), {0, 0, 0}, 1)) << where;  // clipped away
        EXPECT_TRUE(near(at(550, 450), {0, 0, 0}, 1)) << where;
        EXPECT_TRUE(near(at(805, 475), {255, 0, 0}, 1)) << where;  // the picture's top left is up
        EXPECT_TRUE(near(at(875, 475), {0, 255, 0}, 1)) << where;
        EXPECT_TRUE(near(at(805, 405), {0, 0, 255}, 1)) << where;
        EXPECT_TRUE(near(at(875, 405), {255, 255, 255}, 1)) << where;
        EXPECT_TRUE(near(at(225, 175), {255, 128, 128}, 2)) << where;
        EXPECT_TRUE(near(at(225, 300), {128, 128, 128}, 2)) << where;
        Vec2 p = renderer_->windowToUi({110 * s.scale, size.y - 110 * s.scale});
        EXPECT_NEAR(p.x, 110, 0.01) << where;
        EXPECT_NEAR(p.y, 110, 0.01) << where;
        EXPECT_EQ(renderer_->stats().uiQuads, 5);
    }
}

TEST_F(RenderTest, AsynchronousCaptureLandsSomeFramesLaterComplete) {
    TempFolder dir;
    camera();
    MeshRenderer* box = flat("Box", {0, 0, 0}, Vec3(2), Color::red());
    const Color colours[] = {Color::red(), Color::green(), {0, 0, 1, 1}, Color::white()};
    auto file = dir / "screenshot.png";
    renderer_->captureToFile(file, 2);
    EXPECT_TRUE(renderer_->capturePending());
    for (int f = 0; f < 3; ++f) {
        EXPECT_FALSE(std::filesystem::exists(file)) << "frame " << f;
        box->material().emission = colours[f];
        frame();
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(renderer_->capturePending());
    auto shot = loadImage(file);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, kW);
    EXPECT_EQ(shot->height, kH);
    EXPECT_TRUE(
        near(pixel(*shot, kW / 2, kH / 2), {0, 0, 255}, 1));  // the third frame: two after the request

    AppServices::setDataFolder(dir.path());  // a bare name goes into the data folder
    renderer_->captureToFile("named.png", 0);
    frame();
    AppServices::setDataFolder({});
    EXPECT_TRUE(std::filesystem::exists(dir / "named.png"));
}

TEST(RenderWindow, TheWindowBackBufferAndAGlesContextRenderAlike) {
    for (GlApi api : {GlApi::Core, GlApi::Es}) {
        DisplayOptions o;
        o.hidden = true;
        o.vsync = false;
        o.api = api;
        auto display = Display::create(o);
        ASSERT_TRUE(display);
        EXPECT_EQ(display->isGles(), api == GlApi::Es);
        EXPECT_EQ(display->drawableSize(), glm::ivec2(1280, 720));
        World w;
        {
            Renderer r(w, *display);
            ASSERT_TRUE(r.ready());
            Node* cam = w.createNode("cam");
            cam->setPosition({0, 0, -5});
            cam->addComponent<Camera>()->backgroundColor = {0, 0, 1, 1};
            w.createNode("Sun")->addComponent<Light>()->node()->setEuler({30, 20, 0});
            auto* box = w.createNode("box")->addComponent<MeshRenderer>("Box", Color::red());
            box->material().setTexture("_BumpMap", Texture::fromImage(Image{1, 1, {128, 128, 255, 255}}));
            w.frame(1.0 / 60);
            Image img = r.captureImage();
            ASSERT_EQ(img.width, 1280);
            EXPECT_TRUE(near(pixel(img, 3, 3), {0, 0, 255}, 0));
            Rgb c = pixel(img, 640, 360);
            EXPECT_GT(c[0], 120);
            EXPECT_LT(c[1], 30);
            display->swap();
        }
    }
}

}  // namespace
}  // namespace th::test
