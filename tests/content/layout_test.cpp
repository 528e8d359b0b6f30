// The real interface on every screen shape a player brings: phones of 20:9, 19.5:9 and 16:9 (with a
// notch and a gesture bar), and 4:3 tablets. A script walks the game through its menus, panels, intro
// and HUD; at each stop every shown UI element must lie inside the screen (controls and text inside
// the safe area) or wholly off it (parked), no two texts overlap, no control is too small for a thumb,
// and full-screen backgrounds cover the screen. Set TH_LAYOUT_SHOTS=DIR to also save each stop as a
// PNG under DIR (it then renders off screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "game/game_types.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/render/screen.h"
#include "platform/services/app_services.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/portrait_guard.h"
#include "platform/widgets/scroll.h"
#include "platform/widgets/selectable.h"
#include "world/houses.h"

namespace content_test {
namespace {

using th::Node;
using th::Rect;
using th::Vec2;

struct Shape {
    const char* name;
    int width, height;
    th::Insets safe;  // screen pixels
};

std::string str(Vec2 v) {
    return "(" + std::to_string(int(std::lround(v.x))) + ", " + std::to_string(int(std::lround(v.y))) + ")";
}
std::string str(const Rect& r) { return str(r.min) + "-" + str(r.max); }

bool inside(const Rect& r, const Rect& area, float slack = 0.5f) {
    return r.min.x >= area.min.x - slack && r.min.y >= area.min.y - slack && r.max.x <= area.max.x + slack &&
           r.max.y <= area.max.y + slack;
}
bool overlaps(const Rect& a, const Rect& b, float slack = 0.5f) {
    return a.min.x < b.max.x - slack && b.min.x < a.max.x - slack && a.min.y < b.max.y - slack &&
           b.min.y < a.max.y - slack;
}

// Checks the interface at each `screenshot NAME` of the script.
class LayoutApp : public th::App {
public:
    using App::App;
    std::vector<std::string> problems;
    std::vector<std::string> stops;
    std::filesystem::path shots;

    bool screenshot(const std::string& stop, std::string& error) override {
        stops.push_back(stop);
        if (stop == "room-done") showPrompt("Click to throw away");  // as when looking at a bag
        check(stop);
        if (!shots.empty()) return App::screenshot((shots / (stop + ".png")).string(), error);
        return true;
    }

private:
    void showPrompt(const std::string& s) {
        Node* prompt = world().findByPath("/Canvas/Prompt");
        Node* label = world().findByPath("/Canvas/Prompt/Text");
        if (!prompt || !label || !label->getComponent<th::Text>())
            return problems.push_back("no prompt to show");
        label->getComponent<th::Text>()->setText(s);
        prompt->setActive(true);
    }

    struct Item {
        Node* node;
        Rect rect;
        bool control, text, background, opaque;
    };

    // The HUD where thumbs and eyes expect it: each piece within reach units of its corner.
    void checkCorners(const std::string& stop, const Rect& safe) {
        struct Corner {
            const char* path;
            Vec2 corner;  // 0 or 1 per axis: which edge of the safe area
        };
        const float reach = 80;
        for (Corner c :
             {Corner{"/Canvas/Joystick Panel/Joystick", {0, 0}}, Corner{"/Canvas/Top Panel/Coins", {0, 1}},
              Corner{"/Canvas/Top Panel/Tab Button", {1, 1}}, Corner{"/Canvas/Tools/Hand Button", {1, 0}}}) {
            Node* n = world().findByPath(c.path);
            if (!n || !n->shown()) {
                problems.push_back(stop + ": " + c.path + " is not shown");
                continue;
            }
            Rect r = th::uiRectOf(*n);
            Vec2 gap{c.corner.x ? safe.max.x - r.max.x : r.min.x - safe.min.x,
                     c.corner.y ? safe.max.y - r.max.y : r.min.y - safe.min.y};
            // The hand button sits mid-way up the tool column, so only its edge is held to.
            if (std::string(c.path).find("Hand") != std::string::npos) gap.y = 0;
            if (gap.x < -0.5f || gap.y < -0.5f || gap.x > reach || gap.y > 2 * reach)
                problems.push_back(stop + ": " + c.path + " " + str(r) + " is not at its corner of " +
                                   str(safe));
        }
    }

