/*
 * Checks what raycasts, sphere casts and sphere overlaps report, and how soon they follow changes
 * to colliders. Scenes are boxes with known faces, so expected distances can be worked out by
 * hand, and most checks query straight after a change to show whether a physics step is needed.
 * The last tests cover the registered type and field names and the destruction of world and
 * physics in either order.
 */
#include <memory>

#include "physics_fixture.h"

namespace th::test {
namespace {

using Queries = PhysicsTest;

// Layer numbers are bit positions in a query mask: layer 8 is selected by 1u << 8.
constexpr int kObjects = 8;
constexpr int kWalls = 9;

// Along +z from the origin: a trigger at 2, a wall on another layer at 4, the target at 6, a farther one
// at 8.
struct Lane {
    Node* trigger;
    Node* wall;
    Node* near;
    Node* far;
};

class QueriesLane : public PhysicsTest {
protected:
    // The boxes are 0.2 deep, so a ray from the origin meets their faces at 1.9, 3.9, 5.9 and 7.9.
    QueriesLane() {
        lane.trigger = box("Trigger", {0, 0, 2}, {1, 1, 0.2f}, nullptr, true);
        lane.wall = box("Wall", {0, 0, 4}, {1, 1, 0.2f});
        lane.near = box("Near", {0, 0, 6}, {1, 1, 0.2f});
        lane.far = box("Far", {0, 0, 8}, {1, 1, 0.2f});
        lane.trigger->setLayer(kObjects);
        lane.wall->setLayer(kWalls);
        lane.near->setLayer(kObjects);
        lane.far->setLayer(kObjects);
    }
    // Returns the first node along +z, or null on a miss, so a miss can be compared like any other
    // expected node.
    const Node* hitNode(std::uint32_t mask, QueryTriggers triggers = QueryTriggers::Ignore,
                        float dist = 100) {
        auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, dist, mask, triggers);
        return hit ? hit->node : nullptr;
    }
    Lane lane{};
};

TEST_F(QueriesLane, RayHitsNearestColliderOnTheMask) {
    const std::uint32_t objects = 1u << kObjects;
    struct Case {
        const char* what;
        std::uint32_t mask;
        QueryTriggers triggers;
        float distance;
        const Node* expected;
    };
    const Case cases[] = {
        {"looks through other layers and triggers", objects, QueryTriggers::Ignore, 100, lane.near},
        {"triggers are hit when asked", objects, QueryTriggers::Collide, 100, lane.trigger},
        {"all layers: the wall comes first", kAllLayers, QueryTriggers::Ignore, 100, lane.wall},
        {"too short to reach anything on the mask", objects, QueryTriggers::Ignore, 5, nullptr},
        {"empty mask hits nothing", 0, QueryTriggers::Collide, 100, nullptr},
    };
    // With a reach of 5 the ray passes the trigger at 1.9 and the wall at 3.9, but one is ignored
    // and the other is off the mask, and the near box starts at 5.9.
    for (const Case& c : cases) EXPECT_EQ(hitNode(c.mask, c.triggers, c.distance), c.expected) << c.what;

    auto hit =
        physics.raycast({0, 0, 0}, {0, 0, 2}, 100, objects, QueryTriggers::Ignore);  // direction unnormalised
    ASSERT_TRUE(hit);
    // The distance is in world units, not multiples of the direction vector: with a direction of
    // length 2 a raw ray parameter would be 2.95.
    EXPECT_NEAR(hit->distance, 5.9f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 5.9f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit->collider, lane.near->getComponent<BoxCollider>());
    EXPECT_EQ(hit->rigidbody, nullptr);
}

// No frame runs in this test, so each change has to reach the query without a physics step.
TEST_F(QueriesLane, DisabledHiddenIgnoredAndLayerChangedCollidersFollowAtOnce) {
    const std::uint32_t objects = 1u << kObjects;
    lane.near->getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(hitNode(objects), lane.far);
    lane.near->getComponent<BoxCollider>()->setEnabled(true);
    EXPECT_EQ(hitNode(objects), lane.near);

    lane.near->setActive(false);
    EXPECT_EQ(hitNode(objects), lane.far);
    lane.near->setActive(true);

    // The last argument leaves one node out of this query alone, while its collider stays enabled.
    auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 100, objects, QueryTriggers::Ignore, lane.near);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, lane.far);

    lane.near->setLayer(kWalls);  // the layer is read at query time
    EXPECT_EQ(hitNode(objects), lane.far);
}

