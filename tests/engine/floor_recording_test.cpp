// The benchmarks' floor (bench/floor_recording.h): a plain Box2D copy of a game world, stepped
// through a recording of the game's frames, must do the game's Box2D work and no other.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>

#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/scene.h"
#include "engine/world.h"
#include "floor_recording.h"

namespace eng {
namespace {

class FloorRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.registerScene(0, "floor", [](Scene&) {});
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
    ASSERT_NE(scene, nullptr);
  }

  Object& ball(Vec2 at) {
    Object& o = scene->createObject("ball");
    o.transform().setPosition({at.x, at.y, 0});
    o.addComponent<Rigidbody2D>();
    o.addComponent<CircleCollider2D>().setRadius(0.25f);
    return o;
  }

  // Replays every frame and returns the floor's copy of the world's one dynamic body.
  static b2Body* replayAll(bench::FloorRecording& r) {
    for (std::size_t i = 0; i < r.frames(); ++i) r.replayFrame(i);
    for (b2Body* b = r.floor()->GetBodyList(); b; b = b->GetNext())
      if (b->GetType() == b2_dynamicBody) return b;
    return nullptr;
  }

  World world;
  Scene* scene = nullptr;
};

// Frames at time scale 0 make no physics step in the game, so none on the floor either: the ball
// the game holds still in the air is held still on the floor too.
TEST_F(FloorRecordingTest, FramesAtTimeScaleZeroStepNothing) {
  Object& b = ball({0, 5});
  world.step();
  int frame = 0;
  bench::FloorRecording r(world, 40, [&](World& w) {
    w.setTimeScale(frame++ < 20 ? 1.0 : 0.0);
    w.step();
  });
  world.setTimeScale(1);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.engineSteps(), 20);
  b2Body* copy = replayAll(r);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(r.floorSteps(), 20);
  const Vec3 p = b.transform().position();
  EXPECT_LT(p.y, 5.0f);  // it fell while time ran
  EXPECT_NEAR(copy->GetPosition().y, p.y, 1e-5f);
  EXPECT_NEAR(copy->GetLinearVelocity().y, b.getComponent<Rigidbody2D>()->velocity().y, 1e-5f);
}

// A collider the game rebuilds on a body that stays (here a ledge made wider under a falling
// ball) is rebuilt on the floor too: the floor's ball lands on it as the game's does.
TEST_F(FloorRecordingTest, ShapesRebuiltOnAnExistingBodyReachTheFloor) {
  Object& ledge = scene->createObject("ledge");
  auto& box = ledge.addComponent<BoxCollider2D>();
  box.setSize({0.5f, 0.5f});
  Object& b = ball({2, 1});
  world.step();
  int frame = 0;
  bench::FloorRecording r(world, 90, [&](World& w) {
    if (frame++ == 5) box.setSize({6, 0.5f});
    w.step();
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.rebuilds(), 1);  // the ledge's new shape, done to the copy in place
  EXPECT_EQ(r.copies(), 1);
  b2Body* copy = replayAll(r);
  ASSERT_NE(copy, nullptr);
  const float restingY = 0.25f + 0.25f;  // on top of the ledge
  EXPECT_NEAR(b.transform().position().y, restingY, 0.02f);
  EXPECT_NEAR(copy->GetPosition().y, restingY, 0.02f);
  EXPECT_NEAR(copy->GetLinearVelocity().y, 0.0f, 0.05f);
  // The floor holds the ledge as it is now, not as it was when the recording began.
  float widest = 0;
  for (b2Body* s = r.floor()->GetBodyList(); s; s = s->GetNext())
    for (b2Fixture* f = s->GetFixtureList(); f; f = f->GetNext())
      if (f->GetType() == b2Shape::e_polygon) {
        b2AABB box2;
        f->GetShape()->ComputeAABB(&box2, s->GetTransform(), 0);
        widest = std::max(widest, box2.upperBound.x - box2.lowerBound.x);
      }
  EXPECT_NEAR(widest, 6.0f, 0.05f);
}

// Copied at the moment the game builds its fixtures, in the order it builds them, the floor's
// broad-phase tree is the game's own and stays so: a box of walls made first and balls after
// (as a scene lists them) ends with the same tree and contacts on both sides.
TEST_F(FloorRecordingTest, TheFloorsTreeIsTheGamesOwn) {
  world.physics().setGravity({0, 0});
  auto wall = [&](Vec2 at, Vec2 size) {
    Object& o = scene->createObject("wall");
    o.transform().setPosition({at.x, at.y, 0});
    o.addComponent<BoxCollider2D>().setSize(size);
  };
  wall({-6.5f, 0}, {1, 14});
  wall({6.5f, 0}, {1, 14});
  wall({0, 6.5f}, {14, 1});
  wall({0, -6.5f}, {14, 1});
  for (int i = 0; i < 120; ++i) {
    Object& o = ball(
        {-5.0f + static_cast<float>(i % 12) * 0.9f, -5.0f + static_cast<float>(i / 12) * 1.0f});
    const float a = static_cast<float>(i) * 2.39996f;
    o.getComponent<Rigidbody2D>()->setVelocity({3 * std::cos(a), 3 * std::sin(a)});
    o.getComponent<CircleCollider2D>()->setBounciness(1);
  }
  bench::FloorRecording r(world, 200, [](World& w) { w.step(); });
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.copies(), 1);
  replayAll(r);
  b2World& game = world.physics().impl().world;
  b2World& floor = *r.floor();
  EXPECT_EQ(floor.GetTreeHeight(), game.GetTreeHeight());
  EXPECT_FLOAT_EQ(floor.GetTreeQuality(), game.GetTreeQuality());
  EXPECT_EQ(floor.GetContactCount(), game.GetContactCount());
}

}  // namespace
}  // namespace eng
