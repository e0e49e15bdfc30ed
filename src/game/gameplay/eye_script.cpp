#include "game/gameplay/eye_script.h"

#include <cmath>

#include "game/gameplay/player.h"

void EyeScript::doOnEnable() {
  if (first) {
    mySpriteRenderer = object().getComponent<eng::SpriteRenderer>();
    plScript = Player::instance;
    first = false;
  }
  whateverColor = {0.3f, 0, 0, transparentEnemy ? 0.0f : 0.8f};
  if (mySpriteRenderer) mySpriteRenderer->color = whateverColor;
}

eng::Quat EyeScript::lookAlong(float dx, float dy) {
  // The turn that takes up (0, 1) to the direction d is cos = dy / |d|, sin = -dx / |d|; its half
  // turn, unnormalised, is (1 + cos, sin) or, for a direction that points down, the same
  // rotation as (sin, 1 - cos), which stays exact where 1 + cos would cancel. Straight at the eye
  // it looks to the right, as the angle of no direction would.
  const float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return {0, 0, -std::sqrt(0.5f), std::sqrt(0.5f)};
  const float w = dy >= 0 ? len + dy : -dx;
  const float z = dy >= 0 ? -dx : len - dy;
  const float n = std::sqrt(w * w + z * z);
  return {0, 0, z / n, w / n};
}

void EyeScript::update() {
  if (!Player::runGame) return;
  if (Player* p = plScript.get()) {
    eng::Vec3 r = p->transform().position();
    eng::Vec3 e = transform().position();
    // The sprite's up direction points at the rocket: straight from the two positions, without
    // an angle in between (twenty-odd eyes a frame).
    transform().setRotation(lookAlong(r.x - e.x, r.y - e.y));
  }
  if (transparentEnemy) {
    eng::Object* body = object().parent();
    auto* sr = body ? body->getComponent<eng::SpriteRenderer>() : nullptr;
    if (sr) whateverColor.a = sr->color.a - 0.2f;
    if (mySpriteRenderer) mySpriteRenderer->color = whateverColor;
  }
}

void EyeScript::hideEyes() {
  whateverColor.a = 0;
  if (mySpriteRenderer) mySpriteRenderer->color = whateverColor;
}
