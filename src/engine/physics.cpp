/*
 * Keeps a Box2D world in step with the engine's scene and turns its contacts into behaviour
 * callbacks. A fixed step copies changed transforms into bodies, steps Box2D, writes moved bodies
 * back to their transforms and only then calls the game. Box2D's contact callbacks merely count
 * touching fixtures per pair of colliders and mark the pair dirty; dispatch later compares that
 * count with what the game was last told and sends the difference. The stamps, last position and
 * last angle in each body's host let both sync directions recognise their own writes. Point and
 * ray queries read the Box2D world as it stands, so a transform changed since the last sync counts
 * only after syncTransforms.
 */
#include "engine/physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/behaviour.h"
#include "engine/log.h"
#include "engine/physics_impl.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace eng {

namespace {

// Moves smaller than these are float noise from the round trip through the transforms.
constexpr float POS_EPS = 1e-4f;
constexpr float ANGLE_EPS = 1e-5f;  // radians
constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 3;

// Brings an angle difference to the nearest equivalent within half a turn. From -3.1 to 3.1 the
// plain difference is 6.2, but the result is about -0.083, the short way round.
float wrapPi(float a) {
  a = std::remainder(a, 2.0f * PI);
  return a;
}

bool moved(Vec2 a, Vec2 b) {
  return std::fabs(a.x - b.x) > POS_EPS || std::fabs(a.y - b.y) > POS_EPS;
}

// Layers index a 32-entry table and serve as shift counts on 32-bit masks, where a shift of 32 or
// more, or a negative one, is undefined.
int clampLayer(int layer) {
  return std::clamp(layer, 0, LAYER_COUNT - 1);
}

bool receivesContacts(const Object& o) {
  return o.scene() && o.scene()->isLoaded() && o.activeInHierarchy();
}

}  // namespace

// Follows where the rotation takes the x axis and measures that direction in the xy plane, so a
// tilted object still gives a heading. The result lies within half a turn of zero, however often
// the object has spun.
float detail::zAngle(const Quat& q) {
  Vec3 x = q.rotate({1, 0, 0});
  return std::atan2(x.y, x.x);
}

// A collider with a rigidbody answers with the body's object, which may be a different object from
// the collider's own.
Object& Collision2D::gameObject() const {
  return rigidbody ? rigidbody->object() : collider->object();
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)), world_(world) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::fixedStep(double dt) {
  Impl& im = *impl_;
  im.syncBefore();
  // A world of static bodies alone (a menu) has nothing to step: Box2D would only walk its empty
  // islands. Contacts need a body that is not static, so none can begin or end either.
  const bool anyMoving = std::any_of(im.bodies.begin(), im.bodies.end(), [](Rigidbody2D* rb) {
    return rb->hasBody() && rb->bodyType() != BodyType2D::Static;
  });
  if (anyMoving) {
    im.world.Step(static_cast<float>(dt), VELOCITY_ITERATIONS, POSITION_ITERATIONS);
    ++im.steps;
  }
  // This runs even when nothing was stepped, since a touching fixture that is destroyed reports
  // its end outside the step and that pair still waits in the dirty list. Callbacks come last so
  // that the game sees transforms already written back.
  im.syncAfter();
  im.dispatch();
}

void PhysicsWorld::syncTransforms() {
  impl_->syncBefore();
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.bodies = impl_->world.GetBodyCount() - 1;  // less the ground joints hold on to
  s.contacts = impl_->world.GetContactCount();
  s.pairs = static_cast<int>(impl_->pairs.size());
  s.steps = impl_->steps;
  return s;
}

