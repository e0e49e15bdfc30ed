// The rocket's comets: a fixed pool made from the templates in turn, the first wave after half a
// second, later waves every respawn time, and an endless run's waves growing denser.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "enemy_test_support.h"
#include "engine/animator.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/eye_script.h"
#include "game/gameplay/player.h"

namespace {

using enemytest::cometTemplate;

// Runs the rocket's comet pool and its waves in a real scene. Rocket builds the templates,
// registers a scene that creates a Player with the wave settings, and steps the world until the
// Player has started, so a test begins with the pool filled and the first wait just under way.
// Tests then step 1/60 s frames and count the active comets, or take one from the pool and place
// it by hand. Player's static members are shared by all tests, so Rocket sets them up and resets
// them.
struct Rocket {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  Player* player = nullptr;
  std::vector<eng::Object*> templates;

  Rocket(bool endless, int pool, int spawns, float respawn, int numTemplates = 3) {
    eng::seedAll(3);
    Player::runGame = true;
    // Each template marked by its layer, so that a copy tells which one it came from.
    for (int i = 1; i <= numTemplates; ++i) {
      templates.push_back(&cometTemplate(*world, "Comet" + std::to_string(i)));
      templates.back()->layer = 10 + i;
    }
    // The settings are captured by value and written while the scene is being built, before the
    // Player starts and fills its pool from them.
    world->registerScene(5, "Waves", [=, this](eng::Scene& s) {
      eng::Object& r = s.createObject("Player");
      r.addComponent<eng::Rigidbody2D>().setGravityScale(0);
      auto& p = r.addComponent<Player>();
      p.infinityLvl = endless;
      for (eng::Object* t : templates) p.enemyClass.enemies.push_back(t);
      p.enemyClass.amountToPool = pool;
      p.enemyClass.numOfSpawns = spawns;
      p.enemyClass.respawnTime = respawn;
      player = &p;
    });
    world->loadSceneAsync(5);
    while (!player || !player->started()) world->step(1.0 / 60.0);
  }
  // This body runs before the members are destroyed, so the statics are cleared while the world
  // still exists. runGame goes back to true because a test may have paused the game.
  ~Rocket() {
    Player::stopEnemy = nullptr;
    Player::instance = nullptr;
    Player::runGame = true;
  }
  int shown() const {
    int n = 0;
    for (auto& e : player->pooledObjects) n += e && e->activeSelf() ? 1 : 0;
    return n;
  }
  double time() const { return world->time().time; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
};

TEST(EnemyPool, HoldsTheTemplatesInTurnNamedInOrderEachBodyJustBelowItsEyes) {
  Rocket r(false, 10, 1, 0.5f);
  ASSERT_EQ(r.player->pooledObjects.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    eng::Object& e = *r.player->pooledObjects[i];
    EXPECT_EQ(e.name, "Enemy" + std::to_string(i));
    EXPECT_EQ(e.tag, "EnemyObj");
    EXPECT_FALSE(e.isTemplate());
    EXPECT_NE(e.getComponent<EnemyScript>(), nullptr);
    EXPECT_EQ(e.layer, 10 + i % 3 + 1) << "the templates in turn: 1, 2, 3, 1, ...";
    // Each comet owns two orders: comet 3 draws its body at 6 and its eyes at 7, below comet 4's
    // body at 8, so overlapping comets never mix.
    EXPECT_EQ(e.getComponent<eng::SpriteRenderer>()->sortingOrder, 2 * i);
    for (auto* eye : e.getComponentsInChildren<eng::SpriteRenderer>(true))
      if (&eye->object() != &e) {
        EXPECT_EQ(eye->sortingOrder, 2 * i + 1);
      }
  }
}

TEST(EnemyWaves, FirstWaveAfterHalfASecondThenEveryRespawnTime) {
  Rocket r(false, 10, 2, 1.0f);
  const double start = r.time();
  EXPECT_EQ(r.shown(), 0);
  std::vector<std::pair<double, int>> changes;
  int last = 0;
  // Waves are due at 0.5, 1.5 and 2.5 s, so 2.6 s takes in three; at two comets each they need six
  // of the ten pooled.
  while (r.time() - start < 2.6) {
    r.frames(1);
    // Comets may leave the screen on their own; count only arrivals.
    int now = r.shown();
    if (now > last) changes.push_back({r.time() - start, now - last});
    last = now;
  }
  ASSERT_GE(changes.size(), 3u);
  EXPECT_NEAR(changes[0].first, 0.5, 0.05);
  EXPECT_EQ(changes[0].second, 2);
  EXPECT_NEAR(changes[1].first, 1.5, 0.05);
  EXPECT_NEAR(changes[2].first, 2.5, 0.05);
  EXPECT_FALSE(r.player->firstWait);
}

TEST(EnemyWaves, APausedGameSendsNoWaveAndAFullPoolShowsNothing) {
  Rocket r(false, 2, 3, 0.5f);
  Player::runGame = false;
  r.frames(60);
  EXPECT_EQ(r.shown(), 0);
  EXPECT_TRUE(r.player->firstWait) << "a skipped wave leaves the first wait in place";
  Player::runGame = true;
  // The first wait of 0.5 s still applies, so 40 frames, 0.67 s, are enough for the next wave to
  // come.
  r.frames(40);
  EXPECT_EQ(r.shown(), 2) << "three asked for, two in the pool";
}

TEST(EnemyWaves, EndlessWavesGrowDenserAndEveryTryScoresAPoint) {
  // With no templates and an empty pool, only the wave counters and the score can change.
  Rocket r(true, 0, 1, 1.0f, 0);
  const double start = r.time();
  auto runUntil = [&](double t) {
    while (r.time() - start < t) r.frames(1);
  };
  runUntil(14.9);
  EXPECT_EQ(r.player->enemyClass.numOfSpawns, 1);
  runUntil(15.1);
  EXPECT_EQ(r.player->enemyClass.numOfSpawns, 2);
  // The wait between waves drops by 0.01 every 3 s, so 1.00 - 5 * 0.01 = 0.95, while the number of
  // comets grows by one every 15 s.
  EXPECT_NEAR(r.player->enemyClass.respawnTime, 0.95f, 1e-4f) << "five steps of 0.01 in 15 s";
  runUntil(45.1);
  EXPECT_EQ(r.player->enemyClass.numOfSpawns, 4);
  runUntil(70);
  EXPECT_EQ(r.player->enemyClass.numOfSpawns, 4) << "and stays there";
  EXPECT_LT(r.player->enemyClass.respawnTime, 0.9f);
  // The wait reaches about 0.9 after ten steps, and one more step may take it to 0.89 before it
  // stops. Without the stop, 70 s would bring it to about 0.77.
  EXPECT_GT(r.player->enemyClass.respawnTime, 0.885f) << "the shortening stops under 0.9";
  EXPECT_GT(r.player->score, 0) << "a wave with no comet free still scores";
}

TEST(EnemyWaves, ARocketHitFadesTheComet_StopsItAndClosesItsEyes) {
  Rocket r(true, 1, 1, 5.0f, 1);
  r.frames(40);
  ASSERT_EQ(r.shown(), 1);
  eng::Object& e = *r.player->pooledObjects[0];
  auto* script = e.getComponent<EnemyScript>();
  script->rb->setVelocity({0.9f, -0.3f});
  r.player->onTriggerWith(e);
  EXPECT_FALSE(script->doit);
  EXPECT_NEAR(script->rb->velocity().x, 0.3f, 1e-5f);
  for (auto* eye : e.getComponentsInChildren<EyeScript>(true))
    EXPECT_EQ(eye->mySpriteRenderer->color.a, 0);
  // 17 frames are 0.28 s, just short of the 0.3 s fade, and the three after them bring it to 0.33
  // s.
  r.frames(17);
  EXPECT_TRUE(e.activeSelf());
  r.frames(3);
  EXPECT_FALSE(e.activeSelf()) << "gone 0.3 s after the touch";
}

TEST(EnemyNearMiss, OnlyAnEndlessRunPaysOnceAPassCloseToTheRocket) {
  for (bool endless : {true, false}) {
    SCOPED_TRACE(endless ? "endless" : "level");
    // The long respawn time keeps a second wave away: in an endless run each wave also scores,
    // which would spoil the count. The score is read only after the first wave for the same
    // reason.
    Rocket r(endless, 1, 1, 50.0f, 1);
    r.frames(40);
    eng::Object& e = *r.player->pooledObjects[0];
    ASSERT_TRUE(e.activeSelf());
    auto* script = e.getComponent<EnemyScript>();
    // Comets pooled from cometTemplate carry no near-miss mark, so the test adds one and hands it
    // to the script.
    eng::Object& mark = r.world->sceneByBuildIndex(5)->createObject("circleChild", &e);
    mark.setActive(false);
    script->circleChild = &mark;
    script->stopAllRoutines();
    script->rb->setVelocity({0, 0});
    script->rb->setAngularVelocity(0);
    eng::Vec3 rocket = r.player->transform().position();
    e.transform().setPosition(rocket + eng::Vec3{1.2f, 0, 0});
    const int before = r.player->score;
    r.frames(2);
    EXPECT_EQ(r.player->score, before) << "1.2 units is close, not a near miss";
    EXPECT_GT(script->mySpriteRenderer->color.r, script->mySpriteRenderer->color.g)
        << "close enough to glow red";
    e.transform().setPosition(rocket + eng::Vec3{0.8f, 0, 0});
    r.frames(1);
    EXPECT_EQ(r.player->score - before, endless ? 1 : 0);
    EXPECT_EQ(mark.activeSelf(), endless);
    r.frames(10);
    EXPECT_EQ(r.player->score - before, endless ? 1 : 0) << "once per activation";
    // By now 26 frames, 0.43 s, have passed since the near miss.
    r.frames(15);
    EXPECT_FALSE(mark.activeSelf()) << "the mark shows for 0.3 s";
  }
}

TEST(EnemyEyes, LookAtTheRocket) {
  Rocket r(true, 1, 1, 50.0f, 1);
  r.frames(40);
  eng::Object& e = *r.player->pooledObjects[0];
  auto* script = e.getComponent<EnemyScript>();
  script->stopAllRoutines();
  script->rb->setVelocity({0, 0});
  script->rb->setAngularVelocity(0);
  EyeScript* eye = e.getComponentsInChildren<EyeScript>(true)[0];
  eng::Vec3 rocket = r.player->transform().position();
  struct Case {
    eng::Vec3 offset;  // of the rocket from the eye
    float angle;
  };
  for (const Case& c : {Case{{0, 2, 0}, 0}, Case{{2, 0, 0}, 270}, Case{{-2, 0, 0}, 90}}) {
    SCOPED_TRACE(c.angle);
    // Placed so that the eye, not the comet's centre, lies at the given offset from the rocket:
    // the eye's local position is taken off as well.
    e.transform().setPosition(rocket - c.offset - eye->transform().localPosition());
    r.frames(1);
    float z = eye->transform().eulerAngles().z;
    EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), c.angle, 0.5f);
  }
}

