// The current-instance helper: the newest controller is the current one, and one going away
// never clears a newer one.
#include "game/core/game_state.h"

#include <gtest/gtest.h>

#include "engine/world.h"
#include "game/levels/bg_music.h"

namespace {

TEST(Currenton, AnOlderControllerGoingAwayLeavesTheNewerOneCurrent) {
  eng::World world;
  world.registerScene(5, "Music", [](eng::Scene& s) {
    s.createObject("Old").addComponent<BgMusic>();
    s.createObject("New").addComponent<BgMusic>();
  });
  world.loadSceneAsync(5);
  world.step(1.0 / 60.0);
  eng::Object* older = world.find("Old");
  eng::Object* newer = world.find("New");
  ASSERT_TRUE(older && newer);
  ASSERT_EQ(BgMusic::instance.get(), newer->getComponent<BgMusic>());

  EXPECT_FALSE(BgMusic::instance.release(older->getComponent<BgMusic>()));
  world.destroy(*older);
  world.step(1.0 / 60.0);
  EXPECT_EQ(BgMusic::instance.get(), newer->getComponent<BgMusic>());

  world.destroy(*newer);
  world.step(1.0 / 60.0);
  EXPECT_FALSE(BgMusic::instance);
  EXPECT_TRUE(BgMusic::instance == nullptr);
}

}  // namespace
