// The spike balls' scripted spins and the ellipse movers on small hand-made scenes: the path and
// the spin, the markers left behind, pauses, and which movers the freeze reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/world.h"
#include "game/gameplay/move_ellipse_path.h"
#include "game/gameplay/player.h"
#include "game/gameplay/spike_ball.h"

namespace {

// The scripted torque is looked up from the level name and contact number alone, so no world is
// built here. A level the table does not know, the empty name included, must give no torque for
// each of the four contacts.
TEST(SpikeBall, EachScriptSpinsOnlyTheFirstThreeLetterContacts) {
  struct Case {
    const char* lvl;
    std::vector<std::optional<float>> torques;  // contacts 1, 2, 3, 4
  };
  const Case cases[] = {
      {"sr11", {1.1f, -0.8f, 0.8f, std::nullopt}},
      {"sr24a", {-0.3f, -1.3f, 3.5f, std::nullopt}},
      {"sr24b", {0.3f, 1.7f, 0.4f, std::nullopt}},
      {"sr12", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"", {std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lvl);
    for (int n = 1; n <= 4; ++n) {
      auto t = SpikeBall::scriptedTorque(c.lvl, n);
      // Presence is asserted before the values are compared: once both sides agree, testing t
      // alone is enough to dereference the expected entry too.
      ASSERT_EQ(t.has_value(), c.torques[n - 1].has_value()) << n;
      if (t) {
        EXPECT_FLOAT_EQ(*t, *c.torques[n - 1]) << n;
      }
    }
  }
}

// A ball in a scene with a letter and some other solid thing to bump into.
struct BallScene {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Object* ball = nullptr;
  eng::Object* letter = nullptr;
  eng::Object* other = nullptr;
  SpikeBall* script = nullptr;

  // The builder captures lvl by reference, so it has to run before this constructor returns. The
  // stepping loop at the end sees to that by waiting until the script exists and has started.
  explicit BallScene(const std::string& lvl) {
    world->registerScene(5, "Ball", [&](eng::Scene& s) {
      letter = &s.createObject("Letter_5");
      letter->tag = "Letter";
      letter->addComponent<eng::BoxCollider2D>();
      other = &s.createObject("Crate");
      other->addComponent<eng::BoxCollider2D>();
      ball = &s.createObject("SpikeBall");
      ball->transform().setPosition({0, 5, 0});
      auto& rb = ball->addComponent<eng::Rigidbody2D>();
      rb.setGravityScale(0);
      ball->addComponent<eng::CircleCollider2D>();
      script = &ball->addComponent<SpikeBall>();
      script->rb = &rb;
      script->lvl = lvl;
    });
    world->loadSceneAsync(5);
    while (!script || !script->started()) world->step(1.0 / 60.0);
  }
  // Calls the script's handler directly with only the collider filled in, so the number of
  // contacts is exactly the number of calls and does not depend on the physics.
  void bump(eng::Object& with) {
    eng::Collision2D c;
    c.collider = with.getComponent<eng::Collider2D>();
    script->onCollisionEnter2D(c);
  }
  // Steps one frame so that a torque shows up as angular velocity, then zeroes it. Without the
  // reset, earlier bumps would add to the next reading and could hide its sign.
  float spin() {
    world->step(1.0 / 60.0);
    auto* rb = ball->getComponent<eng::Rigidbody2D>();
    const float w = rb->angularVelocity();
    rb->setAngularVelocity(0);
    return w;
  }
};

TEST(SpikeBall, LetterBumpsTurnTheBallByTheScriptOtherBumpsAreIgnored) {
  BallScene s("sr24a");
  s.bump(*s.other);
  EXPECT_EQ(s.script->numTouchedLetter, 0);
  EXPECT_EQ(s.spin(), 0);
  // The signs of the sr24a torques -0.3, -1.3 and 3.5, then 0 for the fourth contact, which has
  // none. Only signs are compared, because the speed reached also depends on the body's inertia.
  const float signs[] = {-1, -1, 1, 0};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    s.bump(*s.letter);
    EXPECT_EQ(s.script->numTouchedLetter, n);
    const float w = s.spin();
    if (signs[n - 1] == 0)
      EXPECT_EQ(w, 0);
    else
      EXPECT_GT(w * signs[n - 1], 0);
  }
  // Shown again, it starts counting afresh.
  s.ball->setActive(false);
  // The count stood at 4. Starting again from 0 makes the next bump the first contact, torque
  // -0.3, hence the negative spin expected below.
  s.ball->setActive(true);
  EXPECT_EQ(s.script->numTouchedLetter, 0);
  s.bump(*s.letter);
  EXPECT_LT(s.spin(), 0);
}

// The count does not depend on the level having a script: sr99 gives no torque, yet three bumps
// still leave it at 3.
TEST(SpikeBall, WithoutAScriptTheCountRisesAndNothingTurns) {
  BallScene s("sr99");
  for (int n = 0; n < 3; ++n) {
    s.bump(*s.letter);
    EXPECT_EQ(s.spin(), 0);
  }
  EXPECT_EQ(s.script->numTouchedLetter, 3);
}

// Movers with their markers, a scene of their own.
struct EllipseScene {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;
  std::vector<MoveEllipsePath*> movers;

