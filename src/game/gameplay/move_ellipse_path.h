// Carries its object round an ellipse given by four markers in the level (left, right, top and
// bottom): a spiked hazard, which also spins, or the end point of a turning laser beam. The
// freeze magic stops the first two movers of a level and starts them again.
#pragma once

#include "engine/behaviour.h"
#include "engine/object.h"
#include "engine/ref.h"
#include "game/core/game_state.h"

class MoveEllipsePath final : public eng::Behaviour {
  NIMBRA_COMPONENT(MoveEllipsePath)
 public:
  // The first and second mover created; a mover that no longer exists counts as none.
  static inline Currenton<&GameState::ellipseMover> instance{GAME_STATE};
  static inline Currenton<&GameState::ellipseMover2> instance2{GAME_STATE};

  // The angle on the ellipse is `alpha` x ANGLE_PER_ALPHA radians.
  static constexpr float ANGLE_PER_ALPHA = 0.005f;

  float alpha = 0;
  float X = 0, Y = 0;
  float rotStart = 0;
  float x = 1, y = 1;
  float velEllipse = 1;    // added to `alpha` every frame
  float velRotation = 10;  // degrees per second
  float a = 1, b = 1;      // scene multipliers of the half-axes; the half-axes from start on
  eng::Ref<eng::Object> tLeft, tRight, tTop, tBottom;
  bool isSpike = true;
  bool move = true;

  void awake() override;
  void start() override;
  void update() override;

  static void moveEllipsePathAll(bool move);
  void moveEllipsePath(bool move);
  // Lets the rocket's freeze reach the movers.
  static void install();

 private:
  bool ready_ = false;
};
