// Comets: the difficulty profiles, where each path enters, the zig-zag speed steps, the curve's
// bends, speed pulsing, freezing, and the eyes.
#include "game/gameplay/enemy_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "enemy_test_support.h"

namespace {

using enemytest::CometWorld;

// Checks comets by driving EnemyScript directly and reading its public fields. The profile tests
// call chDif with a row number and compare what it wrote; the motion tests activate a comet in a
// CometWorld, set the values they need, launch it with moveEnemyOptions and step 1/60 s frames
// while reading the body's velocity. Order matters: activation picks a profile and launches the
// comet itself, so a test's own values go in after setActive(true). Many tests then call
// stopAllRoutines, so that a routine started by the activation cannot change the velocity being
// measured.
struct Curve {
  bool rand;
  float d, s, v;
};
struct Pulse {
  float max, min, var;
};
// Expected speed pulsing. The Const pair are the speeds at which the change turns around; the Val
// pair are fractions of the current speed per frame, maxVal used with a minus sign and minVal with
// a plus.
struct SpeedPulse {
  float maxConst, minConst, maxVal, minVal;
};
// State expected on a fresh comet after chDif(number). An empty curve means none may exist, an
// empty size means scaleUpEnemy stays false, and an empty speedPulse means maxSpeedChangeConst
// stays 0.
struct ProfileRow {
  int number;
  float speed;
  int path;
  std::optional<Curve> curve;
  float zigZagMax;
  std::optional<Pulse> size;
  std::optional<SpeedPulse> speedPulse;
};

TEST(EnemyProfile, EachRowWritesItsSpeedPathCurveZigZagAndPulsing) {
  const std::vector<ProfileRow> rows = {
      {4, 0.5f, 1, {}, 0, {}, {}},
      {5, 0.8f, 2, {}, 0, {}, {}},
      {7, 1.5f, 3, {}, 0, {}, {}},
      {72, 1.1f, 0, {}, 0, {}, {}},
      {9, 1.1f, 4, {}, 0, {}, {}},
      {10, 1.1f, 0, {}, 0, Pulse{0.6f, 0.5f, 0.001f}, {}},
      {11, 1.3f, 4, {}, 3, {}, {}},
      {31, 2.22f, 5, Curve{false, 0.04f, 0.842f, 0.596f}, 0, {}, {}},
      {20, 1.3f, -1, Curve{false, 0.04f, 1.06f, 0.5f}, 0, {}, {}},
      {61, 1.5f, -1, Curve{true, 0.04f, 1.06f, 0.5f}, 0, {}, {}},
      {23, 1.6f, 0, {}, 0, Pulse{0.85f, 0.33f, 0.0035f}, SpeedPulse{2.5f, 0.5f, 0.01f, 0.01f}},
      {24, 1.5f, 5, Curve{false, 0.04f, 0.6f, 1.0f}, 0, {}, {}},
      {83, 2.0f, 0, {}, 0, {}, SpeedPulse{2.5f, 1.8f, 0.01f, 0.01f}},
      {79, 1.5f, -1, Curve{true, 0.04f, 1.06f, 0.5f}, 1, {}, {}},
      {37, 1.5f, -1, Curve{true, 0.04f, 1.06f, 0.5f}, 1.5f, Pulse{0.85f, 0.3f, 0.004f},
       SpeedPulse{1.8f, 1.2f, 0.015f, 0.015f}},
      {68, 1.8f, -1, Curve{true, 0.04f, 1.06f, 0.5f}, 1, Pulse{0.6f, 0.4f, 0.008f},
       SpeedPulse{2, 1.8f, 0.005f, 0.005f}},
      {77, 1.0f, -1, {}, 0, {}, SpeedPulse{3, 0.2f, 0.03f, 0.03f}},
      {63, 1.4f, 0, {}, 0, {}, SpeedPulse{5, 0.1f, 0.03f, 0.05f}},
      {65, 2.0f, 2, {}, 0, {}, SpeedPulse{7, 1, 0.1f, 0.07f}},
      {76, 2.22f, 5, Curve{false, 0.05f, 0.5f, 1.5f}, 0, {}, {}},
      {81, 1.5f, -1, Curve{true, 0.04f, 1.06f, 0.5f}, 1.5f, Pulse{1, 0.1f, 0.02f}, {}},
      {29, 1.3f, 0, {}, 0, {}, {}},
      {3, 1.3f, 0, {}, 0, {}, {}},
      {86, 1.3f, 0, {}, 0, {}, {}},
  };
  CometWorld w;
  for (const ProfileRow& row : rows) {
    SCOPED_TRACE(row.number);
    // A new comet for each row, because fields a row does not write can keep their old values and
    // would hide a missing assignment.
    EnemyScript& e = w.comet();
    e.chDif(row.number);
    EXPECT_FLOAT_EQ(e.enemySpeed, row.speed);
    EXPECT_EQ(e.movePathDirection, row.path);
    ASSERT_EQ(e.curveClass.has_value(), row.curve.has_value());
    if (row.curve) {
      EXPECT_EQ(e.curveClass->randCurve, row.curve->rand);
      EXPECT_FLOAT_EQ(e.curveClass->defCurve, row.curve->d);
      EXPECT_FLOAT_EQ(e.curveClass->secondsCurve, row.curve->s);
      EXPECT_FLOAT_EQ(e.curveClass->speedCurve, row.curve->v);
    }
    EXPECT_FLOAT_EQ(e.zigZagMax, row.zigZagMax);
    EXPECT_EQ(e.scaleUpEnemy, row.size.has_value());
    if (row.size) {
      EXPECT_FLOAT_EQ(e.scaleMax, row.size->max);
      EXPECT_FLOAT_EQ(e.scaleMin, row.size->min);
      EXPECT_FLOAT_EQ(e.scaleVar, row.size->var);
    }
    if (row.speedPulse) {
      EXPECT_FLOAT_EQ(e.maxSpeedChangeConst, row.speedPulse->maxConst);
      EXPECT_FLOAT_EQ(e.minSpeedChangeConst, row.speedPulse->minConst);
      EXPECT_FLOAT_EQ(e.maxSpeedChangeVal, row.speedPulse->maxVal);
      EXPECT_FLOAT_EQ(e.minSpeedChangeVal, row.speedPulse->minVal);
      // The pulse may start either way, so two values are accepted: row 63 allows 0.05 or -0.03.
      EXPECT_TRUE(e.curSpeedChangeVal == row.speedPulse->minVal ||
                  e.curSpeedChangeVal == -row.speedPulse->maxVal);
    } else {
      EXPECT_EQ(e.maxSpeedChangeConst, 0) << "speed pulsing stays off";
    }
  }
}

TEST(EnemyProfile, EndlessRowsKeepWhatEarlierRowsSetUntilALaterRowReplacesIt) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.infLvl = true;
  for (int i = 3; i <= 12; ++i) e.chDif(i);
  EXPECT_TRUE(e.scaleUpEnemy) << "row 10's size pulsing survives rows 11 and 12";
  EXPECT_FLOAT_EQ(e.scaleMax, 0.6f);
  EXPECT_FLOAT_EQ(e.zigZagMax, 2) << "row 12";
  e.chDif(13);
  EXPECT_FLOAT_EQ(e.scaleMax, 0.65f);
  for (int i = 14; i <= 23; ++i) e.chDif(i);
  EXPECT_TRUE(e.curveClass.has_value()) << "the curve of rows 16, 17, 20, 22 stays";
  EXPECT_FLOAT_EQ(e.maxSpeedChangeConst, 2.5f);
  // Number 29 writes only the speed and the path. The 0.85 still found below comes from row 23,
  // and the zig-zag of 2 from row 12.
  e.chDif(29);
  EXPECT_FLOAT_EQ(e.enemySpeed, 1.3f);
  EXPECT_EQ(e.movePathDirection, 0);
  EXPECT_FLOAT_EQ(e.scaleMax, 0.85f) << "a missing number touches nothing else";
  EXPECT_FLOAT_EQ(e.zigZagMax, 2);
}

