// A level's comets as the scene wires them: the rocket's pool follows the level table, every comet
// carries its behaviour, its eyes theirs, and the waves start flying them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/levels.h"
#include "content/scenes.h"
#include "engine/animator.h"
#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/player.h"

namespace {

TEST(LevelComets, ThePoolFollowsTheTableAndTheWavesFlyWiredComets) {
  for (int level : {4, 20, 85}) {
    SCOPED_TRACE(level);
    const content::LevelDef* def = content::findLevel(level);
    ASSERT_NE(def, nullptr);
    eng::World world;
    content::registerScenes(world);
    auto op = world.loadSceneAsync(level);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    ASSERT_TRUE(op->isDone);
    Player* p = Player::instance.get();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->pooledObjects.size(), static_cast<std::size_t>(def->enemyClass.amountToPool));
    EXPECT_EQ(p->enemyClass.numOfSpawns, def->enemyClass.numOfSpawns);
    EXPECT_FLOAT_EQ(p->enemyClass.respawnTime, def->enemyClass.respawnTime);
    for (std::size_t i = 0; i < p->pooledObjects.size(); ++i) {
      SCOPED_TRACE(i);
      eng::Object& e = *p->pooledObjects[i];
      auto* script = e.getComponent<EnemyScript>();
      ASSERT_NE(script, nullptr);
      EXPECT_EQ(script->animator.get(), e.getComponent<eng::Animator>());
      ASSERT_TRUE(script->circleChild);
      EXPECT_TRUE(script->circleChild->isChildOf(&e)) << "the copy's own mark";
      EXPECT_EQ(e.getComponentsInChildren<EyeScript>(true).size(), 2u);
    }
    // The waves fly them: after two seconds some comet is on its way.
    bool flying = false;
    for (int f = 0; f < 120 && !flying; ++f) {
      world.step();
      for (auto& e : p->pooledObjects)
        if (e->activeSelf() && e->getComponent<eng::Rigidbody2D>()->velocity() != eng::Vec2{})
          flying = true;
    }
    EXPECT_TRUE(flying);
  }
  Player::instance = nullptr;
  Player::stopEnemy = nullptr;
  Player::runGame = true;
}

}  // namespace
