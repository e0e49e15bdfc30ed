// The letter token as each level launches it: the mode and speed by level number, and the path
// the mode gives it (the middle line for the first level, a slanted flight from a side otherwise).
#include "level_fixture.h"

namespace {

using leveltest::LevelMode;

TEST_F(LevelMode, TheTokenFliesByItsLevelsModeAndSpeed) {
  struct Case {
    int level;
    int mode;
    float speed;
  };
  const Case cases[] = {
      {4, MoveLetterToken::MOVE_ONLY_RIGHT, 1.2f}, {5, MoveLetterToken::MOVE_RANDOM, 2.0f},
      {6, MoveLetterToken::MOVE_RANDOM, 1.4f},     {7, MoveLetterToken::MOVE_RANDOM, 1.4f},
      {8, MoveLetterToken::MOVE_RANDOM, 1.9f},     {9, MoveLetterToken::MOVE_RANDOM, 1.9f},
      {10, MoveLetterToken::MOVE_RANDOM, 2.0f},    {86, MoveLetterToken::MOVE_RANDOM, 2.0f},
  };
  storeUser(86);
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    play(c.level);
    // The rocket waits outside the walls, so the token flies freely.
    player().transform().setPosition({50, 50, 0});
    seconds(1.6);
    ASSERT_TRUE(player().letterObj);
    auto& token = *player().letterObj->getComponent<MoveLetterToken>();
    EXPECT_EQ(token.howIsAstroTokenMoving, c.mode);
    EXPECT_FLOAT_EQ(token.letterSpeed, c.speed);
    // Bounces turn the token round but keep its speed along each axis.
    for (int k = 0; k < 6; ++k) {
      eng::Vec2 v = token.rb->velocity();
      eng::Vec3 p = token.transform().position();
      if (c.mode == MoveLetterToken::MOVE_ONLY_RIGHT) {
        EXPECT_NEAR(v.x, 0, 1e-4) << k;
        EXPECT_NEAR(std::fabs(v.y), c.speed, 1e-3) << k;
        EXPECT_NEAR(p.x, 0, 1e-3) << k;
      } else {
        EXPECT_NEAR(std::fabs(v.x), c.speed, 1e-3) << k;
        EXPECT_GE(std::fabs(v.y), 0.5f * c.speed - 1e-3) << k;
        EXPECT_LE(std::fabs(v.y), c.speed + 1e-3) << k;
      }
      seconds(0.5);
    }
    gm().loadAllLevels(true);
    seconds(0.3);
  }
}

}  // namespace
