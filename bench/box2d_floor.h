// The floor of a frame benchmark: a plain Box2D world holding a copy of every body and fixture
// of a game world, stepped on its own (what a frame would cost if the game only simulated).
#pragma once

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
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
// velocities, masses, sleep states, sensors and layer filter (as category and mask bits, so only layers 0-15 fit; none
// when a collider sits higher), no listeners.
inline std::unique_ptr<b2World> copyWorld(eng::World& from, int* bodies, int* fixtures) {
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

// Steps a copy of `from` on its own for the benchmark's iterations. The copy is made anew every
// `restartSteps` steps (untimed), so that its bodies stay where the game's are instead of flying
// off. `drive`, when given, runs before every step and does to the copy's bodies what the game's
// behaviours do to theirs.
template <class Drive = void (*)(b2World&)>
inline void runFloor(
    benchmark::State& state, eng::World& from, int restartSteps, Drive drive = [](b2World&) {}) {
  int bodies = 0, fixtures = 0;
  auto floor = copyWorld(from, &bodies, &fixtures);
  if (!floor) {
    state.SkipWithError("a collider sits on a layer Box2D's filter bits cannot hold");
    return;
  }
  int steps = 0;
  for (auto _ : state) {
    if (restartSteps > 0 && ++steps == restartSteps) {
      state.PauseTiming();
      floor = copyWorld(from, &bodies, &fixtures);
      steps = 0;
      state.ResumeTiming();
    }
    drive(*floor);
    floor->Step(1.0f / 60.0f, 8, 3);
  }
  state.counters["bodies"] = bodies;
  state.counters["fixtures"] = fixtures;
  countBodies(state, *floor);
}

}  // namespace bench
