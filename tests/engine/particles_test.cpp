// Particle systems: bursts and rates, lifetimes, stop against clear, hand-driven simulation
// while the game is paused, the two simulation spaces, and seeded repeats.
#include <gtest/gtest.h>

#include <vector>

#include "engine/particles.h"
#include "engine/random.h"
#include "engine/world.h"

using namespace eng;

namespace {

// Gives each test its own world with one empty scene already live. Systems made in a loop stay in
// that scene and go on running beside the later ones, so each check reads only the system it has
// just made.
struct ParticleFixture : ::testing::Test {
  World world;
  Scene* scene = nullptr;

  ParticleFixture() {
    world.registerScene(0, "fx", [](Scene&) {});
    world.loadSceneAsync(0);
    // Loading is asynchronous, so the scene is looked up only after a step has let it arrive.
    world.step();
    scene = world.sceneByBuildIndex(0);
  }
  // A system that does not emit on its own until a test says how.
  ParticleSystem& system(const char* name = "Sparks") {
    auto& ps = scene->createObject(name).addComponent<ParticleSystem>();
    ps.rateOverTime = 0;
    // Long enough that, where a test keeps it, nothing dies before it is counted: particleCount()
    // is then the number born.
    ps.startLifetime = 10;
    return ps;
  }
  void steps(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }
};

using ParticleEmission = ParticleFixture;

TEST_F(ParticleEmission, RateOverOneSecond) {
  for (float rate : {10.0f, 25.0f, 60.0f, 7.5f, 200.0f}) {
    SCOPED_TRACE(rate);
    auto& ps = system();
    ps.rateOverTime = rate;
    ps.play();
    steps(60);
    // Fractions of a particle must carry over between steps: at 10 per second a step earns only a
    // sixth of one. At 7.5 the cast drops the half still due, so 7 are expected.
    EXPECT_EQ(ps.particleCount(), static_cast<int>(rate)) << "60 steps of 1/60 s";
  }
}

TEST_F(ParticleEmission, BurstsFireOncePerCycle) {
  auto& ps = system();
  ps.duration = 1;
  ps.bursts = {{0, 30}, {0.5f, 5}};
  ps.play();
  steps(1);
  EXPECT_EQ(ps.particleCount(), 30);
  steps(29);  // t = 0.5 reached at the end of step 30
  EXPECT_EQ(ps.particleCount(), 30);
  // A step covers its start but not its end, so the burst at 0.5 waits for step 31, which starts
  // there.
  steps(1);
  EXPECT_EQ(ps.particleCount(), 35);
  // The last of these is step 61, which starts at t = 1 and fires the burst at 0 again: 35 + 30 =
  // 65.
  steps(30);  // the second cycle begins
  EXPECT_EQ(ps.particleCount(), 65);

  // One long step across a cycle's end fires the next cycle's bursts too.
  auto& big = system("Big");
  big.duration = 1;
  big.bursts = {{0, 3}};
  big.play();
  // Covers the bursts at 0 and at 1, so 2 × 3 particles.
  big.simulate(1.5);
  EXPECT_EQ(big.particleCount(), 6);
}

TEST_F(ParticleEmission, MaxParticlesCapsEmission) {
  auto& ps = system();
  // Smaller than the burst alone, which is cut to 12. The rate then owes 50 more over half a
  // second, but no particle dies to make room.
  ps.maxParticles = 12;
  ps.bursts = {{0, 30}};
  ps.rateOverTime = 100;
  ps.play();
  steps(30);
  EXPECT_EQ(ps.particleCount(), 12);
}

TEST_F(ParticleEmission, ParticlesDieAtTheEndOfTheirLifetime) {
  auto& ps = system();
  ps.startLifetime = 0.5f;
  ps.bursts = {{0, 10}};
  ps.looping = false;
  ps.duration = 0.25f;
  ps.play();
  // Emission ended at 0.25 s, in step 15, so by now only the living particles keep isPlaying()
  // true.
  steps(29);
  EXPECT_EQ(ps.particleCount(), 10);
  EXPECT_TRUE(ps.isPlaying()) << "a one-off plays until its last particle is gone";
  steps(1);  // born in the first step, so 29/60 s old now
  EXPECT_EQ(ps.particleCount(), 10);
  steps(1);  // 30/60 s: the end of its life
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_FALSE(ps.isAlive());
}

TEST_F(ParticleEmission, StopLetsParticlesLiveOutClearRemovesThem) {
  auto& ps = system();
  ps.startLifetime = 1;
  ps.rateOverTime = 60;
  ps.play();
  steps(30);
  ASSERT_EQ(ps.particleCount(), 30);

  ps.stop();
  EXPECT_FALSE(ps.isPlaying());
  EXPECT_TRUE(ps.isAlive());
  // At step 60 the oldest particle, born in step 1, is 59/60 s old, just short of its one second.
  steps(30);
  EXPECT_EQ(ps.particleCount(), 30) << "none born, none old enough to die";
  steps(30);
  EXPECT_EQ(ps.particleCount(), 0) << "the youngest was born 1 s ago";
  EXPECT_FALSE(ps.isAlive());

  ps.play();
  steps(30);
  ps.clear();
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_TRUE(ps.isPlaying()) << "clear() keeps emitting";
  steps(1);
  EXPECT_EQ(ps.particleCount(), 1);
}

TEST_F(ParticleEmission, PlayOnAwakeAndHiding) {
  Object& o = scene->createObject("Trail");
  // Hidden before the component is added, so that play on awake has to wait for setActive(true).
  o.setActive(false);
  auto& ps = o.addComponent<ParticleSystem>();  // rate 10, play on awake
  steps(10);
  EXPECT_FALSE(ps.isPlaying()) << "hidden: not live";
  o.setActive(true);
  EXPECT_TRUE(ps.isPlaying());
  steps(30);
  EXPECT_EQ(ps.particleCount(), 5);
  ps.startSize = {0.2f, 0.3f};
  // No step runs between the copy and the count, so a 0 here means that the five living particles
  // were not copied.
  auto* copy = world.instantiate(o).getComponent<ParticleSystem>();
  EXPECT_EQ(copy->particleCount(), 0) << "a copy takes the set-up, not the particles";
  EXPECT_EQ(copy->startSize.max, 0.3f);
  o.setActive(false);
  EXPECT_FALSE(ps.isAlive()) << "hiding stops and clears";

  // Copies of templates: only the one that plays on awake starts.
  for (bool awake : {false, true}) {
    Object& t = world.createTemplate(awake ? "Loud" : "Quiet");
    t.addComponent<ParticleSystem>().playOnAwake = awake;
    Object& copy = world.instantiate(t);
    steps(10);
    EXPECT_EQ(copy.getComponent<ParticleSystem>()->isPlaying(), awake);
    EXPECT_FALSE(t.getComponent<ParticleSystem>()->isPlaying()) << "templates run nothing";
  }
}

using ParticleMotion = ParticleFixture;

TEST_F(ParticleMotion, SimulateByHandWhileTheGameIsPaused) {
  auto& paused = system("Paused");
  paused.rateOverTime = 10;
  auto& byHand = system("ByHand");
  byHand.rateOverTime = 10;
  auto& unscaled = system("Unscaled");
  unscaled.rateOverTime = 10;
  unscaled.useUnscaledTime = true;
  for (auto* ps : {&paused, &byHand, &unscaled}) ps->play();

  world.setTimeScale(0);
  for (int i = 0; i < 60; ++i) {
    world.step();
    // At time scale 0 the world's own update adds no time to this system, so nothing is counted
    // twice: 60 calls of 1/60 s at 10 per second give 10 particles.
    byHand.simulate(world.time().unscaledDeltaTime);
  }
  EXPECT_EQ(paused.particleCount(), 0);
  EXPECT_EQ(byHand.particleCount(), 10);
  EXPECT_EQ(unscaled.particleCount(), 10);
  EXPECT_NEAR(byHand.time(), 1.0, 1e-9);
}

TEST_F(ParticleMotion, SpeedGravityAndLifetimeCurves) {
  auto& ps = system();
  ps.shape = ParticleShape::Cone;
  // With no angle and no radius the particle starts at the origin and goes straight up, which
  // leaves no chance in the expected numbers.
  ps.angle = 0;
  ps.radius = 0;
  ps.startSpeed = 2;
  ps.startSize = 0.5f;
  ps.startLifetime = 1;
  ps.gravityModifier = 1;
  ps.startColor = Color(1, 0.5f, 0, 1);
  ps.colorOverLifetime.keys = {{0, Color::white()}, {1, Color(1, 1, 1, 0)}};
  ps.sizeOverLifetime.keys = {{0, 1}, {1, 3}};
  ps.emit(1);
  ps.simulate(0.5);
  const Particle& p = ps.particles().at(0);
  // Semi-implicit Euler over one step: v = 2 - g·0.5, then y = v·0.5.
  EXPECT_NEAR(p.velocity.y, 2 - ParticleSystem::GRAVITY * 0.5f, 1e-4);
  EXPECT_NEAR(p.position.y, (2 - ParticleSystem::GRAVITY * 0.5f) * 0.5f, 1e-4);
  EXPECT_NEAR(p.position.x, 0, 1e-6);
  // Half of the 1 s life is over: alpha is halfway from 1 to 0, and the size factor halfway from 1
  // to 3.
  EXPECT_NEAR(p.color.a, 0.5f, 1e-5);
  EXPECT_NEAR(p.color.g, 0.5f, 1e-5) << "the gradient multiplies the start colour";
  EXPECT_NEAR(p.size, 1.0f, 1e-5) << "0.5 × 2";
}

TEST_F(ParticleMotion, ShapesEmitWhereTheySay) {
  struct Case {
    ParticleShape shape;
    float radius, angle;
  };
  for (const Case& c : {Case{ParticleShape::Point, 0, 0}, Case{ParticleShape::Circle, 2, 0},
                        Case{ParticleShape::Cone, 1, 30}}) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    auto& ps = system();
    ps.shape = c.shape;
    ps.radius = c.radius;
    ps.angle = c.angle;
    // At speed 1 the velocity is itself the direction. Nothing is simulated after emit(), so
    // positions and velocities are those at birth.
    ps.startSpeed = 1;
    ps.emit(200);
    bool below = false;
    for (auto& p : ps.particles()) {
      Vec2 pos = p.position.xy(), dir = p.velocity.xy();
      EXPECT_NEAR(dir.length(), 1, 1e-4);
      switch (c.shape) {
        case ParticleShape::Point:
          EXPECT_NEAR(pos.length(), 0, 1e-6);
          // One particle out of the 200 heading well downwards is enough; a cone pointing up would
          // give none.
          below = below || dir.y < -0.5f;
          break;
        case ParticleShape::Circle:
          EXPECT_LE(pos.length(), c.radius + 1e-5);
          // Outwards from the centre.
          if (pos.length() > 1e-3) {
            EXPECT_GT(Vec2::dot(pos, dir), 0);
          }
          break;
        case ParticleShape::Cone:
          EXPECT_NEAR(pos.y, 0, 1e-6);
          EXPECT_LE(std::fabs(pos.x), c.radius + 1e-5);
          // For a unit vector y is the cosine of its angle from straight up, so 30 degrees allows
          // nothing below about 0.866.
          EXPECT_GE(dir.y, std::cos(c.angle * DEG2RAD) - 1e-4);
          break;
      }
    }
    if (c.shape == ParticleShape::Point) {
      EXPECT_TRUE(below) << "a point sprays all around";
    }
  }
}

