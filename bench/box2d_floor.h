// The floor of a frame benchmark: a plain Box2D world holding a copy of every body and fixture
// of a game world, stepped on its own (what a frame would cost if the game only simulated).
#pragma once

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/world.h"

namespace bench {

inline b2Shape* copyShape(const b2Shape& s, b2PolygonShape& poly, b2CircleShape& circle,
                          b2EdgeShape& edge, b2ChainShape& chain) {
  switch (s.GetType()) {
    case b2Shape::e_polygon:
      poly = static_cast<const b2PolygonShape&>(s);
      return &poly;
    case b2Shape::e_circle:
      circle = static_cast<const b2CircleShape&>(s);
      return &circle;
    case b2Shape::e_edge:
      edge = static_cast<const b2EdgeShape&>(s);
      return &edge;
    case b2Shape::e_chain: {
      const auto& c = static_cast<const b2ChainShape&>(s);
      chain.Clear();
      chain.CreateChain(c.m_vertices, c.m_count, c.m_prevVertex, c.m_nextVertex);
      return &chain;
    }
    default:
      return nullptr;
  }
}

// A plain Box2D world holding a copy of every body and fixture of `from`: same kinds, places,
// velocities, masses, sleep states, sensors and layer filter (as category and mask bits, so only
// layers 0-15 fit; none when a collider sits higher), no listeners. `pairs`, when given, gets
// each original body with its copy, in the original's list order.
inline std::unique_ptr<b2World> copyWorld(
    eng::World& from, int* bodies, int* fixtures,
    std::vector<std::pair<b2Body*, b2Body*>>* pairs = nullptr) {
  auto& im = from.physics().impl();
  auto out = std::make_unique<b2World>(im.world.GetGravity());
  *bodies = *fixtures = 0;
  // Box2D lists bodies newest first: made in the list's reverse order, the copy lists (and so
  // solves) them in the same order as the original.
  std::vector<b2Body*> order;
  for (b2Body* b = im.world.GetBodyList(); b; b = b->GetNext()) order.push_back(b);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    b2Body* b = *it;
    b2BodyDef d;
    d.type = b->GetType();
    d.position = b->GetPosition();
    d.angle = b->GetAngle();
    d.linearVelocity = b->GetLinearVelocity();
    d.angularVelocity = b->GetAngularVelocity();
    d.linearDamping = b->GetLinearDamping();
    d.angularDamping = b->GetAngularDamping();
    d.gravityScale = b->GetGravityScale();
    d.fixedRotation = b->IsFixedRotation();
    d.bullet = b->IsBullet();
    d.awake = b->IsAwake();
    d.enabled = b->IsEnabled();
    b2Body* copy = out->CreateBody(&d);
    ++*bodies;
    if (pairs) pairs->insert(pairs->begin(), {b, copy});
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2PolygonShape poly;
      b2CircleShape circle;
      b2EdgeShape edge;
      b2ChainShape chain;
      b2FixtureDef fd;
      fd.shape = copyShape(*f->GetShape(), poly, circle, edge, chain);
      if (!fd.shape) continue;
      fd.density = f->GetDensity();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      if (eng::Collider2D* c = eng::PhysicsWorld::Impl::colliderOf(f)) {
        const int layer = c->layer();
        if (layer < 0 || layer >= 16) return nullptr;
        fd.filter.categoryBits = static_cast<uint16_t>(1u << layer);
        fd.filter.maskBits = static_cast<uint16_t>(im.layerMask[layer] & 0xffffu);
      }
      copy->CreateFixture(&fd);
      ++*fixtures;
    }
    // The engine gives its fixtures no density and sets the mass itself.
    if (b->GetType() == b2_dynamicBody) {
      b2MassData mass;
      b->GetMassData(&mass);
      copy->SetMassData(&mass);
    }
  }
  return out;
}

// Bodies that are not static, and how many of them are awake: both sides of a frame bench report
// these, so that a floor whose bodies fell asleep shows.
inline void countBodies(benchmark::State& state, b2World& w, const char* prefix = "") {
  int moving = 0, awake = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody) continue;
    ++moving;
    if (b->IsAwake()) ++awake;
  }
  state.counters[std::string(prefix) + "moving"] = moving;
  state.counters[std::string(prefix) + "awake"] = awake;
}

inline void countBodies(benchmark::State& state, eng::World& w) {
  countBodies(state, w.physics().impl().world);
}

// What Box2D steps a body from: where it is, how it moves, whether it is awake.
struct BodyState {
  b2Vec2 position;
  float angle;
  b2Vec2 velocity;
  float angularVelocity;
  bool awake;
};

inline BodyState stateOf(const b2Body& b) {
  return {b.GetPosition(), b.GetAngle(), b.GetLinearVelocity(), b.GetAngularVelocity(),
          b.IsAwake()};
}

