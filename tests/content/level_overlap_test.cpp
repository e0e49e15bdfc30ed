// Two real levels loaded at once (the first start opens level 4 by itself while the level asked
// for comes in over it; a transition holds the going and the coming level): each level's rocket,
// pickups and black holes keep to their own level, and unloading one leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics.h"
#include "game/gameplay/magic_0_script.h"
#include "game/levels/fade_in_out_script.h"
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

constexpr int UNDER = 4;  // the level the first start opens by itself
constexpr int OVER = 86;  // the last level: black holes, comets and beams in the dark

int objectCount(const eng::Scene& s) {
  int n = 0;
  for (const auto& r : s.rootObjects())
    r->visit([&](const eng::Object&) {
      ++n;
      return true;
    });
  return n;
}

Player* rocketOf(const eng::Scene& s) {
  eng::Object* o = s.findActive("Player");
  return o ? o->getComponent<Player>() : nullptr;
}

class TwoLevels : public LevelMode {
 protected:
  void SetUp() override {
    storeUser(OVER);
    start(true, true);
    load(UNDER);
  }
  void load(int level) {
    auto op = world->loadSceneAsync(level);
    while (!op->isDone) frames(1);
    seconds(0.3);  // creation, start, and the pickups' second try at finding their letter
  }
  void unload(int level) {
    auto op = world->unloadSceneAsync(level);
    while (!op->isDone) frames(1);
    frames(2);
  }
  eng::PhysicsWorld::Stats stats() { return world->physics().stats(); }
};

TEST_F(TwoLevels, EachLevelsRocketAndPickupsKeepToTheirOwnLetter) {
  eng::Scene* under = world->sceneByBuildIndex(UNDER);
  ASSERT_NE(under, nullptr);
  Player* underRocket = rocketOf(*under);
  ASSERT_NE(underRocket, nullptr);
  eng::Object* underLetter = underRocket->letterAlphabet.get();
  ASSERT_NE(underLetter, nullptr);
  const int underObjects = objectCount(*under);

  load(OVER);
  eng::Scene* over = world->sceneByBuildIndex(OVER);
  ASSERT_NE(over, nullptr);
  // Both letters answer a world-wide look-up; each rocket takes its own.
  ASSERT_EQ(world->findAllWithTag("Letter").size(), 2u);
  Player* overRocket = rocketOf(*over);
  ASSERT_NE(overRocket, nullptr);
  ASSERT_TRUE(overRocket->letterAlphabet);
  EXPECT_EQ(overRocket->letterAlphabet->scene(), over);
  EXPECT_EQ(underRocket->letterAlphabet.get(), underLetter);

  // Every black hole and pickup of the new level sits on its own letter, none on the other.
  std::vector<eng::Object*> holes = over->findAllWithTag("BlackHole");
  ASSERT_FALSE(holes.empty());
  for (const auto& root : over->rootObjects())
    for (Magic_0Script* m : root->getComponentsInChildren<Magic_0Script>(true))
      EXPECT_EQ(m->object().scene(), over) << m->object().name;
  for (eng::Object* h : holes)
    EXPECT_TRUE(h->isChildOf(overRocket->letterAlphabet.get())) << h->name;
  EXPECT_EQ(objectCount(*under), underObjects);
  EXPECT_TRUE(under->findAllWithTag("BlackHole").empty());

  unload(OVER);
  EXPECT_EQ(objectCount(*under), underObjects);
  EXPECT_TRUE(world->findAllWithTag("BlackHole").empty());
}

// A catch lights the hints of the rocket's own level, and the level controller recolours the hints
// of the level it plays, not those of the level beneath.
TEST_F(TwoLevels, ACatchAndTheDarkLookReachTheHintsOfTheirOwnLevel) {
  load(OVER);
  eng::Scene* under = world->sceneByBuildIndex(UNDER);
  eng::Scene* over = world->sceneByBuildIndex(OVER);
  auto hintOf = [](eng::Scene& s, const char* name) {
    eng::Object* o = s.findIncludingHidden(name);
    return o ? o->getComponent<FadeInOutScript>() : nullptr;
  };
  FadeInOutScript* underHint = hintOf(*under, "NextLetterImg1");
  FadeInOutScript* overHint = hintOf(*over, "NextLetterImg1");
  ASSERT_TRUE(underHint && overHint);
  Player* rocket = rocketOf(*over);
  ASSERT_NE(rocket, nullptr);
  ASSERT_GT(rocket->letterClass.tokenNumReq, 1) << "the catch must not end the level";
  rocket->catchToken();
  EXPECT_FALSE(overHint->firstTime) << "the new level's hint flashes";
  EXPECT_TRUE(underHint->firstTime) << "the other level's hint is left alone";

  gm().currentLevel = OVER;
  const eng::Color before = underHint->image->color;
  gm().setNextLetterColor({1, 0, 0, 0.4f});
  EXPECT_EQ(overHint->image->color.r, 1);
  EXPECT_EQ(overHint->image->color.g, 0);
  EXPECT_EQ(underHint->image->color.r, before.r);
  EXPECT_EQ(underHint->image->color.g, before.g);
}

// The first start's situation played over and over: the busiest level loaded and unloaded over
// another level. What the simulation holds after each unload stays where it was after the first.
// The level underneath is a small hand-made one (a letter, a rocket and its token, nothing else
// that comes and goes), so that only what the busy level leaves behind could change the counts.
TEST_F(LevelMode, FiveHundredLoadsOverAnotherLevelLeaveTheSimulationFlat) {
  storeUser(OVER);
  start(true, true);
  world->registerScene(UNDER, "Small4", leveltest::buildSmallLevel);
  auto op = world->loadSceneAsync(UNDER);
  seconds(1.5);  // the small level's token is out
  ASSERT_TRUE(op->isDone);
  ASSERT_TRUE(world->sceneByBuildIndex(UNDER)->findActive("LetterTokenMain"));
  // The small level's token must keep bouncing, never be caught: a catch hides it (one body fewer)
  // and would hide a body left behind by the busy level. Nobody steers the small level's rocket,
  // so its colliders go off; its body stays.
  Player* underRocket = rocketOf(*world->sceneByBuildIndex(UNDER));
  ASSERT_NE(underRocket, nullptr);
  for (eng::Collider2D* c : underRocket->object().getComponentsInChildren<eng::Collider2D>(true))
    c->setEnabled(false);
  auto cycle = [&] {
    auto in = world->loadSceneAsync(OVER);
    while (!in->isDone) frames(1);
    seconds(0.3);
    auto out = world->unloadSceneAsync(OVER);
    while (!out->isDone) frames(1);
    frames(2);
  };
  cycle();
  const eng::PhysicsWorld::Stats first = world->physics().stats();
  const int underObjects = objectCount(*world->sceneByBuildIndex(UNDER));
  for (int i = 2; i <= 500; ++i) {
    cycle();
    const eng::PhysicsWorld::Stats now = world->physics().stats();
    ASSERT_EQ(now.bodies, first.bodies) << "after load " << i;
    // The token bouncing about the small level may be touching a wall or not.
    ASSERT_LE(now.pairs, first.pairs + 2) << "after load " << i;
  }
  EXPECT_EQ(objectCount(*world->sceneByBuildIndex(UNDER)), underObjects);
}

}  // namespace
