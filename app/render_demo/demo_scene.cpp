/*
 * Fills a world with a furnished room, its camera and light, some moving effects and a UI tree.
 * Textures are made first because several materials and a UI image use them. Solid pieces go
 * through one helper that returns the renderer, on which the caller then sets the material. The
 * demo's main loop finds the camera and the particle node by name, so those names are part of the
 * contract.
 */
#include "demo_scene.h"

#include <cmath>

#include "demo_art.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/texture.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/joystick.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"

namespace demo {
namespace {

using th::Color;
using th::Vec3;

// Hands back the renderer rather than the node, since callers mostly go on to change the material;
// the node stays reachable through it.
th::MeshRenderer* shape(th::World& w, const char* name, const char* mesh, Vec3 pos, Vec3 scale, Color color,
                        Vec3 euler = Vec3(0.0f)) {
    th::Node* n = w.createNode(name);
    n->setPosition(pos);
    n->setLocalScale(scale);
    n->setLocalEuler(euler);
    auto* r = n->addComponent<th::MeshRenderer>(mesh, color);
    return r;
}

}  // namespace

// The demo calls this once, after the UI system and the renderer are attached to the world and
// before the first frame. It adds nodes without looking for earlier ones, so a second call would
// build a second room.
void build(th::World& w, Scene& scene) {
    // The colour and normal maps of a surface are made at the same size from the same layout, so
    // the bumps fall on the drawn joints.
    auto bricks = th::Texture::fromImage(brickColor(256), "demo/bricks");
    auto brickBump = th::Texture::fromImage(brickNormal(256), "demo/bricks_normal");
    auto planks = th::Texture::fromImage(plankColor(256), "demo/planks");
    auto plankBump = th::Texture::fromImage(plankNormal(256), "demo/planks_normal");
    auto blot = th::Texture::fromImage(dirtBlot(128), "demo/dirt");

    // The interactive loop looks this node up by name to turn and move it.
    th::Node* cam = w.createNode("Main Camera");
    cam->setTag("MainCamera");
    cam->setPosition({0.4f, 1.65f, -3.6f});
    // A positive pitch looks down, so the view starts tilted 14 degrees towards the floor.
    cam->setEuler({14, -4, 0});
    cam->addComponent<th::Camera>()->backgroundColor = {0.62f, 0.74f, 0.86f, 1};

    th::Node* sun = w.createNode("Sun");
    sun->setEuler({50, -32, 0});
    auto* light = sun->addComponent<th::Light>();
    light->intensity = 1.05f;
    // A fairly strong ambient keeps faces turned away from the sun from going black.
    light->ambient = {0.56f, 0.56f, 0.60f, 1};

    // The room: 8 x 8 floor, walls 2.8 high on the left, right and far side.
    auto* floor = shape(w, "Floor", "Box", {0, -0.05f, 2}, {8, 0.1f, 8}, {1, 1, 1, 1});
    // The slab is 0.1 thick and centred at -0.05, so its top is at y = 0, the level the furniture
    // stands on.
    floor->material().setTexture("_MainTex", planks);
    floor->material().setTexture("_BumpMap", plankBump);
    floor->material().tiling = {3, 3};
    floor->material().smoothness = 0.45f;

    // Centred at half its height, the wall stands on the floor. Being 0.2 thick, it has its near
    // face at z = 5.9.
    auto* back = shape(w, "Back Wall", "Box", {0, 1.4f, 6}, {8, 2.8f, 0.2f}, {1, 1, 1, 1});
    back->material().setTexture("_MainTex", bricks);
    back->material().setTexture("_BumpMap", brickBump);
    // The wall is 8 by 2.8, so 4 by 1.4 repeats make each repeat 2 by 2 units and leave the bricks
    // unstretched.
    back->material().tiling = {4, 1.4f};
    back->material().smoothness = 0.1f;
    shape(w, "Left Wall", "Box", {-4, 1.4f, 2}, {0.2f, 2.8f, 8}, {0.86f, 0.84f, 0.78f, 1});
    shape(w, "Right Wall", "Box", {4, 1.4f, 2}, {0.2f, 2.8f, 8}, {0.78f, 0.84f, 0.88f, 1});
    // The strip spans x from 3.83 to 3.89, just short of the right wall's face at 3.9, so the two
    // surfaces do not coincide.
    shape(w, "Skirting", "Box", {3.86f, 0.06f, 2}, {0.06f, 0.12f, 8}, {0.95f, 0.95f, 0.93f, 1});

    // Furniture-like primitives. The red ball sits on the +x side, the blue one on -x.
    shape(w, "Table", "Box", {1.6f, 0.4f, 3.2f}, {1.4f, 0.8f, 0.8f}, {0.55f, 0.38f, 0.24f, 1}, {0, 20, 0});
    // The table top is at 0.8 and the ball's radius is 0.25, so a centre at 1.05 rests it on the
    // table. Change the table's height and this has to follow.
    shape(w, "Red Ball", "Sphere", {1.6f, 1.05f, 3.2f}, Vec3(0.5f), {0.85f, 0.12f, 0.1f, 1})
        ->material()
        .smoothness = 0.8f;
    shape(w, "Blue Ball", "Sphere", {-1.8f, 0.35f, 2.2f}, Vec3(0.7f), {0.15f, 0.3f, 0.85f, 1})
        ->material()
        .smoothness = 0.6f;
    shape(w, "Bin", "Cylinder", {-2.8f, 0.35f, 4.6f}, {0.5f, 0.7f, 0.5f}, {0.3f, 0.6f, 0.35f, 1});
    shape(w, "Pillar", "Capsule", {-0.6f, 0.6f, 4.8f}, {0.5f, 0.6f, 0.5f}, {0.92f, 0.78f, 0.35f, 1});
    shape(w, "Crate", "Box", {2.9f, 0.3f, 1.2f}, Vec3(0.6f), {0.72f, 0.6f, 0.42f, 1}, {0, -15, 0});

    // A translucent dirt patch on the floor and a pane of tinted glass.
    auto* dirt = shape(w, "Dirt", "Plane", {-0.4f, 0.005f, 1.2f}, {1.6f, 1, 1.6f}, {1, 1, 1, 0.85f});
    // The patch lies 0.005 above the floor's top; at the same height the two surfaces would
    // flicker against each other.
    dirt->material().setTexture("_MainTex", blot);
    dirt->castShadows = false;
    // The pane is mostly see-through, with alpha 0.35, so like the dirt it is kept out of the
    // shadows.
    shape(w, "Glass", "Quad", {-2.6f, 1.1f, 1.6f}, {1.2f, 1.2f, 1}, {0.5f, 0.8f, 0.9f, 0.35f}, {0, -60, 0})
        ->castShadows = false;

    // A swinging lamp: an animator on a small sphere.
    auto* lamp = shape(w, "Lamp", "Sphere", {0.6f, 2.2f, 4.2f}, Vec3(0.22f), {1, 0.95f, 0.8f, 1});
    // Emission adds light of the lamp's own colour to its surface, so it looks lit whatever the
    // sun does.
    lamp->material().emission = {0.7f, 0.65f, 0.45f, 1};
    auto* anim = lamp->node()->addComponent<th::Animator>();
    anim->positionAmplitude = {0.3f, 0, 0};
    anim->period = 2;

    // A particle burst over the patch.
    th::Node* fx = w.createNode("Sparkle");
    // The P key in the main loop finds this node by name and expects a particle system on it.
    fx->setPosition({-0.4f, 0.1f, 1.2f});
    auto* ps = fx->addComponent<th::ParticleSystem>();
    ps->color = {0.85f, 0.95f, 1.0f, 0.9f};
    ps->count = 40;
    ps->speed = 2.2f;
    ps->size = 0.09f;
    // Started here so that a screenshot run, which reads no keys, has set off the burst too.
    ps->play();

    // A line graph on the brick wall.
    th::Node* graph = w.createNode("Graph");
    auto* line = graph->addComponent<th::LineRenderer>();
    line->width = 0.05f;
    line->color = {1.0f, 0.85f, 0.1f, 1};
    // Six points one unit apart, from x = -2.5 to 2.5, with heights between 0.9 and 1.9; i = 1
    // gives about 1.88. At z = 5.85 the line is 0.05 in front of the wall's face, so the bricks do
    // not hide it.
    for (int i = 0; i < 6; ++i)
        line->positions.push_back({-2.5f + float(i), 1.4f + 0.5f * std::sin(float(i) * 1.3f), 5.85f});

    // UI, with the real widgets: a panel with a label, an image, a button and a toggle, and the
    // on-screen joystick in the bottom left.
    th::Node* canvas = w.createNode("Canvas");
    canvas->addComponent<th::Canvas>();
    auto widget = [](const char* name, th::Node* parent, th::Vec2 pos, th::Vec2 size) {
        return th::createUiNode(*parent, name, pos, size);
    };
    th::Node* panel = widget("Panel", canvas, {200, 610}, {360, 180});
    panel->addComponent<th::UiImage>()->setColor({0.08f, 0.1f, 0.14f, 0.75f});
    auto* label = widget("Label", panel, {30, 50}, {280, 50})->addComponent<th::Text>();
    label->setText("Tidyholm renderer demo");
    label->setFontSize(24);
    label->setColor(th::Color::white());
    auto* icon = widget("Icon", panel, {-140, 50}, {44, 44})->addComponent<th::UiImage>();
    // The icon reuses the wall's brick texture, so no further picture is made for it.
    icon->setSprite(th::ResourceRef<th::Texture>(bricks));
    th::Node* button = widget("Button", panel, {-70, -30}, {180, 60});
    button->addComponent<th::UiImage>()->setColor({0.25f, 0.65f, 0.85f, 1});
    button->addComponent<th::Button>();
    auto* caption = widget("Caption", button, {0, 0}, {180, 60})->addComponent<th::Text>();
    caption->setText("Button");
    caption->setFontSize(24);
    caption->setColor(th::Color::white());
    // The caption is as large as the button, so centring the text within it also centres it on the
    // button.
    caption->setAlignment(th::TextAlign::MiddleCenter);
    th::Node* toggle = widget("Toggle", panel, {110, -30}, {60, 60});
    toggle->addComponent<th::UiImage>()->setColor({0.9f, 0.92f, 0.95f, 1});
    th::Node* check = widget("Check", toggle, {0, 0}, {40, 40});
    check->addComponent<th::UiImage>()->setColor({0.35f, 0.8f, 0.45f, 1});
    auto* t = toggle->addComponent<th::Toggle>();
    // The check mark is assigned before the state, so it is already in place when the toggle is
    // switched on.
    t->graphic = check;
    t->setIsOnWithoutNotify(true);
    th::Node* stick = widget("Joystick", canvas, {150, 150}, {200, 200});
    stick->addComponent<th::UiImage>()->setColor({1, 1, 1, 0.35f});
    th::Node* handle = widget("Handle", stick, {0, 0}, {90, 90});
    handle->addComponent<th::UiImage>()->setColor({1, 1, 1, 0.85f});
    // The handle is a child of the stick's own node, so it moves with the stick, and {0, 0} is its
    // resting place.
    stick->addComponent<th::Joystick>()->handle = handle;
    (void)scene;
}

}  // namespace demo
