/*
 * Checks that a row of six promotion tiles is filled from a stored display order, and that a press
 * opens the pressed app's store page, moves that app to the back and gives the tile the next one.
 * PromoScene loads the row, renames the tiles and runs one frame, which fills them. The tests then
 * press tiles and compare the stored order, the static cursor and the record of opened URLs. A
 * test that needs its own app list calls usePromoList before it builds the scene.
 */
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <vector>

#include "ads/promo_apps.h"
#include "ads_fixture.h"
#include "platform/services/resources.h"
#include "platform/services/url_opener.h"
#include "progress/keys.h"
#include "tests/platform/services/temp_dir.h"

namespace game::test {
namespace {

// The main menu's promotion row, its tiles named as given (the names of a fresh scene unless said).
struct PromoScene : TestWorld {
    // The tiles are renamed between the load and the first frame because the start pass reads
    // those names and replaces them with app numbers. tileNames needs at least six entries, as it
    // is indexed without a check.
    explicit PromoScene(th::Store& store,
                        std::vector<std::string> tileNames = {"-1", "-2", "-3", "-4", "-5", "-6"})
        : TestWorld(store, kFrame) {
        load({"promotions"});
        ads = find<CustomAds>("/Canvas/Promotions");
        for (std::size_t i = 0; i < 6; ++i) {
            tiles.push_back(ads->node()->child(i));
            tiles.back()->setName(tileNames[i]);
        }
        frame();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (th::Node* t : tiles) out.push_back(t->name());
        return out;
    }
    std::vector<std::string> pictures() const {
        std::vector<std::string> out;
        for (th::Node* t : tiles) out.push_back(t->getComponent<th::UiImage>()->sprite().path());
        return out;
    }
    // Tiles count from 1 here, so press(4) clicks tiles[3].
    void press(int tile) { tiles[std::size_t(tile - 1)]->getComponent<th::Button>()->click(); }

    CustomAds* ads = nullptr;
    std::vector<th::Node*> tiles;
};

// An unset key reads as -1, which is no app's number, so a gap in the saved order fails the
// comparison.
std::vector<int> storedOrder(const th::Store& store, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(store.getInt(progress::adsIndexKey(i), -1));
    return out;
}

// Returns up to n URLs, oldest first. The size test keeps the unsigned subtraction from wrapping:
// with 1 opened and n = 10 the loop starts at 0.
std::vector<std::string> lastUrls(std::size_t n) {
    const auto& opened = th::UrlOpener::opened();
    std::vector<std::string> out;
    for (std::size_t i = opened.size() > n ? opened.size() - n : 0; i < opened.size(); ++i)
        out.push_back(opened[i].url);
    return out;
}

class CustomAdsTest : public ::testing::Test, public AppState {
protected:
    // A content folder of its own whose promotion list holds these apps; `pictures` keeps the generated art.
    void usePromoList(const std::vector<std::string>& apps, bool pictures = true) {
        nlohmann::json j = {{"apps", apps}};
        // The fixture owns the folder so that it lasts while a scene uses it. A second call
        // destroys the previous TempDir, so the scene built on it should be gone by then.
        dir_ = std::make_unique<th::test::TempDir>();
        dir_->write("settings/promos.json", j.dump());
        if (pictures)
            th::Resources::setRoots({dir_->path(), TH_GENERATED_DIR});
        else
            th::Resources::setRoots({dir_->path()});
    }
    static std::vector<std::string> apps(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back("com.example.app" + std::to_string(i));
        return out;
    }

