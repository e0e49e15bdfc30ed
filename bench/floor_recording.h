// The floor of a frame benchmark, without the benchmark: a plain Box2D world holding a copy of
// every body and fixture of a game world, and a recording of what the game did to them frame by
// frame, so that the copy can be stepped through the same stretch of play on its own (what the
// frames would cost if the game only simulated).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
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
// layers 0-15 fit; null when a collider sits higher), no listeners, no joints. `pairs`, when
// given, gets each original body with its copy, in the original's list order.
//
// The bodies are made in the order the engine made them, then the fixtures in the order it builds
// them (collider by collider). Box2D's broad-phase tree depends on the order its proxies came in:
// copied at the moment the engine built its fixtures, the copy's tree is the engine's own, and the
// two stay alike while they are stepped alike. (Made in any other order, the tree can be a
// different shape for hundreds of steps, and its queries cost half or twice as much.)
inline std::unique_ptr<b2World> copyWorld(
    eng::World& from, int* bodies, int* fixtures,
    std::vector<std::pair<b2Body*, b2Body*>>* pairs = nullptr) {
  auto& im = from.physics().impl();
  auto out = std::make_unique<b2World>(im.world.GetGravity());
  *bodies = *fixtures = 0;
  // Box2D lists bodies newest first: made in the list's reverse order, the copy lists (and so
  // solves) them in the same order as the original.
  std::vector<b2Body*> order;
  int inOriginal = 0;
  for (b2Body* b = im.world.GetBodyList(); b; b = b->GetNext()) {
    order.push_back(b);
    inOriginal += [b] {
      int n = 0;
      for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) ++n;
      return n;
    }();
  }
  std::unordered_map<const b2Body*, b2Body*> copyOf;  // looked up only, never walked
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
    d.allowSleep = b->IsSleepingAllowed();
    d.awake = b->IsAwake();
    d.enabled = b->IsEnabled();
    b2Body* copy = out->CreateBody(&d);
    copyOf[b] = copy;
    ++*bodies;
    if (pairs) pairs->insert(pairs->begin(), {b, copy});
  }
  for (eng::Collider2D* c : im.colliders) {
    const int layer = c->layer();
    if (layer < 0 || layer >= 16) return nullptr;
    for (b2Fixture* f : eng::PhysicsWorld::Impl::fixturesOf(*c)) {
      b2PolygonShape poly;
      b2CircleShape circle;
      b2EdgeShape edge;
      b2ChainShape chain;
      b2FixtureDef fd;
      fd.shape = copyShape(*f->GetShape(), poly, circle, edge, chain);
      if (!fd.shape) return nullptr;
      fd.density = f->GetDensity();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      fd.filter.categoryBits = static_cast<uint16_t>(1u << layer);
      fd.filter.maskBits = static_cast<uint16_t>(im.layerMask[layer] & 0xffffu);
      copyOf.at(f->GetBody())->CreateFixture(&fd);
      ++*fixtures;
    }
  }
  // Every fixture the engine has belongs to a collider; one that did not would be missing here.
  if (*fixtures != inOriginal) return nullptr;
  // The engine gives its fixtures no density and sets the mass itself.
  for (b2Body* b : order)
    if (b->GetType() == b2_dynamicBody) {
      b2MassData mass;
      b->GetMassData(&mass);
      copyOf.at(b)->SetMassData(&mass);
    }
  return out;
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

// Everything about a body that the per-step states leave out and a copy has to be made afresh
// for: its kind and settings, its mass, and each of its fixtures (which one, shape, material,
// sensor, filter). A collider that rebuilds its shapes on the same body changes this.
inline std::uint64_t makeup(const b2Body& b) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, std::size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
  };
  auto value = [&mix](auto v) { mix(&v, sizeof v); };
  value(static_cast<int>(b.GetType()));
  value(b.IsEnabled());
  value(b.IsBullet());
  value(b.IsFixedRotation());
  value(b.IsSleepingAllowed());
  value(b.GetGravityScale());
  value(b.GetLinearDamping());
  value(b.GetAngularDamping());
  value(b.GetMass());
  value(b.GetInertia());
  for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
    value(f);
    value(f->IsSensor());
    value(f->GetFriction());
    value(f->GetRestitution());
    value(f->GetFilterData().categoryBits);
    value(f->GetFilterData().maskBits);
    const b2Shape* s = f->GetShape();
    value(static_cast<int>(s->GetType()));
    value(s->m_radius);
    switch (s->GetType()) {
      case b2Shape::e_circle:
        value(static_cast<const b2CircleShape*>(s)->m_p);
        break;
      case b2Shape::e_polygon: {
        const auto* p = static_cast<const b2PolygonShape*>(s);
        value(p->m_count);
        mix(p->m_vertices, sizeof(b2Vec2) * static_cast<std::size_t>(p->m_count));
        break;
      }
      case b2Shape::e_edge: {
        const auto* e = static_cast<const b2EdgeShape*>(s);
        value(e->m_vertex1);
        value(e->m_vertex2);
        break;
      }
      case b2Shape::e_chain: {
        const auto* c = static_cast<const b2ChainShape*>(s);
        value(c->m_count);
        mix(c->m_vertices, sizeof(b2Vec2) * static_cast<std::size_t>(c->m_count));
        break;
      }
      default:
        break;
    }
  }
  return h;
}

