// The browser front end: the page's animation frames drive the game, SDL's emscripten window is the
// canvas (touches, mouse, keys, resizes), saves live in the browser's IndexedDB, and the page (web/)
// gets a few calls: a commit has reached storage, the first frame is drawn, the game has quit. No
// call here waits on the browser; the page calls back into th_web_* when the tab is hidden or the
// back gesture is used.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/console.h"
#include "platform/app/front_end.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/display.h"
#include "platform/render/screen.h"
#include "platform/services/share.h"
#include "platform/store/store.h"

extern "C" void th_web_link_sdl_helpers();  // web/library_tidyholm.js

namespace th {
namespace {

// The page's side (web/page.js); each call is a no-op when the page does not define it.
EM_JS(void, pageSaveCommitted, (double commit), {
    if (Module.thSaveCommitted) Module.thSaveCommitted(commit);
});
EM_JS(void, pageFirstFrame, (), {
    if (Module.thFirstFrame) Module.thFirstFrame();
});
EM_JS(void, pageQuit, (), {
    if (Module.thQuit) Module.thQuit();
});
// The page's safe area (CSS env(safe-area-inset-*), the notch and the gesture bar) in CSS pixels,
// which are SDL's window units here.
EM_JS(void, pageSafeArea, (float* out), {
    var s = Module.thSafeArea ? Module.thSafeArea() : [ 0, 0, 0, 0 ];
    for (var i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = s[i] || 0;
});
EM_JS(void, pageShare,
      (const char* name, const unsigned char* bytes, int size, const char* subject, const char* text), {
          if (Module.thShare)
              Module.thShare(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size), UTF8ToString(subject),
                             UTF8ToString(text));
      });

// The one running game of the page; the loop outlives the front end object that started it.
struct Loop {
    App* app = nullptr;
    double lastSeconds = 0;
    std::uint64_t reportedCommits = 0;
    int backFrames = 0;  // 2: press the back key this frame, 1: release it
    bool firstFrame = true;
    bool stopped = false;
    bool screenChanged = true;  // also set by the page when the safe area may have moved
    double frameMs = 0;         // main-thread time of the last frame (bench/web reads it)
};
Loop loop;

// The canvas's size and the safe area to the game's screen; the UI lays out again when they change
// (a resize, the phone turned, the browser's bars shown or hidden).
void refreshScreen(App& app) {
    const Display& display = *app.display();
    Screen& screen = app.screen();
    screen.setSize(Vec2(display.drawableSize()), Vec2(display.windowSize()));
    if (const auto& simulated = app.options().safeArea) {
        screen.setSafeArea(*simulated);
        return;
    }
    float inset[4];  // left, top, right, bottom
    pageSafeArea(inset);
    screen.setSafeArea({inset[0], inset[1], inset[2], inset[3]});
}

// After every commit the page copies the save file on to IndexedDB and only then reports it saved.
void passCommitsOn(App& app) {
    std::uint64_t n = app.store().fileCommits();
    if (n == loop.reportedCommits) return;
    loop.reportedCommits = n;
    pageSaveCommitted(double(n));
}

void stop(App& app) {
    if (loop.stopped) return;
    loop.stopped = true;
    app.quit();  // commits the store
    passCommitsOn(app);
    emscripten_cancel_main_loop();
    pageQuit();
}

void frame(void*) {
    App& app = *loop.app;
    Input& input = app.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) continue;  // a page is closed by the browser, not by the game's window
        input.pumpSdlEvent(e);
        if (e.type == SDL_WINDOWEVENT) loop.screenChanged = true;
    }
    if (loop.screenChanged) {
        loop.screenChanged = false;
        refreshScreen(app);
    }
    if (loop.backFrames > 0) input.feedKey("Escape", loop.backFrames-- == 2);