Vec2 PhysicsWorld::gravity() const {
  b2Vec2 g = impl_->world.GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::setGravity(Vec2 g) {
  impl_->world.SetGravity(b2Vec2(g.x, g.y));
  // Sleeping bodies would not notice.
  for (Rigidbody2D* rb : impl_->bodies) rb->wakeUp();
}

void PhysicsWorld::setLayerCollision(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA >= LAYER_COUNT || layerB < 0 || layerB >= LAYER_COUNT) {
    logError("setLayerCollision: layers are 0 to 31 (got " + std::to_string(layerA) + ", " +
             std::to_string(layerB) + ")");
    return;
  }
  // Both rows are written so that ShouldCollide gets the same answer whichever fixture Box2D names
  // first. For layers 2 and 5, row 2 changes bit 5 and row 5 changes bit 2.
  auto set = [&](int a, int b) {
    if (collide)
      impl_->layerMask[a] |= 1u << b;
    else
      impl_->layerMask[a] &= ~(1u << b);
  };
  set(layerA, layerB);
  set(layerB, layerA);
  // Existing contacts are filtered again at the next syncBefore, so many calls in a row cost one
  // pass over the colliders.
  impl_->refilterAll = true;
}

bool PhysicsWorld::layerCollision(int layerA, int layerB) const {
  return (impl_->layerMask[clampLayer(layerA)] >> clampLayer(layerB)) & 1u;
}

// The small box only gathers candidates from the broad phase; TestPoint then decides on the real
// shape. Returning true from the callback means "carry on", so rejected fixtures do not end the
// search.
std::vector<Collider2D*> PhysicsWorld::overlapPointAll(Vec2 point, std::uint32_t layerMask) const {
  struct Query : b2QueryCallback {
    b2Vec2 p;
    std::uint32_t mask;
    bool triggers;
    std::vector<Collider2D*> found;
    bool ReportFixture(b2Fixture* f) override {
      Collider2D* c = Impl::colliderOf(f);
      if (!c || (!triggers && f->IsSensor())) return true;
      if (!((mask >> clampLayer(c->layer())) & 1u)) return true;
      if (!f->TestPoint(p)) return true;
      // A collider may own several fixtures, and the point may lie in more than one of them; it is
      // still listed once.
      if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
      return true;
    }
  } q;
  q.p = b2Vec2(point.x, point.y);
  q.mask = layerMask;
  q.triggers = queriesHitTriggers_;
  b2AABB box;
  box.lowerBound = q.p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = q.p + b2Vec2(1e-4f, 1e-4f);
  impl_->world.QueryAABB(&q, box);
  return q.found;
}

// The first one found is in the broad phase's order, which says nothing about drawing order or
// distance.
Collider2D* PhysicsWorld::overlapPoint(Vec2 point, std::uint32_t layerMask) const {
  auto all = overlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

RaycastHit2D PhysicsWorld::raycast(Vec2 origin, Vec2 direction, float distance,
                                   std::uint32_t layerMask) const {
  RaycastHit2D hit;
  Vec2 dir = direction.normalized();
  // Written as a negated comparison so that a distance that is not a number is refused too.
  if (dir.sqrLength() == 0 || !(distance > 0)) return hit;
  // Box2D needs a finite segment.
  float len = std::min(distance, 1e6f);
  struct Cast : b2RayCastCallback {
    std::uint32_t mask;
    bool triggers;
    RaycastHit2D* hit;
    // Box2D reports fixtures in no particular order. Returning -1 ignores a fixture, while
    // returning the fraction cuts the ray off there, so later reports can only be nearer and the
    // last one written is the closest.
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
      Collider2D* c = Impl::colliderOf(f);
      if (!c || (!triggers && f->IsSensor())) return -1;
      if (!((mask >> clampLayer(c->layer())) & 1u)) return -1;
      hit->collider = c;
      hit->point = {point.x, point.y};
      hit->normal = {normal.x, normal.y};
      hit->fraction = fraction;
      return fraction;
    }
  } cast;
  cast.mask = layerMask;
  cast.triggers = queriesHitTriggers_;
  cast.hit = &hit;
  Vec2 end = origin + dir * len;
  impl_->world.RayCast(&cast, b2Vec2(origin.x, origin.y), b2Vec2(end.x, end.y));
  if (hit.collider) {
    hit.distance = hit.fraction * len;
    // The fraction is restated against the distance asked for. With a distance of 2,000,000 the
    // segment is 1,000,000 long, so a hit at 0.5 is 500,000 away and becomes 0.25. For an infinite
    // distance it stays relative to the cut segment.
    if (std::isfinite(distance)) hit.fraction = hit.distance / distance;
  }
  return hit;
}

