/*
 * Times the processor's share of the UI: layout and batch filling for an unchanged screen, the
 * same with new text on each label, a raycast, and the baking of a font. The first three build a
 * Screen ahead of the timed loop. Its constructor already runs one layout and one fill, which
 * keeps first-use work out of the figures.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/world.h"
#include "platform/widgets/font.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"
#include "platform/widgets/ui_system.h"

namespace {

// 40 buttons, each a 9-sliced image with a label, in a 5 x 8 grid: a busy game screen.
struct Screen {
    // Members are destroyed in reverse order, so the world outlives the UI system that is
    // installed in it.
    th::World world;
    th::UiSystem ui;
    std::vector<th::Text*> labels;

    Screen() {
        ui.install(world);
        th::Image pic;
        pic.width = pic.height = 32;
        // Four bytes for each of the 32 x 32 pixels, all 255: an opaque white picture.
        pic.rgba.assign(32 * 32 * 4, 255);
        th::ResourceRef<th::Texture> sprite(th::Texture::fromImage(pic, "button"));
        th::Node* canvas = world.createNode("Canvas");
        canvas->addComponent<th::Canvas>();
        for (int i = 0; i < 40; ++i) {
            th::Node* b = world.createNode("Button" + std::to_string(i), canvas);
            // Column i % 5 and row i / 5: button 7 is in column 2, row 1, at x = 630 and y = 145.
            // The steps of 250 and 85 leave gaps of 20 and 15 between buttons of 230 x 70.
            b->setPosition({130.0f + float(i % 5) * 250, 60.0f + float(i / 5) * 85, 0});
            b->addComponent<th::UiRect>()->size = {230, 70};
            auto* img = b->addComponent<th::UiImage>();
            img->setSprite(sprite);
            img->sliced = {8, 8, 8, 8};
            b->addComponent<th::Button>();
            th::Node* l = world.createNode("Label", b);
            l->addComponent<th::UiRect>()->size = {210, 60};
            auto* t = l->addComponent<th::Text>();
            t->setText("Kitchen " + std::to_string(i) + ": 3/5");
            t->setAlignment(th::TextAlign::MiddleCenter);
            labels.push_back(t);
        }
        ui.layout();
        ui.fillBatch();
    }
};

void fillBatch40Widgets(benchmark::State& state) {
    Screen s;
    for (auto _ : state) {
        s.ui.layout();
        s.ui.fillBatch();
        // Keeps the compiler from dropping work whose result is not used.
        benchmark::DoNotOptimize(s.ui.batch().cmds.data());
    }
    state.counters["cmds"] = double(s.ui.batch().cmds.size());
}
BENCHMARK(fillBatch40Widgets);

// Every label changes each frame (counters, timers): the text is laid out again.
void fillBatch40WidgetsNewText(benchmark::State& state) {
    Screen s;
    int n = 0;
    for (auto _ : state) {
        // A new number for each pass, so no label is given the text it already has.
        ++n;
        for (th::Text* t : s.labels) t->setText("Coins " + std::to_string(n));
        s.ui.layout();
        s.ui.fillBatch();
        benchmark::DoNotOptimize(s.ui.batch().cmds.data());
    }
}
BENCHMARK(fillBatch40WidgetsNewText);

void raycast40Widgets(benchmark::State& state) {
    Screen s;
    for (auto _ : state) benchmark::DoNotOptimize(s.ui.raycast({640, 360}));
}
BENCHMARK(raycast40Widgets);

// The first use of a face at a size bakes its atlas (once per process).
void bakeDejaVu48(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(th::bakeFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 48, 2));
}
BENCHMARK(bakeDejaVu48)->Unit(benchmark::kMillisecond);

}  // namespace
