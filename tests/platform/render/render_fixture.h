#pragma once
// A world drawn by a real Renderer into an offscreen target (llvmpipe). One display per test suite;
// each test gets a fresh world and renderer.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/display.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"

namespace th::test {

using Rgb = std::array<int, 3>;

inline Rgb pixel(const Image& img, int x, int y) {  // x from the left, y from the top
    const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

inline ::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tolerance = 3) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << "), want (" << want[0] << ", "
                   << want[1] << ", " << want[2] << ") +-" << tolerance;
    return ::testing::AssertionSuccess();
}

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        DisplayOptions o;
        o.offscreenTarget = true;
        o.vsync = false;
        display_ = Display::create(o).release();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(display_, nullptr) << "no GL context";
        display_->resize(1280, 720);
        world_ = std::make_unique<World>();
        renderer_ = std::make_unique<Renderer>(*world_, *display_);
        ASSERT_TRUE(renderer_->ready());
    }
    void TearDown() override {
        renderer_.reset();
        world_.reset();
    }

    // Renders one frame and reads it back.
    Image frame() {
        world_->frame(1.0 / 60.0);
        return renderer_->captureImage();
    }

    // A camera at pos looking along +z, tagged as the main camera.
    Camera* camera(Vec3 pos = {0, 0, -5}, Color background = {0, 0, 0, 1}) {
        Node* n = world_->createNode("Main Camera");
        n->setTag("MainCamera");
        n->setPosition(pos);
        auto* c = n->addComponent<Camera>();
        c->backgroundColor = background;
        return c;
    }

    // A shape that shows exactly `color`: black base (no light reflected) plus the colour as emission.
    MeshRenderer* flat(const char* mesh, Vec3 pos, Vec3 scale, Color color, float alpha = 1) {
        Node* n = world_->createNode(mesh);
        n->setPosition(pos);
        n->setLocalScale(scale);
        auto* r = n->addComponent<MeshRenderer>(mesh, Color{0, 0, 0, alpha});
        r->material().emission = color;
        r->material().smoothness = 0;  // no highlight either
        return r;
    }

    static Display* display_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Renderer> renderer_;
};

inline Display* RenderTest::display_ = nullptr;

}  // namespace th::test
