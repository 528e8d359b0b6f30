#pragma once
// The desktop share sheet: a small dialog drawn with widgets over the game, showing the shared picture,
// the subject and the text, with "Copy to Pictures", "Open" and a close button. Headless runs and tests
// keep the recording presenter; the desktop front end installs this one:
//   th::ShareSheet::setPresenter(std::make_shared<game::ShareDialogPresenter>(app.world()));
// It must not outlive its world (set the presenter back to null before the world goes).
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/services/share.h"
#include "platform/widgets/selectable.h"

namespace th {
class Text;
class UiImage;
}  // namespace th

namespace game {

class ShareDialogPresenter : public th::SharePresenter {
public:
    static constexpr int kSortOrder = 900;  // above the game's canvases, below the adverts

    explicit ShareDialogPresenter(th::World& world);
    ~ShareDialogPresenter() override;
    ShareDialogPresenter(const ShareDialogPresenter&) = delete;
    ShareDialogPresenter& operator=(const ShareDialogPresenter&) = delete;

    // Shows the dialog for the request (the first file is the picture); a later request replaces it.
    void present(const th::ShareContent& content) override;
    void close();
    bool isOpen() const;

    // Copies the picture into the user's pictures folder / opens it with the system viewer; the dialog's
    // buttons call these. The outcome shows on the dialog's status line.
    bool copyToPictures();
    bool openPicture();

    th::Node* dialog() const { return root_.get(); }
    th::Node* copyButton() const { return copy_.get(); }
    th::Node* openButton() const { return open_.get(); }
    th::Node* closeButton() const { return close_.get(); }
    std::string status() const;
    const th::ShareContent& content() const { return content_; }

private:
    void build();
    void setStatus(const std::string& s);

    th::World& world_;
    th::ButtonListeners listeners_;  // on the dialog's buttons, which may outlive this
    th::Ref<th::Node> root_, copy_, open_, close_;
    th::Ref<th::UiImage> picture_;
    th::Ref<th::Text> subject_, text_, status_;
    th::ShareContent content_;
};

}  // namespace game
