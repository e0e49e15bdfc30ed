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

// One fixture as the engine made it, held by value: its shape (the engine makes circles, polygons
// and edges) and its material, sensor flag and layer filter (as category and mask bits, so only
// layers 0-15 fit).
struct FixtureCopy {
  b2Shape::Type type = b2Shape::e_circle;
  b2CircleShape circle;
  b2PolygonShape polygon;
  b2EdgeShape edge;
  b2FixtureDef def;

  // False for a shape the engine never makes or a layer above 15.
  bool take(b2Fixture& f, const eng::PhysicsWorld::Impl& im) {
    type = f.GetType();
    switch (type) {
      case b2Shape::e_circle:
        circle = *static_cast<const b2CircleShape*>(f.GetShape());
        break;
      case b2Shape::e_polygon:
        polygon = *static_cast<const b2PolygonShape*>(f.GetShape());
        break;
      case b2Shape::e_edge:
        edge = *static_cast<const b2EdgeShape*>(f.GetShape());
        break;
      default:
        return false;
    }
    def.density = f.GetDensity();
    def.friction = f.GetFriction();
    def.restitution = f.GetRestitution();
    def.isSensor = f.IsSensor();
    eng::Collider2D* c = eng::PhysicsWorld::Impl::colliderOf(&f);
    const int layer = c ? c->layer() : -1;
    if (layer < 0 || layer >= 16) return false;
    def.filter.categoryBits = static_cast<uint16_t>(1u << layer);
    def.filter.maskBits = static_cast<uint16_t>(im.layerMask[layer] & 0xffffu);
    return true;
  }

  void makeOn(b2Body& b) const {
    b2FixtureDef d = def;
    d.shape = type == b2Shape::e_circle    ? static_cast<const b2Shape*>(&circle)
              : type == b2Shape::e_polygon ? static_cast<const b2Shape*>(&polygon)
                                           : static_cast<const b2Shape*>(&edge);
    b.CreateFixture(&d);
  }
};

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
  for (eng::Collider2D* c : im.colliders)
    for (b2Fixture* f : eng::PhysicsWorld::Impl::fixturesOf(*c)) {
      FixtureCopy fc;
      if (!fc.take(*f, im)) return nullptr;
      fc.makeOn(*copyOf.at(f->GetBody()));
      ++*fixtures;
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

// What a body is made of, beyond the state it is stepped from: its kind and settings, and each of
// its fixtures (which one, shape, material, sensor, filter). A collider that rebuilds its shapes on
// the same body, or a body switched to another kind, changes it.
struct Makeup {
  b2BodyType type;
  bool enabled, bullet, fixedRotation, sleepingAllowed;
  float gravityScale, linearDamping, angularDamping;
  b2MassData mass;
  std::uint64_t fixtures;  // a hash of the fixture list

  explicit Makeup(const b2Body& b)
      : type(b.GetType()),
        enabled(b.IsEnabled()),
        bullet(b.IsBullet()),
        fixedRotation(b.IsFixedRotation()),
        sleepingAllowed(b.IsSleepingAllowed()),
        gravityScale(b.GetGravityScale()),
        linearDamping(b.GetLinearDamping()),
        angularDamping(b.GetAngularDamping()),
        mass(),
        fixtures(hashFixtures(b)) {
    b.GetMassData(&mass);
  }

  bool sameSettings(const Makeup& o) const {
    return type == o.type && enabled == o.enabled && bullet == o.bullet &&
           fixedRotation == o.fixedRotation && sleepingAllowed == o.sleepingAllowed &&
           gravityScale == o.gravityScale && linearDamping == o.linearDamping &&
           angularDamping == o.angularDamping && mass.mass == o.mass.mass && mass.I == o.mass.I &&
           mass.center.x == o.mass.center.x && mass.center.y == o.mass.center.y;
  }

  // Puts `b` into this makeup with the calls the engine makes, each only where something differs;
  // `shapes` (the fixtures, oldest first) replace the body's own when given.
  void apply(b2Body& b, const std::vector<FixtureCopy>* shapes) const {
    if (b.GetType() != type) b.SetType(type);
    if (b.IsBullet() != bullet) b.SetBullet(bullet);
    if (b.IsFixedRotation() != fixedRotation) b.SetFixedRotation(fixedRotation);
    if (b.IsSleepingAllowed() != sleepingAllowed) b.SetSleepingAllowed(sleepingAllowed);
    if (b.GetGravityScale() != gravityScale) b.SetGravityScale(gravityScale);
    if (b.GetLinearDamping() != linearDamping) b.SetLinearDamping(linearDamping);
    if (b.GetAngularDamping() != angularDamping) b.SetAngularDamping(angularDamping);
    if (shapes) {
      while (b2Fixture* f = b.GetFixtureList()) b.DestroyFixture(f);
      for (const FixtureCopy& f : *shapes) f.makeOn(b);
    }
    if (type == b2_dynamicBody) b.SetMassData(&mass);
    if (b.IsEnabled() != enabled) b.SetEnabled(enabled);
  }

  static std::uint64_t hashFixtures(const b2Body& b) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, std::size_t n) {
      const auto* c = static_cast<const unsigned char*>(p);
      for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    };
    auto value = [&mix](auto v) { mix(&v, sizeof v); };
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
      if (s->GetType() == b2Shape::e_circle) {
        value(static_cast<const b2CircleShape*>(s)->m_p);
      } else if (s->GetType() == b2Shape::e_polygon) {
        const auto* p = static_cast<const b2PolygonShape*>(s);
        value(p->m_count);
        mix(p->m_vertices, sizeof(b2Vec2) * static_cast<std::size_t>(p->m_count));
      } else if (s->GetType() == b2Shape::e_edge) {
        value(static_cast<const b2EdgeShape*>(s)->m_vertex1);
        value(static_cast<const b2EdgeShape*>(s)->m_vertex2);
      }
    }
    return h;
  }
};

