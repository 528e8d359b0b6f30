// The coin balance and buying plaster buckets with it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "game/controller_helpers.h"
#include "jobs/task_lists.h"
#include "platform/core/log.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "platform/widgets/graphic.h"
#include "world/props.h"

namespace game {

int rayCastSript::AppAmount() const { return prefs().getInt(progress::kAmount); }

void rayCastSript::addAppAmount(int v) {
    // Kept within the stored 32-bit range rather than wrapping round.
    std::int64_t sum = std::int64_t(AppAmount()) + v;
    sum = std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
    prefs().setInt(progress::kAmount, std::int32_t(sum));
}

void rayCastSript::getBucket() {
    playSound("Sounds/Pick");
    click = false;
    show(BucketPurchaseConfirmation, !shown(BucketPurchaseConfirmation));
}

namespace {

// Where a bought bucket (its object's position) appears: a step in front of the player along the view,
// clear of the player's capsule, with nothing between the eye and it, nothing where it hangs, and a
// floor straight below it to land on; in view whether the player looks ahead or down at the floor.
// None when there is no such spot (the player stands close to a wall or over furniture).
std::optional<th::Vec3> bucketSpot(rayCastSript& c, const Node& bucket) {
    auto* physics = c.world().service<th::PhysicsWorld>();
    if (!physics) return std::nullopt;
    Node* player = c.player();
    Node* cam = c.mainCamera();
    const th::Vec3 eye = cam ? cam->position() : c.node()->position();
    const th::Vec3 look = c.node()->forward();

    th::Vec3 shape{0.4f}, offset{0.0f};  // the bucket's box and its centre above the object's origin
    if (auto* box = bucket.getComponent<th::BoxCollider>()) shape = box->size, offset = box->center;
    const float reach = std::sqrt(shape.x * shape.x + shape.z * shape.z) / 2;  // its half-width, any turn
    const auto* mover = player ? player->getComponent<th::CharacterMover>() : nullptr;
    const float capsule = mover ? mover->radius : 0.3f;

    th::Vec3 flat{look.x, 0, look.z};
    if (glm::length(flat) < 1e-3f && player) flat = {player->forward().x, 0, player->forward().z};
    if (glm::length(flat) < 1e-3f) return std::nullopt;
    flat = glm::normalize(flat);
    const float climb = look.y / std::max(std::sqrt(look.x * look.x + look.z * look.z), 1e-3f);

    auto mine = [player](const Node* n) {
        for (; n; n = n->parent())
            if (n == player) return true;
        return false;
    };
    // Other buckets do not count: two that overlap push apart, and one bought a moment ago may still
    // be falling through the spot.
    const std::uint32_t solid = th::kDefaultRaycastLayers & ~th::Layers::mask({"Bucket"});
    std::vector<th::Collider*> near;
    auto clearAt = [&](th::Vec3 centre) {
        th::Vec3 toCentre = centre - eye;
        if (physics->raycast(eye, glm::normalize(toCentre), glm::length(toCentre), solid,
                             th::QueryTriggers::Ignore, player))
            return false;
        physics->overlapSphere(centre, reach, near, solid, th::QueryTriggers::Ignore);
        return std::none_of(near.begin(), near.end(), [&](th::Collider* other) {
            return other->node() && !mine(other->node()) && !other->node()->compareTag("Floor");
        });
    };
    const float closest = capsule + reach + 0.05f;
    for (float ahead : {closest + 0.25f, closest}) {
        th::Vec3 centre = eye + flat * ahead;
        auto ground = physics->raycast(centre, -th::kUp, 10.0f, solid, th::QueryTriggers::Ignore, player);
        if (!ground || !ground->node || !ground->node->compareTag("Floor")) continue;
        // On the view ray where it can be (from a hair above the floor to a little above the eye), else
        // just below the eye, where a low ceiling or a shelf overhead leaves it room.
        float low = ground->point.y + shape.y / 2 + 0.02f;
        for (float y : {std::clamp(eye.y + climb * ahead, low, std::max(low, eye.y + 0.6f)),
                        std::max(low, eye.y - shape.y / 2)}) {
            centre.y = y;
            // Nothing between it and that floor either: it must land there, not on a shelf on the way.
            auto drop = physics->raycast(centre, -th::kUp, 10.0f, solid, th::QueryTriggers::Ignore, player);
            if (drop && drop->node == ground->node && clearAt(centre)) return centre - offset;
        }
    }
    return std::nullopt;
}

}  // namespace

void rayCastSript::BuyBucket() {
    std::optional<th::Vec3> spot;
    if (AppAmount() < bucketPrice) {
        show(BucketPurchaseConfirmation, false);
        show(paintCoinsPopup, true);
        invoke("HidePaintCoinsPopup", 1.0);
    } else if (!plasterBucket) {
        th::Log::error("rayCastSript: no plasterBucket template; nothing is bought");
    } else if (!currHouse || currHouse->destroyPending()) {
        // Only in a house: at the main menu a bucket would fall through the empty world.
        show(BucketPurchaseConfirmation, false);
    } else if (!(spot = bucketSpot(*this, *plasterBucket))) {
        // Nowhere in view for it to land: nothing is bought, the coins stay.
        show(BucketPurchaseConfirmation, false);
        show(noRoomPopup, true);
        invoke("HideNoRoomPopup", 1.0);
    } else {
        // At the top of the scene, not in the house: a bought bucket outlives a house switch.
        Node* bucket = world().instantiate(*plasterBucket);
        // Placed before it is shown, whether or not the template is kept inactive.
        bucket->setActive(false);
        addAppAmount(-bucketPrice);
        showCoins();
        th::Log::info("Show Ad");
        bucket->setPosition(*spot);
        // Its first landing on a floor starts placing it; later floor contacts do not.
        if (auto* placing = bucket->getComponent<BucketScript>()) placing->justBought = true;
        bucket->setActive(true);
        show(BucketPurchaseConfirmation, false);
        if (text) text->setText("");
    }
    playSound("Sounds/Pick");
}

void rayCastSript::HidePaintCoinsPopup() { show(paintCoinsPopup, false); }
void rayCastSript::HideNoRoomPopup() { show(noRoomPopup, false); }

}  // namespace game
