// The rocket steered by a finger in a running level: the drag anchor through every touch phase,
// the dead zone that keeps the heading, and the first finger as the only one that counts.
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

class Steering : public LevelMode {
 protected:
  void SetUp() override {
    storeUser(10);
    start();
    play(5);
  }
  eng::Vec2 pos() {
    eng::Vec3 p = player().transform().position();
    return {p.x, p.y};
  }
  eng::Vec2 vel() { return player().rb->velocity(); }
  eng::Vec2 toScreen(eng::Vec2 w) { return world->camera().worldToScreen(w); }
};

TEST_F(Steering, TheDragAnchorThroughEveryTouchPhase) {
  // A drag that begins one unit right of the rocket holds that offset.
  const eng::Vec2 start = pos();
  input->touchBegin(toScreen(start + eng::Vec2{1, 0}));
  frames(1);
  EXPECT_NEAR(player().deltaX, 1, 1e-3);
  EXPECT_NEAR(player().deltaY, 0, 1e-3);
  EXPECT_NEAR(vel().x, 0, 1e-6);
  EXPECT_TRUE(player().touched);

  // Moving the finger 0.5 up pulls the rocket toward the offset point at 10 per unit.
  eng::Vec2 before = pos();
  input->touchMove(toScreen(start + eng::Vec2{1, 0.5f}));
  frames(1);
  EXPECT_NEAR(player().x, start.x, 1e-3);
  EXPECT_NEAR(player().y, start.y + 0.5f, 1e-3);
  EXPECT_NEAR(vel().x, (start.x - before.x) * 10, 1e-2);
  EXPECT_NEAR(vel().y, (start.y + 0.5f - before.y) * 10, 1e-2);
  EXPECT_NEAR(player().angle, 90, 1e-3);

  // A finger held still stops the rocket at once and keeps the offsets.
  frames(1);
  EXPECT_EQ(vel().x, 0);
  EXPECT_EQ(vel().y, 0);
  EXPECT_NEAR(player().deltaX, 1, 1e-3);
  EXPECT_NEAR(player().angle, 90, 1e-3);  // standing still keeps the heading

  // Moving again steers from the kept offsets, to the left this time.
  before = pos();
  input->touchMove(toScreen(before + eng::Vec2{1 - 0.5f, 0}));
  frames(1);
  EXPECT_LT(vel().x, -0.22f);
  EXPECT_NEAR(std::fabs(player().angle), 180, 1);  // atan2 of a velocity straight left

  // A lifted finger stops it too; then, no finger, it stays stopped.
  input->touchEnd();
  frames(1);
  EXPECT_EQ(vel().x, 0);
  EXPECT_NEAR(player().deltaX, 1, 1e-3);
  frames(2);
  EXPECT_EQ(vel().x, 0);
  EXPECT_EQ(vel().y, 0);
}

TEST_F(Steering, ACanceledTouchChangesNothing) {
  const eng::Vec2 start = pos();
  input->touchBegin(toScreen(start + eng::Vec2{0, 1}));
  frames(1);
  input->touchMove(toScreen(start + eng::Vec2{0.6f, 1}));
  frames(1);
  const eng::Vec2 v = vel();
  ASSERT_GT(v.x, 1);
  const float dx = player().deltaX, dy = player().deltaY;
  input->touchCancel();
  frames(1);
  EXPECT_FLOAT_EQ(vel().x, v.x);
  EXPECT_FLOAT_EQ(vel().y, v.y);
  EXPECT_EQ(player().deltaX, dx);
  EXPECT_EQ(player().deltaY, dy);
}

TEST_F(Steering, ADragBegunOnTheCentreOnlyAnchorsOnItsFirstMove) {
  input->touchBegin(toScreen(pos()));
  frames(1);
  // The screen round trip leaves a few thousandths; the anchor is as good as none.
  player().deltaX = player().deltaY = 0;
  const eng::Vec2 at = pos();
  input->touchMove(toScreen(at + eng::Vec2{0.4f, 0.3f}));
  frames(1);
  EXPECT_EQ(vel().x, 0);
  EXPECT_EQ(vel().y, 0);
  EXPECT_NEAR(player().deltaX, 0.4f, 1e-3);
  EXPECT_NEAR(player().deltaY, 0.3f, 1e-3);
  EXPECT_NEAR(player().angle, 90, 1e-3);
  // The next move steers.
  input->touchMove(toScreen(at + eng::Vec2{0.4f, 1.3f}));
  frames(1);
  EXPECT_GT(vel().y, 5);
}

TEST_F(Steering, OnlyTheFirstTouchSteers) {
  const eng::Vec2 start = pos();
  input->touchBegin(toScreen(start + eng::Vec2{1, 1}), 0);
  frames(1);
  input->touchBegin(toScreen(start + eng::Vec2{-2, 2}), 1);
  frames(1);
  EXPECT_NEAR(player().deltaX, 1, 1e-3);
  EXPECT_NEAR(player().deltaY, 1, 1e-3);
  // The second finger moving far away does nothing while the first is held still.
  for (int k = 1; k <= 3; ++k) {
    input->touchMove(toScreen(start + eng::Vec2{-2.0f - k, 2}), 1);
    frames(1);
    EXPECT_EQ(vel().x, 0) << k;
    EXPECT_EQ(vel().y, 0) << k;
    EXPECT_NEAR(player().deltaX, 1, 1e-3) << k;
  }
  // Once the first finger lifts, the second becomes the first and steers.
  input->touchEnd(0);
  frames(2);
  input->touchMove(toScreen(start + eng::Vec2{-6, 2}), 1);
  frames(1);
  input->touchMove(toScreen(start + eng::Vec2{-6, 4}), 1);
  frames(1);
  EXPECT_GT(vel().y, 5);
}

TEST_F(Steering, TheHeadingFollowsOnlyAVelocityOutsideTheDeadZone) {
  struct Case {
    float vx, vy;
    float angle;  // the heading after one frame, from a start at 45
  };
  const Case cases[] = {
      {0, 0, 45},          {0.22f, 0.22f, 45}, {-0.22f, -0.22f, 45},
      {0.22f, -0.22f, 45}, {0.221f, 0, 0},     {-0.221f, 0, 180},
      {0, 0.221f, 90},     {0, -0.221f, -90},  {0.1f, 0.3f, 71.565f},
      {-3, -3, -135},
  };
  player().allowMovePlayer = false;  // the finger holds, the test sets the velocity
  input->touchBegin(toScreen(pos() + eng::Vec2{0, 1}));
  frames(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vx) + "," + std::to_string(c.vy));
    player().angle = 45;
    player().rb->setVelocity({c.vx, c.vy});
    frames(1);
    EXPECT_NEAR(player().angle, c.angle, 1e-2);
    float z = player().transform().rotation().eulerAngles().z;
    EXPECT_NEAR(std::remainder(z - c.angle, 360.0f), 0, 1e-2);
  }
  // Without a finger the heading is left alone whatever the velocity.
  input->touchEnd();
  frames(2);
  player().angle = 45;
  player().stayStill = false;
  player().rb->setVelocity({-3, 0});
  frames(1);
  EXPECT_NEAR(player().angle, 45, 1e-3);
}

}  // namespace
