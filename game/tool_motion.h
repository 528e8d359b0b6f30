#pragma once
// How the tools in hand show what they do, on top of the actions' own timing: the right hand tosses a
// bag into a bin bag held in the left (or, with "Reduce motion", the bag bursts into a puff where it
// hangs); the mop reaches out to the patch and scrubs over it while it fades; the trowel's strokes
// are the plastering's own tweens. It never changes when a task counts: the actions keep their tweens
// and routines, this only poses the parts of the models meanwhile.
//
// It lives on the controller's object, built in code at start; the parts it poses are found by name
// in the tool models ("Right Hand", "Left Hand", "Bin Bag" under the hands; "Pole", "Pole/Stick", "Pole/Mop
// Head" under the mop), and a model without them simply does not move that part. Switched off while nothing
// plays, so an idle frame costs nothing.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace th {
class ParticleSystem;
}

namespace game {

class rayCastSript;

class ToolMotion : public th::Component {
    TH_COMPONENT(ToolMotion, th::Component)
public:
    static constexpr double kThrowSeconds = 1.5;  // the tap to the bin bag gone again
    static constexpr double kReachSeconds = 0.2;  // the mop out to the patch
    static constexpr double kBackSeconds = 0.25;  // and back, as long as the mop's return

    bool reduceMotion = false;

    // Finds the parts and makes the puff; the controller calls it once.
    void build(rayCastSript& controller);

    // The bag was tapped: the hand tosses it. Gives where its flight should end (the bin bag's mouth,
    // or where it hangs after its hop when it bursts instead); `hopTop` is the bag after its hop.
    th::Vec3 throwBag(th::Node* bag, th::Vec3 hopTop);
    // The flight has ended: a puff where the bag went, the bin bag gulps.
    void bagGone(th::Node* bag);

    // A mop run starts on `patch`, whose surface faces `normal`; it ends (finished or cut short) with
    // endWipe, and the mop comes back in kBackSeconds.
    void startWipe(th::Node* patch, th::Vec3 normal);
    void endWipe();

    // Everything back to rest at once (the house is going away).
    void stopAll();

    bool throwing() const { return throwAge_ >= 0; }
    bool wiping() const { return wipe_ == Wipe::Reaching; }
    bool idle() const { return throwAge_ < 0 && wipe_ == Wipe::Idle; }
    th::Node* puff() const { return puff_.get(); }

    void lateUpdate() override;

private:
    enum class Wipe { Idle, Reaching, Returning };
    struct Rest {
        th::Vec3 pos{0.0f};
        th::Quat rot{1, 0, 0, 0};
        th::Vec3 scale{1.0f};
    };
    static Rest restOf(const th::Ref<th::Node>& n);
    static void put(th::Node* n, const Rest& r);
    void switchOn();
    void stepThrow(double t);
    void stepWipe(double dt);
    void poseMop(float reach, th::Vec3 target, th::Vec3 normal, th::Vec3 across);
    void finishThrow();
    void finishWipe();

    rayCastSript* controller_ = nullptr;
    th::Ref<th::Node> hand_, holder_, sack_, pole_, stick_, head_, puff_;
    th::Ref<th::ParticleSystem> puffParticles_;
    Rest handRest_, holderRest_, sackRest_, poleRest_, stickRest_, headRest_;

    th::Ref<th::Node> bag_;
    double throwStart_ = 0, throwAge_ = -1;
    th::Vec3 flightFrom_{0.0f}, flightTo_{0.0f};
    double gulpAge_ = -1;
    bool bagFlying_ = false, sackShown_ = false;

    th::Ref<th::Node> patch_;
    th::Vec3 normal_{0, 1, 0};
    Wipe wipe_ = Wipe::Idle;
    double wipeAge_ = 0;
    float reach_ = 0;  // 0 at rest, 1 on the patch
    th::Vec3 lastTarget_{0.0f}, lastNormal_{0, 1, 0}, lastAcross_{1, 0, 0};
};

}  // namespace game
