// A comet's eye: looks at the rocket, dark red, fading with a transparent comet, closed when the
// comet is destroyed.
#pragma once

#include "engine/behaviour.h"
#include "engine/math.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"

class Player;

class EyeScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(EyeScript)
 public:
  eng::Ref<eng::SpriteRenderer> mySpriteRenderer;
  bool transparentEnemy = false;
  eng::Color whateverColor{0.3f, 0, 0, 0.8f};
  bool first = true;
  eng::Ref<Player> plScript;

  // Called by the comet's own activation, not by the engine.
  void doOnEnable();
  void update() override;
  void hideEyes();
  // The rotation about z that turns a sprite's up (0, 1) to the direction (dx, dy).
  static eng::Quat lookAlong(float dx, float dy);
};
