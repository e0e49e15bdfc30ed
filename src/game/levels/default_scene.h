// The bootstrap of the menu scene: when it is made it opens the profile scene on top.
#pragma once

#include "engine/behaviour.h"
#include "engine/ref.h"
#include "game/core/game_state.h"

class DefaultScene final : public eng::Behaviour {
  NIMBRA_COMPONENT(DefaultScene)
 public:
  static constexpr int PROFILE_SCENE = 1;
  static inline Currenton<&GameState::defaultScene> instance{GAME_STATE};

  void awake() override;
  void onDestroy() override;
};
