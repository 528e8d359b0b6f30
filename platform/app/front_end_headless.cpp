// The headless front end: fixed frame time, input from a console script (or none), no window; with
// --render the frames are still drawn off screen for screenshots.
#include <cmath>
#include <iostream>

#include "platform/app/app.h"
#include "platform/app/front_end.h"

namespace th {
namespace {

class HeadlessFrontEnd final : public FrontEnd {
public:
    int run(App& app) override {
        const AppOptions& o = app.options();
        int status = 0;
        if (!o.script.empty()) {
            status = app.runScriptFile(std::cout);
        } else {
            int frames = o.maxFrames >= 0 ? o.maxFrames : int(std::lround(5.0 / o.dt));
            for (int i = 0; i < frames && !app.quitRequested(); ++i) app.step();
            status = app.reportSceneError(std::cout) ? 2 : 0;
        }
        app.quit();
        return status;
    }
};

}  // namespace

std::unique_ptr<FrontEnd> makeHeadlessFrontEnd() { return std::make_unique<HeadlessFrontEnd>(); }

}  // namespace th
