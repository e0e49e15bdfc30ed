// The laser beams on small hand-made scenes: a beam shuttling between two limits (still ones,
// pauses, the magics' slow-down, freeze and reverse, switching at the limits), the blinking
// endless beam, and the beam held between two moving end points.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/world.h"
#include "game/gameplay/endless_link.h"
#include "game/gameplay/laser_movable.h"
#include "game/gameplay/laser_on_off.h"
#include "game/gameplay/player.h"
#include "game/gameplay/rotate_laser_beam.h"

namespace {

constexpr double FRAME = 1.0 / 60.0;

struct BeamWorld {
  std::unique_ptr<eng::World> world = std::make_unique<eng::World>();
  eng::Scene* scene = nullptr;

  BeamWorld() {
    Player::runGame = true;
    Player::instance = nullptr;
    world->registerScene(5, "Beams", [this](eng::Scene& s) { scene = &s; });
    world->loadSceneAsync(5);
    // Loading is asynchronous. These frames let the builder run and set scene, which the helpers
    // below use to add objects to the running scene.
    frames(2);
  }
  // The pause flag, the hooks and the blinking beam's instance are static, so they are put back
  // before the next test builds its own world.
  ~BeamWorld() {
    Player::runGame = true;
    Player::magicHazards = {};
    LaserOnOff::instance = nullptr;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world->step(FRAME);
  }
  // Adding 0.5 rounds to the nearest frame. A difference such as 2.9 - 1.5 may come out just under
  // 1.4, and plain truncation would then run 83 frames in place of 84.
  void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