TEST_F(Queries, RayStartingInsideAColliderDoesNotHitIt) {
    // Spans -1 to 1 around the ray's start; its far side at z = 1 must not count as a hit either.
    box("Around", {0, 0, 0}, {2, 2, 2});
    Node* ahead = box("Ahead", {0, 0, 5}, {1, 1, 1});
    auto hit = physics.raycast({0, 0, 0}, {0, 0, 1}, 10, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, ahead);
}

TEST_F(Queries, MovedStaticColliderIsFoundAfterTheNextStep) {
    Node* b = box("Box", {0, 0, 5}, {1, 1, 1});
    EXPECT_TRUE(physics.raycast({0, 0, 0}, {0, 0, 1}, 10, kAllLayers));
    b->setPosition({3, 0, 5});
    frames(1);
    EXPECT_FALSE(physics.raycast({0, 0, 0}, {0, 0, 1}, 10, kAllLayers));
    auto hit = physics.raycast({3, 0, 0}, {0, 0, 1}, 10, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
}

TEST_F(Queries, ShapesFollowTheLossyScaleOfTheirObject) {
    Node* parent = world.createNode("Parent");
    parent->setLocalScale({1, 1, 2});
    Node* b = box("Box", {0, 0, 10}, {1, 1, 1}, parent);  // 2 deep in z through its parent
    // Reads the distance without testing for a miss, so it suits just those setups where the ray
    // is sure to hit.
    auto ray = [&] { return physics.raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers)->distance; };
    // Depth is size times both scales, 1 * 1 * 2 = 2, which puts the near face at 10 - 1 = 9.
    EXPECT_NEAR(ray(), 9.0f, 1e-3f);
    b->setLocalScale({1, 1, 3});
    frames(1);
    // Now 1 * 3 * 2 = 6 deep, so the face is at 10 - 3 = 7.
    EXPECT_NEAR(ray(), 7.0f, 1e-3f);
    b->getComponent<BoxCollider>()->setSize({1, 1, 2});  // takes effect at once
    // With a size of 2 the depth is 2 * 3 * 2 = 12 and the face is at 10 - 6 = 4. No frame runs
    // between, unlike after the scale change.
    EXPECT_NEAR(ray(), 4.0f, 1e-3f);
}

TEST_F(Queries, HitOnACompoundChildNamesTheChildAndItsBody) {
    Node* cart = world.createNode("Cart");
    Rigidbody* rb = body(cart);
    rb->useGravity = false;
    // The cart has no collider of its own; the boxes below it form its shape and share its body.
    Node* left = box("Left", {-2, 0, 0}, {1, 1, 1}, cart);
    Node* right = box("Right", {2, 0, 0}, {1, 1, 1}, cart);
    right->setLayer(kObjects);
    auto hit = physics.raycast({2, 5, 0}, {0, -1, 0}, 10, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, right);
    EXPECT_EQ(hit->rigidbody, rb);
    EXPECT_EQ(right->getComponent<BoxCollider>()->attachedRigidbody(), rb);
    // The right box's bit is cleared from the mask, and the left box spans x = -2.5 to -1.5, away
    // from this ray, so nothing remains to hit.
    EXPECT_FALSE(physics.raycast({2, 5, 0}, {0, -1, 0}, 10, ~(1u << kObjects)));  // per child layer
    hit = physics.raycast({-2, 5, 0}, {0, -1, 0}, 10, kAllLayers);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, left);
}