// The floor of a stretch of play: the game's bodies copied into a plain Box2D world, and for every
// frame what the game did to them in between (moved them by code, set their speed, woke them) and
// how many physics steps the frame made (none at time scale 0), recorded by playing the stretch
// once beside the copy. Replayed, the copy does the Box2D work of the game's frames and nothing
// else. Where the game adds or removes bodies, or changes what a body is made of (a collider
// rebuilt, a body switched to another kind), the copy is made afresh (a pause the timing leaves
// out).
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
        makeups_.clear();
        for (auto& p : pairs_) makeups_.push_back(makeup(*p.first));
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
      const std::uint64_t before = w.physics().stats().steps;
      frame(w);
      step.physicsSteps = static_cast<int>(w.physics().stats().steps - before);
      engineSteps_ += step.physicsSteps;
      for (int k = 0; k < step.physicsSteps; ++k) recording_->Step(DT, VELOCITY_ITERATIONS, 3);
      steps_.push_back(std::move(step));
      w.physics().syncTransforms();
    }
  }

  bool ok() const { return ok_; }
  std::size_t frames() const { return steps_.size(); }

  // Does frame `i`'s Box2D work on the floor (frames go in order, each once). A fresh copy the
  // frame starts from is swapped in inside `untimed(work)`, so that a timer can leave it out.
  template <class Untimed>
  void replayFrame(std::size_t i, Untimed untimed) {
    Step& step = steps_[i];
    if (step.restart) {
      untimed([&] {
        floor_ = std::move(step.restart);
        floorBodies_.clear();
        for (b2Body* b = floor_->GetBodyList(); b; b = b->GetNext()) floorBodies_.push_back(b);
      });
    }
    for (const Set& s : step.sets) setState(*floorBodies_[s.body], s.state);
    for (int k = 0; k < step.physicsSteps; ++k) floor_->Step(DT, VELOCITY_ITERATIONS, 3);
    floorSteps_ += step.physicsSteps;
  }
  void replayFrame(std::size_t i) {
    replayFrame(i, [](auto&& work) { work(); });
  }

  // The floor world as the replay has left it (null before the first frame).
  b2World* floor() const { return floor_.get(); }

  int bodies() const { return bodies_; }
  int fixtures() const { return fixtures_; }
  std::int64_t copies() const { return restarts_; }
  std::int64_t sets() const { return sets_; }
  // Physics steps the game made over the recording, and those the replay has made so far.
  std::int64_t engineSteps() const { return engineSteps_; }
  std::int64_t floorSteps() const { return floorSteps_; }

 private:
  static constexpr float DT = 1.0f / 60.0f;
  static constexpr int VELOCITY_ITERATIONS = 8;

  struct Set {
    std::size_t body;
    BodyState state;
  };
  struct Step {
    std::unique_ptr<b2World> restart;  // a fresh copy to go on from, before this frame
    std::vector<Set> sets;
    int physicsSteps = 0;
  };

  bool sameBodies(eng::World& w) const {
    std::size_t k = 0;
    for (b2Body* b = w.physics().impl().world.GetBodyList(); b; b = b->GetNext(), ++k)
      if (k >= pairs_.size() || pairs_[k].first != b || makeups_[k] != makeup(*b)) return false;
    return k == pairs_.size();
  }

  std::vector<Step> steps_;
  std::unique_ptr<b2World> recording_;
  std::vector<std::pair<b2Body*, b2Body*>> pairs_;
  std::vector<std::uint64_t> makeups_;
  std::unique_ptr<b2World> floor_;
  std::vector<b2Body*> floorBodies_;
  int bodies_ = 0, fixtures_ = 0;
  std::int64_t restarts_ = 0, sets_ = 0, engineSteps_ = 0, floorSteps_ = 0;
  bool ok_ = true;
};

}  // namespace bench