    void collect(Node& n, bool clipped, Rect clip, std::vector<Item>& out) {
        if (!n.shown()) return;
        if (viewports_.count(&n)) {
            Rect r = th::uiRectOf(n);
            clip = clipped ? th::intersect(clip, r) : r;
            clipped = true;
        }
        for (const auto& c : n.components()) {
            auto* g = th::componentOf<th::Graphic>(*c);
            if (!g || !g->enabled()) continue;
            Rect r = g->rect();
            auto* text = th::componentOf<th::Text>(*c);
            if (text) {
                if (text->text().empty() || text->color().a <= 0.01f) continue;
                r = inkOf(*text);
            } else if (g->color().a <= 0.01f) {
                continue;  // an invisible touch area
            }
            if (clipped) r = th::intersect(clip, r);
            if (!th::hasArea(r)) continue;
            auto* rect = th::componentOf<th::UiRect>(n);
            bool stretched = rect && rect->anchorMin == Vec2(0.0f) && rect->anchorMax == Vec2(1.0f) &&
                             rect->size == th::UiSpace::kReference;
            bool control = n.getComponent<th::Selectable>() && g->raycastTarget();
            out.push_back({&n, r, control, text != nullptr, stretched, !text && g->color().a >= 0.99f});
        }
        for (std::size_t i = 0; i < n.childCount(); ++i) collect(*n.child(i), clipped, clip, out);
    }

    static Rect inkOf(th::Text& t) {
        const th::TextLayout* l = t.layout();
        Rect box = t.rect();
        if (!l || l->quads.empty()) return {};
        Vec2 s = glm::abs(Vec2(t.node()->lossyScale()));
        Rect ink{Vec2(1e9f), Vec2(-1e9f)};
        for (const auto& q : l->quads) {
            ink.min = glm::min(ink.min, box.min + q.rect.min * s);
            ink.max = glm::max(ink.max, box.min + q.rect.max * s);
        }
        return ink;
    }