TEST(EnemyProfile, TransparentRowsHideOnlyLevelComets) {
  for (bool endless : {true, false}) {
    SCOPED_TRACE(endless ? "endless" : "level");
    CometWorld w;
    EnemyScript& e = w.comet();
    e.infLvl = endless;
    e.chDif(27);
    EXPECT_FLOAT_EQ(e.enemySpeed, 1.3f);
    EXPECT_EQ(e.transparentEnemy, !endless);
    for (auto* eye : e.object().getComponentsInChildren<EyeScript>(true))
      EXPECT_EQ(eye->transparentEnemy, !endless);
  }
}

TEST(EnemyProfile, EndlessComets_StepOneRowFurtherAtEveryActivation) {
  CometWorld w;
  EnemyScript& e = w.comet();
  // difInf names the row the next activation will fly: it is 4 after the first, so the second
  // flies row 4 and leaves 5.
  e.object().setActive(true);
  EXPECT_TRUE(e.infLvl) << "no level controller";
  EXPECT_EQ(e.difInf, 4);
  EXPECT_FLOAT_EQ(e.enemySpeed, 1.3f) << "the first activation flies the last row";
  e.object().setActive(false);
  e.object().setActive(true);
  EXPECT_EQ(e.difInf, 5);
  EXPECT_FLOAT_EQ(e.enemySpeed, 0.5f) << "row 4";
  EXPECT_EQ(e.movePathDirectionLocal, EnemyScript::MOVE_ONLY_TOP);
}

