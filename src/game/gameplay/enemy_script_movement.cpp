// How a comet flies: where it enters for each path kind, the zig-zag legs, the snaking curve,
// and the reverse and freeze the rocket's magics ask of it.
#include <cmath>

#include "engine/world.h"
#include "game/gameplay/enemy_script.h"
#include "game/gameplay/player.h"

namespace {
constexpr float SPIN_TORQUE = 100;
}

void EnemyScript::moveEnemyOptions(int movePath) {
  movePathDirectionLocal = movePath;
  const float s = enemySpeed;
  // Both ranges cover the middle half of an edge: with scbX at 3, x lies between -1.5 and 1.5.
  auto halfX = [this] { return eng::Random::range(scbX * 0.5f - scbX, scbX - scbX * 0.5f); };
  auto halfY = [this] { return eng::Random::range(scbY * 0.5f - scbY, scbY - scbY * 0.5f); };
  auto top = [&] {
    transform().setPosition({halfX(), scbY, 0});
    setVelocity({0, -s});
  };
  auto left = [&] {
    transform().setPosition({-scbX, halfY(), 0});
    setVelocity({s, 0});
  };
  switch (movePath) {
    case MOVE_ONLY_TOP:
      top();
      break;
    case MOVE_ONLY_TOP_LEFT:
      if (rnd().next(0, 2) == 1)
        left();
      else
        top();
      break;
    case MOVE_TOP_LEFT_RIGHT:
      switch (rnd().next(0, 3)) {
        case 0:
          top();
          break;
        case 1:
          left();
          break;
        default:
          transform().setPosition({scbX, halfY(), 0});
          setVelocity({-s, 0});
          break;
      }
      break;
    case MOVE_RADNOM_ZIGZAG:
      moveEnemyRandom();
      slowDownZigZag = false;
      // A reused comet may still have a routine from its last flight; two at once would pull the
      // velocity between different legs.
      stopRoutine(zigZagCo);
      zigZagCo = startRoutine(changeEnemyPathZigZag(transform().position(), true));
      break;
    case MOVE_CURVE:
      // Re-entering with the random path resets movePathDirectionLocal, so update does not bend
      // this flight; the return skips the tail the inner call has run.
      if (!curveClass) {
        moveEnemyOptions(MOVE_RADNOM);
        return;
      } else {
        float d = curveClass->defCurve;
        if (curveClass->randCurve) {
          d = eng::Random::range(0.03f, 0.07f);
          curveClass->secondsCurve = eng::Random::range(0.5f, 1.2f);
          curveClass->speedCurve = eng::Random::range(0.4f, 1.0f);
        }
        // Must precede the routine, which reads isFirstCurve for its first wait.
        moveInCurvePath(d);
        stopRoutine(curveCo);
        curveCo = startRoutine(turnCrve());
      }
      break;
    default:
      moveEnemyRandom();
      break;
  }
  eng::Vec2 v = velocity();
  // The straight and random entries set one component to enemySpeed itself, so equality finds the
  // axis of travel for update's speed limits.
  if (std::fabs(v.x) == enemySpeed)
    checkChangeSpeedForX = true;
  else if (std::fabs(v.y) == enemySpeed)
    checkChangeSpeedForY = true;
  mainEnemyVelocity = v;
}

void EnemyScript::moveEnemyRandom() {
  randY = 0;
  eng::Vec2 v;
  if (rnd().next(0, 2) == 1) {
    randX = eng::Random::range(scbX * 0.1f - scbX, scbX - scbX * 0.1f);
    bool fromBottom = rnd().next(0, 2) == 0;
    randY = fromBottom ? -scbY : scbY;
    v = {getVel(randX, scbX), fromBottom ? enemySpeed : -enemySpeed};
  } else {
    bool fromLeft = rnd().next(0, 2) == 0;
    randX = fromLeft ? -scbX : scbX;
    randY = eng::Random::range(-scbY, scbY);
    v = {fromLeft ? enemySpeed : -enemySpeed, getVel(randY, scbY)};
  }
  transform().setPosition({randX, randY, 0});
  setVelocity(v);
  if (rb) rb->addTorque(SPIN_TORQUE);
}

float EnemyScript::getVel(float rand, float scb) {
  const float s = enemySpeed;
  // An entry near the right or top end is steered mostly back: with s at 1.5 and scb at 3, an
  // entry at 2 draws from -1.5 to 0.5.
  if (rand > scb * 0.5f) return eng::Random::range(-s, defVel);
  if (rand < -scb * 0.5f) return eng::Random::range(s, defVel);
  return eng::Random::range(-s, s);
}

