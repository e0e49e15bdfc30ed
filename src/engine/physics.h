// 2D physics on Box2D: bodies, colliders, triggers, joints, and contacts delivered to behaviours.
// Box2D itself stays behind this header; the game only sees the engine's own types.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

class World;
class Rigidbody2D;
class Collider2D;
class HingeJoint2D;

namespace detail {
struct BodyState;
struct ColliderState;
struct JointState;
struct ShapeList;
}  // namespace detail

constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;
constexpr int LAYER_COUNT = 32;

// An axis-aligned box in world units.
struct Bounds2D {
  Vec2 min, max;
  Vec2 center() const { return (min + max) * 0.5f; }
  Vec2 size() const { return max - min; }
  Vec2 extents() const { return size() * 0.5f; }
  bool contains(Vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  bool intersects(const Bounds2D& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
  }
};

struct ContactPoint2D {
  Vec2 point;   // world units
  Vec2 normal;  // from the other collider towards this side's own one
};

// What a solid contact hook receives. Valid only for the duration of the call.
struct Collision2D {
  Collider2D* collider = nullptr;         // the other one
  Collider2D* otherCollider = nullptr;    // this side's own
  Rigidbody2D* rigidbody = nullptr;       // the other collider's body (null when it is static)
  Rigidbody2D* otherRigidbody = nullptr;  // this side's body
  Vec2 relativeVelocity;                  // the other's velocity minus this side's, at begin
  int contactCount = 0;                   // 0 on exit
  ContactPoint2D contacts[2];

  // The other side's body object when it has a body, else its collider's object.
  Object& gameObject() const;
  Transform& transform() const { return gameObject().transform(); }
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

// The physics world of one engine world. Steps at a fixed rate inside the frame; contact
// events gathered during a step are dispatched right after it.
//
// Contacts are reported once per collider pair however many Box2D shapes the two have. They
// reach every behaviour (enabled or not) on the collider's object and, when it differs, on its
// body's object, as long as that object is active. When a collider stops taking part
// (disabled, its object deactivated, its body switched off) its pairs end and the exits come
// with the events of the next step. When it is destroyed, the exits still owed are delivered at
// once, to the sides still taking part, so that they get a live reference.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One fixed step of `dt` seconds of game time: transforms moved by code go into the bodies,
  // Box2D steps, bodies go back into the transforms, contact events are delivered.
  void fixedStep(double dt);

  Vec2 gravity() const;
  void setGravity(Vec2 g);

  // Which layers touch (all pairs by default). Symmetric.
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layerCollision(int layerA, int layerB) const;

  // Queries see the state after the last step (call syncTransforms() first to see moves made
  // since). Triggers are hit unless switched off.
  Collider2D* overlapPoint(Vec2 point, std::uint32_t layerMask = ALL_LAYERS) const;
  std::vector<Collider2D*> overlapPointAll(Vec2 point, std::uint32_t layerMask = ALL_LAYERS) const;
  RaycastHit2D raycast(Vec2 origin, Vec2 direction,
                       float distance = std::numeric_limits<float>::infinity(),
                       std::uint32_t layerMask = ALL_LAYERS) const;
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void setQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }

  // Pushes transforms moved by code and pending collider changes into the simulation now.
  void syncTransforms();

  // How much the simulation holds: Box2D bodies, Box2D contacts (touching or only overlapping
  // boxes) and the collider pairs the game is told about; and the Box2D steps made so far (a
  // fixed step of a world with nothing but static bodies makes none).
  struct Stats {
    int bodies = 0;
    int contacts = 0;
    int pairs = 0;
    std::uint64_t steps = 0;
  };
  Stats stats() const;

  // Engine-internal state shared by the physics components.
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  World& world_;
  bool queriesHitTriggers_ = true;
};

enum class BodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

// A rigid body. Colliders on its object and on its children (that have no body of their own)
// move with it. It has a Box2D body while its object is active in a loaded scene.
class Rigidbody2D final : public Component {
  NIMBRA_COMPONENT(Rigidbody2D)
 public:
  Rigidbody2D();
  // A copy takes the values (current velocity included) but gets its own body.
  Rigidbody2D(const Rigidbody2D& o);
  ~Rigidbody2D() override;

