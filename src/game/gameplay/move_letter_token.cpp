/*
 * Launches the token, bounces it and draws it in when caught. start fixes the screen corner, mode
 * and speed once; moveLetterToken resets scale, flags, position and velocity, so it can be called
 * again for another flight. Once startScaleDown is set, update takes over the velocity and the
 * scale until the token has shrunk to nothing.
 */
#include "game/gameplay/move_letter_token.h"

#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"

eng::Rng& MoveLetterToken::rnd() {
  return GameState::current().letterTokenRnd;
}

void MoveLetterToken::modeForLevel(int level, std::int32_t& mode, float& speed) {
  mode = MOVE_RANDOM;
  speed = 2.0f;
  if (level == 4) {
    mode = MOVE_ONLY_RIGHT;
    speed = 1.2f;
  } else if (level == 6 || level == 7) {
    speed = 1.4f;
  } else if (level == 8 || level == 9) {
    speed = 1.9f;
  }
}

void MoveLetterToken::start() {
  defScale = {0.08f, 0.08f, 1};
  rb = object().getComponent<eng::Rigidbody2D>();
  eng::Camera& cam = world().camera();
  // The top-right pixel in world units; using it with both signs relies on a view centred on the
  // origin.
  screenBounds = cam.screenToWorld(
      {static_cast<float>(cam.screenWidth()), static_cast<float>(cam.screenHeight())});
  plScript = Player::instance;
  howIsAstroTokenMoving = MOVE_RANDOM;
  if (GameManager* gm = GameManager::instance.get())
    modeForLevel(gm->currentLevel, howIsAstroTokenMoving, letterSpeed);
  else
    modeForLevel(0, howIsAstroTokenMoving, letterSpeed);
  moveLetterToken();
}

void MoveLetterToken::moveLetterToken() {
  scaleVar = 0.08f;
  allowCol = false;
  startScaleDown = false;
  transform().setLocalScale(defScale);
  const float sx = screenBounds.x, sy = screenBounds.y, s = letterSpeed;
  eng::Vec2 pos, vel;
  if (howIsAstroTokenMoving == MOVE_ONLY_RIGHT) {
    pos = {0, -1.1f * sy};
    vel = {0, -s};
  } else {
    int side = rnd().next(0, 2);
    // The token starts just outside the chosen side and heads inward. Its vertical speed is at
    // least half of s, so at speed 2 it climbs or sinks at 1 to 2 and never flies level.
    pos.x = side == 1 ? 1.1f * sx : -1.1f * sx;
    vel.x = side == 1 ? -s : s;
    pos.y = eng::Random::range(-sy / 1.5f, sy / 1.5f);
    vel.y =
        rnd().next(0, 2) == 1 ? eng::Random::range(0.5f * s, s) : eng::Random::range(-s, -0.5f * s);
  }
  transform().setPosition({pos.x, pos.y, 0});
  if (rb) {
    rb->setVelocity(vel);
    if (howIsAstroTokenMoving != MOVE_ONLY_RIGHT) {
      // Clears the spin left from the last flight, which the new torque would otherwise add to.
      rb->setAngularVelocity(0);
      rb->addTorque(100);
    }
  }
  startRoutine(allowAgain());
}

eng::Routine MoveLetterToken::allowAgain() {
  co_await eng::waitSeconds(0.5);
  allowCol = true;
}

void MoveLetterToken::onTriggerEnter2D(eng::Collider2D& other) {
  if (!rb) return;
  const std::string& n = other.object().name;
  eng::Vec2 v = rb->velocity();
  if (n == "LeftColParent" || n == "RightColParent") {
    // A token coming in from the side has to cross this wall first; a bounce in the first half
    // second would turn it back out.
    if (!allowCol) return;
    rb->setVelocity({-v.x, v.y});
    rb->addTorque(10);
  } else if (n == "TopColParent" || n == "DownColParent") {
    rb->setVelocity({v.x, -v.y});
    rb->addTorque(10);
  }
}

void MoveLetterToken::update() {
  if (!startScaleDown) return;
  if (plScript && rb) {
    eng::Vec3 d = plScript->transform().position() - transform().position();
    rb->setVelocity({d.x * 15, d.y * 15});
  }
  // The 12th step takes 0.08 to -0.004; the scale is then set to 0 and the pull ends.
  scaleVar -= 0.007f;
  transform().setLocalScale({scaleVar, scaleVar, 1});
  if (scaleVar < 0) {
    transform().setLocalScale({0, 0, 1});
    startScaleDown = false;
  }
}