    void check(const std::string& stop) {
        const th::UiSpace& space = screen().space();
        Rect screenRect = space.canvasRect(), safe = space.safeRect();
        // 7 mm on a 6.5-inch phone: 48 px at 1080 px, in UI units for this screen.
        float minControl = 48.0f * std::min(space.drawable.x, space.drawable.y) / 1080.0f / space.scale;
        viewports_.clear();
        world().forEachNode([&](Node& n) {
            if (auto* v = n.getComponent<th::ScrollView>()) viewports_.insert(v->viewportNode());
            return true;
        });
        // The root canvases in drawing order; what an opaque full-screen background covers is not seen.
        std::vector<th::Canvas*> canvases;
        world().forEachNode([&](Node& n) {
            if (auto* c = n.getComponent<th::Canvas>();
                c && n.shown() && !(n.parent() && n.parent()->getComponentInParent<th::Canvas>()))
                canvases.push_back(c);
            return true;
        });
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
        std::vector<Item> items;
        for (th::Canvas* c : canvases) collect(*c->node(), false, {}, items);
        for (std::size_t i = items.size(); i-- > 0;)
            if (items[i].background && items[i].opaque && inside(screenRect, items[i].rect)) {
                items.erase(items.begin(), items.begin() + std::ptrdiff_t(i));
                break;
            }
        // Likewise a text under a later opaque card (a dialog over a panel) is not seen.
        for (std::size_t i = 0; i < items.size();) {
            bool covered = false;
            for (std::size_t j = i + 1; j < items.size() && !covered; ++j)
                covered = items[i].text && items[j].opaque && inside(items[i].rect, items[j].rect, 0);
            if (covered)
                items.erase(items.begin() + std::ptrdiff_t(i));
            else
                ++i;
        }
        if (stop == "hud") checkCorners(stop, safe);

        auto report = [&](const Item& it, const std::string& what) {
            problems.push_back(stop + ": " + it.node->path() + " " + str(it.rect) + " " + what);
        };
        for (const Item& it : items) {
            bool parked = !overlaps(it.rect, screenRect);
            if (it.background) {
                if (!inside(screenRect, it.rect)) report(it, "does not cover the screen " + str(screenRect));
            } else if (parked) {
                continue;
            } else if (!inside(it.rect, screenRect)) {
                report(it, "sticks out of the screen " + str(screenRect));
            } else if ((it.control || it.text) && !inside(it.rect, safe)) {
                report(it, "is outside the safe area " + str(safe));
            }
            Vec2 size = it.rect.max - it.rect.min;
            if (it.control && !parked && std::min(size.x, size.y) < minControl - 0.5f)
                report(it, "is smaller than a fingertip (" + std::to_string(int(minControl)) + " units)");
        }
        // Two texts overlap where both are seen: not where a card drawn between them hides the first.
        auto hiddenBetween = [&](std::size_t i, std::size_t j, const Rect& where) {
            for (std::size_t k = i + 1; k < j; ++k)
                if (items[k].opaque && inside(where, items[k].rect, 0)) return true;
            return false;
        };
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j)
                if (items[i].text && items[j].text && overlaps(items[i].rect, items[j].rect) &&
                    overlaps(items[i].rect, screenRect) &&
                    !hiddenBetween(i, j, th::intersect(items[i].rect, items[j].rect)))
                    report(items[i],
                           "overlaps the text of " + items[j].node->path() + " " + str(items[j].rect));
    }

    std::set<const Node*> viewports_;
};

// Every stop of the tour, as a player reaches it from a fresh start with one email waiting; at
// room-done the completion notice rests while the action prompt shows.
const char* kTour = R"(wait 0.5
store-set "Email Sprite Index0" int 3
store-set "Email House Index0" int 0
store-set "Email Body0" string "Oskar Dahl/Old family home/The old family home has been empty for years.  Dust, mould and cracks everywhere."
screenshot main-menu
press "/Canvas/Main Menu/Buttons/Settings"
wait 0.3
screenshot settings
press /Canvas/Settings/Restart
wait 0.3
screenshot restart-confirmation
press "/Canvas/Restart Confirmation/Card/Cancel"
wait 0.3
press /Canvas/Settings/Back
wait 0.3
press "/Canvas/Main Menu/Buttons/Quit"
wait 0.3
screenshot exit-confirmation
press "/Canvas/Exit Confirmation/No"
press "/Canvas/Main Menu/Buttons/Play"
frames 2
screenshot intro-start
wait 4
screenshot intro
press /Canvas/Intro/Backdrop/Card/Start
frames 2
screenshot loading
wait 1
screenshot tutorial
press "/Canvas/Tutorial Overlay/Skip"
wait 1
screenshot hud
call type:rayCastSript IsAllTaskCompleted "Hall"
wait 1.5
screenshot room-done
wait 2
press "/Canvas/Top Panel/Progress"
wait 0.3
screenshot task-list
press "/Canvas/Top Panel/Progress"
key tap Escape
wait 0.3
screenshot pause
press /Canvas/Pause/Settings
wait 0.3
screenshot settings-in-game
press /Canvas/Settings/Back
wait 0.3
press /Canvas/Pause/Resume
frames 2
screenshot advert
wait 3
press "/Canvas/Top Panel/Tab Button"
wait 0.3
screenshot tab-screen
press "/Canvas/Tab Screen/Email Button"
wait 0.3
screenshot emails
press "/Canvas/Emails/List/Viewport/Content/#0/Open"
wait 0.3
screenshot opened-email
press "/Canvas/Opened Email/Back"
wait 0.3
press /Canvas/Emails/Back
press "/Canvas/Tab Screen/Close"
wait 0.3
call type:rayCastSript getBucket
wait 0.3
screenshot bucket-confirmation
press "/Canvas/Bucket Confirmation/Buy"
wait 0.3
screenshot coins-popup
wait 3
call type:rayCastSript OpanRatePanel
wait 1
screenshot rating
)";