// ---------------------------------------------------------------- Impl

PhysicsWorld::Impl::Impl(World& w) : engineWorld(w), world(b2Vec2(0.0f, -9.81f)) {
  std::fill(std::begin(layerMask), std::end(layerMask), ALL_LAYERS);
  world.SetContactListener(this);
  world.SetContactFilter(this);
  world.SetDestructionListener(this);
  // A default body definition is static and sits at the origin. It is no collider's body, which is
  // why stats takes one off the count.
  b2BodyDef def;
  ground = world.CreateBody(&def);
}

PhysicsWorld::Impl::~Impl() {
  world.SetContactListener(nullptr);
  world.SetDestructionListener(nullptr);
}

// Carries an object's transform to its body, cheapest test first: an unchanged stamp ends it at
// once, then a difference too small to matter, and only a real move reaches Box2D.
void PhysicsWorld::Impl::pushHost(detail::BodyHost& h, bool wake) {
  Transform& t = h.object->transform();
  const std::uint64_t stamp = t.worldStamp();
  if (stamp == h.seenStamp) return;
  Vec3 p = t.position();
  const Quat r = t.rotation();
  // Moved without a turn: the angle is the one already read from this very rotation.
  const bool sameTurn = h.hasLastRotation && std::memcmp(&r, &h.lastRotation, sizeof r) == 0;
  float a = sameTurn ? h.lastAngle : detail::zAngle(r);
  if (!moved(p.xy(), h.lastPos) && std::fabs(wrapPi(a - h.lastAngle)) <= ANGLE_EPS) {
    // The stamp is noted but lastPos is not, so small moves add up. Two moves of 0.00006 along x
    // are each below the limit, but the second finds 0.00012 and is pushed.
    h.seenStamp = stamp;
    return;
  }
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(a)) {
    logError("physics: '" + h.object->name + "' has a position that is not a number");
    return;
  }
  h.body->SetTransform(b2Vec2(p.x, p.y), a);
  if (wake) h.body->SetAwake(true);
  // SetTransform wakes nobody. Without this, a body asleep on a platform that has moved away would
  // stay hanging in the air.
  wakePartners(h.body);
  // Box2D passes over contacts in which no body is both awake and non-static, so a static body
  // moved onto a sleeper would go unnoticed.
  if (h.body->GetType() == b2_staticBody) wakeSleepersUnder(h.body);
  h.lastPos = p.xy();
  h.lastAngle = a;
  h.lastRotation = r;
  h.hasLastRotation = true;
  h.seenStamp = stamp;
}

// With `only` given, just the contacts that involve that fixture count; the body's other
// neighbours sleep on.
void PhysicsWorld::Impl::wakePartners(b2Body* body, const b2Fixture* only) {
  for (b2ContactEdge* ce = body->GetContactList(); ce; ce = ce->next) {
    b2Contact* c = ce->contact;
    if (only && c->GetFixtureA() != only && c->GetFixtureB() != only) continue;
    ce->other->SetAwake(true);
  }
}

// The fixtures must all belong to one body, as those of one collider do: only the first one's body
// is woken directly.
void PhysicsWorld::Impl::wakeFixtures(const std::vector<b2Fixture*>& fixtures) {
  if (fixtures.empty()) return;
  b2Body* body = fixtures.front()->GetBody();
  body->SetAwake(true);
  for (b2Fixture* f : fixtures) wakePartners(f->GetBody(), f);
}