// ----- entries -----

TEST(EnemyEntry, EachPathEntersOnItsEdgesWithItsVelocity) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  const float s = 1.3f;
  e.enemySpeed = s;
  const float X = e.scbX, Y = e.scbY;
  ASSERT_GT(X, 0);
  for (int path : {1, 2, 3}) {
    SCOPED_TRACE(path);
    bool seen[4] = {};  // top, left, right, bottom
    // The edge is drawn at random, so many launches are needed; with three even choices, the
    // chance of missing one in 200 is below 1e-34.
    for (int i = 0; i < 200; ++i) {
      e.moveEnemyOptions(path);
      eng::Vec3 p = e.transform().position();
      eng::Vec2 v = e.rb->velocity();
      // Exact comparison works because the entry sits on the bound itself. The top is tested
      // first, and its x stays within X / 2, so a top entry cannot pass for a side one.
      if (p.y == Y) {
        seen[0] = true;
        EXPECT_LE(std::fabs(p.x), X / 2 + 1e-4f);
        EXPECT_EQ(v, (eng::Vec2{0, -s}));
        EXPECT_TRUE(e.checkChangeSpeedForY);
      } else if (p.x == -X) {
        seen[1] = true;
        EXPECT_LE(std::fabs(p.y), Y / 2 + 1e-4f);
        EXPECT_EQ(v, (eng::Vec2{s, 0}));
      } else if (p.x == X) {
        seen[2] = true;
        EXPECT_LE(std::fabs(p.y), Y / 2 + 1e-4f);
        EXPECT_EQ(v, (eng::Vec2{-s, 0}));
      } else {
        seen[3] = true;
      }
      EXPECT_EQ(e.mainEnemyVelocity, v);
    }
    EXPECT_TRUE(seen[0]);
    EXPECT_EQ(seen[1], path >= 2);
    EXPECT_EQ(seen[2], path == 3);
    EXPECT_FALSE(seen[3]) << "no path of these enters from the bottom";
  }
}

TEST(EnemyEntry, SidewaysVelocityBandsAreNotMirrorImages) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.enemySpeed = 1.3f;
  struct Band {
    float rand, lo, hi;
  };
  // A first argument of 4 draws from -1.3 to 0.5 and -4 from 0.5 to 1.3, where a mirror image
  // would run from -0.5 to 1.3. The inner end, 0.5, is the same for both; at 0 the whole range
  // from -speed to speed is open.
  for (const Band& b : {Band{4, -1.3f, 0.5f}, Band{-4, 0.5f, 1.3f}, Band{0, -1.3f, 1.3f}}) {
    SCOPED_TRACE(b.rand);
    float lo = 10, hi = -10;
    for (int i = 0; i < 500; ++i) {
      float v = e.getVel(b.rand, 5);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_GE(lo, b.lo);
    EXPECT_LE(hi, b.hi);
    // In the widest band, 2.6, an even draw lands within 0.1 of a given end about once in 26, so
    // missing it 500 times running is practically impossible.
    EXPECT_LT(lo, b.lo + 0.1f) << "the band is used to its ends";
    EXPECT_GT(hi, b.hi - 0.1f);
  }
}

// ----- zig-zag -----

TEST(EnemyZigZag, RoundsHalfAwayFromZeroOnTheFloatValue) {
  struct Case {
    float in, out;
  };
  // 0.125 is exact in binary, a true tie, and goes away from zero to 0.13. 1.005f is stored a
  // little below 1.005, so it rounds down to 1.0. The small negative may give -0, which compares
  // equal to 0.
  for (const Case& c : {Case{0.125f, 0.13f}, Case{-0.125f, -0.13f}, Case{0.65f, 0.65f},
                        Case{1.005f, 1.0f}, Case{-0.004f, 0.0f}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EnemyScript::roundTo(c.in, 2), c.out);
  }
}