    double now = emscripten_get_now() / 1000.0;
    double dt = now - loop.lastSeconds;
    loop.lastSeconds = now;
    app.frame(dt);  // the world caps a long gap (a tab in the background) at its maximum step
    loop.frameMs = emscripten_get_now() - now * 1000.0;
    passCommitsOn(app);
    if (loop.firstFrame) {
        loop.firstFrame = false;
        pageFirstFrame();
    }
    if (app.quitRequested()) stop(app);
}

// The browser's share sheet takes the screenshot as a file (the Web Share API), or the page offers it
// as a download where there is none.
class BrowserSharePresenter final : public SharePresenter {
public:
    void present(const ShareContent& content) override {
        if (content.files.empty()) return;
        const auto& file = content.files.front();
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            Log::warn("share: cannot read " + file.string());
            return;
        }
        pageShare(file.filename().c_str(), bytes.data(), int(bytes.size()), content.subject.c_str(),
                  content.text.c_str());
    }
};

class BrowserFrontEnd final : public FrontEnd {
public:
    int run(App& app) override {
        if (!app.display() || !app.rendering()) {
            Log::error("browser: no WebGL 2 context");
            return 1;
        }
        th_web_link_sdl_helpers();
        loop.app = &app;
        loop.lastSeconds = emscripten_get_now() / 1000.0;
        ShareSheet::setPresenter(std::make_shared<BrowserSharePresenter>());
        // Frames come from requestAnimationFrame; this returns at once and the game lives on.
        emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
        return 0;
    }
};

}  // namespace

std::unique_ptr<FrontEnd> makeWindowFrontEnd() { return std::make_unique<BrowserFrontEnd>(); }

}  // namespace th

// Called by the page.
extern "C" {
// One automation-console line against the running game (the test harness aims with look-at and reads
// fields and keys this way; its touches are real ones). Commands that run frames run them at once,
// at the fixed frame time. Gives the line's output; an error line when it stopped.
EMSCRIPTEN_KEEPALIVE const char* th_web_console(const char* line) {
    static std::string result;
    result.clear();
    if (!th::loop.app) return "ERROR: the game is not running";
    std::ostringstream out;
    th::Console console(*th::loop.app, out);
    console.runLine(line, 1);
    result = out.str();
    return result.c_str();
}
// Where a shown UI object's centre is on the page, in CSS pixels from the top left ("X Y"); empty
// when nothing shown matches.
EMSCRIPTEN_KEEPALIVE const char* th_web_ui_point(const char* selector) {
    static std::string result;
    result.clear();
    if (!th::loop.app) return "";
    std::ostringstream none;
    th::Console console(*th::loop.app, none);
    th::Node* n = console.select(selector);
    if (!n || !n->shown()) return "";
    auto r = th::loop.app->screenRect(*n);
    if (!r) return "";
    th::Vec2 p = r->centre();
    float height = th::loop.app->input().uiSpace().window.y;  // SDL's window units are CSS pixels
    result = std::to_string(p.x) + " " + std::to_string(height - p.y);
    return result.c_str();
}
// The tab is hidden or the page is going away: commit now and copy it to storage.
EMSCRIPTEN_KEEPALIVE void th_web_flush() {
    if (!th::loop.app || th::loop.stopped) return;
    if (!th::loop.app->store().flush()) std::fprintf(stderr, "save: the commit failed; it stays pending\n");
    th::passCommitsOn(*th::loop.app);
}
// Main-thread milliseconds of the last frame: input, game, drawing calls (not the GPU's work).
EMSCRIPTEN_KEEPALIVE double th_web_frame_ms() { return th::loop.frameMs; }
// The page's layout changed (orientation, the browser's bars): read the screen and safe area again.
EMSCRIPTEN_KEEPALIVE void th_web_screen_changed() { th::loop.screenChanged = true; }
// The phone's back gesture or the browser's back button: the game's back key, pressed and released.
EMSCRIPTEN_KEEPALIVE void th_web_back() {
    if (th::loop.app && !th::loop.stopped) th::loop.backFrames = 2;
}
}

namespace th {

void browserRunEnded(int status) {
    EM_ASM(
        {
            if (Module.thExit) Module.thExit($0);
        },
        status);
}

}  // namespace th