    std::unique_ptr<th::test::TempDir> dir_;
};

TEST_F(CustomAdsTest, FirstStartShowsTheFirstSixAppsAndAPressMovesThePressedAppToTheBack) {
    PromoScene s(store);
    EXPECT_TRUE(th::Log::contains("32 Apps"));
    EXPECT_EQ(s.names(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(s.pictures(), (std::vector<std::string>{"Promos/0Ad", "Promos/1Ad", "Promos/2Ad", "Promos/3Ad",
                                                      "Promos/4Ad", "Promos/5Ad"}));
    EXPECT_TRUE(s.tiles[0]->getComponent<th::UiImage>()->sprite());  // the generated picture is found
    EXPECT_EQ(store.getInt(progress::kLatestAds1), 1);
    // The first start saves a number for each of the 32 apps, not just the six on show.
    std::vector<int> identity(32);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(storedOrder(store, 32), identity);
    EXPECT_EQ(CustomAds::currentAdIndex, 6);

    s.press(4);  // app 3
    EXPECT_EQ(lastUrls(1), std::vector<std::string>{"market://details?id=com.tidyholm.pizzaparty"});
    std::vector<int> order = identity;
    // Taking out app 3 slides app 6 from index 6 to 5. The tile shows app 6 and the cursor stays
    // at 6, which now holds app 7, the next in turn.
    order.erase(order.begin() + 3);
    order.push_back(3);
    EXPECT_EQ(storedOrder(store, 32), order);
    EXPECT_EQ(s.names()[3], "6");
    EXPECT_EQ(s.pictures()[3], "Promos/6Ad");
    EXPECT_EQ(CustomAds::currentAdIndex, 6);
}

TEST_F(CustomAdsTest, TheDisplayOrderPersistsToTheNextStart) {
    {
        // The block destroys the first scene before the next one starts, so the changed order has
        // to come back from the store.
        PromoScene first(store);
        first.press(4);
    }
    PromoScene next(store);
    // App 3 now sits at index 31, so the row passes over it and ends with 6.
    EXPECT_EQ(next.names(), (std::vector<std::string>{"0", "1", "2", "4", "5", "6"}));
    EXPECT_EQ(store.getInt(progress::adsIndexKey(31)), 3);
    EXPECT_TRUE(th::UrlOpener::opened().size() == 1);  // the start pass opened nothing
}

TEST_F(CustomAdsTest, PressesWalkTheOrderAndWrapTheCursor) {
    struct Case {
        int apps;
        std::vector<int> presses;
        std::vector<std::string> names;
        std::vector<int> order;
        // The index in the order of the next app to show. With 4 apps the six tiles take 0, 1, 2,
        // 3, 0, 1, which leaves it at 2.
        int cursor;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        // Six apps: the start pass wraps the cursor to 0, so the pressed app (at the cursor) is followed
        // by the next one, which another tile already shows.
        {6,
         {1},
         {"1", "1", "2", "3", "4", "5"},
         {1, 2, 3, 4, 5, 0},
         1,
         {"market://details?id=com.example.app0"}},
        {8,
         {1, 2},
         {"6", "7", "2", "3", "4", "5"},
         {2, 3, 4, 5, 6, 7, 0, 1},
         6,
         {"market://details?id=com.example.app0", "market://details?id=com.example.app1"}},
        // Fewer apps than tiles: the order repeats along the row.
        {4, {}, {"0", "1", "2", "3", "0", "1"}, {0, 1, 2, 3}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.apps << " apps, " << c.presses.size() << " presses");
        // A new store and an emptied URL record keep one case's presses out of the next.
        th::Store fresh = th::Store::openInMemory();
        th::UrlOpener::clearRecord();
        usePromoList(apps(c.apps));
        PromoScene s(fresh);
        for (int tile : c.presses) s.press(tile);
        EXPECT_EQ(s.names(), c.names);
        EXPECT_EQ(storedOrder(fresh, c.apps), c.order);
        EXPECT_EQ(CustomAds::currentAdIndex, c.cursor);
        // No case opens more than two pages, so asking for ten compares the whole record.
        EXPECT_EQ(lastUrls(10), c.urls);
    }
}

TEST_F(CustomAdsTest, BadTilesBadEntriesADamagedOrderAndMissingPicturesDoNotStopTheRow) {
    auto list = apps(8);
    list[6] = "com.example/../x; rm -rf";  // not a package id: keeps its number, opens nothing
    usePromoList(list, false);
    // The first start leaves this flag at 1; setting it here makes the numbers below count as a
    // saved order.
    store.setInt(progress::kLatestAds1, 1);
    store.setInt(progress::adsIndexKey(0), 99);  // out of range
    store.setInt(progress::adsIndexKey(1), 5);
    store.setInt(progress::adsIndexKey(2), 5);  // twice
    PromoScene s(store, {"-1", "abc", "-3", "-4", "-5", "-6"});

    EXPECT_TRUE(
        th::Log::contains("CustomAds: tile /Canvas/Promotions/abc is not named with a number; ignored"));
    // The misnamed tile uses up no app: 5 is followed by 3 on the third tile.
    EXPECT_EQ(s.names(), (std::vector<std::string>{"5", "abc", "3", "4", "6", "7"}));
    // The valid numbers keep their first places, the missing ones follow.
    EXPECT_EQ(storedOrder(store, 8), (std::vector<int>{5, 3, 4, 6, 7, 0, 1, 2}));
    EXPECT_EQ(s.pictures()[0], "");  // no picture anywhere: the tile shows none

    s.press(2);  // still not a number: nothing happens
    EXPECT_EQ(s.names()[1], "abc");
    s.press(5);  // app 6 has no valid identifier
    EXPECT_TRUE(th::UrlOpener::opened().empty());
    EXPECT_TRUE(th::Log::contains("CustomAds: no store page for promo number 6"));
    s.press(1);  // app 5 still opens, and the row goes on
    EXPECT_EQ(lastUrls(1), std::vector<std::string>{"market://details?id=com.example.app5"});
    // No expectation follows: the call only has to return when given null.
    s.ads->switchAds(nullptr);
}

TEST(PromoApps, PackageIdentifiersAreCheckedAndTheShippedListHasThirtyTwoDistinctOnes) {
    for (const char* ok : {"com.tidyholm.brickbreaker", "a.b", "Com.Ex_1.z9"})
        EXPECT_TRUE(isPackageId(ok)) << ok;
    // Together the samples ask for two or more parts split by dots, each starting with a letter
    // and free of spaces, slashes and query characters.
    for (const char* bad : {"", "com", ".a.b", "a..b", "a.b.", "1a.b", "a.1b", "a.b/c", "a.b&x=1", "a b.c"})
        EXPECT_FALSE(isPackageId(bad)) << bad;
    const auto shipped = loadPromoApps(std::string(TH_CONTENT_DIR) + "/settings/promos.json");
    // Stops the test on a wrong count, so shipped[0] is not read from an empty list.
    ASSERT_EQ(shipped.size(), 32u);
    // A set drops duplicates, so a size of 32 means that no identifier repeats.
    EXPECT_EQ(std::set<std::string>(shipped.begin(), shipped.end()).size(), 32u);
    EXPECT_EQ(shipped[0], "com.tidyholm.brickbreaker");
}

}  // namespace
}  // namespace game::test