TEST(EnemyZigZag, StepsOvershootTurnBackSmallerAndSettleExactlyOnTheTarget) {
  struct Case {
    float from, target;
  };
  for (const Case& c :
       {Case{0, 0.65f}, Case{1.3f, 0}, Case{-1.3f, 0.25f}, Case{0.4f, -1.17f}, Case{0.5f, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.target);
    const float t = EnemyScript::roundTo(c.target, 2);
    // zigZagStep updates the value, the step size and the direction in place, so all three carry
    // over between frames; -1 means no direction chosen yet.
    float v = c.from, st = 0.03f;
    int d = -1, turns = 0, frames = 0;
    std::vector<float> steps;
    // The cap ends a run that never settles, and the check on v then fails. From 0 to 0.65, steps
    // of 0.03 reach 0.63 and then 0.66, so the step has to turn back and shrink.
    while (v != t && frames < 1000) {
      int before = d;
      EnemyScript::zigZagStep(v, t, st, d);
      // Rounding every frame removes float drift, which could otherwise keep v from ever equalling
      // t.
      v = EnemyScript::roundTo(v, 2);
      if (before != -1 && before != d) ++turns;
      steps.push_back(st);
      ++frames;
    }
    EXPECT_EQ(v, t);
    EXPECT_LE(turns, 2);
    // When start and target are equal no step is taken, so an empty list counts as 0.01; the bound
    // of 0.0099 allows for float error.
    EXPECT_GE(steps.empty() ? 0.01f : steps.back(), 0.0099f) << "never a step below 0.01";
  }
}

TEST(EnemyZigZag, LegsFollowTheEntryQuadrantAndLandOnTheRoundedSpeeds) {
  struct Case {
    eng::Vec3 from;
    eng::Vec2 a, b;
  };
  const float s = 1.3f;
  // The first leg a and the second leg b depend on the entry point: upper right goes down then
  // left, lower right up then left, upper left right then down. A zero coordinate counts as left
  // and below, so the centre goes up then right.
  for (const Case& c : {Case{{2, 3, 0}, {0, -s}, {-s, 0}}, Case{{2, -3, 0}, {0, s}, {-s, 0}},
                        Case{{-2, 3, 0}, {s, 0}, {0, -s}}, Case{{0, 0, 0}, {0, s}, {s, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y);
    for (bool slow : {false, true}) {
      CometWorld w;
      EnemyScript& e = w.comet();
      e.object().setActive(true);
      e.stopAllRoutines();
      e.enemySpeed = s;
      e.zigZagMax = 0;
      e.slowDownZigZag = slow;
      e.rb->setVelocity({0, 0});
      e.startRoutine(e.changeEnemyPathZigZag(c.from, false));
      const float k = slow ? 0.5f : 1;
      // The velocities held through a pause (half a second unchanged), in order.
      std::vector<eng::Vec2> held;
      eng::Vec2 last = e.rb->velocity();
      int same = 0;
      for (int f = 0; f < 60 * 8 && held.size() < 3; ++f) {
        w.frames(1);
        eng::Vec2 now = e.rb->velocity();
        same = now == last ? same + 1 : 0;
        last = now;
        // Testing for exactly 30 records a pause once, however long it lasts; while the speed is
        // still stepping, same keeps falling back to 0.
        if (same == 30) held.push_back(now);
      }
      // Halve first, then round: with slow on, 1.3 becomes 0.65, and the held speeds must match
      // that exactly.
      auto rounded = [&](eng::Vec2 t) {
        return eng::Vec2{EnemyScript::roundTo(t.x * k, 2), EnemyScript::roundTo(t.y * k, 2)};
      };
      ASSERT_EQ(held.size(), 3u);
      EXPECT_EQ(held[0], rounded(c.a));
      EXPECT_EQ(held[1], rounded(c.b));
      EXPECT_EQ(held[2], rounded(c.a));
    }
  }
}

// ----- curve -----

TEST(EnemyCurve, FirstBendLastsSecondsCurveEveryLaterOneTwice) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  e.curveClass = CurveClass(0.04f, 0.5f, 1.0f);
  e.moveEnemyOptions(EnemyScript::MOVE_CURVE);
  ASSERT_EQ(e.movePathDirectionLocal, EnemyScript::MOVE_CURVE);
  const float side = e.defCurveLocalX != 0 ? e.defCurveLocalX : e.defCurveLocalY;
  ASSERT_NE(side, 0);
  std::vector<int> flips;
  float last = side;
  // Flips are due near frames 30, 90, 150 and 210, so 240 frames are enough for the three needed.
  for (int f = 1; f <= 60 * 4; ++f) {
    w.frames(1);
    float now = e.defCurveLocalX != 0 ? e.defCurveLocalX : e.defCurveLocalY;
    if (now != last) flips.push_back(f);
    last = now;
  }
  ASSERT_GE(flips.size(), 3u);
  EXPECT_NEAR(flips[0], 30, 1);
  EXPECT_NEAR(flips[1] - flips[0], 60, 1);
  EXPECT_NEAR(flips[2] - flips[1], 60, 1);
}

// ----- speed pulsing and freezing -----

TEST(EnemySpeedPulse, TurnsAroundAtBothThresholdsOnePercentAFrame) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  e.stopAllRoutines();
  // With size pulsing on, the speed would follow the size instead of the thresholds.
  e.scaleUpEnemy = false;
  e.enemySpeed = 2;
  e.setSpeedChangeParms(2.5f, 1.8f, 0.01f, 0.01f);
  e.moveEnemyOptions(EnemyScript::MOVE_ONLY_TOP);
  ASSERT_TRUE(e.checkChangeSpeedForY);
  float lo = 10, hi = 0, prev = 2;
  // Climbing from 1.8 to 2.5 at 1% a frame takes about 33 frames and falling back about as many,
  // so 600 frames cross both thresholds several times. This world has no limit frame to hide the
  // comet on its way out.
  for (int f = 0; f < 600; ++f) {
    w.frames(1);
    float now = std::fabs(e.rb->velocity().y);
    EXPECT_NEAR(std::fabs(now / prev - 1), 0.01f, 1e-4f) << "frame " << f;
    prev = now;
    lo = std::min(lo, now);
    hi = std::max(hi, now);
  }
  // The turn comes on the first frame at or past a threshold, so the overshoot is at most one
  // step: 2.5 * 1.01 = 2.525 above and 1.8 * 0.99 = 1.782 below, plus float slack.
  EXPECT_GE(hi, 2.5f);
  EXPECT_LT(hi, 2.5f * 1.0101f);
  EXPECT_LE(lo, 1.8f);
  EXPECT_GT(lo, 1.8f * 0.9899f);
}

TEST(EnemySizePulse, BreathesBetweenItsBoundsAndSlowsWhileGrowingWithSpeedPulsingOn) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  e.stopAllRoutines();
  e.enemySpeed = 2;
  e.setSpeedChangeParms(2.5f, 1.8f, 0.01f, 0.01f);
  e.setScaleChangeParms(0.7f, 0.43f, 0.002f);
  e.moveEnemyOptions(EnemyScript::MOVE_ONLY_TOP);
  float prevScale = e.scaleEnemy;
  float prevSpeed = std::fabs(e.rb->velocity().y);
  float lo = 10, hi = 0;
  int turns = 0;
  float lastStep = 0.002f;
  // A sweep of 0.27 in steps of 0.002 takes about 135 frames, so 600 hold at least four turns.
  for (int f = 0; f < 600; ++f) {
    w.frames(1);
    const float scale = e.object().transform().localScale().x;
    ASSERT_FLOAT_EQ(scale, e.scaleEnemy);
    const float step = scale - prevScale;
    EXPECT_NEAR(std::fabs(step), 0.002f, 1e-5f) << "frame " << f;
    if ((step > 0) != (lastStep > 0)) ++turns;
    // scaleVar carries the sign of the direction: 0.002 gives a speed ratio of 0.996 and -0.002
    // gives 1.004.
    const float speed = std::fabs(e.rb->velocity().y);
    // The speed follows the size, not the thresholds: each frame by twice the size step, with
    // the direction the step just left behind.
    EXPECT_NEAR(speed / prevSpeed, 1 - 2 * e.scaleVar, 1e-4f) << "frame " << f;
    lo = std::min(lo, scale);
    hi = std::max(hi, scale);
    prevScale = scale;
    prevSpeed = speed;
    lastStep = step;
  }
  EXPECT_GE(turns, 4);
  EXPECT_GT(hi, 0.7f);
  EXPECT_LT(hi, 0.7f + 0.0021f) << "turns on the first step past the top";
  EXPECT_LT(lo, 0.43f);
  EXPECT_GT(lo, 0.43f - 0.0021f);
}

