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

void EyeScript::update() {
  if (!Player::runGame) return;
  if (Player* p = plScript.get()) {
    eng::Vec3 r = p->transform().position();
    eng::Vec3 e = transform().position();
    // The sprite's up direction points at the rocket.
    transform().setRotation(
        eng::Quat::eulerZ(std::atan2(r.y - e.y, r.x - e.x) * eng::RAD2DEG - 90));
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
