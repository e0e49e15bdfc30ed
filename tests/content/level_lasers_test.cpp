// The real levels' moving and swinging beams as the scenes wire them: every mover keeps to its
// own track and turns at both of its limits (switching where the level asks), the swinging
// beams keep spanning their ends, and the rocket's magics reach the movers under the letter.
#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "content/levels.h"
#include "content/scenes.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "game/gameplay/laser_movable.h"
#include "game/gameplay/player.h"
#include "game/gameplay/rotate_laser_beam.h"

namespace {

struct LevelWorld {
  eng::World world;
  Player* rocket = nullptr;
  int level;

  explicit LevelWorld(int n) : level(n) {
    eng::seedAll(static_cast<std::uint64_t>(n));
    content::registerScenes(world);
    auto op = world.loadSceneAsync(level);
    for (int i = 0; i < 10 && !op->isDone; ++i) world.step();
    EXPECT_TRUE(op->isDone);
    rocket = Player::instance.get();
    untouchable();
  }
  // The rocket sits still at its start; nothing may end the level or pause the game under the
  // beams: no hit, and no catch of a token that happens to fly into it.
  void untouchable() {
    if (!rocket) return;
    rocket->collideEnemy = false;
    rocket->collideToken = false;
  }
  ~LevelWorld() {
    Player::instance = nullptr;
    Player::stopEnemy = nullptr;
    Player::runGame = true;
    Player::magicHazards = {};
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      untouchable();
      world.step();
    }
  }
  // In the order the scene holds them, which is the level table's.
  template <class T>
  std::vector<T*> all() {
    std::vector<T*> out;
    if (eng::Scene* s = world.sceneByBuildIndex(level))
      for (const auto& root : s->rootObjects())
        for (T* t : root->getComponentsInChildren<T>(true)) out.push_back(t);
    return out;
  }
};

eng::Vec2 flat(eng::Vec3 v) {
  return {v.x, v.y};
}

TEST(LevelLasers, EveryMoverKeepsToItsTrackAndTurnsAtBothOfItsLimits) {
  for (const content::LevelDef& d : content::levels()) {
    if (d.laserMovers.empty()) continue;
    SCOPED_TRACE("level " + std::to_string(d.level));
    LevelWorld w(d.level);
    ASSERT_TRUE(w.rocket);
    const auto movers = w.all<LaserMovable>();
    ASSERT_EQ(movers.size(), d.laserMovers.size());
    struct Track {
      float lo = 1e9f, hi = -1e9f, side = 0;
      bool sawOn = false, sawOff = false;
    };
    std::vector<Track> tracks(movers.size());
    float longest = 0;
    for (const auto& m : d.laserMovers) longest = std::max(longest, std::abs(m.divide));
    for (int f = 0; f < static_cast<int>(longest * 2.5f * 60); ++f) {
      w.frames(1);
      for (std::size_t i = 0; i < movers.size(); ++i) {
        const content::LaserMovableDef& m = d.laserMovers[i];
        const eng::Vec2 axis = m.t1 - m.t2;
        const eng::Vec2 u = axis / axis.length();
        const eng::Vec2 p = flat(movers[i]->transform().position()) - m.t2;
        const float along = p.x * u.x + p.y * u.y, side = -p.x * u.y + p.y * u.x;
        Track& t = tracks[i];
        t.lo = std::min(t.lo, along);
        t.hi = std::max(t.hi, along);
        if (f == 0) t.side = side;
        EXPECT_NEAR(side, t.side, 1e-3f) << "mover " << i << " left its track";
        if (movers[i]->bc) (movers[i]->bc->enabled() ? t.sawOn : t.sawOff) = true;
      }
    }
    for (std::size_t i = 0; i < movers.size(); ++i) {
      SCOPED_TRACE("mover " + std::to_string(i));
      const content::LaserMovableDef& m = d.laserMovers[i];
      const float length = (m.t1 - m.t2).length();
      const Track& t = tracks[i];
      if (m.divide == LaserMovable::STILL) {
        EXPECT_NEAR(t.lo, length / 2, 1e-3f);
        EXPECT_NEAR(t.hi, length / 2, 1e-3f);
        continue;
      }
      // Its own limits turn it, each a little before the beam would reach it.
      EXPECT_GT(t.lo, 0.f);
      EXPECT_LT(t.lo, 0.8f);
      EXPECT_LT(t.hi, length);
      EXPECT_GT(t.hi, length - 0.8f);
      if (m.onTouchOnOff) {
        EXPECT_TRUE(t.sawOn && t.sawOff) << "it switches at the limits";
      }
    }
  }
}

TEST(LevelLasers, TheMagicsReachTheMoversUnderTheLetter) {
  LevelWorld w(22);
  ASSERT_TRUE(w.rocket);
  w.frames(2);
  const auto movers = w.all<LaserMovable>();
  ASSERT_EQ(movers.size(), 1u);
  LaserMovable& m = *movers[0];
  auto speed = [&] { return m.object().getComponent<eng::Rigidbody2D>()->velocity().length(); };
  const float full = m.velMoving.length();
  ASSERT_GT(full, 0.5f);
  w.rocket->freezeEnemies(true);
  EXPECT_NEAR(speed(), full / 1000, 1e-4f);
  w.frames(60 * 7 + 5);  // the freeze ends by itself
  EXPECT_NEAR(speed(), full, 1e-4f);
  const eng::Vec2 before = m.velMoving;
  w.rocket->changeDirEnemies();
  EXPECT_NEAR(m.velMoving.x, -before.x, 1e-5f);
  EXPECT_NEAR(m.velMoving.y, -before.y, 1e-5f);
}

TEST(LevelLasers, TheSwingingBeamsSpanTheirEnds) {
  for (const content::LevelDef& d : content::levels()) {
    if (d.rotatingBeams.empty()) continue;
    SCOPED_TRACE("level " + std::to_string(d.level));
    LevelWorld w(d.level);
    const auto beams = w.all<RotateLaserBeam>();
    ASSERT_EQ(beams.size(), d.rotatingBeams.size());
    for (int f = 0; f < 90; ++f) {
      w.frames(1);
      for (RotateLaserBeam* r : beams) {
        ASSERT_TRUE(r->g1 && r->g2);
        const eng::Vec2 a = flat(r->g1->transform().localPosition());
        const eng::Vec2 b = flat(r->g2->transform().localPosition());
        const eng::Vec2 mid = flat(r->transform().localPosition());
        EXPECT_NEAR(mid.x, (a.x + b.x) / 2, 1e-4f);
        EXPECT_NEAR(mid.y, (a.y + b.y) / 2, 1e-4f);
        EXPECT_NEAR(r->transform().localScale().x, (b - a).length() + 0.2f, 1e-4f);
        // The hot core stays 0.4 thick however far apart the ends go.
        eng::Object* beam = r->object().findChild("LaserBeam");
        ASSERT_TRUE(beam);
        const auto* box = beam->getComponent<eng::BoxCollider2D>();
        EXPECT_NEAR(box->size().y * beam->transform().lossyScale().y, 0.4f, 1e-4f);
      }
    }
  }
}

}  // namespace