TEST(EnemyFreeze, FreezeTwiceDoesNothingAndReleaseRestoresTheEntryVelocity) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  e.stopAllRoutines();
  e.enemySpeed = 2;
  e.setSpeedChangeParms(2.5f, 1.8f, 0.01f, 0.01f);
  e.moveEnemyOptions(EnemyScript::MOVE_RADNOM);
  const eng::Vec2 entry = e.mainEnemyVelocity;
  w.frames(20);
  EXPECT_NE(e.rb->velocity(), entry) << "speed pulsing has changed it";
  e.setFreeze(true);
  EXPECT_FALSE(e.doit);
  EXPECT_EQ(e.rb->velocity(), (eng::Vec2{0, 0}));
  // A marker value that a second freeze, if it acted, would set back to zero.
  e.rb->setVelocity({0.3f, 0.3f});
  e.setFreeze(true);
  EXPECT_EQ(e.rb->velocity(), (eng::Vec2{0.3f, 0.3f})) << "a second freeze is ignored";
  e.setFreeze(false);
  EXPECT_TRUE(e.doit);
  EXPECT_EQ(e.rb->velocity(), entry);
}

TEST(EnemyReverse, StraightFlyersTurnAroundCurvesFlipTheirMainComponent) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  e.stopAllRoutines();
  e.moveEnemyOptions(EnemyScript::MOVE_ONLY_TOP);
  eng::Vec2 v = e.rb->velocity();
  e.changeDirection();
  EXPECT_EQ(e.rb->velocity(), v * -1.0f);
  // Switched by hand without a launch, so the curve fields are set directly. With no bend on y, y
  // is the main component: -0.5 becomes 0.5 and the sideways 0.2 stays.
  e.movePathDirectionLocal = EnemyScript::MOVE_CURVE;
  e.defCurveLocalY = 0;
  e.vCurveX = 0.2f;
  e.vCurveY = -0.5f;
  e.changeDirection();
  EXPECT_FLOAT_EQ(e.vCurveY, 0.5f);
  EXPECT_FLOAT_EQ(e.vCurveX, 0.2f);
}