// Puts a body into `s` with the calls a game makes, each only where something differs.
inline void setState(b2Body& b, const BodyState& s) {
  const BodyState now = stateOf(b);
  if (now.position.x != s.position.x || now.position.y != s.position.y || now.angle != s.angle)
    b.SetTransform(s.position, s.angle);
  if (now.velocity.x != s.velocity.x || now.velocity.y != s.velocity.y)
    b.SetLinearVelocity(s.velocity);
  if (now.angularVelocity != s.angularVelocity) b.SetAngularVelocity(s.angularVelocity);
  if (b.IsAwake() != s.awake) b.SetAwake(s.awake);
}

inline bool differs(const BodyState& a, const BodyState& b) {
  return a.position.x != b.position.x || a.position.y != b.position.y || a.angle != b.angle ||
         a.velocity.x != b.velocity.x || a.velocity.y != b.velocity.y ||
         a.angularVelocity != b.angularVelocity || a.awake != b.awake;
}

// The floor of a stretch of play: the game's bodies copied into a plain Box2D world, and for every
// step what the game did to them in between (moved them by code, set their speed, woke them),
// recorded by playing the stretch once beside the copy. Replayed, the copy does the Box2D work of
// the game's frames and nothing else. Where the game adds or removes bodies the copy is made
// afresh (a pause the timing leaves out).
class FloorRecording {
 public:
  // Plays `frames` frames of `w` with `frame`, recording.
  template <class Frame>
  FloorRecording(eng::World& w, std::int64_t frames, Frame frame) {
    w.physics().syncTransforms();  // what the next step starts from
    for (std::int64_t i = 0; i < frames; ++i) {
      Step step;
      if (i == 0 || !sameBodies(w)) {
        pairs_.clear();
        step.restart = copyWorld(w, &bodies_, &fixtures_);
        recording_ = copyWorld(w, &bodies_, &fixtures_, &pairs_);
        if (!step.restart || !recording_) {
          ok_ = false;
          return;
        }
        ++restarts_;
      } else {
        for (std::size_t k = 0; k < pairs_.size(); ++k) {
          const BodyState want = stateOf(*pairs_[k].first);
          if (!differs(want, stateOf(*pairs_[k].second))) continue;
          setState(*pairs_[k].second, want);
          step.sets.push_back({k, want});
        }
      }
      sets_ += static_cast<std::int64_t>(step.sets.size());
      recording_->Step(1.0f / 60.0f, 8, 3);
      steps_.push_back(std::move(step));
      frame(w);
      w.physics().syncTransforms();
    }
  }

  bool ok() const { return ok_; }

  // Steps the copy through the recording, once per iteration.
  void replay(benchmark::State& state) {
    if (!ok_ || static_cast<std::int64_t>(steps_.size()) < state.max_iterations) {
      state.SkipWithError("no recording of that many steps (a layer above 15?)");
      return;
    }
    std::unique_ptr<b2World> world;
    std::vector<b2Body*> bodies;
    std::size_t i = 0;
    for (auto _ : state) {
      Step& step = steps_[i++];
      if (step.restart) {
        state.PauseTiming();
        world = std::move(step.restart);
        bodies.clear();
        for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) bodies.push_back(b);
        state.ResumeTiming();
      }
      for (const Set& s : step.sets) setState(*bodies[s.body], s.state);
      world->Step(1.0f / 60.0f, 8, 3);
    }
    state.counters["bodies"] = bodies_;
    state.counters["fixtures"] = fixtures_;
    state.counters["copies"] = static_cast<double>(restarts_);
    // How much the game reached into the simulation between steps.
    state.counters["sets_per_step"] =
        static_cast<double>(sets_) / static_cast<double>(steps_.size());
    if (world) countBodies(state, *world);
  }

 private:
  struct Set {
    std::size_t body;
    BodyState state;
  };
  struct Step {
    std::unique_ptr<b2World> restart;  // a fresh copy to go on from, before this step
    std::vector<Set> sets;
  };

  bool sameBodies(eng::World& w) const {
    std::size_t k = 0;
    for (b2Body* b = w.physics().impl().world.GetBodyList(); b; b = b->GetNext(), ++k)
      if (k >= pairs_.size() || pairs_[k].first != b) return false;
    return k == pairs_.size();
  }

  std::vector<Step> steps_;
  std::unique_ptr<b2World> recording_;
  std::vector<std::pair<b2Body*, b2Body*>> pairs_;
  int bodies_ = 0, fixtures_ = 0;
  std::int64_t restarts_ = 0, sets_ = 0;
  bool ok_ = true;
};

// Records `state.max_iterations` frames of `w` and steps the floor through them.
template <class Frame>
void runFloor(benchmark::State& state, eng::World& w, Frame frame) {
  FloorRecording recording(w, state.max_iterations, frame);
  recording.replay(state);
}

}  // namespace bench