// Wakes sleeping bodies that these fixtures now overlap, including those with no contact yet. The
// query works on boxes that Box2D keeps larger than the shapes, so each candidate pair is tested
// shape against shape before anything is woken.
void PhysicsWorld::Impl::wakeSleepersUnder(b2Fixture* const* fixtures, std::size_t count) {
  struct Query : b2QueryCallback {
    Impl* im;
    b2Fixture* mine;
    bool ReportFixture(b2Fixture* f) override {
      b2Body* other = f->GetBody();
      if (other->IsAwake() || other->GetType() == b2_staticBody || other == mine->GetBody())
        return true;
      if (!im->ShouldCollide(mine, f)) return true;
      const b2Body* me = mine->GetBody();
      for (int i = 0; i < mine->GetShape()->GetChildCount(); ++i)
        for (int j = 0; j < f->GetShape()->GetChildCount(); ++j)
          if (b2TestOverlap(mine->GetShape(), i, f->GetShape(), j, me->GetTransform(),
                            other->GetTransform())) {
            other->SetAwake(true);
            return true;
          }
      return true;
    }
  } q;
  q.im = this;
  for (std::size_t k = 0; k < count; ++k) {
    q.mine = fixtures[k];
    for (int i = 0; i < q.mine->GetShape()->GetChildCount(); ++i)
      world.QueryAABB(&q, q.mine->GetAABB(i));
  }
}

void PhysicsWorld::Impl::wakeSleepersUnder(b2Body* body) {
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) wakeSleepersUnder(&f, 1);
}

void PhysicsWorld::Impl::syncBefore() {
  // Bodies first: fixtures are placed relative to where their body is now.
  for (Rigidbody2D* rb : bodies)
    pushHost(rb->state_->host, rb->settings_.type != BodyType2D::Static);
  for (Collider2D* c : colliders) ensureBuilt(*c);
  for (HingeJoint2D* j : joints) ensureJoint(*j);
  // Mass follows the colliders and joints, so a massDirty flag raised while those are brought up
  // to date is still dealt with before the step.
  for (Rigidbody2D* rb : bodies)
    if (rb->state_->massDirty) rb->applyMass();
  if (refilterAll) {
    refilterAll = false;
    for (Collider2D* c : colliders) {
      for (b2Fixture* f : c->state_->fixtures) f->Refilter();
      // A contact between sleepers would not be evaluated, so a newly allowed pair could overlap
      // unnoticed until something else woke it.
      wakeFixtures(c->state_->fixtures);
    }
  }
}

void PhysicsWorld::Impl::syncAfter() {
  for (Rigidbody2D* rb : bodies) {
    detail::BodyHost& h = rb->state_->host;
    if (!h.body || h.body->GetType() == b2_staticBody) continue;
    b2Vec2 p = h.body->GetPosition();
    float a = h.body->GetAngle();
    bool shifted = moved({p.x, p.y}, h.lastPos);
    // Box2D's angle keeps growing over full turns while lastAngle stays within half a turn of
    // zero. A body at 6.30 with lastAngle 0 has really turned by about 0.017.
    float turn = wrapPi(a - h.lastAngle);
    bool turned = std::fabs(turn) > ANGLE_EPS;
    if (!shifted && !turned) continue;
    Transform& t = h.object->transform();
    const std::uint64_t before = t.worldStamp();
    if (shifted) t.setPosition({p.x, p.y, t.position().z});
    // Turn about world z so that any tilt about the other axes stays.
    if (turned) t.setRotation(Quat::eulerZ(turn * RAD2DEG) * t.rotation());
    // Read back rather than taken from p: the trip through the parents' transforms can round it,
    // and the next pushHost compares with what the transform returns.
    h.lastPos = t.position().xy();
    // A move without a turn leaves the rotation, and so its angle, as they were.
    const Quat r = t.rotation();
    if (!h.hasLastRotation || std::memcmp(&r, &h.lastRotation, sizeof r) != 0) {
      h.lastAngle = detail::zAngle(r);
      h.lastRotation = r;
      h.hasLastRotation = true;
    }
    // Marks this write as already seen, so the next pushHost does not take the simulation's own
    // result for a move by the game.
    h.seenStamp = t.worldStamp();
    // Colliders on the body's own object that were up to date still are: their shapes sit in the
    // body's frame, and only the body's pose was written.
    for (Collider2D* c : rb->state_->colliders)
      if (&c->object() == h.object && c->state_->seenStamp == before)
        c->state_->seenStamp = h.seenStamp;
  }
}

