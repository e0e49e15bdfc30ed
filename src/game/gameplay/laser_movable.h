// A laser beam (or its emitter) that shuttles to and fro along one direction, turning back at
// every limit it touches and, if asked, switching on and off there; it stops while the game is
// paused and answers the freeze, slow-down and reverse magics.
#pragma once

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"

class LaserMovable final : public eng::Behaviour {
  NIMBRA_COMPONENT(LaserMovable)
 public:
  // `divide` of a beam that stands still.
  static constexpr float STILL = -1;

  eng::Ref<eng::Rigidbody2D> rb;
  // The beam travels from `t2` toward `t1`.
  eng::Ref<eng::Object> t1, t2;
  float divide = 3;
  bool onTouchOnOff = false;
  bool tch = false;
  bool moving = true;
  bool checkAll = false;
  eng::Vec2 velMoving;
  eng::Ref<eng::SpriteRenderer> sr;
  eng::Ref<eng::BoxCollider2D> bc;

  void start() override;
  void update() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;

  // Slow-down (value 2) and freeze (value 1000); without `slow` the full speed comes back.
  void slowOrNot(bool slow, float value);
  void changeDirection();

  // Lets the rocket's magics reach the laser movers.
  static void install();
};
