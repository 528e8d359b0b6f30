#pragma once
// The share sheet: a request (files, subject, text) handed to a presenter. Headless runs and tests use
// the recording presenter; the desktop front end installs its own dialog.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace th {

struct ShareContent {
    std::vector<std::filesystem::path> files;
    std::string subject;
    std::string text;
};

class SharePresenter {
public:
    virtual ~SharePresenter() = default;
    // Called on the main thread; the presenter keeps what it needs.
    virtual void present(const ShareContent& content) = 0;
};

// Keeps every presented request, oldest first.
class RecordingSharePresenter : public SharePresenter {
public:
    void present(const ShareContent& content) override { requests_.push_back(content); }
    const std::vector<ShareContent>& requests() const { return requests_; }
    void clear() { requests_.clear(); }

private:
    std::vector<ShareContent> requests_;
};

class ShareRequest {
public:
    ShareRequest& addFile(std::filesystem::path file);
    ShareRequest& setSubject(std::string subject);
    ShareRequest& setText(std::string text);
    const ShareContent& content() const { return content_; }

    // Hands the request to the current presenter. A file that does not exist refuses the whole
    // request with a log line and gives false.
    bool open() const;

private:
    ShareContent content_;
};

class ShareSheet {
public:
    // Null restores the built-in recorder.
    static void setPresenter(std::shared_ptr<SharePresenter> presenter);
    static SharePresenter& presenter();
    // The built-in recorder (the presenter until another is set).
    static RecordingSharePresenter& recorder();

    // Copies `file` into the user's pictures folder ($XDG_PICTURES_DIR if absolute, else ~/Pictures),
    // creating it if needed. An existing file is never overwritten: "name (1).png", "name (2).png", ...
    // Gives the new path, or none with a log line.
    static std::optional<std::filesystem::path> copyToPictures(const std::filesystem::path& file);
    static std::filesystem::path picturesFolder();
    // Opens a local file with the system URL opener (no shell).
    static bool openWithSystem(const std::filesystem::path& file);
};

}  // namespace th