// ---------------------------------------------------------------- contacts

bool PhysicsWorld::Impl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  Collider2D* a = colliderOf(fa);
  Collider2D* b = colliderOf(fb);
  // Fixtures without a collider have no layer, so Box2D's own filter decides for them.
  if (!a || !b) return b2ContactFilter::ShouldCollide(fa, fb);
  return (layerMask[clampLayer(a->layer())] >> clampLayer(b->layer())) & 1u;
}

// Only takes notes. Box2D calls this in the middle of a step, when bodies and fixtures may not be
// created or destroyed, so the game hears of it from dispatch.
void PhysicsWorld::Impl::BeginContact(b2Contact* contact) {
  Collider2D* ca = colliderOf(contact->GetFixtureA());
  Collider2D* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  b2WorldManifold wm;
  contact->GetWorldManifold(&wm);
  int pointCount = contact->GetManifold()->pointCount;
  b2Body* ba = contact->GetFixtureA()->GetBody();
  b2Body* bb = contact->GetFixtureB()->GetBody();
  b2Vec2 normal = wm.normal;
  // Orders the pair by serial, so serials 7 and 3 share the key {3, 7} whichever way Box2D names
  // them. The normal points from A to B and must flip with the swap.
  if (ca->state_->serial > cb->state_->serial) {
    std::swap(ca, cb);
    std::swap(ba, bb);
    normal = -normal;
  }
  PairKey key{ca->state_->serial, cb->state_->serial};
  auto [it, inserted] = pairs.try_emplace(key);
  PairRecord& rec = it->second;
  if (inserted) {
    rec.a = Ref<Collider2D>(ca);
    rec.b = Ref<Collider2D>(cb);
  }
  rec.count++;
  rec.sawBegin = true;
  // The count is of touching fixture pairs. Only the first one describes the touch; further
  // fixtures of the same two colliders just raise the count.
  if (rec.count == 1) {
    rec.bodyA = Ref<Rigidbody2D>(ca->state_->attached);
    rec.bodyB = Ref<Rigidbody2D>(cb->state_->attached);
    rec.pointCount = pointCount;
    for (int i = 0; i < pointCount && i < 2; ++i) rec.points[i] = {wm.points[i].x, wm.points[i].y};
    rec.normal = {normal.x, normal.y};
    // Sensors have no contact points, so the midpoint between the centres of mass stands in for
    // one.
    b2Vec2 at =
        pointCount > 0 ? wm.points[0] : 0.5f * (ba->GetWorldCenter() + bb->GetWorldCenter());
    // Velocity of b as seen from a at that point, spin included: b falling at 5 onto a rising at 1
    // gives -6 along y.
    b2Vec2 rel = bb->GetLinearVelocityFromWorldPoint(at) - ba->GetLinearVelocityFromWorldPoint(at);
    rec.relVelB = {rel.x, rel.y};
  }
  if (!rec.dirty) {
    rec.dirty = true;
    dirtyPairs.push_back(key);
  }
}

void PhysicsWorld::Impl::EndContact(b2Contact* contact) {
  Collider2D* ca = colliderOf(contact->GetFixtureA());
  Collider2D* cb = colliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  std::uint64_t sa = ca->state_->serial, sb = cb->state_->serial;
  PairKey key{std::min(sa, sb), std::max(sa, sb)};
  auto it = pairs.find(key);
  // flushCollider may already have removed the record; the exit was settled there.
  if (it == pairs.end()) return;
  PairRecord& rec = it->second;
  if (rec.count > 0) rec.count--;
  if (!rec.dirty) {
    rec.dirty = true;
    dirtyPairs.push_back(key);
  }
}