  eng::Object& point(const std::string& name, eng::Vec2 at) {
    eng::Object& o = scene->createObject(name);
    o.transform().setPosition({at.x, at.y, 0});
    return o;
  }
  // A limit the mover's feeler can touch.
  eng::Object& limit(eng::Vec2 at, const std::string& tag = "Limiter") {
    eng::Object& o = point("Limiter", at);
    o.tag = tag;
    auto& c = o.addComponent<eng::BoxCollider2D>();
    c.setSize({0.25f, 0.25f});
    c.setIsTrigger(true);
    return o;
  }
  // A mover travelling from t2 toward t1, built like the levels' ones: a body with a feeler and
  // a "LaserBeam" child with its sprite and box. Its behaviour wakes at the next frame.
  LaserMovable& mover(eng::Vec2 t1, eng::Vec2 t2, float divide, bool onTouchOnOff = false,
                      bool beamActive = true) {
    eng::Object& m = scene->createObject("LaserMover");
    // The body starts at the origin, not at t2: the two points only set its direction and speed,
    // and the limits decide where it turns.
    m.transform().setPosition({0, 0, 0});
    auto& rb = m.addComponent<eng::Rigidbody2D>();
    rb.setGravityScale(0);
    rb.setFixedRotation(true);
    auto& feeler = m.addComponent<eng::CircleCollider2D>();
    feeler.setRadius(0.3f);
    feeler.setIsTrigger(true);
    eng::Object& beam = scene->createObject("LaserBeam", &m);
    beam.transform().setLocalEulerAngles({0, 0, 90});
    beam.addComponent<eng::SpriteRenderer>();
    auto& box = beam.addComponent<eng::BoxCollider2D>();
    box.setSize({1, 0.2f});
    box.setIsTrigger(true);
    // The hidden variant also switches off the sprite and the box, and does so before the
    // behaviour is added, so that it finds this state when it wakes.
    if (!beamActive) {
      beam.getComponent<eng::SpriteRenderer>()->setEnabled(false);
      box.setEnabled(false);
      beam.setActive(false);
    }
    auto& l = m.addComponent<LaserMovable>();
    l.t1 = &point("t1", t1);
    l.t2 = &point("t2", t2);
    // The velocity is (t1 - t2) / divide: for t1 = (2, 0), t2 = (-1, 0) and a divide of 3 it is
    // (1, 0), one unit a second.
    l.divide = divide;
    l.onTouchOnOff = onTouchOnOff;
    return l;
  }
  static eng::Vec2 velocity(LaserMovable& l) {
    return l.object().getComponent<eng::Rigidbody2D>()->velocity();
  }
  static float x(LaserMovable& l) { return l.transform().position().x; }
};

void expectNear(eng::Vec2 got, eng::Vec2 want, float eps = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

TEST(LaserMovable, TravelsFromT2TowardT1AndTurnsAtEveryLimitOfEitherTag) {
  BeamWorld w;
  w.limit({2, 0});
  w.limit({-1.5f, 0}, "LaserBeamSpawn");
  w.limit({0, 1});                                // off its track
  eng::Object& other = w.point("Other", {1, 0});  // a trigger of another kind on its track
  other.addComponent<eng::BoxCollider2D>().setIsTrigger(true);
  LaserMovable& l = w.mover({2, 0}, {-1, 0}, 3);
  w.frames(1);
  expectNear(l.velMoving, {1, 0});
  expectNear(BeamWorld::velocity(l), {1, 0});
  float lo = 0, hi = 0;
  int turns = 0;
  float lastVx = 1;
  // At one unit a second the first leg is 1.575 units and each later one 2.65, so turns fall near
  // 1.6, 4.2, 6.9 and 9.5 s. Asking for at least three leaves room for timing.
  for (int f = 0; f < 60 * 12; ++f) {
    w.frames(1);
    lo = std::min(lo, BeamWorld::x(l));
    hi = std::max(hi, BeamWorld::x(l));
    const float vx = BeamWorld::velocity(l).x;
    // A turn is seen as a change of horizontal velocity. The speed itself must stay 1, so nothing
    // but the sign can differ between frames.
    if (vx != lastVx) ++turns;
    lastVx = vx;
    EXPECT_NEAR(std::abs(vx), 1, 1e-4f);
    EXPECT_NEAR(l.transform().position().y, 0, 1e-4f);
  }
  // The feeler (0.3) meets a limit (0.125 half wide) 0.425 before its centre.
  EXPECT_NEAR(hi, 2 - 0.425f, 0.05f);
  EXPECT_NEAR(lo, -1.5f + 0.425f, 0.05f);
  EXPECT_GE(turns, 3);
}

// The limit lies right on the beam, so it is touched from the start. A beam with the STILL divide
// holds no body and has checkAll off, which leaves the later calls nothing to set in motion.
TEST(LaserMovable, AStillBeamIgnoresLimitsPausesAndMagics) {
  BeamWorld w;
  w.limit({0, 0});
  LaserMovable& l = w.mover({2, 0}, {-1, 0}, LaserMovable::STILL);
  w.frames(2);
  EXPECT_FALSE(l.rb);
  EXPECT_FALSE(l.checkAll);
  Player::runGame = false;
  w.frames(1);
  // For a moving beam, resuming, ending a slow-down and reversing each set a velocity again. Here
  // none of them may.
  Player::runGame = true;
  l.slowOrNot(false, 2);
  l.changeDirection();
  w.seconds(1);
  expectNear(BeamWorld::velocity(l), {0, 0});
  expectNear(l.velMoving, {0, 0});
  EXPECT_NEAR(BeamWorld::x(l), 0, 1e-5f);
}

TEST(LaserMovable, TheFullSpeedComesBackAfterMagicsPausesAndLimits) {
  BeamWorld w;
  LaserMovable& l = w.mover({2, 0}, {-1, 0}, 3);
  w.frames(1);
  // Freeze: a crawl; a limit then gives full speed back, turned round.
  l.slowOrNot(true, 1000);
  // The slow-down divides the body's velocity, 1 / 1000 = 0.001, and leaves the full speed in
  // velMoving for later use.
  expectNear(BeamWorld::velocity(l), {0.001f, 0});
  w.limit({0.3f, 0});  // already in reach: it crawls no further
  w.seconds(0.5);
  // The limit reverses velMoving and applies it in full, so the crawl ends with the turn.
  expectNear(BeamWorld::velocity(l), {-1, 0});
  // Slow-down, then a pause and a resume: full speed.
  l.slowOrNot(true, 2);
  expectNear(BeamWorld::velocity(l), {-0.5f, 0});
  Player::runGame = false;
  w.frames(1);
  EXPECT_FALSE(l.moving);
  expectNear(BeamWorld::velocity(l), {0, 0});
  // More paused frames show that the body is held at rest, not merely stopped once.
  w.frames(3);
  expectNear(BeamWorld::velocity(l), {0, 0});
  Player::runGame = true;
  w.frames(1);
  EXPECT_TRUE(l.moving);
  // The resume takes its speed from velMoving, not from the halved velocity the pause interrupted,
  // so a pause also ends a slow-down.
  expectNear(BeamWorld::velocity(l), {-1, 0});
  // The end of a slow-down, and the reverse.
  l.slowOrNot(true, 2);
  l.slowOrNot(false, 2);
  expectNear(BeamWorld::velocity(l), {-1, 0});
  l.changeDirection();
  // The reverse flips the stored velocity as well as the body's, so a later resume would go the
  // new way.
  expectNear(l.velMoving, {1, 0});
  expectNear(BeamWorld::velocity(l), {1, 0});
}

TEST(LaserMovable, SwitchesAtEveryLimitFromTheStateTheSceneGaveIt) {
  struct Case {
    const char* what;
    bool beamActive;
    std::vector<bool> onAfterTurns;  // before the first turn, then after each
  };
  const Case cases[] = {
      {"starts on", true, {true, false, true}},
      {"starts with its beam hidden", false, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BeamWorld w;
    w.limit({1, 0});
    w.limit({-1, 0});
    LaserMovable& l = w.mover({2, 0}, {-2, 0}, 2, true, c.beamActive);
    w.frames(1);
    eng::Object& beam = *l.object().findChild("LaserBeam");
    // The child object is active in both cases. Being lit or dark is carried by its sprite and box
    // alone, so a beam that starts hidden can be switched on at a limit.
    EXPECT_TRUE(beam.activeSelf());
    EXPECT_EQ(l.sr.get(), beam.getComponent<eng::SpriteRenderer>());
    EXPECT_EQ(l.bc.get(), beam.getComponent<eng::BoxCollider2D>());
    std::vector<bool> seen{l.bc->enabled()};
    EXPECT_EQ(l.tch, l.bc->enabled());
    float vx = BeamWorld::velocity(l).x;
    // At 2 units a second the beam turns at x = 0.575 and -0.575, first after about 0.3 s and then
    // every 0.6 s. The 8 seconds only bound the loop if turns fail to come.
    for (int f = 0; f < 60 * 8 && seen.size() < c.onAfterTurns.size(); ++f) {
      w.frames(1);
      // Frames without a turn are skipped, so seen gets one entry a turn after the starting state.
      // The sprite, the box and tch have to agree each time.
      if (BeamWorld::velocity(l).x == vx) continue;
      vx = BeamWorld::velocity(l).x;
      EXPECT_EQ(l.sr->enabled(), l.bc->enabled());
      EXPECT_EQ(l.tch, l.bc->enabled());
      seen.push_back(l.bc->enabled());
    }
    EXPECT_EQ(seen, c.onAfterTurns);
  }
}

TEST(LaserMovable, TheMagicsReachItThroughTheRocketsHooks) {
  BeamWorld w;
  LaserMovable& l = w.mover({0, 2}, {0, -1}, 3);
  eng::Object& plain = w.point("Plain", {0, 0});
  w.frames(1);
  LaserMovable::install();
  MagicHazards& h = Player::magicHazards;
  // All three hooks are asserted before use, as an empty one cannot be called.
  ASSERT_TRUE(h.isLaserMover && h.laserSlowOrNot && h.laserChangeDirection);
  EXPECT_TRUE(h.isLaserMover(l.object()));
  EXPECT_FALSE(h.isLaserMover(plain));
  h.laserSlowOrNot(l.object(), true, 2);
  expectNear(BeamWorld::velocity(l), {0, 0.5f});
  h.laserSlowOrNot(l.object(), false, 2);
  expectNear(BeamWorld::velocity(l), {0, 1});
  h.laserChangeDirection(l.object());
  expectNear(BeamWorld::velocity(l), {0, -1});
  h.laserChangeDirection(plain);  // nothing to turn
}

struct Blinker {
  BeamWorld w;
  LaserOnOff* laser = nullptr;
  eng::Object* beam = nullptr;

  Blinker(float hide, float show, bool startsOn) {
    beam = &w.scene->createObject("LaserBeam");
    // The object stays inactive until the times and the starting state are set, so the behaviour
    // begins with its final settings.
    beam->setActive(false);
    beam->addComponent<eng::SpriteRenderer>().setEnabled(startsOn);
    auto& box = beam->addComponent<eng::BoxCollider2D>();
    box.setIsTrigger(true);
    box.setEnabled(startsOn);
    laser = &beam->addComponent<LaserOnOff>();
    laser->hideTime = hide;
    laser->showTime = show;
    beam->setActive(true);
  }
  // The sprite and the box must switch together: a beam that is visible but harmless, or the other
  // way round, fails here whichever test asks.
  bool on() const {
    const bool s = beam->getComponent<eng::SpriteRenderer>()->enabled();
    EXPECT_EQ(s, beam->getComponent<eng::BoxCollider2D>()->enabled());
    return s;
  }
  // Whether the beam is lit at each of the given times (seconds from now, increasing).
  std::vector<bool> at(const std::vector<double>& times) {
    std::vector<bool> out;
    double now = 0;
    for (double t : times) {
      w.seconds(t - now);
      now = t;
      out.push_back(on());
    }
    return out;
  }
};

TEST(LaserOnOff, KeepsTheScenesStateForAHideTimeThenBlinks) {
  Blinker b(1, 2, true);
  EXPECT_EQ(LaserOnOff::instance.get(), b.laser);
  EXPECT_EQ(b.laser->sr.get(), b.beam->getComponent<eng::SpriteRenderer>());
  // With a hide time of 1 and a show time of 2 the starting state lasts to 1 s. The beam is then
  // lit from 1 to 3, dark from 3 to 4 and lit again from 4.
  EXPECT_EQ(b.at({0.5, 1.5, 2.9, 3.2, 3.9, 4.2}),
            (std::vector<bool>{true, true, true, false, false, true}));
}

TEST(LaserOnOff, StopForOnceCutsALitPhaseOrSkipsTheNextOne) {
  {
    SCOPED_TRACE("lit");
    // The beam is lit from 1 to 3 s and is put out at 1.5. The times checked are 2.9, 3.9 and 4.2
    // s on the beam's own clock, so the cycle is cut but not shifted.
    Blinker b(1, 2, false);
    b.w.seconds(1.5);
    ASSERT_TRUE(b.on());
    b.laser->stopForOnce();
    EXPECT_FALSE(b.on());
    // Dark for the rest of that phase and the next hide time, then lit again.
    EXPECT_EQ(b.at({1.4, 2.4, 2.7}), (std::vector<bool>{false, false, true}));
  }
  {
    SCOPED_TRACE("dark");
    Blinker b(1, 2, false);
    b.w.seconds(3.5);  // dark since 3 s
    ASSERT_FALSE(b.on());
    b.laser->stopForOnce();
    // The lit phase due at 4 s stays dark; the one after it lights.
    EXPECT_EQ(b.at({0.7, 2.4, 3.3, 3.7}), (std::vector<bool>{false, false, false, true}));
  }
}

// A show time of 0 means no cycle, so the state given by the scene lasts however long the world
// runs.
TEST(LaserOnOff, NoShowTimeLeavesTheBeamAlone) {
  Blinker b(1, 0, true);
  EXPECT_EQ(b.at({0.5, 1.5, 5}), (std::vector<bool>{true, true, true}));
  b.laser->stopForOnce();  // still puts it out when it hurts
  EXPECT_FALSE(b.on());
}

TEST(LaserOnOff, TheEndlessRunStopsTheLastOneCreated) {
  // Only the members the interface demands are filled in. stopLaserForOnce is the base class's
  // own, and it finds the beam through LaserOnOff::instance.
  struct Endless : EndlessLink {
    eng::Vec2 containerVelocity() const override { return {}; }
    float velocityUp() const override { return 0; }
    eng::Vec2 getXYpos(eng::Object*) const override { return {}; }
    void increaseHeart() override {}
    void decreaseHeart() override {}
    void endInfLvl(bool, bool) override {}
  } endless;
  Blinker b(1, 2, true);
  endless.stopLaserForOnce();
  EXPECT_FALSE(b.on());
  LaserOnOff::instance = nullptr;
  endless.stopLaserForOnce();  // no beam: nothing to do
}

TEST(RotateLaserBeam, TheAngleToTheSecondPointIsSignedByHeight) {
  struct Case {
    eng::Vec2 a, b;
    float deg;
  };
  // Angles are taken from b - a and lie between -180 and 180: (1, 1) to (0, 2) is (-1, 1), so 135.
  // Straight left counts as +180, and two equal points give 0.
  const Case cases[] = {
      {{0, 0}, {1, 0}, 0},      {{0, 0}, {0, 1}, 90},         {{0, 0}, {-1, 0}, 180},
      {{0, 0}, {0, -1}, -90},   {{0, 0}, {3, -4}, -53.1301f}, {{1, 1}, {0, 2}, 135},
      {{0, 0}, {-1, -1}, -135}, {{2, 2}, {2, 2}, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(RotateLaserBeam::AngleBetweenVector2(c.a, c.b), c.deg, 1e-3f)
        << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
}

TEST(RotateLaserBeam, SpansItsEndPointsWhileTheGameRuns) {
  BeamWorld w;
  eng::Object& group = w.scene->createObject("Group");
  group.transform().setPosition({5, 5, 0});  // the ends and the beam share their parent's frame
  eng::Object& g1 = w.scene->createObject("g1", &group);
  eng::Object& g2 = w.scene->createObject("g2", &group);
  g2.transform().setLocalPosition({3, -4, 0});
  eng::Object& beam = w.scene->createObject("Beam", &group);
  auto& r = beam.addComponent<RotateLaserBeam>();
  r.g1 = &g1;
  r.g2 = &g2;
  w.frames(1);
  auto expectSpan = [&](eng::Vec3 pos, float deg, float length) {
    const eng::Vec3 p = beam.transform().localPosition();
    EXPECT_NEAR(p.x, pos.x, 1e-4f);
    EXPECT_NEAR(p.y, pos.y, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-6f);
    float z = beam.transform().localEulerAngles().z;
    // Angles are read back between 0 and 360, so 306.87 is folded to -53.13 before the comparison.
    if (z > 180) z -= 360;
    EXPECT_NEAR(z, deg, 1e-2f);
    const eng::Vec3 s = beam.transform().localScale();
    EXPECT_NEAR(s.x, length, 1e-4f);
    EXPECT_NEAR(s.y, 1.8f, 1e-6f);
    EXPECT_NEAR(s.z, 0, 1e-6f);
  };
  // The ends (0, 0) and (3, -4) have their middle at (1.5, -2) and lie 5 apart; the beam is 0.2
  // longer than that gap. The group's offset of 5 must not show in these local values.
  expectSpan({1.5f, -2, 0}, -53.1301f, 5.2f);
  Player::runGame = false;
  g1.transform().setLocalPosition({0, -4, 0});
  w.frames(2);
  expectSpan({1.5f, -2, 0}, -53.1301f, 5.2f);
  Player::runGame = true;
  w.frames(1);
  // The move made during the pause is picked up now: from (0, -4) to (3, -4) the beam is level and
  // 3 + 0.2 long.
  expectSpan({1.5f, -4, 0}, 0, 3.2f);
}

}  // namespace