// The floor of a stretch of play: the game's bodies copied into a plain Box2D world, and for every
// frame what the game did to them in between (moved them by code, set their speed, woke them) and
// how many physics steps the frame made (none at time scale 0), and the bodies whose shapes or
// settings it changed (a collider rebuilt, a body switched to another kind), recorded by playing
// the stretch once beside the copy. Replayed, the copy does the Box2D work of the game's frames
// and nothing else. Where the game adds or removes bodies the copy is made afresh (a pause the
// timing leaves out).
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
        for (auto& p : pairs_) makeups_.emplace_back(*p.first);
        ++restarts_;
      } else {
        for (std::size_t k = 0; k < pairs_.size(); ++k) {
          const Makeup now(*pairs_[k].first);
          const bool reshaped = now.fixtures != makeups_[k].fixtures;
          if (!reshaped && now.sameSettings(makeups_[k])) continue;
          Rebuild r{k, now, {}, reshaped};
          if (reshaped) {
            // Oldest first, so that the copy lists them in the same order.
            std::vector<b2Fixture*> list;
            for (b2Fixture* f = pairs_[k].first->GetFixtureList(); f; f = f->GetNext())
              list.push_back(f);
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
              r.shapes.emplace_back();
              if (!r.shapes.back().take(**it, w.physics().impl())) {
                ok_ = false;
                return;
              }
            }
          }
          r.makeup.apply(*pairs_[k].second, r.reshaped ? &r.shapes : nullptr);
          makeups_[k] = now;
          step.rebuilds.push_back(std::move(r));
          ++rebuilds_;
        }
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
    for (const Rebuild& r : step.rebuilds)
      r.makeup.apply(*floorBodies_[r.body], r.reshaped ? &r.shapes : nullptr);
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
  // Bodies whose shapes or settings the game changed in place, done to the copy the same way.
  std::int64_t rebuilds() const { return rebuilds_; }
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
  // A body whose settings or shapes the game changed: done to the copy as the same Box2D calls.
  struct Rebuild {
    std::size_t body;
    Makeup makeup;
    std::vector<FixtureCopy> shapes;
    bool reshaped;
  };
  struct Step {
    std::unique_ptr<b2World> restart;  // a fresh copy to go on from, before this frame
    std::vector<Rebuild> rebuilds;
    std::vector<Set> sets;
    int physicsSteps = 0;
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
  std::vector<Makeup> makeups_;
  std::unique_ptr<b2World> floor_;
  std::vector<b2Body*> floorBodies_;
  int bodies_ = 0, fixtures_ = 0;
  std::int64_t restarts_ = 0, rebuilds_ = 0, sets_ = 0, engineSteps_ = 0, floorSteps_ = 0;
  bool ok_ = true;
};

}  // namespace bench