PhysicsWorld::Impl::PairRecord* PhysicsWorld::Impl::findPair(const Collider2D& a,
                                                             const Collider2D& b) {
  if (!a.state_ || !b.state_) return nullptr;
  std::uint64_t sa = a.state_->serial, sb = b.state_->serial;
  auto it = pairs.find({std::min(sa, sb), std::max(sa, sb)});
  return it == pairs.end() ? nullptr : &it->second;
}

// Compares the pair's present state with what the game was last told. A fixture rebuilt in place
// takes the count from 1 to 0 and back to 1, which yields no event.
void PhysicsWorld::Impl::transitions(PairRecord& rec, std::vector<Event>& out) {
  auto event = [&](bool enter, bool trigger) {
    Event e{enter,
            trigger,
            rec.a,
            rec.b,
            rec.bodyA,
            rec.bodyB,
            enter ? rec.pointCount : 0,
            {rec.points[0], rec.points[1]},
            rec.normal,
            rec.relVelB};
    out.push_back(e);
  };
  auto triggerNow = [&] {
    Collider2D* a = rec.a.get();
    Collider2D* b = rec.b.get();
    return (a && a->isTrigger()) || (b && b->isTrigger());
  };
  bool touching = rec.count > 0;
  // Once apart, the exit keeps the kind that was announced on entry, even if isTrigger has changed
  // since. A change while still touching gives an exit of the old kind, then an enter of the new.
  bool trigger = touching ? triggerNow() : rec.reportedTrigger;
  bool exited = false;
  // Fixtures rebuilt (a new scale, a moved child) end and begin again inside one step: only a
  // change of state between dispatches is news to the game.
  if (rec.reported && (!touching || trigger != rec.reportedTrigger)) {
    event(false, rec.reportedTrigger);
    rec.reported = false;
    exited = true;
  }
  if (touching && !rec.reported) {
    event(true, trigger);
    rec.reported = true;
    rec.reportedTrigger = trigger;
  } else if (!touching && !exited && rec.sawBegin) {
    // Came and went within one step: still a touch.
    trigger = triggerNow();
    event(true, trigger);
    event(false, trigger);
  }
  rec.sawBegin = false;
}

void PhysicsWorld::Impl::dispatch() {
  if (dirtyPairs.empty()) return;
  // The list is taken over first, so pairs that callbacks make dirty collect in a fresh one for
  // the next dispatch. Events are likewise gathered before any is delivered, because a callback
  // may erase pairs while the loop is looking them up.
  std::vector<PairKey> keys = std::move(dirtyPairs);
  dirtyPairs.clear();
  std::vector<Event> events;
  for (const PairKey& key : keys) {
    auto it = pairs.find(key);
    // A key can outlive its pair, since flushCollider erases records without touching the dirty
    // list.
    if (it == pairs.end() || !it->second.dirty) continue;
    PairRecord& rec = it->second;
    rec.dirty = false;
    transitions(rec, events);
    if (rec.count == 0 && !rec.reported) pairs.erase(it);
  }
  deliver(events);
}

