#include "game/gameplay/move_ellipse_path.h"

#include <cmath>

#include "engine/log.h"
#include "engine/world.h"
#include "game/gameplay/player.h"

void MoveEllipsePath::install() {
  Player::magicHazards->moveEllipsePathAll = [](bool m) { MoveEllipsePath::moveEllipsePathAll(m); };
}

void MoveEllipsePath::awake() {
  if (!instance)
    instance = this;
  else if (!instance2)
    instance2 = this;
  install();
}

void MoveEllipsePath::start() {
  if (!tLeft || !tRight || !tTop || !tBottom) {
    eng::logError("MoveEllipsePath on \"" + object().name +
                  "\" lacks one of its four markers; it stays where it is");
    return;
  }
  if (isSpike) {
    // The markers hang under the spike in the scene; they must not ride round with it.
    for (eng::Object* m : {tLeft.get(), tRight.get(), tTop.get(), tBottom.get()})
      m->setParent(nullptr, true);
    object().setParent(nullptr, true);
    const eng::Vec3 sc = transform().localScale();
    const float m = (sc.x + sc.y) / 2;
    // Depth stays 1: a flat 0 would leave the children uninvertible.
    transform().setLocalScale({m, m, 1});
  }
  x = (tLeft->transform().position().x + tRight->transform().position().x) / 2;
  y = (tTop->transform().position().y + tBottom->transform().position().y) / 2;
  a = (tRight->transform().position().x - x) * a;
  b = (tTop->transform().position().y - y) * b;
  ready_ = true;
}

void MoveEllipsePath::update() {
  if (!ready_ || !Player::runGame || !move) return;
  alpha += velEllipse;
  X = x + a * std::cos(alpha * ANGLE_PER_ALPHA);
  Y = y + b * std::sin(alpha * ANGLE_PER_ALPHA);
  transform().setPosition({X, Y, 0});
  if (isSpike) {
    transform().setRotation(eng::Quat::eulerZ(rotStart));
    rotStart += eng::Time::deltaTime() * velRotation;
    // 360 is a multiple of 10, so the remainder shows the same angle and keeps the number small.
    if (rotStart >= 360 || rotStart <= -360) rotStart = std::fmod(rotStart, 10.0f);
  }
}

void MoveEllipsePath::moveEllipsePathAll(bool m) {
  if (MoveEllipsePath* first = instance.get()) first->move = m;
  if (MoveEllipsePath* second = instance2.get()) second->move = m;
}

void MoveEllipsePath::moveEllipsePath(bool m) {
  move = m;
}