  struct Ellipse {
    // The defaults give a centre of ((-2 + 4) / 2, (3 - 1) / 2) = (1, 1) and half axes of 3 and 2.
    // The tests change single fields and rely on the rest.
    float left = -2, right = 4, top = 3, bottom = -1;
    float velEllipse = 1, velRotation = 10;
    bool isSpike = true;
  };

  // The pause flag, the two mover places and the hooks are static and outlive a world, so they are
  // reset before the scene is built. At least one ellipse is needed, since the wait at the end
  // finishes only when a first mover has started.
  explicit EllipseScene(const std::vector<Ellipse>& ellipses) {
    Player::runGame = true;
    MoveEllipsePath::instance = nullptr;
    MoveEllipsePath::instance2 = nullptr;
    Player::magicHazards = {};
    world->registerScene(5, "Ellipses", [this, ellipses](eng::Scene& s) {
      scene = &s;
      for (std::size_t i = 0; i < ellipses.size(); ++i) {
        const Ellipse& sp = ellipses[i];
        eng::Object& holder = s.createObject("Holder" + std::to_string(i));
        // Together with the mover's own scale of (0.5, 0.2) this gives a world scale of (1, 0.2),
        // uneven on purpose for the test of the uniform scale.
        holder.transform().setLocalScale({2, 1, 1});
        eng::Object& o = s.createObject("Mover" + std::to_string(i), &holder);
        o.transform().setPosition({sp.right, (sp.top + sp.bottom) / 2, 0});
        o.transform().setLocalScale({0.5f, 0.2f, 1});
        auto& m = o.addComponent<MoveEllipsePath>();
        const float cx = (sp.left + sp.right) / 2, cy = (sp.top + sp.bottom) / 2;
        // Markers are children of the mover but are placed in world coordinates, so the scales of
        // the holder and the mover do not shift them.
        auto marker = [&](const char* name, float x, float y) {
          eng::Object& k = s.createObject(name, &o);
          k.transform().setPosition({x, y, 0});
          return eng::Ref<eng::Object>(&k);
        };
        m.tLeft = marker("tLeft", sp.left, cy);
        m.tRight = marker("tRight", sp.right, cy);
        m.tTop = marker("tTop", cx, sp.top);
        m.tBottom = marker("tBottom", cx, sp.bottom);
        m.velEllipse = sp.velEllipse;
        m.velRotation = sp.velRotation;
        m.isSpike = sp.isSpike;
        movers.push_back(&m);
      }
    });
    world->loadSceneAsync(5);
    while (movers.empty() || !movers.front()->started()) world->step(1.0 / 60.0);
  }
  // This body runs before the members are destroyed, so the hooks are dropped while the world and
  // its movers still exist.
  ~EllipseScene() {
    Player::magicHazards = {};
    Player::runGame = true;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(1.0 / 60.0);
  }
  static eng::Vec3 at(const MoveEllipsePath* m) { return m->transform().position(); }
};

TEST(EllipseMover, GoesRoundTheMarkersEllipseFromItsRightEnd) {
  EllipseScene s(std::vector<EllipseScene::Ellipse>{{}});
  MoveEllipsePath& m = *s.movers[0];
  EXPECT_FLOAT_EQ(m.x, 1);
  EXPECT_FLOAT_EQ(m.y, 1);
  EXPECT_FLOAT_EQ(m.a, 3);
  EXPECT_FLOAT_EQ(m.b, 2);
  const float a0 = m.alpha;
  s.frames(1);
  // One frame adds velEllipse, here 1, to alpha, and the angle is alpha times 0.005 radians. The
  // old alpha is read first because the start-up wait may already have moved it.
  const float t = (a0 + 1) * 0.005f;
  EXPECT_NEAR(s.at(&m).x, 1 + 3 * std::cos(t), 1e-4);
  EXPECT_NEAR(s.at(&m).y, 1 + 2 * std::sin(t), 1e-4);
  // A quarter lap (about 314 frames) later it is at the top, counter-clockwise.
  s.frames(313);
  // 314 frames make 1.57 radians, close to pi / 2. At the top one frame moves x by about 3 * 0.005
  // = 0.015, so the tolerance leaves room for roughly one frame.
  EXPECT_NEAR(s.at(&m).x, 1, 0.02);
  EXPECT_NEAR(s.at(&m).y, 3, 0.02);
  // The lap takes 2 pi / 0.005, about 1257 frames.
  s.frames(1257 - 314);
  EXPECT_NEAR(s.at(&m).x, 4, 0.01);
  EXPECT_NEAR(s.at(&m).y, 1, 0.02);
}

TEST(EllipseMover, ASpikeLeavesItsMarkersBehindTakesAUniformScaleAndSpins) {
  EllipseScene s(std::vector<EllipseScene::Ellipse>{{.velRotation = 30}});
  MoveEllipsePath& m = *s.movers[0];
  EXPECT_EQ(m.object().parent(), nullptr);
  for (auto* k : {m.tLeft.get(), m.tRight.get(), m.tTop.get(), m.tBottom.get()}) {
    EXPECT_EQ(k->parent(), nullptr);
  }
  EXPECT_NEAR(m.tLeft->transform().position().x, -2, 1e-5) << "in place";
  const eng::Vec3 sc = m.transform().localScale();
  EXPECT_NEAR(sc.x, sc.y, 1e-6);
  EXPECT_NEAR(sc.x, (1.0f + 0.2f) / 2, 1e-5) << "the mean of the world scale it had";
  s.frames(60);
  EXPECT_NEAR(m.tLeft->transform().position().x, -2, 1e-5) << "markers stay put";
  EXPECT_NEAR(m.rotStart, 30, 0.6) << "degrees per second";
  // The angle shown is one frame behind rotStart: at 30 degrees a second a frame adds 30 / 60 =
  // 0.5.
  EXPECT_NEAR(m.transform().eulerAngles().z, m.rotStart - 0.5f, 0.05f);

  // Past a full turn the angle is folded by a remainder of 10, which shows the same angle.
  m.rotStart = 359.9f;
  s.frames(1);
  // 359.9 + 0.5 = 360.4 passes the full turn and leaves 0.4. As 360 is a multiple of 10, the
  // remainder keeps the angle here, and in the negative case below it keeps the sign as well.
  EXPECT_NEAR(m.rotStart, 0.4f, 1e-3);
  m.rotStart = -359.9f;
  m.velRotation = -30;
  s.frames(1);
  EXPECT_NEAR(m.rotStart, -0.4f, 1e-3);
}

TEST(EllipseMover, ABeamEndKeepsItsPlaceInTheTreeAndDoesNotTurn) {
  EllipseScene s(std::vector<EllipseScene::Ellipse>{{.isSpike = false}});
  MoveEllipsePath& m = *s.movers[0];
  ASSERT_NE(m.object().parent(), nullptr);
  // The markers ride along as children, yet the path checked below stays on the first ellipse, so
  // the moving markers must not shift its centre or its half axes.
  EXPECT_EQ(m.tLeft->parent(), &m.object());
  s.frames(100);
  EXPECT_EQ(m.rotStart, 0);
  EXPECT_NEAR(m.transform().eulerAngles().z, 0, 1e-4);
  EXPECT_NEAR(s.at(&m).x, 1 + 3 * std::cos(m.alpha * 0.005f), 1e-4);
  // Guards the check above, which a mover that never advanced would pass as well.
  EXPECT_GT(m.alpha, 99);
}

TEST(EllipseMover, APauseAndTheFreezeStopTheFirstTwoMoversOnly) {
  EllipseScene s({{}, {.velEllipse = -1}, {.velEllipse = 2}});
  ASSERT_EQ(MoveEllipsePath::instance.get(), s.movers[0]);
  ASSERT_EQ(MoveEllipsePath::instance2.get(), s.movers[1]);
  s.frames(5);

  Player::runGame = false;
  std::vector<eng::Vec3> before;
  // Heights are compared because near the right end y changes by about 0.01 a frame for a speed of
  // 1, while x hardly changes at all.
  for (auto* m : s.movers) before.push_back(s.at(m));
  s.frames(10);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.at(s.movers[i]).y, before[i].y) << i;
  Player::runGame = true;

