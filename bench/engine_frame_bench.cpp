// What the engine costs on top of the physics it runs: a headless frame of a box of bouncing
// bodies, each with a behaviour that keeps its speed, against Box2D stepping a copy of the very
// same bodies alone, given the same speeds between steps. The box grows with the count (the same
// crowding), so the cost per body should stay flat on both sides.
//
//   build/release/bench/nimbra_bench --benchmark_filter=Frame
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "box2d_floor.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "ratio.h"

namespace {

constexpr float HALF_W = 2.8125f;  // the box of 50 bodies: the screen
constexpr float HALF_H = 5.0f;
constexpr float RADIUS = 0.15f;
constexpr float SPEED = 2.5f;

// Fifty bodies fill the screen; more fill a box that many times as large.
float boxScale(int bodies) {
  return std::sqrt(static_cast<float>(bodies) / 50.0f);
}

eng::Vec2 startPos(int i, int bodies) {
  const float k = boxScale(bodies);
  const int cols = std::max(1, static_cast<int>(std::lround(10 * k)));
  return {-2.4f * k + 0.5f * static_cast<float>(i % cols),
          -4.0f * k + 1.5f * static_cast<float>(i / cols)};
}
eng::Vec2 startVel(int i) {
  float a = static_cast<float>(i) * 2.39996f;  // golden angle: spread the directions
  return {SPEED * std::cos(a), SPEED * std::sin(a)};
}

// A little of what every enemy does each frame: read its body, keep its speed.
class Mover : public eng::Behaviour {
  NIMBRA_COMPONENT(Mover)
 public:
  float speed = SPEED;
  void update() override {
    auto* rb = object().getComponent<eng::Rigidbody2D>();
    eng::Vec2 v = rb->velocity();
    float l = v.length();
    if (l > 1e-3f) rb->setVelocity(v * (speed / l));
    transform().setLocalScale({1, 1, 1});
  }
};

void buildScene(eng::Scene& s, int bodies) {
  const float k = boxScale(bodies);
  const float hw = HALF_W * k, hh = HALF_H * k;
  auto wall = [&](const char* name, eng::Vec2 pos, eng::Vec2 size) {
    auto& o = s.createObject(name);
    o.transform().setPosition({pos.x, pos.y, 0});
    o.addComponent<eng::BoxCollider2D>().setSize(size);
  };
  wall("Left", {-hw - 0.5f, 0}, {1, 2 * hh + 2});
  wall("Right", {hw + 0.5f, 0}, {1, 2 * hh + 2});
  wall("Top", {0, hh + 0.5f}, {2 * hw + 2, 1});
  wall("Bottom", {0, -hh - 0.5f}, {2 * hw + 2, 1});
  for (int i = 0; i < bodies; ++i) {
    auto& o = s.createObject("Enemy" + std::to_string(i));
    eng::Vec2 p = startPos(i, bodies);
    o.transform().setPosition({p.x, p.y, 0});
    auto& rb = o.addComponent<eng::Rigidbody2D>();
    rb.setGravityScale(0);
    rb.setVelocity(startVel(i));
    auto& c = o.addComponent<eng::CircleCollider2D>();
    c.setRadius(RADIUS);
    c.setBounciness(1);
    c.setFriction(0);
    o.addComponent<Mover>();
  }
}

// The box, loaded (every object made) but not yet simulated: its colliders become Box2D fixtures
// in the first frame that steps, on both sides of the comparison alike (floor_recording.h says why
// that moment matters).
struct Box {
  explicit Box(int bodies) {
    eng::setLogLevel(eng::LogLevel::Warning);
    world.registerScene(0, "bench", [bodies](eng::Scene& s) { buildScene(s, bodies); });
    world.loadSceneAsync(0);
    world.setTimeScale(0);
    world.step();
    world.setTimeScale(1);
  }
  eng::World world;
};

void perBody(benchmark::State& state, int bodies) {
  state.counters["per_body"] = benchmark::Counter(
      bodies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The first simulated frame builds every fixture: it is played before the timing starts.
constexpr std::int64_t FIRST_FRAMES = 1;

void BM_Box2dStep(benchmark::State& state) {
  const int bodies = static_cast<int>(state.range(0));
  Box box(bodies);
  bench::runFloor(
      state, box.world, [](eng::World& w) { w.step(); }, FIRST_FRAMES);
  perBody(state, bodies);
}

void BM_EngineFrame(benchmark::State& state) {
  const int bodies = static_cast<int>(state.range(0));
  Box box(bodies);
  for (std::int64_t i = 0; i < FIRST_FRAMES; ++i) box.world.step();
  for (auto _ : state) box.world.step();
  bench::countBodies(state, box.world);
  perBody(state, bodies);
}

// Fixed counts, the same on both sides, so that an A/B compares like with like: about a quarter
// of a second a repetition whatever the count.
const bool registered = [] {
  for (int bodies : {25, 50, 100, 200, 400, 800}) {
    const auto iterations = static_cast<benchmark::IterationCount>(400000 / bodies);
    benchmark::RegisterBenchmark("BM_Box2dStep", BM_Box2dStep)
        ->Arg(bodies)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_EngineFrame", BM_EngineFrame)
        ->Arg(bodies)
        ->Iterations(iterations)
        ->Unit(benchmark::kMicrosecond);
    const std::string n = std::to_string(bodies);
    const std::string suffix = "/" + n + "/iterations:" + std::to_string(iterations);
    bench::ratios().push_back({"BM_EngineFrame" + suffix, "BM_Box2dStep" + suffix,
                               "engine frame / Box2D step, " + n + " bodies"});
  }
  return true;
}();

}  // namespace
