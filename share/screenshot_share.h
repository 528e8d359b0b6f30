#pragma once
// Sharing a picture of the game: a PNG written into the app's data folder and handed, with a subject and
// a text, to the share sheet. Scene controls call these; no game code does.
#include <filesystem>
#include <string>

#include "platform/core/world.h"

namespace th {
class Texture;
}

namespace game {

class Test : public th::Component {
    TH_COMPONENT(Test, th::Component)
public:
    std::string ScreenshotName = "screenshot.png";  // a plain file name inside the data folder (scene)
    std::string url;                                // the store link of the last share

    static constexpr double kPollSeconds = 0.05;  // how often a share looks for its file
    static constexpr const char* kSubject = "Tidyholm";

    // Writes the share image (texture, or when it is null a capture of the game view, without the
    // interface drawn over it) to the data folder, replacing the last one, and shares it with the
    // game's subject and store link once it exists.
    void ShareScreenshotWithText(const th::Texture* texture);
    void ShareScreenshotWithText() { ShareScreenshotWithText(nullptr); }  // for scene controls
    // At the end of this frame, captures the screen into a new time-stamped file and shares it.
    void Screenshot();
    // Deletes every *.png directly in the data folder (not in subfolders).
    void Clear_SavedScreenShots();

    // The data folder's path of a file written by a share.
    static std::filesystem::path dataFile(const std::string& name);

private:
    bool nameIsPlain() const;
    th::Routine shareWhenWritten(std::filesystem::path file, std::string subject, std::string text);
    th::Routine captureAndShare();
};

}  // namespace game
