// The confetti of a new endless high score; it keeps falling while the end screen pauses the game.
#pragma once

#include "engine/behaviour.h"
#include "engine/particles.h"
#include "engine/ref.h"
#include "game/core/game_state.h"

class ParticleSystemCelebration final : public eng::Behaviour {
  NIMBRA_COMPONENT(ParticleSystemCelebration)
 public:
  static inline Currenton<&GameState::celebration> instance{GAME_STATE};
  eng::Ref<eng::ParticleSystem> ps;
  bool start = false;

  void awake() override;
  void update() override;
  void startCelebration();
};