// ----- contacts and eyes -----

TEST(EnemyEyes, ShowOnActivationHideWhenDestroyedAndFollowATransparentBody) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  auto eyes = e.object().getComponentsInChildren<EyeScript>(true);
  ASSERT_EQ(eyes.size(), 2u);
  EXPECT_FLOAT_EQ(eyes[0]->mySpriteRenderer->color.a, 0.8f);
  EXPECT_FLOAT_EQ(eyes[0]->mySpriteRenderer->color.r, 0.3f);
  eyes[0]->hideEyes();
  w.frames(2);
  EXPECT_FLOAT_EQ(eyes[0]->mySpriteRenderer->color.a, 0) << "a normal comet's eye stays shut";
  // The flag is per eye, so only this one follows the body: it takes the body's alpha less 0.2,
  // here 0.7 - 0.2, even after hideEyes.
  eyes[1]->transparentEnemy = true;
  e.mySpriteRenderer->color.a = 0.7f;
  eyes[1]->hideEyes();
  w.frames(1);
  EXPECT_NEAR(eyes[1]->mySpriteRenderer->color.a, 0.5f, 1e-5f) << "0.2 under the body";
}

TEST(EnemyContacts, TheLimitFrameHidesAtOnceAUfoLaserFadesOut) {
  CometWorld w;
  EnemyScript& e = w.comet();
  e.object().setActive(true);
  // The limit frame is told by its object's name, the laser below by its tag. The handler is
  // called directly, so no overlap is needed.
  eng::Object& limit = w.scene->createObject("EnemyLimitCol");
  auto& limitCol = limit.addComponent<eng::BoxCollider2D>();
  e.onTriggerEnter2D(limitCol);
  EXPECT_FALSE(e.object().activeSelf());

  e.object().setActive(true);
  // Set after the reactivation, which launches the comet anew. The laser cuts the speed to a
  // third, 0.6 to 0.2.
  e.rb->setVelocity({0.6f, 0});
  eng::Object& laser = w.scene->createObject("laser");
  laser.tag = "LaserUfoObj";
  auto& laserCol = laser.addComponent<eng::BoxCollider2D>();
  e.onTriggerEnter2D(laserCol);
  EXPECT_NEAR(e.rb->velocity().x, 0.2f, 1e-5f);
  EXPECT_TRUE(e.doit) << "the comet keeps moving while it fades";
  for (auto* eye : e.object().getComponentsInChildren<EyeScript>(true))
    EXPECT_EQ(eye->mySpriteRenderer->color.a, 0);
  w.frames(20);
  EXPECT_FALSE(e.object().activeSelf());
}

}  // namespace
