// The desktop input: mouse and touch screen turned into the game's touches, frame by frame.
#include <gtest/gtest.h>

#include "engine/sdl_input.h"

using namespace eng;

namespace {

// Window points map to screen pixels doubled and flipped, to see that the mapping is applied.
struct DesktopInput : ::testing::Test {
  // The flip turns a y measured down from the top into one measured up from the bottom of a 1920
  // pixel high screen: the point (10, 20) becomes (20, 1920 - 40) = (20, 1880).
  SdlInput input{[](Vec2 p) { return Vec2{p.x * 2, 1920 - p.y * 2}; }};
  InputFrame frame;
  // Refills the one shared frame and returns a reference to it, so a result kept from an earlier
  // call shows the newest poll too.
  InputFrame& poll() {
    input.poll(frame);
    return frame;
  }
};

TEST_F(DesktopInput, MouseIsFingerZeroThroughItsPhases) {
  input.mouseDown({10, 20});
  auto& f = poll();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[0].position, (Vec2{20, 1880}));

  // Two motions before one poll merge into a single Moved: x goes from 10 to 30 points, which the
  // mapping doubles to a delta of 40 pixels.
  input.mouseMove({15, 20});
  input.mouseMove({30, 20});
  poll();
  ASSERT_EQ(frame.touches.size(), 1u);
  EXPECT_EQ(frame.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(frame.touches[0].deltaPosition, (Vec2{40, 0}));

  poll();
  ASSERT_EQ(frame.touches.size(), 1u);
  EXPECT_EQ(frame.touches[0].phase, TouchPhase::Stationary);

  input.mouseUp({30, 20});
  poll();
  ASSERT_EQ(frame.touches.size(), 1u);
  EXPECT_EQ(frame.touches[0].phase, TouchPhase::Ended);
  poll();
  EXPECT_TRUE(frame.touches.empty());

  // Motion with the button up is no touch.
  input.mouseMove({50, 50});
  EXPECT_TRUE(poll().touches.empty());
}

TEST_F(DesktopInput, AClickBetweenTwoFramesStillBeginsThenEnds) {
  input.mouseDown({10, 10});
  // Both events arrive before the first poll, so the release has to be held back for a frame;
  // otherwise the game would miss the press.
  input.mouseUp({10, 10});
  ASSERT_EQ(poll().touches.size(), 1u);
  EXPECT_EQ(frame.touches[0].phase, TouchPhase::Began);
  ASSERT_EQ(poll().touches.size(), 1u);
  EXPECT_EQ(frame.touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(poll().touches.empty());
}

TEST_F(DesktopInput, FingersTakeTheSmallestFreeIdsAndFocusLossCancelsThem) {
  input.mouseDown({1, 1});
  // The system's finger ids may be large or negative. The mouse holds 0, so these two become 1 and
  // 2.
  input.fingerDown(9001, {2, 2});
  input.fingerDown(-7, {3, 3});
  poll();
  ASSERT_EQ(frame.touches.size(), 3u);
  EXPECT_EQ(frame.touches[0].fingerId, 0);
  EXPECT_EQ(frame.touches[1].fingerId, 1);
  EXPECT_EQ(frame.touches[2].fingerId, 2);

  input.fingerUp(9001, {2, 2});
  // The first poll reports the lifted finger as Ended, the second drops it, and then its id is
  // free again.
  poll();
  poll();
  input.fingerDown(42, {4, 4});  // reuses the freed id 1
  input.fingerMove(-7, {5, 5});
  poll();
  ASSERT_EQ(frame.touches.size(), 3u);
  // Touches are looked up by id because their order in the list after a reuse is not part of the
  // contract.
  for (const Touch& t : frame.touches) {
    if (t.fingerId == 1) {
      EXPECT_EQ(t.phase, TouchPhase::Began);
    } else if (t.fingerId == 2) {
      EXPECT_EQ(t.phase, TouchPhase::Moved);
    }
  }

  input.cancelAll();
  poll();
  ASSERT_EQ(frame.touches.size(), 3u);
  for (const Touch& t : frame.touches) EXPECT_EQ(t.phase, TouchPhase::Canceled);
  EXPECT_TRUE(poll().touches.empty());
}

TEST_F(DesktopInput, BackKeyTextQuitAndFunctionKeysLastOneFrame) {
  int pressed = 0;
  input.setFunctionKeyHandler([&](int n) { pressed = n; });
  input.backKey();
  input.text("hé");
  input.text("!");
  input.quit();
  input.functionKey(12);
  poll();
  EXPECT_TRUE(frame.backPressed);
  EXPECT_EQ(frame.typedText, "hé!");
  EXPECT_TRUE(frame.quitRequested);
  EXPECT_EQ(pressed, 12);
  // One-shot input is cleared by the next poll, even with no new events.
  poll();
  EXPECT_FALSE(frame.backPressed);
  EXPECT_TRUE(frame.typedText.empty());
}

}  // namespace
