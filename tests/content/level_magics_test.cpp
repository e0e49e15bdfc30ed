// A level's magics as the scene wires them: the rocket holds the pickups in the table's order,
// each draws its spot among the table's letter points, a catch reveals the next one, and the
// shield the rocket takes is its own copy of the shield template.
#include <gtest/gtest.h>

#include <string>

#include "content/kit/level_letters.h"
#include "content/kit/templates.h"
#include "content/levels.h"
#include "content/scenes.h"
#include "engine/world.h"
#include "game/gameplay/magic_0_script.h"
#include "game/gameplay/player.h"

namespace {

TEST(LevelMagics, ACatchRevealsTheTablesPickupOnItsPointsAndTheShieldIsTheRocketsOwnCopy) {
  const content::LevelDef* def = content::findLevel(12);
  ASSERT_NE(def, nullptr);
  ASSERT_EQ(def->magics.size(), 1u);
  ASSERT_EQ(def->magics[0].name, "Magic_Shield");
  eng::World world;
  content::registerScenes(world);
  auto op = world.loadSceneAsync(12);
  for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
  ASSERT_TRUE(op->isDone);
  Player& p = *Player::instance;
  while (!p.started()) world.step();

  ASSERT_EQ(p.magic_0Objects.size(), 1u);
  eng::Object& m = *p.magic_0Objects[0];
  EXPECT_EQ(m.name, "Magic_Shield");
  EXPECT_FALSE(m.activeSelf()) << "hidden until a catch";
  auto* script = m.getComponent<Magic_0Script>();
  ASSERT_NE(script, nullptr);
  ASSERT_EQ(script->whereToSpawn.size(), def->magics[0].whereToSpawn.size());
  const auto shape = content::kit::levelLetterShape(12);
  for (std::size_t k = 0; k < script->whereToSpawn.size(); ++k)
    EXPECT_EQ(script->whereToSpawn[k],
              shape->points[static_cast<std::size_t>(def->magics[0].whereToSpawn[k])]);

  p.catchToken();  // the first of two: the level goes on
  ASSERT_TRUE(m.activeSelf());
  EXPECT_EQ(p.magicBr, 1);
  EXPECT_EQ(m.parent(), p.letterAlphabet.get());
  const eng::Vec3 at = m.transform().localPosition();
  bool onAPoint = false;
  for (eng::Vec2 q : script->whereToSpawn) onAPoint |= q.x == at.x && q.y == at.y;
  EXPECT_TRUE(onAPoint);

  for (int i = 0; i < 30; ++i) world.step(1.0 / 60.0);
  p.onTriggerWith(m);
  EXPECT_FALSE(m.activeSelf()) << "taken";
  EXPECT_TRUE(p.shieldActive);
  ASSERT_TRUE(p.rocketShield);
  EXPECT_FALSE(p.rocketShield->isTemplate());
  EXPECT_EQ(p.rocketShield->parent(), &p.object());
  EXPECT_TRUE(p.rocketShield->activeSelf());
  EXPECT_NE(p.getMaskPlayerObject(), nullptr) << "the rocket carries its light mask";
  for (int i = 0; i < 7 * 60 + 5; ++i) world.step(1.0 / 60.0);
  EXPECT_FALSE(p.shieldActive);
  EXPECT_FALSE(p.rocketShield->activeSelf());
  EXPECT_TRUE(content::kit::templateOf(world, content::kit::tpl::SHIELD).isTemplate());

  Player::instance = nullptr;
  Player::stopEnemy = nullptr;
  Player::runGame = true;
}

}  // namespace