  // The rocket's freeze reaches the movers through its hook.
  ASSERT_TRUE(Player::magicHazards->moveEllipsePathAll);
  // False stops and true lets go. Unlike the pause above, which holds all three movers, the hook
  // reaches just the two held in instance and instance2.
  Player::magicHazards->moveEllipsePathAll(false);
  before.clear();
  for (auto* m : s.movers) before.push_back(s.at(m));
  s.frames(10);
  EXPECT_EQ(s.at(s.movers[0]).y, before[0].y);
  EXPECT_EQ(s.at(s.movers[1]).y, before[1].y);
  EXPECT_NE(s.at(s.movers[2]).y, before[2].y) << "a third mover keeps going";
  Player::magicHazards->moveEllipsePathAll(true);
  s.frames(2);
  EXPECT_NE(s.at(s.movers[0]).y, before[0].y);
  // A velEllipse of -1 lowers alpha, so from the right end this mover goes down.
  EXPECT_LT(s.at(s.movers[1]).y, before[1].y) << "clockwise";

  // A mover that is gone leaves its place to the next one created.
  s.world->destroy(s.movers[0]->object());
  s.frames(1);
  EXPECT_FALSE(MoveEllipsePath::instance);
  eng::Object& late = s.scene->createObject("Late");
  auto& m = late.addComponent<MoveEllipsePath>();
  s.frames(1);
  EXPECT_EQ(MoveEllipsePath::instance.get(), &m);
  // The new mover fills the empty first place; the second one is not moved up into it.
  EXPECT_EQ(MoveEllipsePath::instance2.get(), s.movers[1]);
}

}  // namespace
