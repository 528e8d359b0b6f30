/*
 * Starts a dirt patch's fade by method name, checks that it is hidden within two seconds and
 * prints the log.
 */
#include "tests/jobs/jobs_fixture.h"
namespace jobs_test {
TEST_F(JobsTest, ScratchFadeByName) {
    addTask(house, "Kitchen", "Spot1", Kind::Patch, {-1, 0.5f, 3});
    loadAllPresent(house);
    Node* spot = inHouse("Kitchen/Spot1");
    EXPECT_TRUE(c->call("Fade", th::Ref<Node>(spot)));
    run(2.0);
    EXPECT_FALSE(spot->activeSelf());
    for (auto& l : th::Log::lines()) std::cout << l.text << "\n";
}
}
