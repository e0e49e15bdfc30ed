// The endless run through the real scene 2 from the menu: the rise, the letters and their
// copies, the placement of new letters, the hearts, the spikes, the portals.
#include "endless_fixture.h"

namespace {

TEST_F(EndlessRun, EndlessFromTheMenuStartsARunThatRises) {
  startRun();
  eng::Object& cont = obj("LettersCont");
  const float y0 = cont.transform().position().y;
  seconds(2);
  EXPECT_NEAR(cont.transform().position().y - y0, 2 * 1.2f, 0.05f);
  EXPECT_TRUE(player().infinityLvl);
  EXPECT_EQ(world->loadedBuildIndices(), (std::vector<int>{0, 2}));
}

}  // namespace

namespace {
TEST_F(EndlessRun, Tmp) {
  startRun();
  MainMenuScript::instance->loadCustomScene(4);
  frames(5);
  frames(200);
}
}  // namespace