  BodyType2D bodyType() const { return settings_.type; }
  void setBodyType(BodyType2D type);
  bool isKinematic() const { return settings_.type == BodyType2D::Kinematic; }

  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  // Degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void setAngularVelocity(float degreesPerSecond);

  float gravityScale() const { return settings_.gravityScale; }
  void setGravityScale(float s);
  bool isBullet() const { return settings_.bullet; }
  void setBullet(bool on);
  bool fixedRotation() const { return settings_.fixedRotation; }
  void setFixedRotation(bool on);
  // Off: the body stays but takes no part (no contacts, no motion).
  bool simulated() const { return settings_.simulated; }
  void setSimulated(bool on);

  // The mass is 1 unless set; with auto mass it comes from the colliders' density and area.
  float mass() const;
  void setMass(float m);
  bool useAutoMass() const { return settings_.useAutoMass; }
  void setUseAutoMass(bool on);
  float drag() const { return settings_.drag; }
  void setDrag(float d);
  float angularDrag() const { return settings_.angularDrag; }
  void setAngularDrag(float d);

  void addForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void addForceAtPosition(Vec2 force, Vec2 worldPoint, ForceMode2D mode = ForceMode2D::Force);
  // Box2D units (newton metres); the resulting turn reads back in degrees per second.
  void addTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  // Where the body is (its transform when it has no body); rotation in degrees.
  Vec2 position() const;
  float rotation() const;
  bool isAwake() const;
  void wakeUp();

  bool hasBody() const;

 protected:
  void onObjectActiveChanged(bool active) override;
  void onDestroyInWorld() override;

 private:
  friend struct PhysicsWorld::Impl;
  friend class Collider2D;
  friend class HingeJoint2D;
  struct Settings {
    BodyType2D type = BodyType2D::Dynamic;
    Vec2 velocity;
    float angularVelocity = 0;  // degrees per second
    float gravityScale = 1;
    bool bullet = false;
    bool fixedRotation = false;
    bool simulated = true;
    float mass = 1;
    bool useAutoMass = false;
    float drag = 0;
    float angularDrag = 0.05f;
  };
  Settings currentSettings() const;
  void createBody();
  void destroyBody();
  void applyMass();
  Settings settings_;
  std::unique_ptr<detail::BodyState> state_;
};

// Base of every collider. Without a body on itself or a parent it is static. Its layer is its
// object's layer.
class Collider2D : public Component {
 public:
  Collider2D();
  Collider2D(const Collider2D& o);
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool on);
  Vec2 offset() const { return offset_; }
  void setOffset(Vec2 o);
  float friction() const { return friction_; }
  void setFriction(float f);
  float bounciness() const { return bounciness_; }
  void setBounciness(float b);
  float density() const { return density_; }
  void setDensity(float d);

  // The body this collider moves with (null when static).
  Rigidbody2D* attachedRigidbody() const;
  int layer() const { return object().layer; }
  // World-space box around the shapes, from the current transform.
  Bounds2D bounds() const;
  // Against the simulated shapes (after the last step).
  bool overlapPoint(Vec2 worldPoint) const;
  // Whether the two touch in the simulation (as of the last step; false at once when either
  // stops taking part).
  bool isTouching(const Collider2D& other) const;
  // Number of Box2D shapes in the simulation now (0 when not taking part).
  int shapeCount() const;

 protected:
  void onLiveChanged(bool live) override;
  void onDestroyInWorld() override;
  // The shapes in the object's local space (offset applied), before scale and placement.
  virtual void collectShapes(detail::ShapeList& out) const = 0;
  // Geometry changed: rebuild before the next step.
  void markDirty();

 private:
  friend struct PhysicsWorld::Impl;
  friend class Rigidbody2D;
  bool isTrigger_ = false;
  Vec2 offset_;
  float friction_ = 0.4f;
  float bounciness_ = 0;
  float density_ = 1;
  std::unique_ptr<detail::ColliderState> state_;
};

