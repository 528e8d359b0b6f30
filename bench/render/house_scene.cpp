/*
 * Builds one fixed house in two forms at once: nodes with mesh renderers in the given world, and a
 * list of mesh kind, matrix and colour for a caller that draws without the engine. A local helper
 * in buildHouse writes both, so the two stay in step. The textures are computed here and shared
 * between nodes, and a camera, a sun and UI quads complete the scene. Nothing is random, so the
 * layout is the same on every call. The lists in House are appended to and not cleared, so pass an
 * empty one.
 */
#include "house_scene.h"

#include <cmath>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_data.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

namespace bench {
namespace {

using th::Color;
using th::Vec3;

// Squares are 16 pixels wide, so size 128 gives 8 by 8 of them, starting with b at pixel (0, 0).
// Colour components must lie in 0 to 1 to fit a byte; the fraction is cut off and the alpha of a
// and b is ignored.
th::Image checker(int size, th::Color a, th::Color b) {
    th::Image img;
    img.width = img.height = size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const Color& c = ((x / 16 + y / 16) % 2) ? a : b;
            img.rgba.insert(img.rgba.end(),
                            {std::uint8_t(c.r * 255), std::uint8_t(c.g * 255), std::uint8_t(c.b * 255), 255});
        }
    return img;
}

th::Image bumps(int size) {
    th::Image img;
    img.width = img.height = size;
    // The bytes hold slopes rather than colours, so they are marked linear.
    img.linear = true;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Each slope swings between -0.4 and 0.4 about every 16 pixels, which puts the red and
            // green bytes between about 77 and 178.
            float a = std::sin(float(x) * 0.4f) * 0.4f, b = std::sin(float(y) * 0.4f) * 0.4f;
            img.rgba.insert(img.rgba.end(),
                            {std::uint8_t(128 + a * 127), std::uint8_t(128 + b * 127), 230, 255});
        }
    return img;
}

}  // namespace

void buildHouse(th::World& w, House& house) {
    auto floorTex = th::Texture::fromImage(checker(128, {0.7f, 0.55f, 0.4f, 1}, {0.6f, 0.45f, 0.32f, 1}));
    auto wallTex = th::Texture::fromImage(checker(128, {0.9f, 0.88f, 0.82f, 1}, {0.85f, 0.83f, 0.78f, 1}));
    auto wallBump = th::Texture::fromImage(bumps(128));

    auto add = [&](const char* mesh, Vec3 pos, Vec3 scale, Color color, std::shared_ptr<th::Texture> tex = {},
                   std::shared_ptr<th::Texture> bump = {}) {
        th::Node* n = w.createNode(mesh);
        n->setPosition(pos);
        n->setLocalScale(scale);
        auto* r = n->addComponent<th::MeshRenderer>(mesh, color);
        if (tex) r->material().setTexture("_MainTex", tex);
        if (bump) r->material().setTexture("_BumpMap", bump);
        // worldMatrix() is read after position and scale are set, and the copy does not follow
        // later moves of the node. The mesh name must be one that meshKindFromName knows, since
        // the result is dereferenced unchecked.
        house.placements.push_back({int(*th::meshKindFromName(mesh)), n->worldMatrix(), color});
        return n;
    };

    // 4 x 3 rooms of 4 x 4 m: a floor tile per room, walls between them, furniture inside.
    int boxes = 0;
    for (int rx = 0; rx < 4; ++rx)
        for (int rz = 0; rz < 3; ++rz) {
            // Centre of the room's floor tile, from (-8, -6) to (4, 2). Each room brings only its
            // low-x and low-z walls, so neighbours share one and the sides at x = 6 and z = 4 stay
            // open.
            Vec3 o(float(rx) * 4 - 8, 0, float(rz) * 4 - 6);
            add("Box", o + Vec3(0, -0.05f, 0), {4, 0.1f, 4}, Color::white(), floorTex), ++boxes;
            add("Box", o + Vec3(-2, 1.4f, 0), {0.1f, 2.8f, 4}, Color::white(), wallTex, wallBump), ++boxes;
            add("Box", o + Vec3(0, 1.4f, -2), {4, 2.8f, 0.1f}, Color::white(), wallTex, wallBump), ++boxes;
            for (int i = 0; i < 21; ++i, ++boxes) {
                // Steps of about 137.5 degrees spread the boxes round a ring of radius 1.3 without
                // lining them up.
                float a = float(i) * 2.399f;
                Vec3 p = o + Vec3(std::cos(a) * 1.3f, 0.25f + 0.2f * float(i % 3), std::sin(a) * 1.3f);
                add("Box", p, {0.5f + 0.1f * float(i % 4), 0.5f, 0.4f},
                    {0.4f + 0.05f * float(i % 7), 0.35f, 0.3f, 1});
            }
        }
    // The rooms give 12 * 24 = 288 boxes, so this adds 12 small ones near the ceiling.
    for (; boxes < 300; ++boxes)
        add("Box", {float(boxes % 10) - 5, 2.75f, float(boxes / 10 % 10) - 5}, {0.3f, 0.1f, 0.3f},
            Color::white());
    for (int i = 0; i < 22; ++i)
        add("Sphere", {float(i % 11) * 1.4f - 7, 0.8f, float(i / 11) * 5 - 3}, Vec3(0.4f),
            {0.8f, 0.2f, 0.2f, 1});
    for (int i = 0; i < 30; ++i)
        add("Cylinder", {float(i % 10) * 1.5f - 7, 0.4f, float(i / 10) * 3 - 4.5f}, {0.3f, 0.8f, 0.3f},
            {0.2f, 0.5f, 0.3f, 1});
    for (int i = 0; i < 10; ++i)
        add("Capsule", {float(i) * 1.5f - 7, 0.9f, 1.5f}, Vec3(0.35f), {0.9f, 0.8f, 0.3f, 1});
    for (int i = 0; i < 38; ++i) {
        // Raised by 0.01 so the patch does not share a plane with the floor's top at y = 0. Odd
        // patches are translucent and cast no shadow.
        th::Node* patch = add("Plane", {float(i % 8) * 2 - 7, 0.01f, float(i / 8) * 2.5f - 5.5f},
                              {0.8f, 1, 0.8f}, {0.35f, 0.28f, 0.15f, i % 2 ? 0.6f : 1.0f});
        if (i % 2) patch->getComponent<th::MeshRenderer>()->castShadows = false;
    }

    house.camera = w.createNode("Main Camera");
    house.camera->setTag("MainCamera");
    house.camera->setPosition({-7, 1.6f, -5.5f});
    house.camera->setEuler({12, 50, 0});
    house.camera->addComponent<th::Camera>();
    th::Node* sun = w.createNode("Sun");
    sun->setEuler({50, -30, 0});
    sun->addComponent<th::Light>();
    // Nodes are named after their mesh, so this lookup needs the spheres to exist already.
    house.mover = w.findNode("Sphere");

    for (int i = 0; i < 40; ++i) {
        th::UiDrawCmd cmd;
        // Ten quads per row with 20 pixel gaps; the last ends at (1220, 240), inside a 1280 x 720
        // view.
        float x = float(i % 10) * 120 + 40, y = float(i / 10) * 60 + 20;
        cmd.rect = {{x, y}, {x + 100, y + 40}};
        cmd.color = {0.2f, 0.3f, 0.4f, 0.8f};
        if (i % 4 == 0) cmd.image = floorTex->constImage();
        house.ui.cmds.push_back(cmd);
    }
}

}  // namespace bench
