// The engine's 2D physics: bodies and transforms, contacts per collider pair, joints, layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/behaviour.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace eng {
namespace {

// Writes every contact hook it gets as "<own object>: <kind> <other object>".
class Recorder : public Behaviour {
  NIMBRA_COMPONENT(Recorder)
 public:
  std::vector<std::string>* log = nullptr;
  std::vector<Collision2D> collisions;

  void onTriggerEnter2D(Collider2D& other) override { add("trigger+", other.object().name); }
  void onTriggerExit2D(Collider2D& other) override { add("trigger-", other.object().name); }
  void onCollisionEnter2D(const Collision2D& c) override {
    collisions.push_back(c);
    add("solid+", c.collider->object().name);
  }
  void onCollisionExit2D(const Collision2D& c) override {
    add("solid-", c.collider->object().name);
  }

 private:
  void add(const char* kind, const std::string& other) {
    if (log) log->push_back(object().name + ": " + kind + " " + other);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.registerScene(0, "physics", [](Scene&) {});
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
    ASSERT_NE(scene, nullptr);
  }

  Object& make(const std::string& name, Vec2 pos, Object* parent = nullptr) {
    Object& o = scene->createObject(name, parent);
    o.transform().setPosition({pos.x, pos.y, 0});
    return o;
  }
  Recorder& record(Object& o) {
    auto& r = o.addComponent<Recorder>();
    r.log = &events;
    return r;
  }
  // A dynamic body that ignores gravity, for probes that should go where they are sent.
  Rigidbody2D& floating(Object& o, Vec2 velocity = {}) {
    auto& rb = o.addComponent<Rigidbody2D>();
    rb.setGravityScale(0);
    rb.setVelocity(velocity);
    return rb;
  }
  BoxCollider2D& box(Object& o, Vec2 size, bool trigger = false) {
    auto& c = o.addComponent<BoxCollider2D>();
    c.setSize(size);
    c.setIsTrigger(trigger);
    return c;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
  std::vector<std::string> take() {
    auto e = std::move(events);
    events.clear();
    return e;
  }

  World world;
  Scene* scene = nullptr;
  std::vector<std::string> events;
};

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- bodies and transforms

TEST_F(PhysicsTest, BallFallsUnderGravityAndBouncesOnStaticBox) {
  Object& ground = make("ground", {0, 0});
  box(ground, {10, 1});
  Object& ball = make("ball", {0, 5});
  auto& rb = ball.addComponent<Rigidbody2D>();
  auto& circle = ball.addComponent<CircleCollider2D>();
  circle.setRadius(0.5f);
  circle.setBounciness(0.8f);
  Recorder& rec = record(ball);

  // Free fall first: half a second of it, written back into the transform.
  frames(30);
  float t = 30.0f / 60.0f;
  EXPECT_NEAR(ball.transform().position().y, 5.0f - 0.5f * 9.81f * t * t, 0.1f);
  EXPECT_NEAR(rb.velocity().y, -9.81f * t, 0.05f);
  EXPECT_TRUE(events.empty());

  float lowest = 10;
  bool wentUp = false;
  for (int i = 0; i < 60; ++i) {
    world.step();
    lowest = std::min(lowest, ball.transform().position().y);
    if (!rec.collisions.empty() && rb.velocity().y > 1.0f) wentUp = true;
  }
  EXPECT_TRUE(wentUp) << "the ball should bounce";
  // Ground top at 0.5, ball radius 0.5: it never sinks through.
  EXPECT_GT(lowest, 0.9f);
  ASSERT_FALSE(rec.collisions.empty());
  EXPECT_EQ(events.front(), "ball: solid+ ground");
  const Collision2D& c = rec.collisions.front();
  EXPECT_EQ(c.otherCollider, &circle);
  EXPECT_EQ(&c.collider->object(), &ground);
  EXPECT_EQ(c.rigidbody, nullptr);
  EXPECT_EQ(c.otherRigidbody, &rb);
  EXPECT_EQ(&c.gameObject(), &ground);
  ASSERT_GE(c.contactCount, 1);
  EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);  // from the ground towards the ball
  EXPECT_NEAR(c.contacts[0].point.y, 0.5f, 0.05f);
  EXPECT_GT(c.relativeVelocity.y, 5.0f);  // the ground comes up at the ball
}

TEST_F(PhysicsTest, TimeScaleZeroStopsBodies) {
  Object& probe = make("probe", {0, 0});
  floating(probe, {3, 0});
  box(probe, {1, 1});
  frames(1);
  float x0 = probe.transform().position().x;
  world.setTimeScale(0);
  frames(20);
  EXPECT_FLOAT_EQ(probe.transform().position().x, x0);
  world.setTimeScale(1);
  frames(20);
  EXPECT_NEAR(probe.transform().position().x, x0 + 1.0f, 0.02f);
}

TEST_F(PhysicsTest, AngularVelocityIsInDegreesPerSecond) {
  Object& wheel = make("wheel", {0, 0});
  auto& rb = floating(wheel);
  rb.setAngularDrag(0);
  wheel.addComponent<CircleCollider2D>();
  rb.setAngularVelocity(90);
  frames(60);
  EXPECT_NEAR(rb.angularVelocity(), 90.0f, 1e-3f);
  EXPECT_NEAR(wheel.transform().eulerAngles().z, 90.0f, 1.0f);
  EXPECT_NEAR(rb.rotation(), 90.0f, 1.0f);
  // Clockwise reads back negative, and the transform wraps into 0..360.
  rb.setAngularVelocity(-180);
  frames(60);
  EXPECT_NEAR(rb.angularVelocity(), -180.0f, 1e-3f);
  EXPECT_NEAR(wheel.transform().eulerAngles().z, 270.0f, 1.5f);
}

TEST_F(PhysicsTest, TransformMovedByCodeTeleportsTheBody) {
  Object& probe = make("probe", {0, 0});
  auto& rb = floating(probe);
  box(probe, {1, 1});
  Object& wall = make("wall", {0, -5});
  box(wall, {1, 1});
  frames(2);
  ASSERT_EQ(world.physics().overlapPoint({0, 0}), probe.getComponent<Collider2D>());

  probe.transform().setPosition({10, 5, 0});
  probe.transform().setEulerAngles({0, 0, 45});
  wall.transform().setPosition({-10, 0, 0});  // a static collider moved by code
  frames(1);
  EXPECT_NEAR(rb.position().x, 10.0f, 1e-4f);
  EXPECT_NEAR(rb.position().y, 5.0f, 1e-4f);
  EXPECT_NEAR(rb.rotation(), 45.0f, 1e-3f);
  EXPECT_EQ(world.physics().overlapPoint({0, 0}), nullptr);
  EXPECT_EQ(world.physics().overlapPoint({10, 5}), probe.getComponent<Collider2D>());
  // The box is turned by 45 degrees: its corner reaches 0.7 along x.
  EXPECT_EQ(world.physics().overlapPoint({10.65f, 5}), probe.getComponent<Collider2D>());
  EXPECT_EQ(world.physics().overlapPoint({-10, 0}), wall.getComponent<Collider2D>());
  EXPECT_EQ(world.physics().overlapPoint({0, -5}), nullptr);
}

TEST_F(PhysicsTest, ChildColliderMovesWithParentBodyAndBothObjectsHear) {
  Object& ship = make("ship", {0, 3});
  auto& rb = ship.addComponent<Rigidbody2D>();
  rb.setGravityScale(0);
  Object& wing = make("wing", {2, 3}, &ship);
  auto& wingBox = box(wing, {1, 1});
  record(ship);
  record(wing);
  Object& floor = make("floor", {0, 0});
  box(floor, {20, 1});
  record(floor);
  frames(1);
  EXPECT_EQ(wingBox.attachedRigidbody(), &rb);

  rb.setVelocity({0, -3});
  frames(60);
  // The wing (bottom at 2.5 relative to the body's 3) hits the floor and stops the ship.
  EXPECT_NEAR(wing.transform().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(wing.transform().position().x, 2.0f, 0.2f);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (Lines{"floor: solid+ wing", "ship: solid+ floor", "wing: solid+ floor"}));
}

TEST_F(PhysicsTest, BodyAddedOrRemovedLaterTakesOverOrReleasesItsColliders) {
  Object& crate = make("crate", {0, 0});
  auto& c = box(crate, {1, 1});
  frames(1);
  EXPECT_EQ(c.attachedRigidbody(), nullptr);
  auto& rb = floating(crate, {6, 0});
  frames(30);
  EXPECT_EQ(c.attachedRigidbody(), &rb);
  EXPECT_NEAR(crate.transform().position().x, 3.0f, 0.02f);
  EXPECT_EQ(world.physics().overlapPoint({3, 0}), &c);
  EXPECT_EQ(world.physics().overlapPoint({0, 0}), nullptr);

  world.destroy(rb);
  frames(30);
  float x = crate.transform().position().x;
  EXPECT_NEAR(x, 3.1f, 0.11f);  // static again, where the body left it
  EXPECT_EQ(c.attachedRigidbody(), nullptr);
  EXPECT_EQ(world.physics().overlapPoint({x, 0}), &c);
  EXPECT_EQ(c.shapeCount(), 1);
}

// What the step keeps between frames (each collider's body, each placement) must follow every
// change of the tree above it.
TEST_F(PhysicsTest, CollidersAndBodiesFollowReparentingAndMovesHigherUp) {
  Object& a = make("a", {0, 0});
  auto& rbA = floating(a);
  Object& carrier = make("carrier", {10, 0});
  Object& b = make("b", {10, 0}, &carrier);
  auto& rbB = floating(b);
  Object& plate = make("plate", {1, 0}, &a);
  auto& plateBox = box(plate, {0.5f, 0.5f});
  Object& ground = make("ground", {-10, 0});
  Object& post = make("post", {-10, 0}, &ground);
  auto& sign = box(make("sign", {-10, 1}, &post), {0.5f, 0.5f});
  frames(1);
  EXPECT_EQ(plateBox.attachedRigidbody(), &rbA);
  EXPECT_EQ(world.physics().overlapPoint({1, 0}), &plateBox);
  EXPECT_EQ(world.physics().overlapPoint({-10, 1}), &sign);

  plate.setParent(&b, false);  // now at 1 right of b
  frames(1);
  EXPECT_EQ(plateBox.attachedRigidbody(), &rbB);
  EXPECT_EQ(world.physics().overlapPoint({11, 0}), &plateBox);
  EXPECT_EQ(world.physics().overlapPoint({1, 0}), nullptr);

  carrier.transform().setPosition({10, 5, 0});  // carries b, and the plate with it
  ground.transform().setPosition({-20, 0, 0});  // carries the post, and the sign on it
  frames(1);
  EXPECT_NEAR(rbB.position().y, 5.0f, 1e-4f);
  EXPECT_EQ(world.physics().overlapPoint({11, 5}), &plateBox);
  EXPECT_EQ(world.physics().overlapPoint({-20, 1}), &sign);
  EXPECT_EQ(world.physics().overlapPoint({-10, 1}), nullptr);

  // The body goes from b: the plate falls back to the static simulation, where it is.
  world.destroy(rbB);
  frames(2);  // gone at the end of the first, rebuilt in the second
  EXPECT_EQ(plateBox.attachedRigidbody(), nullptr);
  EXPECT_EQ(world.physics().overlapPoint({11, 5}), &plateBox);
  // A body added higher up takes the sign over.
  auto& rbGround = floating(ground, {0, -6});
  frames(30);
  EXPECT_EQ(sign.attachedRigidbody(), &rbGround);
  EXPECT_EQ(world.physics().overlapPoint({-20, -2}), &sign);
}

TEST_F(PhysicsTest, ScaleChangesRebuildShapesWithoutExtraEvents) {
  Object& zone = make("zone", {0, 0});
  auto& zoneBox = box(zone, {2, 2}, true);
  record(zone);
  Object& probe = make("probe", {0.8f, 0});
  floating(probe);
  box(probe, {0.2f, 0.2f});
  frames(2);
  EXPECT_EQ(take(), (Lines{"zone: trigger+ probe"}));
  EXPECT_NEAR(zoneBox.bounds().size().x, 2.0f, 1e-5f);

  // Pulsing every frame, as enemies do.
  for (int i = 0; i < 30; ++i) {
    float s = 1.0f + 0.05f * static_cast<float>(i % 2);
    zone.transform().setLocalScale({s, s, 1});
    world.step();
  }
  EXPECT_TRUE(take().empty());
  zone.transform().setLocalScale({0.5f, 0.5f, 1});
  frames(1);
  EXPECT_EQ(take(), (Lines{"zone: trigger- probe"}));
  EXPECT_NEAR(zoneBox.bounds().size().x, 1.0f, 1e-5f);
  EXPECT_EQ(world.physics().overlapPoint({0.8f, 0.5f}), nullptr);
}

// ---------------------------------------------------------------- contacts per collider pair

// A square ring: outer -2..2, hole -1..1.
std::vector<std::vector<Vec2>> ringPaths() {
  return {{{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
}

struct SweepCase {
  const char* name;
  void (*build)(Object&);
  Vec2 start, velocity;
  Lines expected;
};

TEST_F(PhysicsTest, OneBeginAndOneEndPerColliderPairWhateverTheShapeCount) {
  const SweepCase cases[] = {
      // Up the left wall of the ring: three convex pieces in turn, overlapping at the seams.
      {"filled ring, along a wall",
       [](Object& o) { o.addComponent<PolygonCollider2D>().setPaths(ringPaths()); },
       {-1.5f, -4},
       {0, 4},
       {"probe: trigger+ target", "probe: trigger- target"}},
      // Straight through the middle: wall, hole, wall.
      {"filled ring, across the hole",
       [](Object& o) { o.addComponent<PolygonCollider2D>().setPaths(ringPaths()); },
       {-4, 0},
       {4, 0},
       {"probe: trigger+ target", "probe: trigger- target", "probe: trigger+ target",
        "probe: trigger- target"}},
      {"edge chain of twelve segments",
       [](Object& o) {
         std::vector<Vec2> pts;
         for (int i = 0; i <= 12; ++i) pts.push_back({-3.0f + 0.5f * float(i), i % 2 ? 0.1f : 0});
         o.addComponent<EdgeCollider2D>().setPoints(pts);
       },
       {-5, 0},
       {4, 0},
       {"probe: trigger+ target", "probe: trigger- target"}},
      // Walls only: inside the outline nothing is touched.
      {"outline ring, across",
       [](Object& o) {
         auto& p = o.addComponent<PolygonCollider2D>();
         p.setOutlineMode(true);
         p.setPaths(ringPaths());
       },
       {-4, 0.5f},
       {4, 0},
       {"probe: trigger+ target", "probe: trigger- target", "probe: trigger+ target",
        "probe: trigger- target", "probe: trigger+ target", "probe: trigger- target",
        "probe: trigger+ target", "probe: trigger- target"}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.name);
    Object& target = make("target", {0, 0});
    c.build(target);
    Object& probe = make("probe", c.start);
    floating(probe, c.velocity);
    box(probe, {0.3f, 0.3f}, true);
    record(probe);
    frames(150);
    EXPECT_EQ(take(), c.expected);
    world.destroyImmediate(target);
    world.destroyImmediate(probe);
    take();
  }
}

TEST_F(PhysicsTest, FilledPolygonCoversExactlyItsRegion) {
  // An outer shape with a notch, a hole, and an island inside the hole.
  std::vector<std::vector<Vec2>> paths = {
      {{-4, -3}, {4, -3}, {4, 3}, {0.5f, 3}, {0, 1.5f}, {-0.5f, 3}, {-4, 3}},
      {{-3, -2}, {3, -2}, {3, 1}, {-3, 1}},
      {{-1, -1.5f}, {1, -1.5f}, {0, 0.5f}},
  };
  Object& shape = make("shape", {0, 0});
  auto& poly = shape.addComponent<PolygonCollider2D>();
  poly.setPaths(paths);
  frames(1);
  for (auto& piece : poly.convexPieces()) EXPECT_LE(piece.size(), 8u);
  auto inside = [&](Vec2 p) {
    bool in = false;
    for (auto& path : paths)
      for (std::size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        Vec2 a = path[i], b = path[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
          in = !in;
      }
    return in;
  };
  int mismatches = 0, covered = 0;
  for (float x = -4.9f; x < 5; x += 0.137f)
    for (float y = -3.9f; y < 4; y += 0.113f) {
      bool want = inside({x, y});
      bool got = world.physics().overlapPoint({x, y}) != nullptr;
      covered += got;
      if (want != got) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(covered, 100);
}

TEST_F(PhysicsTest, DisablingOrDeactivatingEndsContactsAndEnablingBeginsThemAgain) {
  Object& zone = make("zone", {0, 0});
  auto& zoneBox = box(zone, {2, 2}, true);
  record(zone);
  Object& ball = make("ball", {0, 0});
  floating(ball);
  ball.addComponent<CircleCollider2D>();
  record(ball);
  frames(1);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(take(), (Lines{"ball: trigger+ zone", "zone: trigger+ ball"}));

  // The collider off: both sides hear the end after the next step, once.
  zoneBox.setEnabled(false);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(zoneBox.isTouching(*ball.getComponent<Collider2D>()));
  frames(3);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(take(), (Lines{"ball: trigger- zone", "zone: trigger- ball"}));
  zoneBox.setEnabled(true);
  frames(3);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(take(), (Lines{"ball: trigger+ zone", "zone: trigger+ ball"}));

  // The object hidden: only the side still active hears it.
  zone.setActive(false);
  frames(3);
  EXPECT_EQ(take(), (Lines{"ball: trigger- zone"}));
  zone.setActive(true);
  frames(3);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(take(), (Lines{"ball: trigger+ zone", "zone: trigger+ ball"}));

  // Off and on again before any step: nothing happened as far as the game can tell.
  zoneBox.setEnabled(false);
  zoneBox.setEnabled(true);
  frames(3);
  EXPECT_TRUE(take().empty());

  // A body switched off ends its contacts too.
  ball.getComponent<Rigidbody2D>()->setSimulated(false);
  frames(1);
  std::sort(events.begin(), events.end());
  EXPECT_EQ(take(), (Lines{"ball: trigger- zone", "zone: trigger- ball"}));
  ball.getComponent<Rigidbody2D>()->setSimulated(true);
  frames(1);
  EXPECT_EQ(take().size(), 2u);

  // Destroyed: the survivor hears the end within the same frame, while the other still exists.
  world.destroy(zone);
  world.step();
  EXPECT_EQ(take(), (Lines{"ball: trigger- zone"}));
  frames(3);
  EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTest, SensorOnlyDynamicZoneSeesKinematicLettersComing) {
  Object& zone = make("zone", {0, 0});
  floating(zone);
  box(zone, {2, 2}, true);
  record(zone);

  // One letter moves by velocity, the other is carried by code through its transform.
  auto outlineLetter = [&](const char* name, Vec2 at) -> Object& {
    Object& o = make(name, at);
    o.addComponent<Rigidbody2D>().setBodyType(BodyType2D::Kinematic);
    auto& p = o.addComponent<PolygonCollider2D>();
    p.setOutlineMode(true);
    p.setPaths({{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}});
    return o;
  };
  Object& pushed = outlineLetter("pushed", {-8, 0});
  pushed.getComponent<Rigidbody2D>()->setVelocity({4, 0});
  Object& carried = outlineLetter("carried", {0, 9});
  // Long enough for the zone to fall asleep before anything arrives.
  for (int i = 0; i < 170; ++i) {
    carried.transform().translate({0, -0.05f, 0});
    world.step();
  }
  EXPECT_EQ(take(),
            (Lines{"zone: trigger+ pushed", "zone: trigger- pushed", "zone: trigger+ carried"}));
}

// Box2D never looks at a pair whose two bodies are both at rest (a sleeping body and a static one):
// a collider that appears, or is carried by code, over a sleeping body must still begin with it,
// and wake only bodies it can touch.
TEST_F(PhysicsTest, CollidersAppearingOverSleepingBodiesBeginWithThem) {
  world.physics().setLayerCollision(3, 4, false);
  auto sleeper = [&](const std::string& name, Vec2 at, float size = 0.5f) -> Rigidbody2D& {
    Object& o = make(name, at);
    auto& rb = floating(o);
    box(o, {size, size});
    record(o);
    return rb;
  };
  enum class How { Enabled, Shown, Carried };
  struct Case {
    const char* name;
    bool trigger;
    How how;
    const char* heard;
  };
  float x = 0;
  for (const Case& c : {Case{"zone", true, How::Enabled, "crate: trigger+ zone"},
                        Case{"wall", false, How::Shown, "crate: solid+ wall"},
                        Case{"carried", true, How::Carried, "crate: trigger+ carried"}}) {
    SCOPED_TRACE(c.name);
    x += 20;
    auto& crate = sleeper("crate", {x, 0});
    // Overlapped by the new collider too, but on a layer it does not touch.
    auto& ghost = sleeper("ghost", {x, 0.4f}, 0.2f);
    ghost.object().layer = 4;
    auto& farAway = sleeper("far", {x + 5, 0});
    Object& o = make(c.name, {c.how == How::Carried ? x - 3 : x, 0});
    o.layer = 3;
    auto& col = box(o, {1, 1}, c.trigger);
    if (c.how == How::Enabled) col.setEnabled(false);
    if (c.how == How::Shown) o.setActive(false);
    frames(90);  // long enough to fall asleep
    ASSERT_FALSE(crate.isAwake());
    ASSERT_FALSE(ghost.isAwake());
    ASSERT_TRUE(take().empty());

    if (c.how == How::Enabled) col.setEnabled(true);
    if (c.how == How::Shown) o.setActive(true);
    if (c.how == How::Carried) o.transform().setPosition({x, 0, 0});
    frames(2);
    EXPECT_EQ(take(), (Lines{c.heard}));
    EXPECT_FALSE(farAway.isAwake());  // nothing near it
    EXPECT_FALSE(ghost.isAwake());    // nothing it can touch
  }
}

TEST_F(PhysicsTest, LayerMatrixFiltersContactsAndFollowsLayerChanges) {
  world.physics().setLayerCollision(8, 9, false);
  EXPECT_FALSE(world.physics().layerCollision(9, 8));
  Object& ground = make("ground", {0, 0});
  ground.layer = 9;
  box(ground, {10, 1});
  Object& ghost = make("ghost", {-2, 2});
  ghost.layer = 8;
  ghost.addComponent<Rigidbody2D>();
  box(ghost, {0.5f, 0.5f});
  Object& crate = make("crate", {2, 2});
  crate.addComponent<Rigidbody2D>();
  box(crate, {0.5f, 0.5f});
  record(ghost);
  record(crate);
  frames(60);
  EXPECT_LT(ghost.transform().position().y, -2.0f);
  EXPECT_NEAR(crate.transform().position().y, 0.75f, 0.05f);
  EXPECT_EQ(take(), (Lines{"crate: solid+ ground"}));

  // Moved onto the filtered layer at run time: it drops through.
  crate.layer = 8;
  frames(30);
  EXPECT_LT(crate.transform().position().y, 0.0f);
  EXPECT_EQ(take(), (Lines{"crate: solid- ground"}));
}

TEST_F(PhysicsTest, ContactHooksMayDestroyOrHideWhatTheyTouch) {
  // Whatever comes in is removed at once from inside the hook.
  class Eater : public Behaviour {
    NIMBRA_COMPONENT(Eater)
   public:
    void onTriggerEnter2D(Collider2D& other) override {
      if (other.object().name == "a")
        world().destroyImmediate(other.object());
      else
        other.object().setActive(false);
    }
  };
  Object& zone = make("zone", {0, 0});
  box(zone, {2, 2}, true);
  record(zone);
  zone.addComponent<Eater>();
  for (const char* name : {"a", "b"}) {
    Object& o = make(name, {name[0] == 'a' ? -0.5f : 0.5f, 0});
    floating(o);
    box(o, {0.5f, 0.5f});
    record(o);
  }
  frames(3);
  // Each came in and went out once as the zone saw it. Gone or hidden before their own turn
  // came, the two newcomers hear nothing.
  std::sort(events.begin(), events.end());
  EXPECT_EQ(take(), (Lines{"zone: trigger+ a", "zone: trigger+ b", "zone: trigger- a",
                           "zone: trigger- b"}));
}

// ---------------------------------------------------------------- copies

TEST_F(PhysicsTest, CopiesGetTheirOwnBodies) {
  Object& tmpl = world.createTemplate("comet");
  auto& trb = tmpl.addComponent<Rigidbody2D>();
  trb.setGravityScale(0);
  trb.setVelocity({1, 0});
  box(tmpl, {0.5f, 0.5f}, true);  // copies on top of each other must not push
  EXPECT_FALSE(trb.hasBody());

  Object& first = world.instantiate(tmpl);
  Object& second = world.instantiate(tmpl);
  second.transform().setPosition({0, 3, 0});
  second.getComponent<Rigidbody2D>()->setVelocity({0, 2});
  frames(30);
  EXPECT_FALSE(trb.hasBody());
  EXPECT_NEAR(first.transform().position().x, 0.5f, 0.02f);
  EXPECT_NEAR(first.transform().position().y, 0.0f, 1e-4f);
  EXPECT_NEAR(second.transform().position().x, 0.0f, 1e-4f);
  EXPECT_NEAR(second.transform().position().y, 4.0f, 0.02f);

  // A live original: the copy starts with its motion and then goes its own way.
  Object& third = world.instantiate(second);
  EXPECT_NEAR(third.getComponent<Rigidbody2D>()->velocity().y, 2.0f, 1e-4f);
  world.destroy(second);
  frames(30);
  EXPECT_NEAR(third.transform().position().y, 5.0f, 0.02f);
  EXPECT_EQ(world.physics().overlapPoint({0, 5}), third.getComponent<Collider2D>());
  EXPECT_EQ(world.physics().overlapPoint({0.5f, 0}), nullptr);  // `first` moved on to x=1
  EXPECT_NE(world.physics().overlapPoint({1.0f, 0}), nullptr);
}

// ---------------------------------------------------------------- joints and queries

TEST_F(PhysicsTest, HingeFollowsItsConnectedAnchorWhenMoved) {
  Object& bob = make("bob", {1, 0});
  auto& rb = bob.addComponent<Rigidbody2D>();
  rb.setDrag(2);
  bob.addComponent<CircleCollider2D>().setRadius(0.1f);
  auto& hinge = bob.addComponent<HingeJoint2D>();
  hinge.setAnchor({-1, 0});
  hinge.setConnectedAnchor({0, 0});
  auto distanceTo = [&](Vec2 p) { return Vec2::distance(bob.transform().position().xy(), p); };
  frames(120);
  EXPECT_TRUE(hinge.isJoined());
  EXPECT_NEAR(distanceTo({0, 0}), 1.0f, 0.02f);
  EXPECT_LT(bob.transform().position().y, -0.5f);  // swung down

  hinge.setConnectedAnchor({5, 0});
  frames(300);
  EXPECT_NEAR(distanceTo({5, 0}), 1.0f, 0.05f);
  EXPECT_NEAR(bob.transform().position().x, 5.0f, 0.2f);
}

TEST_F(PhysicsTest, QueriesHonourLayerMasks) {
  Object& near = make("near", {3, 0});
  near.layer = 2;
  box(near, {1, 1});
  Object& far = make("far", {6, 0});
  box(far, {1, 1});
  frames(1);
  auto hit = world.physics().raycast({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->object(), &near);
  EXPECT_NEAR(hit.distance, 2.5f, 0.02f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  hit = world.physics().raycast({0, 0}, {1, 0}, 100, ~(1u << 2));
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->object(), &far);
  EXPECT_FALSE(world.physics().raycast({0, 0}, {1, 0}, 2.0f));
  EXPECT_EQ(world.physics().overlapPoint({3, 0}, 1u << 0), nullptr);
  EXPECT_NE(world.physics().overlapPoint({3, 0}, 1u << 2), nullptr);
}

}  // namespace
}  // namespace eng
