// The liquid on its own: it fills its container from the bottom, never leaves it however it is
// pushed, comes back to rest under gravity, parts round a pusher, restores exactly, and the same
// seed gives the same liquid step for step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/liquid/liquid_sim.h"

namespace {

using eng::Vec2;
using liquid::Container;
using liquid::LiquidSim;
using liquid::Pusher;
using liquid::Settings;

// A closed path round a half ring opening upwards, like the bottom of a U (outer radius R,
// inner r), with straight arms up to `top`.
std::vector<Vec2> uPath(float R, float r, float top) {
  std::vector<Vec2> p{{-R, top}};
  constexpr int N = 32;
  for (int k = 0; k <= N; ++k) {
    const float a = eng::PI + eng::PI * static_cast<float>(k) / N;
    p.push_back({R * std::cos(a), R * std::sin(a)});
  }
  p.push_back({R, top});
  p.push_back({r, top});
  for (int k = 0; k <= N; ++k) {
    const float a = 2 * eng::PI - eng::PI * static_cast<float>(k) / N;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  p.push_back({-r, top});
  return p;
}

std::vector<Vec2> square(float half) {
  return {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
}

struct Basin {
  std::string name;
  Container container;
};

std::vector<Basin> basins() {
  Container box{{-1.2f, -1.0f}, {1.2f, 1.0f}, {}};
  Container u{{-2.3f, -2.3f}, {2.3f, 0.8f}, {uPath(2.2f, 0.9f, 2.0f)}};
  // A square pool with a square island (a hole wound the other way).
  std::vector<Vec2> island = square(0.3f);
  std::reverse(island.begin(), island.end());
  for (Vec2& p : island) p.y -= 0.6f;
  Container ring{{-1.1f, -1.1f}, {1.1f, 0.6f}, {square(1.0f), island}};
  return {{"box", box}, {"u", u}, {"ring", ring}};
}

// A disc swept back and forth through the bottom of the container, fast.
std::vector<Pusher> sweep(const Container& c, int step) {
  const float t = static_cast<float>(step % 120) / 120.0f;
  const float w = c.max.x - c.min.x;
  const float x = c.min.x + w * (t < 0.5f ? 2 * t : 2 - 2 * t);
  const float vx = (t < 0.5f ? 2 : -2) * w / (120 * LiquidSim::STEP);
  const float y = c.min.y + 0.2f * (c.max.y - c.min.y);
  return {{{x, y}, {vx, 0}, 0.25f}};
}

float meanHeight(const LiquidSim& s) {
  double y = 0;
  for (Vec2 p : s.positions()) y += p.y;
  return static_cast<float>(y / s.count());
}

float meanSpeed(const LiquidSim& s) {
  double v = 0;
  for (Vec2 p : s.velocities()) v += p.length();
  return static_cast<float>(v / s.count());
}

TEST(LiquidSim, FillsAFewHundredFromTheBottomAndNeverLeavesItsContainerHoweverPushed) {
  for (const Basin& b : basins()) {
    SCOPED_TRACE(b.name);
    LiquidSim sim;
    sim.fill(b.container, Settings{});
    ASSERT_EQ(sim.count(), 300);
    // Settled in the bottom part: well below the middle of the container.
    EXPECT_LT(meanHeight(sim), (b.container.min.y + b.container.max.y) / 2);
    const float r = sim.particleRadius();
    float worst = -1;
    for (int step = 0; step < 600; ++step) {
      sim.step(sweep(b.container, step));
      for (Vec2 p : sim.positions()) worst = std::max(worst, sim.wallDistance(p));
    }
    // Centres keep (nearly) a particle's radius from every wall; none is ever outside.
    EXPECT_LT(worst, -0.5f * r);
    for (Vec2 p : sim.positions()) {
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      ASSERT_GE(p.x, b.container.min.x);
      ASSERT_LE(p.y, b.container.max.y);
    }
  }
}

TEST(LiquidSim, WallsHoldTheLiquidOutOfTheIslandAndBelowTheRim) {
  const Container ring = basins()[2].container;
  LiquidSim sim;
  sim.fill(ring, Settings{});
  for (int step = 0; step < 300; ++step) sim.step(sweep(ring, step));
  for (Vec2 p : sim.positions()) {
    const bool onIsland = std::fabs(p.x) < 0.3f && std::fabs(p.y + 0.6f) < 0.3f;
    EXPECT_FALSE(onIsland) << p.x << ", " << p.y;
  }
}

TEST(LiquidSim, StirredItComesBackToRestUnderGravityWithAFlatSurface) {
  const Container u = basins()[1].container;
  LiquidSim sim;
  sim.fill(u, Settings{});
  const float restHeight = meanHeight(sim);
  EXPECT_LT(meanSpeed(sim), 0.05f) << "it starts settled";
  for (int step = 0; step < 240; ++step) sim.step(sweep(u, step));
  EXPECT_GT(meanSpeed(sim), 0.2f) << "the sweep stirs it";
  // Water sloshes a while before it is still.
  for (int step = 0; step < 1200; ++step) sim.step();
  EXPECT_LT(meanSpeed(sim), 0.02f);
  EXPECT_NEAR(meanHeight(sim), restHeight, 0.03f);
  // The surface lies level: the highest particle on the left half and on the right half stand
  // at about the same height.
  float left = -1e9f, right = -1e9f;
  for (Vec2 p : sim.positions()) (p.x < 0 ? left : right) = std::max(p.x < 0 ? left : right, p.y);
  EXPECT_NEAR(left, right, 0.08f);
}

TEST(LiquidSim, APusherPartsTheLiquidAndItsWakeMovesTheRest) {
  const Container box = basins()[0].container;
  LiquidSim sim;
  sim.fill(box, Settings{});
  const std::vector<Vec2> start = sim.positions();
  const Pusher still{{0, -0.7f}, {0, 0}, 0.3f};
  for (int step = 0; step < 30; ++step) sim.step({&still, 1});
  for (Vec2 p : sim.positions()) EXPECT_GE(Vec2::distance(p, still.centre), 0.3f - 1e-3f);
  int moved = 0;
  for (int i = 0; i < sim.count(); ++i)
    if (Vec2::distance(sim.positions()[i], start[i]) > 0.02f) ++moved;
  EXPECT_GT(moved, 30);
}

TEST(LiquidSim, RestoreAllPutsEveryParticleBackExactlyAndPlaysOnAsAFreshOne) {
  const Container u = basins()[1].container;
  LiquidSim sim;
  sim.fill(u, Settings{});
  const std::vector<Vec2> start = sim.positions();
  EXPECT_EQ(sim.startPositions(), start);
  for (int step = 0; step < 200; ++step) sim.step(sweep(u, step));
  ASSERT_NE(sim.positions(), start);
  sim.restoreAll();
  EXPECT_EQ(sim.positions(), start);
  for (Vec2 v : sim.velocities()) EXPECT_LT(v.length(), 0.2f) << "at rest as it started";

  // From there it goes on exactly as a liquid just filled.
  LiquidSim fresh;
  fresh.fill(u, Settings{});
  for (int step = 0; step < 120; ++step) {
    sim.step(sweep(u, step));
    fresh.step(sweep(u, step));
  }
  EXPECT_EQ(sim.positions(), fresh.positions());
  EXPECT_EQ(sim.velocities(), fresh.velocities());
}

TEST(LiquidSim, TheSameSeedGivesTheSameLiquidAnotherSeedAnother) {
  const Container u = basins()[1].container;
  Settings a, b;
  a.seed = b.seed = 24;
  Settings other = a;
  other.seed = 25;
  LiquidSim one, two, three;
  one.fill(u, a);
  two.fill(u, b);
  three.fill(u, other);
  for (int step = 0; step < 300; ++step) {
    one.step(sweep(u, step));
    two.step(sweep(u, step));
    three.step(sweep(u, step));
  }
  EXPECT_EQ(one.positions(), two.positions());
  EXPECT_EQ(one.velocities(), two.velocities());
  EXPECT_NE(one.positions(), three.positions());
}

TEST(LiquidSim, AContainerTooSmallTakesWhatFitsAndAnEmptyOneStepsQuietly) {
  Container tiny{{0, 0}, {0.4f, 0.3f}, {}};
  LiquidSim few;
  few.fill(tiny, Settings{});
  EXPECT_GT(few.count(), 0);
  EXPECT_LT(few.count(), 300);
  for (int step = 0; step < 60; ++step) few.step();
  for (Vec2 p : few.positions()) EXPECT_LE(few.wallDistance(p), 0);

  // Walls that leave no room inside the box: nothing to fill, nothing breaks.
  Container none{{0, 0}, {1, 1}, {{{5, 5}, {6, 5}, {6, 6}}}};
  LiquidSim empty;
  empty.fill(none, Settings{});
  EXPECT_EQ(empty.count(), 0);
  empty.step();
  empty.restoreAll();
  EXPECT_EQ(empty.count(), 0);
}

}  // namespace
