/*
 * Puts a PNG in the data folder, from a given texture or from the renderer, and opens a share
 * request once the file exists. ShareScreenshotWithText reuses one file name, while Screenshot
 * captures at the end of the frame under a stamped name. Both start nothing when ScreenshotName is
 * not a plain file name, and both end in shareWhenWritten, which polls for the file.
 */
#include "share/screenshot_share.h"

#include <chrono>

#include "platform/core/log.h"
#include "platform/render/png.h"
#include "platform/render/renderer.h"
#include "platform/render/texture.h"
#include "platform/services/app_services.h"
#include "platform/services/files.h"
#include "platform/services/local_time.h"
#include "platform/services/share.h"

namespace game {

TH_DEFINE_TYPE(Test) {
    // The cast below picks the overload without parameters; the bare member name would be
    // ambiguous.
    t.field("ScreenshotName", &Test::ScreenshotName)
        .field("url", &Test::url)
        .method("ShareScreenshotWithText", static_cast<void (Test::*)()>(&Test::ShareScreenshotWithText))
        .method("Screenshot", &Test::Screenshot)
        .method("Clear_SavedScreenShots", &Test::Clear_SavedScreenShots);
}

std::filesystem::path Test::dataFile(const std::string& name) { return th::AppServices::dataFolder() / name; }

bool Test::nameIsPlain() const {
    const std::filesystem::path p(ScreenshotName);
    // A directory part makes the two differ: "shots/a.png" has the filename "a.png". "." and ".."
    // equal their own filename, so they are ruled out by name.
    const bool plain = !ScreenshotName.empty() && p == p.filename() && p != "." && p != "..";
    if (!plain)
        th::Log::error("Test on " + node()->path() + ": ScreenshotName \"" + ScreenshotName +
                       "\" is not a file name");
    return plain;
}

void Test::ShareScreenshotWithText(const th::Texture* texture) {
    // Set before the name check, so url is updated even when no share follows.
    url = th::AppServices::storePageUrl();
    if (!nameIsPlain()) return;
    const std::filesystem::path path = dataFile(ScreenshotName);
    // An older image must not pass for the new one while the wait below looks for the file.
    if (th::files::exists(path)) th::files::remove(path);
    if (texture) {
        th::savePng(*texture->image(), path);
    } else if (auto* renderer = world().service<th::Renderer>(); renderer && renderer->ready()) {
        // The house as the player sees it, without the pause panel the share control sits on, the
        // dimming behind it or an advert banner.
        renderer->captureToFile(path, 2, false);
    } else {
        th::Log::warn("Test: nothing renders, so the screen cannot be captured to " + path.string());
    }
    startRoutine(shareWhenWritten(path, kSubject, "Repair the houses.\n" + url + "\n"));
}

void Test::Screenshot() {
    if (nameIsPlain()) startRoutine(captureAndShare());
}

th::Routine Test::captureAndShare() {
    co_await th::endOfFrame();
    auto* renderer = world().service<th::Renderer>();
    if (!renderer || !renderer->ready()) {
        th::Log::warn("Test: nothing renders, so there is no screen to capture");
        co_return;
    }
    const auto picture = th::Texture::fromImage(renderer->captureImage(), "Screenshot");
    const std::string stamp = th::formatLocalTimestamp(std::chrono::system_clock::now());
    // The stamp goes in front, so the name keeps its ending and "*.png" in Clear_SavedScreenShots
    // still matches it.
    const std::filesystem::path path = dataFile(stamp + "_" + ScreenshotName);
    th::savePng(*picture->image(), path);
    startRoutine(shareWhenWritten(path, "Subject goes here", "Hello world!"));
}

// The parameters are taken by value because the routine runs on after its caller has returned. The
// file is tested before the first wait, so one already on disk is shared without delay.
th::Routine Test::shareWhenWritten(std::filesystem::path file, std::string subject, std::string text) {
    while (!th::files::exists(file)) co_await th::seconds(kPollSeconds);
    th::ShareRequest().addFile(file).setSubject(std::move(subject)).setText(std::move(text)).open();
}

void Test::Clear_SavedScreenShots() {
    for (const auto& file : th::files::list(th::AppServices::dataFolder(), "*.png")) th::files::remove(file);
}

}  // namespace game