class BoxCollider2D final : public Collider2D {
  NIMBRA_COMPONENT(BoxCollider2D)
 public:
  Vec2 size() const { return size_; }
  void setSize(Vec2 s);

 protected:
  void collectShapes(detail::ShapeList& out) const override;

 private:
  Vec2 size_{1, 1};
};

class CircleCollider2D final : public Collider2D {
  NIMBRA_COMPONENT(CircleCollider2D)
 public:
  float radius() const { return radius_; }
  void setRadius(float r);

 protected:
  void collectShapes(detail::ShapeList& out) const override;

 private:
  float radius_ = 0.5f;
};

// Filled area bounded by several paths (a path inside another is a hole), split into convex
// pieces for Box2D; or, in outline mode, the paths themselves as closed two-sided walls.
class PolygonCollider2D final : public Collider2D {
  NIMBRA_COMPONENT(PolygonCollider2D)
 public:
  int pathCount() const { return static_cast<int>(paths_.size()); }
  const std::vector<Vec2>& path(int i) const;
  const std::vector<std::vector<Vec2>>& paths() const { return paths_; }
  void setPathCount(int n);
  void setPath(int i, std::vector<Vec2> points);
  void setPaths(std::vector<std::vector<Vec2>> paths);
  // The first path, as a single-path polygon.
  void setPoints(std::vector<Vec2> points) { setPaths({std::move(points)}); }

  bool outlineMode() const { return outline_; }
  void setOutlineMode(bool on);

  // The convex pieces of the filled area in local space (cached; empty in outline mode).
  const std::vector<std::vector<Vec2>>& convexPieces() const;

 protected:
  void collectShapes(detail::ShapeList& out) const override;

 private:
  std::vector<std::vector<Vec2>> paths_;
  bool outline_ = false;
  mutable bool piecesValid_ = false;
  mutable std::vector<std::vector<Vec2>> pieces_;
};

// An open polyline of two-sided segments.
class EdgeCollider2D final : public Collider2D {
  NIMBRA_COMPONENT(EdgeCollider2D)
 public:
  const std::vector<Vec2>& points() const { return points_; }
  void setPoints(std::vector<Vec2> points);

 protected:
  void collectShapes(detail::ShapeList& out) const override;

 private:
  std::vector<Vec2> points_;
};

// Pins this object's body to another body (or to a point of the world) so that it can only
// turn about the anchor. Needs a Rigidbody2D on the same object.
class HingeJoint2D final : public Component {
  NIMBRA_COMPONENT(HingeJoint2D)
 public:
  HingeJoint2D();
  HingeJoint2D(const HingeJoint2D& o);
  ~HingeJoint2D() override;

  // Null: the joint holds on to the world, and connectedAnchor is a world point.
  Ref<Rigidbody2D> connectedBody() const { return connectedBody_; }
  void setConnectedBody(Ref<Rigidbody2D> body);
  // In this object's local space.
  Vec2 anchor() const { return anchor_; }
  void setAnchor(Vec2 a);
  // In the connected body's local space (world space without one). Can move at run time.
  Vec2 connectedAnchor() const { return connectedAnchor_; }
  void setConnectedAnchor(Vec2 a);
  // When on, the connected anchor is taken from where the anchor is when the joint is made.
  bool autoConfigureConnectedAnchor() const { return autoConfigure_; }
  void setAutoConfigureConnectedAnchor(bool on) { autoConfigure_ = on; }
  // Whether the two joined bodies still collide with each other.
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);

  // Degrees, the own body's turn relative to the connected one since the joint was made.
  float jointAngle() const;
  bool isJoined() const;

 protected:
  void onLiveChanged(bool live) override;
  void onDestroyInWorld() override;

 private:
  friend struct PhysicsWorld::Impl;
  void markDirty();
  Ref<Rigidbody2D> connectedBody_;
  Vec2 anchor_;
  Vec2 connectedAnchor_;
  bool autoConfigure_ = false;
  bool enableCollision_ = false;
  std::unique_ptr<detail::JointState> state_;
};

}  // namespace eng
