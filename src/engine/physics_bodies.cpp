// Rigid bodies and hinge joints.
#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace eng {

namespace {

// Dynamic leaves the switch by `break`, so a value outside the enum also ends up as a dynamic
// body.
b2BodyType toB2(BodyType2D t) {
  switch (t) {
    case BodyType2D::Kinematic:
      return b2_kinematicBody;
    case BodyType2D::Static:
      return b2_staticBody;
    case BodyType2D::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

// A floor on mass so that a zero never reaches the solver.
constexpr float MIN_MASS = 1e-4f;

}  // namespace

// ---------------------------------------------------------------- Rigidbody2D

Rigidbody2D::Rigidbody2D() = default;
// Takes `currentSettings()` rather than `settings_`, because while a body exists the stored
// velocities lag behind the simulation. `state_` stays null, so the copy has no body until its own
// object becomes active.
Rigidbody2D::Rigidbody2D(const Rigidbody2D& o) : Component(o), settings_(o.currentSettings()) {}
// Defined here because destroying `state_` needs the full `BodyState` type, which the header only
// declares.
Rigidbody2D::~Rigidbody2D() = default;

// Both tests are needed: `state_` is null until the first body is made, and it outlives each body,
// with `destroyBody` only nulling the pointer inside it.
bool Rigidbody2D::hasBody() const {
  return state_ && state_->host.body;
}

// The velocities are the only settings the simulation changes by itself, so they are read back
// from the body while there is one; the rest of `settings_` is kept current by the setters.
Rigidbody2D::Settings Rigidbody2D::currentSettings() const {
  Settings s = settings_;
  if (hasBody()) {
    b2Body* b = state_->host.body;
    s.velocity = {b->GetLinearVelocity().x, b->GetLinearVelocity().y};
    s.angularVelocity = b->GetAngularVelocity() * RAD2DEG;
  }
  return s;
}

void Rigidbody2D::onObjectActiveChanged(bool active) {
  if (active)
    createBody();
  else
    destroyBody();
}

void Rigidbody2D::onDestroyInWorld() {
  destroyBody();
}

// Does nothing when a body exists already or the scene is not loaded, so repeated activation
// cannot make a second one. Box2D cannot create bodies while it is stepping, hence the lock check:
// that request is logged and dropped, not queued.
void Rigidbody2D::createBody() {
  if (hasBody() || !object().scene() || !object().scene()->isLoaded()) return;
  auto& im = world().physics().impl();
  if (im.world.IsLocked()) {
    logError("physics: a body for '" + object().name + "' was asked for inside the step");
    return;
  }
  if (!state_) state_ = std::make_unique<detail::BodyState>();
  const Transform& t = transform();
  Vec3 p = t.position();
  float a = detail::zAngle(t.rotation());
  b2BodyDef d;
  d.type = toB2(settings_.type);
  d.position.Set(p.x, p.y);
  d.angle = a;
  d.linearVelocity.Set(settings_.velocity.x, settings_.velocity.y);
  d.angularVelocity = settings_.angularVelocity * DEG2RAD;
  d.linearDamping = settings_.drag;
  d.angularDamping = settings_.angularDrag;
  d.gravityScale = settings_.gravityScale;
  d.bullet = settings_.bullet;
  d.fixedRotation = settings_.fixedRotation;
  d.enabled = settings_.simulated;
  d.userData.pointer = reinterpret_cast<uintptr_t>(this);
  // The pose given to Box2D is stored beside the body, in world units and radians.
  state_->host = {im.world.CreateBody(&d), &object(), p.xy(), a};
  // Until `applyMass` clears this flag, `mass()` answers with the configured mass instead of
  // asking the body.
  state_->massDirty = true;
  im.bodies.push_back(this);
}

void Rigidbody2D::destroyBody() {
  if (!hasBody()) return;
  auto& im = world().physics().impl();
  // Keep the motion so that the component reads the same afterwards (and a copy takes it).
  settings_ = currentSettings();
  // The loop runs over a copy, so it stays valid even if the attached list changes as fixtures are
  // removed. The fixtures must go before `DestroyBody`, which would free them and leave the
  // colliders with dangling pointers.
  auto attached = state_->colliders;
  for (Collider2D* c : attached) im.destroyFixtures(*c);
  im.world.DestroyBody(state_->host.body);  // its joints say goodbye on the way
  state_->host.body = nullptr;
  state_->colliders.clear();
  im.bodies.erase(std::remove(im.bodies.begin(), im.bodies.end(), this), im.bodies.end());
}

// Sums mass, centre and inertia over the attached colliders, then scales the inertia to the wanted
// mass. Two 1x1 boxes of density 1 at x = 0 and x = 2 give m = 2, centre 1 and iOrigin 4.33. With
// a set mass of 1, iCenter is (4.33 - 2) * 0.5 = 1.17, and `out.I` becomes 1.17 + 1 = 2.17, since
// Box2D expects it about the body's origin.
void Rigidbody2D::applyMass() {
  if (!hasBody()) return;
  state_->massDirty = false;
  b2Body* b = state_->host.body;
  // Box2D keeps mass only for dynamic bodies. Clearing the flag first loses nothing, as
  // `setBodyType` calls this again when the body turns dynamic.
  if (b->GetType() != b2_dynamicBody) return;
  // Box2D's fixtures carry no density (see buildFixtures); the mass comes from the colliders'
  // own density, added up here in double so that far-off pieces cannot make the inertia
  // about the centre come out negative.
  double m = 0, cx = 0, cy = 0, iOrigin = 0;
  for (Collider2D* c : state_->colliders) {
    float density = c->density();
    if (density <= 0) continue;
    for (b2Fixture* f : c->state_->fixtures) {
      b2MassData md;
      f->GetShape()->ComputeMass(&md, density);
      // Shapes without area, such as edges, have no mass and are left out. Written as a negated
      // test so that NaN is skipped too.
      if (!(md.mass > 0)) continue;
      m += md.mass;
      cx += static_cast<double>(md.mass) * md.center.x;
      cy += static_cast<double>(md.mass) * md.center.y;
      iOrigin += md.I;
    }
  }
  double target = settings_.useAutoMass ? m : settings_.mass;
  // Also catches NaN, and auto mass with no colliders to weigh, where m is 0.
  if (!(target >= MIN_MASS)) target = MIN_MASS;
  b2MassData out;
  out.mass = static_cast<float>(target);
  out.center.SetZero();
  out.I = 0;
  if (m > 0) {
    cx /= m;
    cy /= m;
    double iCenter = (iOrigin - m * (cx * cx + cy * cy)) * (target / m);
    out.center.Set(static_cast<float>(cx), static_cast<float>(cy));
    float c2 = b2Dot(out.center, out.center);
    float offCenter = out.mass * c2;
    // Box2D subtracts the off-centre part again in float; keep a clear margin.
    if (iCenter > 0 && iCenter > 1e-6 * offCenter) out.I = static_cast<float>(iCenter) + offCenter;
    // Repeats in float the subtraction Box2D will make, which must come out positive. An inertia
    // of 0 is accepted instead and means that torques do not turn the body.
    if (!(out.I - out.mass * c2 > 0)) out.I = 0;
  }
  b->SetMassData(&out);
}

void Rigidbody2D::setBodyType(BodyType2D type) {
  if (settings_.type == type) return;
  settings_.type = type;
  if (hasBody()) {
    state_->host.body->SetType(toB2(type));
    // `SetType` makes Box2D recompute the mass from its fixtures, which carry no density, so ours
    // has to be put back.
    applyMass();
  }
}

Vec2 Rigidbody2D::velocity() const {
  return currentSettings().velocity;
}

void Rigidbody2D::setVelocity(Vec2 v) {
  settings_.velocity = v;
  if (hasBody()) state_->host.body->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
  return currentSettings().angularVelocity;
}

void Rigidbody2D::setAngularVelocity(float degreesPerSecond) {
  settings_.angularVelocity = degreesPerSecond;
  if (hasBody()) state_->host.body->SetAngularVelocity(degreesPerSecond * DEG2RAD);
}

void Rigidbody2D::setGravityScale(float s) {
  settings_.gravityScale = s;
  if (hasBody()) {
    state_->host.body->SetGravityScale(s);
    // A sleeping body is not integrated and would hang where it is despite its new gravity.
    state_->host.body->SetAwake(true);
  }
}

void Rigidbody2D::setBullet(bool on) {
  settings_.bullet = on;
  if (hasBody()) state_->host.body->SetBullet(on);
}

void Rigidbody2D::setFixedRotation(bool on) {
  if (settings_.fixedRotation == on) return;
  settings_.fixedRotation = on;
  if (hasBody()) {
    state_->host.body->SetFixedRotation(on);
    // As with a type change, Box2D resets the mass data here, so it is applied again.
    applyMass();
  }
}

void Rigidbody2D::setSimulated(bool on) {
  if (settings_.simulated == on) return;
  settings_.simulated = on;
  if (hasBody()) state_->host.body->SetEnabled(on);
}

float Rigidbody2D::mass() const {
  if (hasBody() && state_->host.body->GetType() == b2_dynamicBody && !state_->massDirty)
    return state_->host.body->GetMass();
  return settings_.mass;
}

void Rigidbody2D::setMass(float m) {
  settings_.mass = std::max(m, MIN_MASS);
  if (hasBody()) applyMass();
}

void Rigidbody2D::setUseAutoMass(bool on) {
  settings_.useAutoMass = on;
  if (hasBody()) applyMass();
}

void Rigidbody2D::setDrag(float d) {
  settings_.drag = d;
  if (hasBody()) state_->host.body->SetLinearDamping(d);
}

void Rigidbody2D::setAngularDrag(float d) {
  settings_.angularDrag = d;
  if (hasBody()) state_->host.body->SetAngularDamping(d);
}

// Without a body the push is lost, not saved for later. An impulse changes the velocity at once,
// while a force accumulates and acts during the next step. The `true` wakes a sleeping body, which
// would otherwise ignore the call.
void Rigidbody2D::addForce(Vec2 force, ForceMode2D mode) {
  if (!hasBody()) return;
  b2Vec2 f(force.x, force.y);
  if (mode == ForceMode2D::Impulse)
    state_->host.body->ApplyLinearImpulseToCenter(f, true);
  else
    state_->host.body->ApplyForceToCenter(f, true);
}

void Rigidbody2D::addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode) {
  if (!hasBody()) return;
  b2Vec2 f(force.x, force.y), p(worldPoint.x, worldPoint.y);
  if (mode == ForceMode2D::Impulse)
    state_->host.body->ApplyLinearImpulse(f, p, true);
  else
    state_->host.body->ApplyForce(f, p, true);
}

void Rigidbody2D::addTorque(float torque, ForceMode2D mode) {
  if (!hasBody()) return;
  if (mode == ForceMode2D::Impulse)
    state_->host.body->ApplyAngularImpulse(torque, true);
  else
    state_->host.body->ApplyTorque(torque, true);
}

Vec2 Rigidbody2D::position() const {
  if (hasBody()) return {state_->host.body->GetPosition().x, state_->host.body->GetPosition().y};
  return transform().position().xy();
}

// Box2D does not wrap its angle, so a body that has spun on from 0 through two and a quarter turns
// reads 810, not 90.
float Rigidbody2D::rotation() const {
  if (hasBody()) return state_->host.body->GetAngle() * RAD2DEG;
  return detail::zAngle(transform().rotation()) * RAD2DEG;
}

bool Rigidbody2D::isAwake() const {
  return hasBody() && state_->host.body->IsAwake();
}

void Rigidbody2D::wakeUp() {
  if (hasBody()) state_->host.body->SetAwake(true);
}

// ---------------------------------------------------------------- HingeJoint2D

HingeJoint2D::HingeJoint2D() = default;

// `state_` is left out, so the copy makes a joint of its own, though it refers to the same
// connected body.
HingeJoint2D::HingeJoint2D(const HingeJoint2D& o)
    : Component(o),
      connectedBody_(o.connectedBody_),
      anchor_(o.anchor_),
      connectedAnchor_(o.connectedAnchor_),
      autoConfigure_(o.autoConfigure_),
      enableCollision_(o.enableCollision_) {}

HingeJoint2D::~HingeJoint2D() = default;

// Box2D fixes these values when a joint is created, so a change means a new joint. The old one
// stays in force until `ensureJoint` replaces it, and `jointAngle` then counts from the pose at
// that moment. Without `state_` nothing needs marking, as going live sets the flag.
void HingeJoint2D::markDirty() {
  if (state_) state_->dirty = true;
}

void HingeJoint2D::setConnectedBody(Ref<Rigidbody2D> body) {
  connectedBody_ = body;
  markDirty();
}

void HingeJoint2D::setAnchor(Vec2 a) {
  anchor_ = a;
  markDirty();
}

void HingeJoint2D::setConnectedAnchor(Vec2 a) {
  connectedAnchor_ = a;
  // An anchor set by hand is meant to stay where it was put.
  autoConfigure_ = false;
  markDirty();
}

void HingeJoint2D::setEnableCollision(bool on) {
  enableCollision_ = on;
  markDirty();
}

// If this body turns by +30 degrees and the connected one stays still, Box2D reports -30 and the
// negation gives 30. Reads 0 while not joined.
float HingeJoint2D::jointAngle() const {
  if (!state_ || !state_->joint) return 0;
  // Box2D measures the connected body (its body B) against this one.
  return -static_cast<b2RevoluteJoint*>(state_->joint)->GetJointAngle() * RAD2DEG;
}

bool HingeJoint2D::isJoined() const {
  return state_ && state_->joint;
}

// Going live only registers the joint and marks it dirty; `ensureJoint` makes the Box2D joint. The
// `registered` flag keeps it from entering the list twice.
void HingeJoint2D::onLiveChanged(bool live) {
  auto& im = world().physics().impl();
  if (!state_) state_ = std::make_unique<detail::JointState>();
  if (live) {
    if (state_->registered) return;
    state_->registered = true;
    state_->dirty = true;
    im.joints.push_back(this);
  } else {
    im.destroyJoint(*this);
  }
}

void HingeJoint2D::onDestroyInWorld() {
  if (state_) world().physics().impl().destroyJoint(*this);
}

// Needs `state_` to exist, which both callers see to. Can be called repeatedly, and leaves the
// state dirty so that a later registration builds afresh.
void PhysicsWorld::Impl::destroyJoint(HingeJoint2D& j) {
  auto& s = *j.state_;
  if (s.joint) world.DestroyJoint(s.joint);
  s.joint = nullptr;
  s.dirty = true;
  if (s.registered) {
    joints.erase(std::remove(joints.begin(), joints.end(), &j), joints.end());
    s.registered = false;
  }
}

// Makes the joint or remakes a dirty one, and is meant to be called again: each early return after
// the first leaves `dirty` set, so a joint whose bodies are not ready is tried anew. `warned`
// limits the log to one message per joint component.
void PhysicsWorld::Impl::ensureJoint(HingeJoint2D& j) {
  auto& s = *j.state_;
  if (s.joint && !s.dirty) return;
  if (s.joint) {
    world.DestroyJoint(s.joint);
    s.joint = nullptr;
  }
  Rigidbody2D* own = j.object().getComponent<Rigidbody2D>();
  if (!own) {
    if (!s.warned) logError("HingeJoint2D on '" + j.object().name + "' needs a Rigidbody2D there");
    s.warned = true;
    return;
  }
  if (!own->hasBody()) return;
  b2Body* a = own->state_->host.body;
  // The anchor passes through world space because Box2D bodies have no scale: on an object scaled
  // by 2, a local anchor of 0.5 must become 1 in the body's frame.
  Vec2 worldA = j.transform().transformPoint({j.anchor_.x, j.anchor_.y, 0}).xy();
  b2Body* b = ground;
  Vec2 worldB;
  if (Rigidbody2D* other = j.connectedBody_.get()) {
    if (!other->hasBody()) return;  // joins once the other body is there
    b = other->state_->host.body;
    if (b == a) {
      if (!s.warned) logError("HingeJoint2D on '" + j.object().name + "' is connected to itself");
      s.warned = true;
      return;
    }
    const Transform& ot = other->transform();
    if (j.autoConfigure_)
      j.connectedAnchor_ = ot.inverseTransformPoint({worldA.x, worldA.y, 0}).xy();
    worldB = ot.transformPoint({j.connectedAnchor_.x, j.connectedAnchor_.y, 0}).xy();
  } else {
    if (j.autoConfigure_) j.connectedAnchor_ = worldA;
    worldB = j.connectedAnchor_;
  }
  b2RevoluteJointDef d;
  d.bodyA = a;
  d.bodyB = b;
  d.localAnchorA = a->GetLocalPoint(b2Vec2(worldA.x, worldA.y));
  d.localAnchorB = b->GetLocalPoint(b2Vec2(worldB.x, worldB.y));
  // Makes the present pose the zero of `jointAngle`, whatever angles the bodies have now.
  d.referenceAngle = b->GetAngle() - a->GetAngle();
  d.collideConnected = j.enableCollision_;
  d.userData.pointer = reinterpret_cast<uintptr_t>(&j);
  s.joint = world.CreateJoint(&d);
  s.dirty = false;
  // Creating a joint does not wake its bodies, so a sleeping one would not be pulled to its
  // anchor.
  a->SetAwake(true);
}

}  // namespace eng
