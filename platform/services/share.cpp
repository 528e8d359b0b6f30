/*
 * Collects files and text into a share request, checks it and passes it to whichever presenter is
 * installed. ShareRequest's setters return the request so calls can be chained, and open() is the
 * step that reaches ShareSheet::presenter(). The presenter pair lives in one function-local
 * static, with the recorder in place from the start, so there is always a presenter to call.
 * ShareSheet also copies files into the pictures folder and passes local files to UrlOpener.
 */
#include "platform/services/share.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/url_opener.h"

namespace th {
namespace {
struct Presenters {
    // Must stay declared before current, which is initialised from it.
    std::shared_ptr<RecordingSharePresenter> recorder = std::make_shared<RecordingSharePresenter>();
    std::shared_ptr<SharePresenter> current = recorder;
};

Presenters& presenters() {
    static Presenters p;
    return p;
}

constexpr int kMaxCopyAttempts = 10000;
}  // namespace

ShareRequest& ShareRequest::addFile(std::filesystem::path file) {
    content_.files.push_back(std::move(file));
    return *this;
}

ShareRequest& ShareRequest::setSubject(std::string subject) {
    content_.subject = std::move(subject);
    return *this;
}

ShareRequest& ShareRequest::setText(std::string text) {
    content_.text = std::move(text);
    return *this;
}

bool ShareRequest::open() const {
    // The files are all checked before anything is presented, so a presenter never receives part
    // of a request. A request without files passes.
    for (const auto& f : content_.files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(f, ec)) {
            Log::error("Share refused: no file at " + f.string());
            return false;
        }
    }
    Log::info("Share: \"" + content_.subject + "\" with " + std::to_string(content_.files.size()) +
              " file(s)");
    ShareSheet::presenter().present(content_);
    return true;
}

void ShareSheet::setPresenter(std::shared_ptr<SharePresenter> presenter) {
    auto& p = presenters();
    // The recorder is kept apart from current, so restoring it brings back the requests it already
    // holds. Replacing current may destroy the previous presenter, so references from presenter()
    // should not be kept across this call.
    p.current = presenter ? std::move(presenter) : p.recorder;
}

SharePresenter& ShareSheet::presenter() { return *presenters().current; }

RecordingSharePresenter& ShareSheet::recorder() { return *presenters().recorder; }

std::filesystem::path ShareSheet::picturesFolder() {
    const char* xdg = std::getenv("XDG_PICTURES_DIR");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return xdg;
    const char* home = std::getenv("HOME");
    // Without a usable HOME the result is "./Pictures", relative to the working directory.
    return std::filesystem::path(home && *home ? home : ".") / "Pictures";
}

std::optional<std::filesystem::path> ShareSheet::copyToPictures(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        Log::error("Cannot copy " + file.string() + " to Pictures: no such file");
        return std::nullopt;
    }
    const auto folder = picturesFolder();
    std::filesystem::create_directories(folder, ec);
    // The code is tested rather than the return value, which is also false when the folder already
    // exists.
    if (ec) {
        Log::error("Cannot create " + folder.string() + ": " + ec.message());
        return std::nullopt;
    }
    // Splitting at the last dot puts the counter before the extension: "photo.png" becomes "photo
    // (1).png".
    const auto stem = file.stem().string();
    const auto ext = file.extension().string();
    // The first try uses the plain name, and the last of the 10000 uses "(9999)". The copy itself
    // detects a taken name, so there is no gap between a check and the write.
    for (int n = 0; n < kMaxCopyAttempts; ++n) {
        std::string name = stem;
        if (n > 0) name.append(" (").append(std::to_string(n)).append(")");
        const auto target = folder / name.append(ext);
        // copy_options::none fails on an existing target instead of replacing it.
        if (std::filesystem::copy_file(file, target, std::filesystem::copy_options::none, ec)) {
            Log::info("Saved a copy to " + target.string());
            return target;
        }
        // Just a taken name is worth another try; other errors, such as a full disk, would meet
        // the next name too.
        if (ec != std::errc::file_exists) {
            Log::error("Cannot copy " + file.string() + " to " + target.string() + ": " + ec.message());
            return std::nullopt;
        }
    }
    Log::error("Cannot copy " + file.string() + " to Pictures: no free name");
    return std::nullopt;
}

bool ShareSheet::openWithSystem(const std::filesystem::path& file) {
    return UrlOpener::open(UrlOpener::fileUrl(file));
}

}  // namespace th