// Ends all touches of one collider at once, without waiting for a step. Clearing sawBegin means a
// touch the game was not yet told of vanishes silently instead of giving an enter and an exit.
void PhysicsWorld::Impl::flushCollider(const Collider2D& c) {
  if (!c.state_) return;
  // Pairs are told apart by the colliders' serial numbers, never by where they sit in memory.
  const std::uint64_t serial = c.state_->serial;
  std::vector<Event> events;
  for (auto it = pairs.begin(); it != pairs.end();) {
    PairRecord& rec = it->second;
    if (it->first.first == serial || it->first.second == serial) {
      rec.count = 0;
      rec.sawBegin = false;
      transitions(rec, events);
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  deliver(events, true);
}

// One side of an event: every behaviour on the collider's object, then on its body's object.
void PhysicsWorld::Impl::deliverSide(const Event& e, bool sideA, bool takingPart) {
  const Ref<Collider2D>& self = sideA ? e.a : e.b;
  const Ref<Collider2D>& other = sideA ? e.b : e.a;
  const Ref<Rigidbody2D>& selfBody = sideA ? e.bodyA : e.bodyB;
  const Ref<Rigidbody2D>& otherBody = sideA ? e.bodyB : e.bodyA;
  if (!self || !other) return;
  // During a flush, a collider that is no longer registered hears nothing, while the one on the
  // other side still gets its exit.
  if (takingPart && !(self->state_ && self->state_->registered)) return;
  Ref<Object> receivers[2] = {Ref<Object>(&self->object()), {}};
  if (Rigidbody2D* rb = selfBody.get())
    if (&rb->object() != &self->object()) receivers[1] = Ref<Object>(&rb->object());
  // The stored normal runs from a to b, and each side is given the one pointing towards itself.
  // For a floor a and a box b with normal (0, 1), the box gets (0, 1) and the floor (0, -1).
  float sign = sideA ? -1.0f : 1.0f;
  for (const Ref<Object>& r : receivers) {
    Object* o = r.get();
    if (!o || !receivesContacts(*o)) continue;
    // Copied as references because a callback may add or remove components while the loop runs.
    // For the same reason both colliders and the behaviour are checked again before each call.
    std::vector<Ref<Behaviour>> list;
    for (auto& comp : o->components())
      if (auto* b = dynamic_cast<Behaviour*>(comp.get())) list.emplace_back(b);
    for (const Ref<Behaviour>& ref : list) {
      if (!self || !other) return;
      Behaviour* b = ref.get();
      if (!b || !receivesContacts(b->object())) continue;
      if (e.trigger) {
        if (e.enter)
          b->onTriggerEnter2D(*other);
        else
          b->onTriggerExit2D(*other);
      } else {
        Collision2D c;
        c.collider = other.get();
        c.otherCollider = self.get();
        c.rigidbody = otherBody.get();
        c.otherRigidbody = selfBody.get();
        // Either side reads it as the other's velocity minus its own, hence the change of sign for
        // side b.
        c.relativeVelocity = sideA ? e.relVelB : -e.relVelB;
        c.contactCount = e.pointCount;
        for (int i = 0; i < e.pointCount && i < 2; ++i)
          c.contacts[i] = {e.points[i], e.normal * sign};
        if (e.enter)
          b->onCollisionEnter2D(c);
        else
          b->onCollisionExit2D(c);
      }
    }
  }
}

void PhysicsWorld::Impl::deliver(const std::vector<Event>& events, bool takingPart) {
  for (const Event& e : events) {
    deliverSide(e, true, takingPart);
    deliverSide(e, false, takingPart);
  }
}

// Box2D calls this when it destroys a joint along with one of its bodies. Dropping the pointer
// keeps the component from using freed memory, and the comparison leaves a component alone if it
// already holds another joint.
void PhysicsWorld::Impl::SayGoodbye(b2Joint* joint) {
  auto* j = reinterpret_cast<HingeJoint2D*>(joint->GetUserData().pointer);
  if (j && j->state_ && j->state_->joint == joint) {
    j->state_->joint = nullptr;
    j->state_->dirty = true;
  }
}

void PhysicsWorld::Impl::SayGoodbye(b2Fixture* fixture) {
  // Fixtures are taken off before their body goes; this only keeps the lists honest.
  if (Collider2D* c = colliderOf(fixture)) {
    auto& v = c->state_->fixtures;
    v.erase(std::remove(v.begin(), v.end(), fixture), v.end());
  }
}

}  // namespace eng

// Box2D times every step, and every island within it, with gettimeofday for a profile that nothing
// here reads (b2World::GetProfile), and has no switch to leave that out: in a busy frame those
// clock reads cost about a fifth of the whole step. The library is a shared object whose own calls
// go through the dynamic linker, so these definitions stand in for its timer: the profile reads
// zero and nothing else changes.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const {
  return 0;
}
