// The Box2D side of the physics components: what each live component holds and the world
// state they share. Included only by the physics sources.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/physics.h"

namespace eng {
namespace detail {

// A Box2D body placed at an object, with the pose last exchanged with its transform.
struct BodyHost {
  b2Body* body = nullptr;
  Object* object = nullptr;
  Vec2 lastPos;
  float lastAngle = 0;  // radians
  // The world rotation `lastAngle` was read from, when it was read from the transform (then
  // lastAngle is exactly zAngle(lastRotation)).
  Quat lastRotation{};
  bool hasLastRotation = false;
  // The transform's world stamp when the two last agreed: while it holds, nothing is pushed.
  std::uint64_t seenStamp = ~std::uint64_t{0};
};

struct BodyState {
  BodyHost host;
  std::vector<Collider2D*> colliders;  // whose fixtures are on this body
  bool massDirty = true;
};

struct ColliderState {
  std::uint64_t serial = 0;
  bool registered = false;
  std::vector<b2Fixture*> fixtures;
  Rigidbody2D* attached = nullptr;  // the body carrying the fixtures, or null
  BodyHost ownStatic;               // used when no rigidbody carries the collider
  // The nearest rigidbody up the tree, as found at `bodyClock` on the world's hierarchy clock.
  Rigidbody2D* parentBody = nullptr;
  std::uint64_t bodyClock = ~std::uint64_t{0};
  // The collider's world stamp when its fixtures were last checked against its placement.
  std::uint64_t seenStamp = ~std::uint64_t{0};
  bool built = false;
  bool dirty = true;
  // What the fixtures were built for.
  Vec2 builtRelPos;
  float builtRelAngle = 0;
  Vec2 builtScale;
  int builtLayer = 0;
};

struct JointState {
  bool registered = false;
  b2Joint* joint = nullptr;
  bool dirty = true;
  bool warned = false;
};

// Shapes in a collider's local space.
struct ShapeList {
  struct Circle {
    Vec2 center;
    float radius;
  };
  std::vector<Circle> circles;
  std::vector<std::vector<Vec2>> polygons;  // convex, at most 8 points
  std::vector<std::pair<Vec2, Vec2>> edges;
};

// The filled region of `paths` (even-odd: an inner path is a hole) as convex pieces of at most
// 8 points, counter-clockwise.
std::vector<std::vector<Vec2>> decomposeRegion(const std::vector<std::vector<Vec2>>& paths);

// A copy of Box2D's own hull test: true (and the shape set) only when b2PolygonShape::Set
// would accept the points, so that degenerate pieces are dropped instead of tripping its checks.
bool makeBox2dPolygon(const b2Vec2* points, int count, b2PolygonShape& out);

// Angle about z in radians of a rotation.
float zAngle(const Quat& q);

}  // namespace detail

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter, b2DestructionListener {
  explicit Impl(World& w);
  ~Impl() override;

  World& engineWorld;
  b2World world;
  b2Body* ground = nullptr;  // joints without a connected body hold on to it
  std::uint32_t layerMask[LAYER_COUNT];
  bool refilterAll = false;
  std::uint64_t nextSerial = 1;
  std::uint64_t steps = 0;  // fixed steps made

  std::vector<Rigidbody2D*> bodies;
  std::vector<Collider2D*> colliders;
  std::vector<HingeJoint2D*> joints;

  // ---- contacts, per collider pair ----
  struct PairRecord {
    Ref<Collider2D> a, b;           // a has the smaller serial
    Ref<Rigidbody2D> bodyA, bodyB;  // as they were when the pair began
    int count = 0;                  // touching Box2D contacts between the two
    bool reported = false;          // the game has seen begin and not end
    bool reportedTrigger = false;
    bool sawBegin = false;  // a contact began since the last dispatch
    bool dirty = false;
    int pointCount = 0;
    Vec2 points[2];
    Vec2 normal;   // from a towards b
    Vec2 relVelB;  // b's velocity minus a's
  };
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  std::map<PairKey, PairRecord> pairs;
  std::vector<PairKey> dirtyPairs;

  struct Event {
    bool enter;
    bool trigger;
    Ref<Collider2D> a, b;
    Ref<Rigidbody2D> bodyA, bodyB;
    int pointCount;
    Vec2 points[2];
    Vec2 normal;
    Vec2 relVelB;
  };

  // b2ContactListener
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  // b2ContactFilter
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  // b2DestructionListener
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture* fixture) override;

  void syncBefore();
  void syncAfter();
  void dispatch();
  // Delivers at once the exits owed for a collider that is about to be freed.
  void flushCollider(const Collider2D& c);
  void transitions(PairRecord& rec, std::vector<Event>& out);
  // `takingPart`: only to sides whose collider is still in the simulation (used while a
  // collider is being freed, when the objects around it may be on their way out too).
  void deliver(const std::vector<Event>& events, bool takingPart = false);
  static void deliverSide(const Event& e, bool sideA, bool takingPart);

  // Colliders
  void registerCollider(Collider2D& c);
  void unregisterCollider(Collider2D& c);
  void ensureBuilt(Collider2D& c);
  void destroyFixtures(Collider2D& c);
  void destroyOwnStatic(Collider2D& c);
  void buildFixtures(Collider2D& c, b2Body* body);

  // Joints
  void ensureJoint(HingeJoint2D& j);
  void destroyJoint(HingeJoint2D& j);

  void pushHost(detail::BodyHost& h, bool wake);
  // Box2D leaves sleeping bodies asleep when what they rest on or overlap goes away, moves
  // or changes layer; these wake them.
  static void wakePartners(b2Body* body, const b2Fixture* only = nullptr);
  static void wakeFixtures(const std::vector<b2Fixture*>& fixtures);
  // Box2D skips a pair whose bodies are both at rest, so shapes that appear on (or move with) a
  // static body would never begin with a sleeping one: this wakes the sleeping bodies whose
  // shapes they overlap and may touch. Nothing else is woken.
  void wakeSleepersUnder(b2Fixture* const* fixtures, std::size_t count);
  void wakeSleepersUnder(b2Body* body);
  PairRecord* findPair(const Collider2D& a, const Collider2D& b);
  static Collider2D* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
  }
  // A collider's fixtures, in the order they were made.
  static const std::vector<b2Fixture*>& fixturesOf(const Collider2D& c) {
    static const std::vector<b2Fixture*> NONE;
    return c.state_ ? c.state_->fixtures : NONE;
  }
};

}  // namespace eng
