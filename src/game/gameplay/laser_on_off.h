// The endless scene's beam that blinks on a timer: dark for `hideTime`, lit for `showTime`,
// and put out early for one cycle when it has cost the rocket a heart.
#pragma once

#include "engine/behaviour.h"
#include "engine/physics.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"
#include "game/core/game_state.h"

class LaserOnOff final : public eng::Behaviour {
  NIMBRA_COMPONENT(LaserOnOff)
 public:
  float hideTime = 1;
  // 0 leaves the beam as the scene made it.
  float showTime = 1;
  eng::Ref<eng::SpriteRenderer> sr;
  eng::Ref<eng::BoxCollider2D> bc;
  // The last one created.
  static inline Currenton<&GameState::laserOnOff> instance{GAME_STATE};
  bool allow = true;
  eng::RoutineHandle onOffCo;

  void awake() override;
  void onEnable() override;
  // Off at once; in a dark phase it also keeps the next lit phase dark.
  void stopForOnce();

 private:
  void switchBeam(bool on);
  eng::Routine onOff();
};
