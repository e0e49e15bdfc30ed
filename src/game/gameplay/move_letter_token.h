// The letter token (the astronaut the rocket catches): it flies in from a screen edge, bounces
// off the screen walls, and when caught is pulled into the rocket while it shrinks away.
#pragma once

#include <cstdint>

#include "engine/behaviour.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/ref.h"

class Player;

class MoveLetterToken final : public eng::Behaviour {
  NIMBRA_COMPONENT(MoveLetterToken)
 public:
  static constexpr std::int32_t MOVE_RANDOM = 0;
  static constexpr std::int32_t MOVE_ONLY_LEFT = 1;
  static constexpr std::int32_t MOVE_ONLY_RIGHT = 2;

  static eng::Rng& rnd();

  std::int32_t howIsAstroTokenMoving = MOVE_RANDOM;
  float letterSpeed = 2;
  eng::Vec2 screenBounds;
  eng::Vec3 defScale{0.08f, 0.08f, 1};
  float scaleVar = 0.08f;
  bool allowCol = false;
  bool startScaleDown = false;
  eng::Ref<eng::Rigidbody2D> rb;
  eng::Ref<Player> plScript;

  void start() override;
  void update() override;
  void onTriggerEnter2D(eng::Collider2D& other) override;

  void moveLetterToken();
  eng::Routine allowAgain();
  // The mode and speed the token gets in a level (or endless mode with 0).
  static void modeForLevel(int level, std::int32_t& mode, float& speed);
};
