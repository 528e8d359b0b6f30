#pragma once
// What the advert network shows, drawn as widgets on a canvas of its own above the game's interface:
// a strip for each visible banner, and the open full-screen advert with its close control (and the
// rewarded video's countdown). Taps on a banner or on the advert leave the app as a real advert would.
// While the full-screen advert is up it holds the input: the game reads no keys, touches or sticks,
// and the back key closes the advert.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/node.h"
#include "platform/services/adnet.h"
#include "platform/widgets/selectable.h"

namespace th {
class Text;
class World;
}  // namespace th

namespace game {

class AdOverlay {
public:
    // Above every canvas of the game (the share dialog included).
    static constexpr int kSortOrder = 1000;
    // Banner sizes are in density-independent pixels; on the 1280 x 720 reference screen a standard
    // banner is then 384 x 60, the room the HUD makes for it at the top.
    static constexpr float kDpToReference = 1.2f;

    // Creates the canvas as a child of owner; the overlay lives and goes with it.
    AdOverlay(th::Node& owner, th::AdNetwork& network);
    ~AdOverlay();  // lets go of the input when it held it
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // Brings the widgets in line with the network; call once a frame, after the game's updates.
    void sync();

    th::Node* canvas() const { return canvas_.get(); }
    th::Node* fullScreen() const { return fullScreen_.get(); }
    th::Node* closeButton() const { return close_.get(); }

private:
    struct Strip {
        std::uint64_t bannerId = 0;
        th::Ref<th::Node> node;
    };
    th::Node* makeStrip();
    void buildFullScreen();
    void syncFullScreen();

    th::World& world_;
    th::AdNetwork& network_;
    th::ButtonListeners listeners_;  // on the overlay's widgets, which may outlive it
    th::Ref<th::Node> canvas_, banners_;
    std::vector<Strip> strips_;
    th::Ref<th::Node> fullScreen_, close_;
    th::Ref<th::Text> title_, body_, countdown_;
    bool wasOpen_ = false;
    int shownSeconds_ = -1;  // the countdown as last written, so the label changes only once a second
};

}  // namespace game
