// A level's UFOs as the scene wires them: each flies in from its side at its height, drops its
// lasers within its range on every pass (falling from a high UFO, rising from a low one that
// waits out its delay first), turns round off the screen, and the lasers retire at the limit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "content/levels.h"
#include "content/scenes.h"
#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/gameplay/ufo_script.h"
#include "game/levels/game_manager.h"

namespace {

struct LaserSeen {
  bool dropped = false;
  float dropX = 0, dropY = 0;
  float lastY = 0;
  bool movedAway = false;  // further from its UFO than where it was dropped
  bool retired = false;    // inactive again after its drop
};

TEST(LevelUfos, TheSceneFliesEachUfoAcrossDropsItsLasersAndTurnsItRound) {
  const content::LevelDef* def = content::findLevel(64);  // a high UFO and a delayed low one
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->ufos.size(), 2u);
  ASSERT_TRUE(def->ufos[1].upDown);
  UfoScript::instances = std::nullopt;
  eng::World world;
  content::registerScenes(world);
  auto op = world.loadSceneAsync(def->level);
  for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
  ASSERT_TRUE(op->isDone);
  world.step();
  Player* p = Player::instance.get();
  ASSERT_NE(p, nullptr);
  // The comets stay home: this is about the UFOs alone.
  for (auto& e : p->pooledObjects) e->setActive(false);
  p->enemyClass.numOfSpawns = 0;

  ASSERT_TRUE(static_cast<bool>(UfoScript::instances));
  ASSERT_EQ(UfoScript::instances->size(), 2u);
  UfoScript& high = *(*UfoScript::instances)[0];
  UfoScript& low = *(*UfoScript::instances)[1];
  EXPECT_EQ(high.object().name, "Ufo0");
  ASSERT_TRUE(high.laserUfo);
  EXPECT_EQ(high.laserUfo->tag, "LaserUfoObj");
  EXPECT_TRUE(high.anim);
  EXPECT_EQ(high.pooledObjects.size(), static_cast<std::size_t>(def->ufos[0].amountLaserToPool));
  EXPECT_FALSE(low.configured()) << "the low UFO waits out its delay";
  // Two frames in: it has only just set off from its side.
  EXPECT_NEAR(high.transform().position().x, -2 * p->scbX, 0.1f);
  EXPECT_NEAR(low.transform().position().x, 2 * p->scbX, 1e-3f);

  std::map<const eng::Object*, LaserSeen> seen;
  const float highStart = def->ufos[0].velocity;
  bool highTurned = false;
  bool lowConfiguredInTime = false;
  for (int f = 0; f < 60 * 14; ++f) {
    if (f == 60 * 3) lowConfiguredInTime = low.configured();
    world.step();
    Player::instance->collideEnemy = false;  // a laser that meets the rocket stays in play
    if (high.velocity == -highStart) highTurned = true;
    for (UfoScript* u : {&high, &low}) {
      for (auto& l : u->pooledObjects) {
        LaserSeen& s = seen[l.get()];
        const eng::Vec3 at = l->transform().position();
        if (l->activeSelf() && !s.dropped) {
          s.dropped = true;
          s.dropX = at.x;
          s.dropY = at.y;
          s.lastY = at.y;
        } else if (l->activeSelf()) {
          if (u->upDown ? at.y > s.dropY + 1 : at.y < s.dropY - 1) s.movedAway = true;
          s.lastY = at.y;
        } else if (s.dropped) {
          s.retired = true;
        }
      }
    }
  }
  EXPECT_TRUE(lowConfiguredInTime);
  // Each saucer tilts into its flight from the start: the low one came from the right.
  EXPECT_EQ(low.anim->getFloat("speed") < 0, low.velocity < 0);
  EXPECT_EQ(high.anim->getFloat("speed") < 0, high.velocity < 0);
  EXPECT_TRUE(highTurned) << "the UFO turns once it has left the screen";
  ASSERT_FALSE(seen.empty());
  for (UfoScript* u : {&high, &low}) {
    SCOPED_TRACE(u->object().name);
    const float ufoY = u->transform().position().y;
    ASSERT_FALSE(u->pooledObjects.empty());
    for (std::size_t i = 0; i < u->pooledObjects.size(); ++i) {
      SCOPED_TRACE(i);
      const eng::Object* l = u->pooledObjects[i].get();
      EXPECT_EQ(l->name, "LaserUfo_" + std::to_string(i));
      const LaserSeen& s = seen[l];
      ASSERT_TRUE(s.dropped);
      EXPECT_GE(s.dropX, u->xLimitCord.x - 0.1f);
      EXPECT_LE(s.dropX, u->xLimitCord.y + 0.1f);
      // Below a high UFO, above a low one, on the screen either way.
      EXPECT_NEAR(s.dropY, ufoY + (u->upDown ? 1.9f : -1.9f), 0.05f);
      EXPECT_TRUE(s.movedAway);
      EXPECT_TRUE(s.retired) << "the limit frame takes it back";
    }
  }
  Player::instance = nullptr;
  Player::stopEnemy = nullptr;
  Player::runGame = true;
  UfoScript::instances = std::nullopt;
}

// Completing the level stops every UFO and its lasers where they are.
TEST(LevelUfos, TheLevelsEndStopsTheUfosThroughTheControllersHook) {
  UfoScript::instances = std::nullopt;
  eng::World world;
  content::registerScenes(world);
  auto op = world.loadSceneAsync(59);
  for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
  ASSERT_TRUE(op->isDone);
  ASSERT_TRUE(GameManager::ufoLvlDoneStopAll);
  UfoScript* u = UfoScript::first();
  ASSERT_NE(u, nullptr);
  for (int f = 0; f < 60 * 6 && !u->pooledObjects.front()->activeSelf(); ++f) world.step();
  ASSERT_TRUE(u->pooledObjects.front()->activeSelf()) << "a laser is on its way";
  GameManager::ufoLvlDoneStopAll();
  const eng::Vec3 ufoAt = u->transform().position();
  const eng::Vec3 laserAt = u->pooledObjects.front()->transform().position();
  for (int f = 0; f < 30; ++f) world.step();
  EXPECT_NEAR(u->transform().position().x, ufoAt.x, 1e-4f);
  EXPECT_NEAR(u->pooledObjects.front()->transform().position().y, laserAt.y, 1e-3f);
  GameManager::clearUfoInstances();
  EXPECT_FALSE(static_cast<bool>(UfoScript::instances));
  Player::instance = nullptr;
  Player::stopEnemy = nullptr;
  Player::runGame = true;
}

}  // namespace
