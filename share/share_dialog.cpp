/*
 * Builds and drives the share dialog. The first present() creates the nodes under a root that
 * survives scene loads; later ones only refill the picture, texts and status line and show the
 * root again. The buttons reach copyToPictures, openPicture and close through listeners that hold
 * this object's address. The two picture actions work on the first file of the stored request and
 * report their outcome through setStatus.
 */
#include "share/share_dialog.h"

#include "game/code_ui.h"
#include "platform/core/log.h"
#include "platform/render/png.h"
#include "platform/render/texture.h"
#include "platform/widgets/graphic.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/ui_rect.h"

namespace game {
namespace {

using th::Color;
using th::Node;
using th::Vec2;

using ui::image;
using ui::kCancel;
using ui::kConfirm;
using ui::kInk;
using ui::kPanel;
using ui::label;

constexpr Color kShade{0.08f, 0.1f, 0.16f, 0.6f};
constexpr Color kFrame{0.86f, 0.88f, 0.9f, 1};
constexpr Color kAccent{0.25f, 0.65f, 0.84f, 1};

Node* uiNode(Node* parent, const char* name, Vec2 localPos, Vec2 size) {
    return th::createUiNode(*parent, name, localPos, size);
}

// The returned node carries the th::Button that build() looks up to attach a listener, so that
// component has to stay on this node and not on the label.
Node* button(Node* parent, const char* name, Vec2 localPos, Vec2 size, const char* text, Color c) {
    Node* b = uiNode(parent, name, localPos, size);
    image(b, c, "Sprites/Button", 24);
    b->addComponent<th::Button>();
    auto* t = label(b, "Label", {0, 0}, size, 28, Color::white(), th::TextAlign::MiddleCenter, true);
    t->setFont("Comfortaa");
    t->setText(text);
    return b;
}

}  // namespace

ShareDialogPresenter::ShareDialogPresenter(th::World& world) : world_(world) {}

ShareDialogPresenter::~ShareDialogPresenter() = default;

void ShareDialogPresenter::build() {
    // A root of its own, kept across scene loads, so a share finishing during a reload still shows.
    Node* root = world_.createNode("Share Dialog");
    world_.keepAcrossLoads(root);
    root->addComponent<th::Canvas>()->sortOrder = kSortOrder;
    root_ = root;

    Node* shade = uiNode(root, "Shade", {640, 360}, {1280, 720});
    shade->getComponent<th::UiRect>()->stretchToParent();
    image(shade, kShade);  // takes every touch, so nothing behind the dialog reacts
    Node* panel = uiNode(shade, "Panel", {0, 0}, {820, 520});
    image(panel, kPanel, "Sprites/Panel", 32);

    auto* title = label(panel, "Title", {-60, 205}, {600, 60}, 40, kInk, th::TextAlign::MiddleCenter, true);
    title->setFont("Comfortaa");
    title->setText("Share");

    // The frame is 360 by 220 and the picture 344 by 204, which leaves a border of 8 on each side.
    Node* frame = uiNode(panel, "Frame", {-190, 30}, {360, 220});
    image(frame, kFrame);
    Node* picture = uiNode(frame, "Picture", {0, 0}, {344, 204});
    picture_ = image(picture, Color::white());
    picture_->preserveAspect = true;
    picture_->setRaycastTarget(false);

    subject_ = label(panel, "Subject", {195, 110}, {380, 50}, 30, kInk, th::TextAlign::MiddleLeft, true);
    text_ = label(panel, "Text", {195, 0}, {380, 160}, 22, kInk, th::TextAlign::UpperLeft);
    status_ = label(panel, "Status", {0, -140}, {760, 40}, 20, kInk);

    // The action's bool is dropped here, since the player reads the outcome on the status line;
    // the result serves callers in code.
    auto listen = [this](Node* b, bool (ShareDialogPresenter::*action)()) {
        listeners_.add(*b->getComponent<th::Button>(), [this, action] { (this->*action)(); });
    };
    copy_ = button(panel, "Copy to Pictures", {-120, -205}, {340, 76}, "Copy to Pictures", kAccent);
    listen(copy_.get(), &ShareDialogPresenter::copyToPictures);
    open_ = button(panel, "Open", {175, -205}, {200, 76}, "Open", kConfirm);
    listen(open_.get(), &ShareDialogPresenter::openPicture);
    close_ = button(panel, "Close", {320, 205}, {140, 60}, "Close", kCancel);
    // Added directly because close() returns void and does not fit the member pointer type that
    // listen takes.
    listeners_.add(*close_->getComponent<th::Button>(), [this] { close(); });
}

void ShareDialogPresenter::present(const th::ShareContent& content) {
    // Kept as a copy because the buttons use the request long after this call has returned.
    content_ = content;
    // The labels and picture_ used below exist only after build(), so this has to come before
    // them.
    if (!root_) build();
    std::shared_ptr<th::Texture> texture;
    if (!content.files.empty())
        if (auto img = th::loadImage(content.files.front()))
            texture = th::Texture::fromImage(std::move(*img));
    // A request without files and an image that fails to load both leave texture null, which also
    // clears the picture of the request before.
    picture_->setSprite(texture ? th::ResourceRef<th::Texture>(texture) : th::ResourceRef<th::Texture>());
    // Without a texture the picture takes the frame's colour and so blends into it instead of
    // showing as a white box.
    picture_->setColor(texture ? Color::white() : kFrame);
    subject_->setText(content.subject);
    text_->setText(content.text);
    // Shows the name alone, so a file at "data/screenshot.png" reads "screenshot.png".
    setStatus(content.files.empty() ? "" : content.files.front().filename().string());
    root_->setActive(true);
}

void ShareDialogPresenter::close() {
    // Only hides the nodes; content_ and the listeners stay, ready for the next request. Before
    // the first present() there is nothing to hide.
    if (root_) root_->setActive(false);
}

bool ShareDialogPresenter::isOpen() const { return root_ && root_->activeSelf(); }

bool ShareDialogPresenter::copyToPictures() {
    // True before the first present() too, not just for a request without files. The status line
    // is left as it was.
    if (content_.files.empty()) return false;
    const auto copy = th::ShareSheet::copyToPictures(content_.files.front());
    setStatus(copy ? "Saved to " + copy->string() : "Could not save the picture");
    return copy.has_value();
}

bool ShareDialogPresenter::openPicture() {
    if (content_.files.empty()) return false;
    const bool opened = th::ShareSheet::openWithSystem(content_.files.front());
    setStatus(opened ? "Opened " + content_.files.front().filename().string() : "Could not open the picture");
    return opened;
}

// Gives "" until the dialog has been built, as the label does not exist before then.
std::string ShareDialogPresenter::status() const { return status_ ? status_->text() : std::string(); }

void ShareDialogPresenter::setStatus(const std::string& s) {
    if (status_) status_->setText(s);
}

}  // namespace game