TEST_F(ParticleMotion, LocalParticlesFollowTheObjectWorldOnesStay) {
  for (auto space : {SimulationSpace::Local, SimulationSpace::World}) {
    auto& ps = system();
    ps.simulationSpace = space;
    ps.shape = ParticleShape::Cone;
    ps.angle = 0;
    ps.radius = 0;
    ps.startSpeed = 0;
    ps.transform().setPosition({1, 1, 0});
    ps.emit(1);
    ps.transform().setPosition({5, 1, 0});
    // The object moved after the emission and no step has run since, so views() has to apply the
    // object's present position itself: 5 for Local, 1 for World.
    Vec3 seen = ps.views().at(0).position;
    EXPECT_NEAR(seen.x, space == SimulationSpace::Local ? 5 : 1, 1e-5);
  }
}

TEST_F(ParticleMotion, SeededRunsRepeat) {
  auto run = [](std::uint64_t seed) {
    // Must come before the world runs, since the ranges and the circle draw random numbers as
    // particles are born.
    seedAll(seed);
    World w;
    w.registerScene(0, "fx", [](Scene& s) {
      auto& ps = s.createObject("Smoke").addComponent<ParticleSystem>();
      ps.rateOverTime = 30;
      ps.startSpeed = {1, 3};
      ps.startSize = {0.1f, 0.4f};
      ps.startRotation = {0, 360};
      ps.shape = ParticleShape::Circle;
    });
    w.loadSceneAsync(0);
    for (int i = 0; i < 40; ++i) w.step();
    std::vector<float> out;
    for (auto& v : w.find("Smoke")->getComponent<ParticleSystem>()->views()) {
      out.push_back(v.position.x);
      out.push_back(v.position.y);
      out.push_back(v.size);
      out.push_back(v.rotation);
    }
    return out;
  };
  auto a = run(42);
  // Two empty runs would compare equal and prove nothing about repeating.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, run(42));
  // Guards against a run that ignores the seed, which would pass the check above.
  EXPECT_NE(a, run(43));
}

}  // namespace
