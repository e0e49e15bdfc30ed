// Scenes give back what they took: after levels and an endless run have been played and left,
// the map holds the same objects, routines, bodies, drawables and textures as before, every time.
#include <gtest/gtest.h>

#include "engine/census.h"
#include "engine/random.h"
#include "game/endless/heart_script.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

TEST_F(LevelMode, LevelsAndEndlessRunsLeaveNothingBehind) {
  eng::seedAll(16);
  struct Unseed {
    ~Unseed() { eng::unseedAll(); }
  } unseed;
  storeUser(86);
  start(true, true);
  // A player waits for a fade (a crash's, a level's start) to clear before pressing a button.
  const auto press = [&](const char* name) {
    for (int f = 0; f < 180 && !eng::ui::click(*world, name).ok; ++f) frames(1);
  };
  frames(30);
  ASSERT_TRUE(loaded(3));

  // A round: three real levels, each played a while and left for the map by the pause menu,
  // then an endless run from the menu, left for the map from its end screen.
  const auto round = [&] {
    for (const int level : {5, 40, 86}) {
      play(level);
      seconds(3);
      ASSERT_GT(eng::census(*world).bodies, 0) << "level " << level << " is in play";
      press("Settings");
      frames(20);
      click("All Levels");
      seconds(1);
      ASSERT_FALSE(loaded(level));
    }
    input->pressBack();
    seconds(1);
    ASSERT_FALSE(loaded(3));
    click("EndlessBtn");
    for (int f = 0; f < 60 && !(HeartScript::instance && HeartScript::instance->allowLoadingScene);
         ++f)
      frames(1);
    ASSERT_TRUE(HeartScript::instance);
    seconds(4);
    // The last heart goes; the end screen's button leads to the map.
    HeartScript::instance->heartNum = 0;
    HeartScript::instance->decreaseHeart();
    seconds(0.5);
    click("All Levels");
    seconds(1);
    ASSERT_TRUE(loaded(3));
    ASSERT_FALSE(HeartScript::instance);
  };

  // The first round may fill the texture cache with pictures seen for the first time; from then
  // on every round must end exactly where the one before did.
  round();
  ASSERT_FALSE(HasFatalFailure());
  const eng::WorldCensus after1 = eng::census(*world);
  EXPECT_GT(after1.objects, 0u);
  round();
  ASSERT_FALSE(HasFatalFailure());
  const eng::WorldCensus after2 = eng::census(*world);
  EXPECT_EQ(after2, after1) << "after one round: " << eng::describe(after1)
                            << "\nafter two:       " << eng::describe(after2);
  round();
  ASSERT_FALSE(HasFatalFailure());
  const eng::WorldCensus after3 = eng::census(*world);
  EXPECT_EQ(after3, after1) << "after one round: " << eng::describe(after1)
                            << "\nafter three:     " << eng::describe(after3);
}

}  // namespace