TEST_F(Queries, SphereCastDownFromInsideTheOwnCapsuleFindsTheGround) {
    Node* ground = floor();
    CharacterMover* m = mover({0, 0, 0});
    Vec3 from = m->node()->position();
    auto hit = physics.sphereCast(from, m->radius, {0, -1, 0}, m->height / 2, kAllLayers,
                                  QueryTriggers::Ignore, m->node());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, ground);
    // The sphere starts height / 2 + skinWidth above the floor and touches it when its centre is
    // one radius up; the difference is the distance travelled.
    EXPECT_NEAR(hit->distance, m->height / 2 - m->radius + m->skinWidth, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    // Without `ignore`, the capsule the sphere starts in is not hit either.
    hit = physics.sphereCast(from, m->radius, {0, -1, 0}, m->height / 2, kAllLayers, QueryTriggers::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node, ground);
}

TEST_F(Queries, OverlapSphereListsEachColliderOnce) {
    Node* a = box("A", {0, 0, 0}, {1, 1, 1});
    Node* t = box("T", {0.8f, 0, 0}, {1, 1, 1}, nullptr, true);
    box("Far", {5, 0, 0}, {1, 1, 1});
    std::vector<Collider*> out;
    // The sphere spans x = -0.1 to 0.9, reaching A (to 0.5) and T (from 0.3) but not Far. Triggers
    // are included by default here, unlike in the call below.
    physics.overlapSphere({0.4f, 0, 0}, 0.5f, out);
    ASSERT_EQ(out.size(), 2u);
    // Either order is accepted, so callers should not rely on the order of the results.
    EXPECT_TRUE((out[0]->node() == a && out[1]->node() == t) || (out[0]->node() == t && out[1]->node() == a));
    // Reuses the filled vector: a size of 1 afterwards shows that the call replaces old contents
    // instead of appending.
    physics.overlapSphere({0.4f, 0, 0}, 0.5f, out, kAllLayers, QueryTriggers::Ignore);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->node(), a);
}

TEST(PhysicsTypes, SceneFilesSetEveryFieldByName) {
    // Has to come before the lookups, which find types by their registered name.
    registerPhysicsTypes();
    const std::pair<const char*, std::vector<const char*>> types[] = {
        {"Collider", {"isTrigger", "center"}},
        {"BoxCollider", {"size"}},
        {"SphereCollider", {"radius"}},
        {"CapsuleCollider", {"radius", "height", "direction"}},
        {"CharacterMover", {"radius", "height", "stepOffset", "slopeLimit", "skinWidth"}},
        {"Rigidbody",
         {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints", "collisionDetection",
          "interpolation"}},
    };
    for (auto& [name, fields] : types) {
        const TypeInfo* t = TypeRegistry::find(name);
        ASSERT_NE(t, nullptr) << name;
        for (const char* f : fields) EXPECT_NE(t->findField(f), nullptr) << name << "." << f;
    }
    EXPECT_EQ(TypeRegistry::find("Collider")->create, nullptr);  // abstract
    EXPECT_TRUE(TypeRegistry::find("CharacterMover")->isA(*TypeRegistry::find("Collider")));
}

TEST(PhysicsLifetime, EitherDestructionOrderIsSafe) {
    {
        // Held by pointers so that the world can be destroyed while the physics still exists, the
        // reverse of the usual scope order.
        auto world = std::make_unique<World>();
        auto physics = std::make_unique<PhysicsWorld>(*world);
        world->createNode("Box")->addComponent<BoxCollider>();
        world->frame(kStep);
        world.reset();  // the world goes first: its colliders leave the simulation
        EXPECT_FALSE(physics->raycast({0, 5, 0}, {0, -1, 0}, 10, kAllLayers));
    }
    {
        World world;
        Node* n = world.createNode("Box");
        auto* box = n->addComponent<BoxCollider>();
        {
            PhysicsWorld physics(world);  // picks up what is already live
            EXPECT_TRUE(box->simulated());
            EXPECT_TRUE(physics.raycast({0, 5, 0}, {0, -1, 0}, 10, kAllLayers));
        }
        EXPECT_FALSE(box->simulated());
        // The physics world also withdraws itself as a service, so later lookups do not get a
        // dangling pointer.
        EXPECT_EQ(world.service<PhysicsWorld>(), nullptr);
        world.frame(kStep);  // its hooks are inert now
        n->setActive(false);
    }
}

}  // namespace
}  // namespace th::test
