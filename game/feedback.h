#pragma once
// What the game shows on top of play to answer the player: the "+10" that rises from a finished task
// and fades, the coin counter counting up to its new balance, the task bar's "7 / 14" and its pulse,
// the centre aim dot with the ring that fills while a patch is mopped, and the "House clean!" card when the
// last task of a house is done.
//
// It lives on an object of its own with a canvas over the HUD, built in code by the controller. Every
// piece is made once when it is built; while nothing animates the component is switched off, so an
// idle frame does no work for it. "Reduce motion" keeps the count and the fades but drops the pulses
// and anything that fills the screen.
#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace th {
class Text;
class UiImage;
class Camera;
}  // namespace th

namespace game {

class rayCastSript;

class FeedbackFx : public th::Component {
    TH_COMPONENT(FeedbackFx, th::Component)
public:
    static constexpr double kRiseSeconds = 1.2;   // the "+10" from a task, rising and fading
    static constexpr double kCountSeconds = 0.6;  // the coin counter from its old balance to the new
    static constexpr double kCardSeconds = 3.0;   // the "House clean!" card on screen
    static constexpr std::size_t kPopups = 4;     // "+10"s on screen at once; a fifth reuses the oldest
    static constexpr std::size_t kConfetti = 36;  // pieces falling over the screen for a finished house
    static constexpr std::size_t kRingDots = 20;  // the mopping ring round the aim dot
    static constexpr float kCleanAlpha = 0.3f;    // a patch below this alpha is clean

    bool reduceMotion = false;

    // Makes the canvas and its pieces under this component's object; the controller calls it once.
    void build(rayCastSript& controller);

    // A task was finished at worldPos: its "+10" rises there, the coin counter counts from `from` to
    // `to`, the task bar pulses.
    void taskFinished(th::Vec3 worldPos, int coins, int from, int to);
    // The last task of the house: the card with the coins earned in it and the time it took.
    void houseFinished(int coinsEarned, double seconds);
    // The counter shows `coins` at once, ending a count in progress (a load, a purchase).
    void showCoins(int coins);
    // The aim dot, shown or hidden; a call that changes nothing does nothing.
    void showAim(bool on);
    // The ring round the aim dot while a patch is mopped: it shows how far a patch at `alpha` has
    // faded from full (nothing lit) to clean (all lit). endWipe hides it.
    void showWipe(float alpha);
    void endWipe();
    float ringFill() const { return ringShown_ ? float(ringLit_) / float(kRingDots) : 0.0f; }
    bool ringShown() const { return ringShown_; }
    // The task bar's count, "done / total".
    void showTaskCount(int done, int total);

    bool animating() const;  // something is on the move (the component is then enabled)
    bool cardShown() const;  // the "House clean!" card is up
    bool confettiFalling() const { return confettiLive_ > 0; }
    int shownCoins() const { return shownCoins_; }

    void update() override;

    // "1:05" for 65 seconds, "1:02:03" past the hour; negative counts as 0.
    static std::string clockText(double seconds);

private:
    struct Popup {
        th::Ref<th::Node> node;
        th::Ref<th::Text> label, shadow;
        th::Vec3 world{0.0f};
        double age = -1;  // < 0: idle
    };
    struct Confetto {
        th::Ref<th::Node> node;
        th::Vec2 pos{0.0f}, velocity{0.0f};
        float spin = 0, angle = 0;
        bool live = false;
    };
    void wake();
    void stepConfetti(double dt);
    void stepPopup(Popup& p, double dt);
    void pulse(th::Node* n);
    void setCoinText(int v);

    rayCastSript* controller_ = nullptr;
    th::Ref<th::Node> canvas_, aim_, card_, ring_;
    std::array<th::Ref<th::UiImage>, kRingDots> ringDots_{};
    std::size_t ringLit_ = 0;
    bool ringShown_ = false;
    th::Ref<th::Text> cardCoins_, cardTime_, taskCount_;
    std::array<Popup, kPopups> popups_{};
    std::array<Confetto, kConfetti> confetti_{};
    std::size_t nextPopup_ = 0, confettiLive_ = 0;
    int countFrom_ = 0, countTo_ = 0, shownCoins_ = 0;
    double countAge_ = -1, cardAge_ = -1;
    bool aimShown_ = false;
};

}  // namespace game