eng::Routine EnemyScript::changeEnemyPathZigZag(eng::Vec3 from, bool wait) {
  const float r = zigZagMax != 0 ? eng::Random::range(0.0f, 0.5f) : 0;
  const float s = enemySpeed;
  eng::Vec2 a, b;
  // The quadrant picks two inward legs at right angles: from the upper right with speed 1.1 and r
  // at 0 they are (0, -1.1) and (-1.1, 0), a staircase down and left.
  if (from.x > 0 && from.y > 0) {
    a = {r, -s};
    b = {-s, r};
  } else if (from.x > 0) {
    a = {r, s};
    b = {-s, r};
  } else if (from.y > 0) {
    a = {s, r};
    b = {r, -s};
  } else {
    a = {r, s};
    b = {s, r};
  }
  // The wait lets the comet first fly in on its entry velocity; a reversal skips it.
  if (wait) co_await eng::waitSeconds(0.8);
  if (rb) rb->setAngularVelocity(0);
  for (;;) {
    if (!object().activeInHierarchy()) co_return;
    for (eng::Vec2 target : {a, b}) {
      if (doit) {
        eng::Vec2 c = velocity();
        const float k = slowDownZigZag ? 0.5f : 1.0f;
        // Targets are rounded like the speed below, or the != test might never end.
        const float tx = roundTo(target.x * k, decRound);
        const float ty = roundTo(target.y * k, decRound);
        float sx = zigConst, sy = zigConst;
        int dx = -1, dy = -1;
        while (c.x != tx || c.y != ty) {
          // While paused or frozen the loop idles and c keeps the speed reached, so the leg
          // resumes from there.
          if (Player::runGame && doit) {
            zigZagStep(c.x, tx, sx, dx);
            zigZagStep(c.y, ty, sy, dy);
            c = {roundTo(c.x, decRound), roundTo(c.y, decRound)};
            setVelocity(c);
          }
          co_await eng::nextFrame();
        }
      }
      co_await eng::waitSeconds(zigZagMax != 0 ? eng::Random::range(0.3f, zigZagMax) : 0.6f);
    }
  }
}

void EnemyScript::moveInCurvePath(float defCurveLocal) {
  isFirstCurve = true;
  const float k = eng::Random::range(0, 2) == 0 ? defCurveLocal : -defCurveLocal;
  const float speed = curveClass ? curveClass->speedCurve : CurveClass{}.speedCurve;
  float x = 0, y = 0;
  if (rnd().next(0, 2) == 1) {
    x = eng::Random::range(scbX * 0.6f - scbX, scbX - scbX * 0.6f);
    bool fromBottom = rnd().next(0, 2) == 0;
    y = fromBottom ? -scbY : scbY;
    // The zero marks the axis of travel, whose speed stays constant; changeDirection tests it.
    defCurveLocalY = 0;
    defCurveLocalX = k;
    vCurveY = fromBottom ? speed : -speed;
    vCurveX = 0;
  } else {
    bool fromLeft = rnd().next(0, 2) == 0;
    x = fromLeft ? -scbX : scbX;
    y = eng::Random::range(-scbY / 2, scbY / 2);
    defCurveLocalX = 0;
    defCurveLocalY = k;
    vCurveY = k;
    vCurveX = fromLeft ? speed : -speed;
  }
  transform().setPosition({x, y, 0});
}

eng::Routine EnemyScript::turnCrve() {
  for (;;) {
    const float sec = curveClass ? curveClass->secondsCurve : CurveClass{}.secondsCurve;
    // Later bends are twice as long so the sideways speed swings through zero to the other side.
    // With 1.06 the waits are 1.06, 2.12, 2.12; equal waits would bring it back to zero each time
    // and the comet would drift to one side.
    co_await eng::waitSeconds(isFirstCurve ? sec : 2 * sec);
    defCurveLocalX = -defCurveLocalX;
    defCurveLocalY = -defCurveLocalY;
    isFirstCurve = false;
    if (!object().activeInHierarchy()) co_return;
  }
}

void EnemyScript::changeDirection() {
  switch (movePathDirectionLocal) {
    case MOVE_RADNOM_ZIGZAG:
      stopRoutine(zigZagCo);
      // Mirroring the entry point selects the opposite quadrant and with it the reversed legs: an
      // entry at (2, 3) flew down and left, (-2, -3) flies up and right.
      zigZagCo = startRoutine(changeEnemyPathZigZag({-randX, -randY, 0}, false));
      break;
    case MOVE_CURVE:
      if (defCurveLocalY == 0)
        vCurveY = -vCurveY;
      else
        vCurveX = -vCurveX;
      break;
    default:
      setVelocity(velocity() * -1.0f);
      break;
  }
}

void EnemyScript::setFreeze(bool f) {
  // A repeated call must not run the branches again, as thawing a random flight adds torque each
  // time.
  if (f == freeze) return;
  freeze = f;
  doit = !f;
  if (!rb) return;
  if (f) {
    rb->setAngularVelocity(0);
    rb->setVelocity({0, 0});
  } else {
    if (movePathDirectionLocal == MOVE_RADNOM) rb->addTorque(SPIN_TORQUE);
    rb->setVelocity(mainEnemyVelocity);
  }
}
