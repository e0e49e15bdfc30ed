// What the engine costs on top of the physics it runs: a headless frame of a scene with 50 moving
// bodies, each with a behaviour, against Box2D stepping the same 50 bodies alone.
//
//   build/release/bench/nimbra_bench --benchmark_filter=Frame
//
// The "ratio" counter of BM_EngineFrame50 is its time per frame over the Box2D floor.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/world.h"
#include "ratio.h"

namespace {

constexpr int BODIES = 50;
constexpr float HALF_W = 2.8125f;
constexpr float HALF_H = 5.0f;
constexpr float RADIUS = 0.15f;

eng::Vec2 startPos(int i) {
  return {-2.4f + 0.5f * static_cast<float>(i % 10), -4.0f + 1.5f * static_cast<float>(i / 10)};
}
eng::Vec2 startVel(int i) {
  float a = static_cast<float>(i) * 2.39996f;  // golden angle: spread the directions
  return {2.5f * std::cos(a), 2.5f * std::sin(a)};
}

// A little of what every enemy does each frame: read its body, keep its speed.
class Mover : public eng::Behaviour {
  NIMBRA_COMPONENT(Mover)
 public:
  float speed = 2.5f;
  void update() override {
    auto* rb = object().getComponent<eng::Rigidbody2D>();
    eng::Vec2 v = rb->velocity();
    float l = v.length();
    if (l > 1e-3f) rb->setVelocity(v * (speed / l));
    transform().setLocalScale({1, 1, 1});
  }
};

void buildScene(eng::Scene& s) {
  auto wall = [&](const char* name, eng::Vec2 pos, eng::Vec2 size) {
    auto& o = s.createObject(name);
    o.transform().setPosition({pos.x, pos.y, 0});
    o.addComponent<eng::BoxCollider2D>().setSize(size);
  };
  wall("Left", {-HALF_W - 0.5f, 0}, {1, 2 * HALF_H + 2});
  wall("Right", {HALF_W + 0.5f, 0}, {1, 2 * HALF_H + 2});
  wall("Top", {0, HALF_H + 0.5f}, {2 * HALF_W + 2, 1});
  wall("Bottom", {0, -HALF_H - 0.5f}, {2 * HALF_W + 2, 1});
  for (int i = 0; i < BODIES; ++i) {
    auto& o = s.createObject("Enemy" + std::to_string(i));
    eng::Vec2 p = startPos(i);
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

void BM_Box2dStep50(benchmark::State& state) {
  b2World world(b2Vec2(0, 0));
  auto box = [&](float x, float y, float hw, float hh) {
    b2BodyDef def;
    def.position.Set(x, y);
    b2Body* b = world.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(hw, hh);
    b->CreateFixture(&shape, 0);
  };
  box(-HALF_W - 0.5f, 0, 0.5f, HALF_H + 1);
  box(HALF_W + 0.5f, 0, 0.5f, HALF_H + 1);
  box(0, HALF_H + 0.5f, HALF_W + 1, 0.5f);
  box(0, -HALF_H - 0.5f, HALF_W + 1, 0.5f);
  for (int i = 0; i < BODIES; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.gravityScale = 0;
    def.position.Set(startPos(i).x, startPos(i).y);
    def.linearVelocity.Set(startVel(i).x, startVel(i).y);
    b2Body* b = world.CreateBody(&def);
    b2CircleShape shape;
    shape.m_radius = RADIUS;
    b2FixtureDef fd;
    fd.shape = &shape;
    fd.density = 1;
    fd.restitution = 1;
    fd.friction = 0;
    b->CreateFixture(&fd);
  }
  for (auto _ : state) world.Step(1.0f / 60.0f, 8, 3);
}

void BM_EngineFrame50(benchmark::State& state) {
  eng::setLogLevel(eng::LogLevel::Warning);
  eng::World world;
  world.registerScene(0, "bench", buildScene);
  world.loadSceneAsync(0);
  world.step();
  for (auto _ : state) world.step();
}

}  // namespace

BENCHMARK(BM_Box2dStep50);
BENCHMARK(BM_EngineFrame50);

namespace {

bench::RegisterRatio frameRatio("BM_EngineFrame50", "BM_Box2dStep50",
                                "engine frame / Box2D step, 50 bodies");
}  // namespace
