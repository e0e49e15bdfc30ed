/*
 * Keeps the beam on a constant velocity held in velMoving, which start derives from the two end
 * objects and which a limit contact or the reverse magic negates. Pausing and slowing change only
 * the body's own velocity, so velMoving remains the value to restore. install gives the rocket's
 * magics callbacks that look the component up on an object before calling it.
 */
#include "game/gameplay/laser_movable.h"

#include <string>

#include "game/gameplay/player.h"

void LaserMovable::start() {
  if (divide != STILL) {
    rb = object().getComponent<eng::Rigidbody2D>();
    if (rb && t1 && t2) {
      // The gap is covered in `divide` seconds: ends 6 units apart with divide 3 give a speed of 2
      // units per second.
      const eng::Vec3 d = t1->transform().position() - t2->transform().position();
      rb->setVelocity(eng::Vec2{d.x, d.y} / divide);
      velMoving = rb->velocity();
    }
    moving = true;
    checkAll = true;
  } else {
    // A still beam keeps no body: pauses, limits and magics leave it where it stands.
    checkAll = false;
  }
  if (onTouchOnOff) {
    for (auto* s : object().getComponentsInChildren<eng::SpriteRenderer>(true))
      if (s->object().name == "LaserBeam") sr = s;
    const auto boxes = object().getComponentsInChildren<eng::BoxCollider2D>(true);
    if (!boxes.empty()) {
      bc = boxes.front();
      eng::Object& holder = bc->object();
      tch = holder.activeSelf();
      // The beam starts off with its sprite and collider as the scene left them; only its
      // object must be there for the first reversal to switch it on.
      if (!tch) holder.setActive(true);
    }
  }
}

void LaserMovable::update() {
  if (!checkAll || !rb) return;
  // `moving` limits the writes to the frame where the pause begins or ends; setting velMoving on
  // every frame would undo a slow-down at once.
  if (Player::runGame && !moving) {
    rb->setVelocity(velMoving);
    moving = true;
  } else if (!Player::runGame && moving) {
    moving = false;
    rb->setVelocity({0, 0});
  }
}

void LaserMovable::onTriggerEnter2D(eng::Collider2D& other) {
  const std::string& tag = other.object().tag;
  if (divide == STILL || (tag != "Limiter" && tag != "LaserBeamSpawn")) return;
  velMoving = -velMoving;
  if (rb) rb->setVelocity(velMoving);
  if (onTouchOnOff) {
    tch = !tch;
    if (sr) sr->setEnabled(tch);
    if (bc) bc->setEnabled(tch);
  }
}

void LaserMovable::slowOrNot(bool slow, float value) {
  if (!rb) return;
  if (slow)
    rb->setVelocity(rb->velocity() / value);
  else
    rb->setVelocity(velMoving);
}

void LaserMovable::changeDirection() {
  if (!rb) return;
  velMoving = -velMoving;
  rb->setVelocity(velMoving);
}

void LaserMovable::install() {
  MagicHazards& h = Player::magicHazards;
  h.isLaserMover = [](eng::Object& o) { return o.getComponent<LaserMovable>() != nullptr; };
  h.laserSlowOrNot = [](eng::Object& o, bool slow, float value) {
    if (auto* m = o.getComponent<LaserMovable>()) m->slowOrNot(slow, value);
  };
  h.laserChangeDirection = [](eng::Object& o) {
    if (auto* m = o.getComponent<LaserMovable>()) m->changeDirection();
  };
}