TEST(EnemyEyes, LookAlongTurnsUpToEveryDirectionAsTheAngleWould) {
  // Every quadrant, the axes, straight down and a hair either side of it (where 1 + cos cancels),
  // tiny and huge distances.
  const std::vector<eng::Vec2> dirs = {
      {0, 1},   {1, 0},      {0, -1},      {-1, 0},     {3, 4},         {-3, 4},    {3, -4},
      {-3, -4}, {1e-6f, -1}, {-1e-6f, -1}, {1e-7f, -5}, {2e-3f, 1e-3f}, {4e3f, -1}, {-0.0f, -2}};
  for (eng::Vec2 d : dirs) {
    SCOPED_TRACE(::testing::Message() << d.x << ", " << d.y);
    const eng::Quat q = EyeScript::lookAlong(d.x, d.y);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
    const eng::Vec3 up = q.rotate({0, 1, 0});
    const eng::Vec2 want = d.normalized();
    EXPECT_NEAR(up.x, want.x, 1e-6f);
    EXPECT_NEAR(up.y, want.y, 1e-6f);
    // The sprite looks along its up axis, which is already 90 degrees from the x axis that atan2
    // measures from, hence the -90.
    const eng::Quat byAngle = eng::Quat::eulerZ(std::atan2(d.y, d.x) * eng::RAD2DEG - 90);
    // The same rotation (q and -q are one).
    EXPECT_NEAR(std::fabs(q.z * byAngle.z + q.w * byAngle.w), 1.0f, 1e-6f);
  }
  // No direction: to the right, as atan2(0, 0) says.
  const eng::Vec3 none = EyeScript::lookAlong(0, 0).rotate({0, 1, 0});
  // atan2(0, 0) is 0, and 0 - 90 turns up a quarter clockwise, to point right.
  EXPECT_NEAR(none.x, 1, 1e-6f);
  EXPECT_NEAR(none.y, 0, 1e-6f);
}

}  // namespace
