// A screen of the platform's own over the game holds the input: the game reads nothing, the
// holder reads what really came in.
#include <gtest/gtest.h>

#include <memory>

#include "engine/input.h"

TEST(InputHold, TheGameReadsAnEmptyFrameWhileTheHolderReadsTheRealOne) {
  eng::Input input;
  auto scripted = std::make_shared<eng::ScriptedInput>();
  input.setBackend(scripted);
  scripted->touchBegin({10, 20});
  scripted->pressBack();
  scripted->typeText("a");
  scripted->requestQuit();
  input.setHeld(true);
  input.poll();
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_TRUE(input.touches().empty());
  EXPECT_FALSE(input.backKeyDown());
  EXPECT_EQ(input.typedText(), "");
  EXPECT_TRUE(input.quitRequested()) << "closing the window still closes it";
  ASSERT_EQ(input.raw().touches.size(), 1u);
  EXPECT_TRUE(input.raw().backPressed);
  EXPECT_EQ(input.raw().typedText, "a");

  input.setHeld(false);
  scripted->touchEnd();
  input.poll();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.getTouch(0).phase, eng::TouchPhase::Ended);
}

// A dialog over the screens takes the back key: whoever reads after it in the frame sees none,
// and the next press comes through again. While the input is held nobody can take it.
TEST(InputHold, TheBackKeyTakenByADialogIsGoneForTheRestOfTheFrame) {
  eng::Input input;
  auto scripted = std::make_shared<eng::ScriptedInput>();
  input.setBackend(scripted);
  input.poll();
  EXPECT_FALSE(input.takeBackKey()) << "nothing pressed";
  scripted->pressBack();
  input.poll();
  EXPECT_TRUE(input.takeBackKey());
  EXPECT_FALSE(input.backKeyDown());
  EXPECT_FALSE(input.takeBackKey());
  input.poll();
  EXPECT_FALSE(input.backKeyDown()) << "one press, one frame";
  scripted->pressBack();
  input.setHeld(true);
  input.poll();
  EXPECT_FALSE(input.takeBackKey());
  EXPECT_TRUE(input.raw().backPressed) << "the holder still reads it";
}
