// The game controller's HUD follows the banner that the advert schedule shows.
#include "ads_fixture.h"
#include "tests/game/controller_fixture.h"

namespace game::test {
namespace {

// The network is built once for the suite and deleted after its last test, while each test's
// fixture registers the same pointer with its world.
struct BannerLayout : ControllerFixture {
    static inline th::AdNetwork* network = nullptr;  // outlives every world of the suite
    static void SetUpTestSuite() { network = new th::AdNetwork(); }
    static void TearDownTestSuite() {
        delete network;
        network = nullptr;
    }
    BannerLayout() { world.setService<th::AdNetwork>(network); }
};

TEST_F(BannerLayout, TheHudMovesToItsBannerPlacesOneSecondAfterTheAdvertObjectStarts) {
    build();
    Node* menu = c->MainMenu.get();
    // Children 4 and 5 mark the menu's places with and without a banner. Child 3 is the piece
    // expected to move, so the two marks must differ.
    menu->child(4)->setPosition({640, 50, 0});
    menu->child(5)->setPosition({640, 110, 0});
    Node* top = panel("Top Panel");
    Node* withBanner = panel("Top Place Banner");
    withBanner->setPosition({640, 612, 0});
    Node* without = panel("Top Place");
    without->setPosition({640, 672, 0});
    c->topPanel = {top, withBanner, without};
    Node* tmpl = world.createStorageNode("Ad Object");
    tmpl->addComponent<Ads_Script>();
    tmpl->addComponent<GoogleMobileAdsDemoScript>();
    world.createNode("Ads Creator")->addComponent<Ads>()->myAds = tmpl;

    // The end time is fixed from the world's clock at the call. In each step the network advances
    // before the world, both by kDt.
    auto run = [&](double seconds) {
        for (double end = world.time().time + seconds; world.time().time < end;) {
            network->update(kDt);
            world.frame(kDt);
        }
    };
    // Stops just short of the one-second mark; the further 0.2 s ends near 1.1 s, just past it.
    run(0.9);
    EXPECT_EQ(menu->child(3)->position(), menu->child(5)->position());
    EXPECT_EQ(top->position(), without->position());
    run(0.2);
    EXPECT_TRUE(Ads_Script::Banner_Shown);
    EXPECT_EQ(menu->child(3)->position(), menu->child(4)->position());
    EXPECT_EQ(top->position(), withBanner->position());
}

}  // namespace
}  // namespace game::test