class Layout : public ::testing::TestWithParam<Shape> {};

TEST_P(Layout, EveryStopFitsTheScreen) {
    const Shape& shape = GetParam();
    th::Log::setEcho(false);
    th::registerEngineTypes();
    game::registerGameTypes();
    th::AppServices::clearQuitRequest();
    th::AppOptions o;
    o.headless = true;
    o.contentDir = TH_CONTENT_DIR;
    o.width = shape.width;
    o.height = shape.height;
    if (shape.safe.left + shape.safe.top + shape.safe.right + shape.safe.bottom > 0) o.safeArea = shape.safe;
    const char* shots = std::getenv("TH_LAYOUT_SHOTS");
    o.render = shots != nullptr;
    o.dataDir = std::filesystem::temp_directory_path() /
                ("th_layout_" + std::string(shape.name) + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(o.dataDir);
    {
        LayoutApp app(o, th::installHouseExpander);
        if (shots) {
            app.shots = std::filesystem::path(shots) / shape.name;
            std::filesystem::create_directories(app.shots);
        }
        std::istringstream script(kTour);
        std::ostringstream out;
        EXPECT_EQ(app.runScript(script, out), 0) << out.str();
        EXPECT_EQ(app.stops.size(), 20u) << out.str();
        for (const std::string& p : app.problems) ADD_FAILURE() << shape.name << " " << p;
    }
    std::filesystem::remove_all(o.dataDir);
    th::AppServices::clearQuitRequest();
}

// The game run headless at a shape, left for the test to drive on: after the script the world lives on.
struct GameRun {
    th::AppOptions options;
    std::unique_ptr<LayoutApp> app;
    std::string out;
    GameRun(int width, int height, const char* script) {
        th::Log::setEcho(false);
        th::registerEngineTypes();
        game::registerGameTypes();
        th::AppServices::clearQuitRequest();
        options.headless = true;
        options.contentDir = TH_CONTENT_DIR;
        options.width = width;
        options.height = height;
        options.dataDir =
            std::filesystem::temp_directory_path() / ("th_layout_run_" + std::to_string(::getpid()));
        std::filesystem::remove_all(options.dataDir);
        app = std::make_unique<LayoutApp>(options, th::installHouseExpander);
        std::istringstream in(script);
        std::ostringstream os;
        status = app->runScript(in, os);
        out = os.str();
    }
    ~GameRun() {
        app.reset();
        std::filesystem::remove_all(options.dataDir);
        th::AppServices::clearQuitRequest();
    }
    int status = -1;
    Node* at(const char* path) const { return app->world().findByPath(path); }
};

TEST(ScreenShapes, UprightScreenHoldsTheGameUnderTheTurnYourPhoneScreenUntilTurnedBack) {
    GameRun run(1080, 2400, "wait 0.5\n");
    ASSERT_EQ(run.status, 0) << run.out;
    Node* turn = run.at("/Turn Phone Canvas/Turn Phone");
    ASSERT_TRUE(turn);
    EXPECT_TRUE(turn->shown());
    Node* text = run.at("/Turn Phone Canvas/Turn Phone/Card/Text");
    ASSERT_TRUE(text && text->getComponent<th::Text>());
    EXPECT_EQ(text->getComponent<th::Text>()->text(), "Turn your phone sideways");
    EXPECT_EQ(run.app->world().time().timeScale, 0) << "the game holds still";
    // It covers the whole upright screen, and the game's own canvas draws under it.
    Rect r = th::uiRectOf(*turn->child(0));
    Rect screen = run.app->screen().space().canvasRect();
    EXPECT_TRUE(inside(screen, r)) << str(r);
    EXPECT_GT(run.at("/Turn Phone Canvas")->getComponent<th::Canvas>()->sortOrder,
              run.at("/Canvas")->getComponent<th::Canvas>()->sortOrder);

    // Turned sideways (a phone's rotation, a window resized wider): the game goes on at once, laid out
    // for the new shape.
    double before = run.app->world().time().time;
    run.app->screen().setSize({2400, 1080}, {2400, 1080});
    for (int i = 0; i < 3; ++i) run.app->step();
    EXPECT_FALSE(turn->shown());
    EXPECT_EQ(run.app->world().time().timeScale, 1);
    EXPECT_GT(run.app->world().time().time, before);
    Rect bg = th::uiRectOf(*run.at("/Canvas/Main Menu/Background"));
    EXPECT_EQ(bg.max.x, 1600) << "the menu fills the 20:9 screen";
    // And upright again: held again, with the time scale it had.
    run.app->world().time().timeScale = 0.5;
    run.app->screen().setSize({1080, 2400}, {1080, 2400});
    run.app->step();
    EXPECT_TRUE(turn->shown());
    EXPECT_EQ(run.app->world().time().timeScale, 0);
    run.app->screen().setSize({2048, 1536}, {2048, 1536});
    run.app->step();
    EXPECT_EQ(run.app->world().time().timeScale, 0.5);
    EXPECT_EQ(th::uiRectOf(*run.at("/Canvas/Main Menu/Background")).max.y, 960) << "and fills a 4:3 screen";
}

TEST(ScreenShapes, ConsolePositionsAreScreenPixelsAtAnySize) {
    // On a 2400 x 1080 screen: press finds the play control, a drag far right of x = 1280 turns the view
    // (the tutorial's first step), a tap at the skip control's pixels (bottom right) skips the rest, and
    // print tells where the mail button really is.
    GameRun run(2400, 1080, R"(wait 0.5
press "/Canvas/Main Menu/Buttons/Play"
wait 4
press /Canvas/Intro/Backdrop/Card/Start
wait 1
expect "/Canvas/Tutorial Overlay/Look Hint" shown
drag 2200 540 1800 540 0.3
expect "/Canvas/Tutorial Overlay/Look Hint" hidden
tap 2220 90
wait 0.5
expect "/Canvas/Tutorial Overlay" hidden
print "/Canvas/Top Panel/Tab Button"
)");
    EXPECT_EQ(run.status, 0) << run.out;
    // 76 units at 1.5 pixels a unit, 42 units in from the right edge (its height follows the banner).
    std::size_t at = run.out.find("rect=(");
    ASSERT_NE(at, std::string::npos) << run.out;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "rect=(%f, %f, %f, %f)", &x1, &y1, &x2, &y2), 4) << run.out;
    EXPECT_EQ(x1, 2223);
    EXPECT_EQ(x2, 2337);
    EXPECT_EQ(y2 - y1, 114);
    EXPECT_GT(y1, 800) << "at the top";
}

INSTANTIATE_TEST_SUITE_P(Shapes, Layout,
                         ::testing::Values(Shape{"phone_20x9", 2400, 1080, {110, 0, 110, 48}},
                                           Shape{"phone_19_5x9", 2340, 1080, {100, 0, 100, 48}},
                                           Shape{"phone_20x9_small", 1600, 720, {}},
                                           Shape{"wide_16x9", 1280, 720, {}},
                                           Shape{"tablet_4x3", 2048, 1536, {}},
                                           Shape{"tablet_4x3_large", 2732, 2048, {0, 0, 0, 40}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace content_test
