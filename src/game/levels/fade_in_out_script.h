// The next-letter hint of a level: a faint image that flashes to full strength each time a
// letter is taken and settles a little brighter, with an optional star that spins in the dark.
#pragma once

#include "engine/animator.h"
#include "engine/behaviour.h"
#include "engine/ref.h"
#include "engine/ui/graphic.h"
#include "game/core/game_state.h"

class FadeInOutScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(FadeInOutScript)
 public:
  eng::Ref<FadeInOutScript> instance;
  eng::Ref<eng::Object> starInDark;
  eng::Ref<eng::ui::Image> image;
  eng::Ref<eng::ui::Image> imageRainbow;
  eng::Color c;
  float colorOpacity = 1;
  bool isAlredyRunning = false;
  float defAlpha = 0.1f;
  float takenAlpha = 0.6f;
  float rotConst = 200;
  eng::Ref<eng::Animator> animator;
  bool firstTime = true;
  bool isDarkStarActiveTaken = false;

  // Whether the game is running (the rocket's flag); the star only spins while it says so.
  // Unset: the game counts as running.
  static inline GameField<&GameState::gameRunning> gameRunning{GAME_STATE};

  void awake() override;
  void start() override;
  void update() override;

  void fadeInOutAction(int scaleUpTrigger);
  void changeColor(eng::Color color);

 private:
  eng::Routine fade();
  void apply(float alpha);
};
