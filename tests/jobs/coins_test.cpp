// The coin balance and buying plaster buckets.
#include "tests/jobs/jobs_fixture.h"

namespace jobs_test {
namespace {

// Looks at root nodes only. The template has the same name but hangs under the storage node, so it
// is not counted, and an empty result means that nothing was bought.
std::vector<Node*> boughtBuckets(const th::World& w) {
    std::vector<Node*> out;
    for (auto& r : w.roots())
        if (r->name() == "Bought Bucket") out.push_back(r.get());
    return out;
}

TEST_F(JobsTest, WritingTheBalanceAddsToIt) {
    EXPECT_EQ(c->AppAmount(), 0);
    c->addAppAmount(30);
    c->addAppAmount(-10);
    EXPECT_EQ(c->AppAmount(), 20);
    EXPECT_EQ(store.getInt("Amount"), 20);
    // 20 plus the largest int would overflow, so the sum has to stop at the limit instead of
    // wrapping to a negative balance.
    c->addAppAmount(std::numeric_limits<int>::max());
    EXPECT_EQ(c->AppAmount(), std::numeric_limits<int>::max()) << "held at the top of the range";
}

TEST_F(JobsTest, BucketButtonTogglesTheConfirmation) {
    store.setInt("Sound", 1);
    // A pending tap is set first to show that pressing the button uses it up, so the same tap
    // cannot also act on the world.
    c->click = true;
    c->getBucket();
    EXPECT_FALSE(c->click);
    EXPECT_TRUE(c->BucketPurchaseConfirmation->activeSelf());
    EXPECT_EQ(cameraAudio->clip.path(), "Sounds/Pick");
    c->getBucket();
    EXPECT_FALSE(c->BucketPurchaseConfirmation->activeSelf());
}

// Buying happens in a house, standing on its floor.
class PurchaseTest : public JobsTest {
protected:
    void SetUp() override {
        Node* floor = world.createNode("Floor");
        floor->setTag("Floor");
        // The slab is 0.1 thick and centred at -0.05, which puts its top at height 0. It is a root
        // node and not part of the house, so it stays when the house is left.
        floor->setPosition({0, -0.05f, 0});
        floor->addComponent<th::BoxCollider>()->size = {20, 0.1f, 20};
        loadHouse(house);
    }
};

TEST_F(PurchaseTest, PurchaseTakesThePriceOrIsRefusedWithThePopup) {
    struct Case {
        int coins;
        int price;
        bool bought;
    } cases[] = {
        {50, 50, true},   // exactly the price leaves 0
        {49, 50, false},  // short by one
        {0, 0, true},     // a free bucket on a fresh install
        {0, 50, false},
    };
    // The trowel is held because the prompt set below belongs to it; a purchase must clear that
    // text.
    hold("trowel");
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.coins) + " for " + std::to_string(k.price));
        store.setInt("Amount", k.coins);
        c->bucketPrice = k.price;
        c->text->setText("Click to get Plaster on Prowler");
        c->BucketPurchaseConfirmation->setActive(true);
        // Buckets from earlier cases stay in the world, so each case compares with the count just
        // before its own purchase.
        std::size_t before = boughtBuckets(world).size();
        // Emptied for each case, so a logged line found afterwards can only come from this
        // purchase.
        th::Log::clear();

        c->BuyBucket();
        EXPECT_FALSE(c->BucketPurchaseConfirmation->activeSelf());
        if (k.bought) {
            EXPECT_EQ(c->AppAmount(), k.coins - k.price);
            EXPECT_EQ(c->Cash->text(), std::to_string(k.coins - k.price));
            ASSERT_EQ(boughtBuckets(world).size(), before + 1);
            Node* bought = boughtBuckets(world).back();
            EXPECT_EQ(bought->parent(), nullptr);
            EXPECT_TRUE(bought->shown());
            EXPECT_EQ(bought->tag(), "Bucket");
            Vec3 ahead = bought->position() - camera->position();
            // The dot product measures how far the bucket lies along the facing direction; a
            // bucket beside or behind the player would give about 0 or less.
            EXPECT_GT(glm::dot(ahead, c->node()->forward()), 0.5f) << "a step in front of the player";
            EXPECT_EQ(prompt(), "");
            EXPECT_TRUE(th::Log::contains("Show Ad"));
            EXPECT_FALSE(c->paintCoinsPopup->activeSelf());
        } else {
            EXPECT_EQ(c->AppAmount(), k.coins);
            EXPECT_EQ(boughtBuckets(world).size(), before);
            EXPECT_TRUE(c->paintCoinsPopup->activeSelf());
            // The popup lasts one second, which is 80 frames: after 79 it must still be up, and
            // the next one closes it.
            run(1.0 - kDt);
            EXPECT_TRUE(c->paintCoinsPopup->activeSelf());
            run(kDt);
            EXPECT_FALSE(c->paintCoinsPopup->activeSelf());
        }
    }
}

TEST_F(PurchaseTest, EveryPurchaseGivesANewBucketToFetchFrom) {
    // Exactly enough for two buckets: 100 - 50 - 50 leaves 0.
    store.setInt("Amount", 100);
    c->bucketPrice = 50;
    c->BuyBucket();
    c->BuyBucket();
    ASSERT_EQ(boughtBuckets(world).size(), 2u);
    EXPECT_NE(boughtBuckets(world)[0], boughtBuckets(world)[1]);
    EXPECT_EQ(c->AppAmount(), 0);

    hold("trowel");
    // The older bucket is used on purpose, to show that a second purchase does not replace the
    // first or make it useless.
    Node* bought = boughtBuckets(world)[0];
    bought->setPosition({0, 1.0f, 2});
    frame();
    lookAt(bought);
    EXPECT_EQ(prompt(), "Click to get Plaster on Prowler");
}

// With no house in play (the main menu, or the frame a house is left) nothing is bought and nothing is
// spent: the bucket would fall through the empty world.
TEST_F(PurchaseTest, NothingIsBoughtWithoutAHouseInPlay) {
    // There is more than enough money, and the floor is still there after leaving, so the missing
    // house is the one reason left for the refusal.
    store.setInt("Amount", 100);
    c->bucketPrice = 50;
    leaveHouse();
    c->BucketPurchaseConfirmation->setActive(true);
    c->BuyBucket();
    EXPECT_EQ(c->AppAmount(), 100);
    EXPECT_TRUE(boughtBuckets(world).empty());
    EXPECT_FALSE(c->BucketPurchaseConfirmation->activeSelf());
}

}  // namespace
}  // namespace jobs_test
