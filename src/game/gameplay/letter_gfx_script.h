// The giant-letter art's own look: fits its sprite to the screen when created, and on the
// decoration layers of a letter (its glow) pulses and turns slowly while the game runs.
#pragma once

#include "engine/behaviour.h"
#include "engine/ref.h"
#include "engine/render/sprite_renderer.h"

// How much of the screen a piece of letter art may fill, and how much taller it is drawn.
inline constexpr float LETTER_FIT_WIDTH_SHARE = 0.8f;
inline constexpr float LETTER_FIT_HEIGHT_SHARE = 0.6f;
inline constexpr float LETTER_FIT_Y_EXTRA = 0.04f;
// What a name beginning with '*' adds to the height, on every showing.
inline constexpr float LETTER_STAR_Y_EXTRA = 0.02f;

struct LetterFit {
  float finalSize = 1, finalY = 1;
};

// The fit of art `textureW` x `textureH` pixels at `pixelsPerUnit`, under a camera of
// orthographic size `orthoSize` on a `screenW` x `screenH` pixel screen. Throws
// std::invalid_argument when the art or the screen has no size.
LetterFit fitLetterArt(float textureW, float textureH, float pixelsPerUnit, float orthoSize,
                       int screenW, int screenH);

class LetterGFXScript final : public eng::Behaviour {
  NIMBRA_COMPONENT(LetterGFXScript)
 public:
  // ===== scene values =====
  float scaleFactor = 0.01f;
  float scaleFTime = 1;
  float scaleSTime = 5;
  float RotationTorque = 0.5f;

  // ===== state =====
  float x = 0, y = 0;
  bool scro = false;
  eng::Ref<eng::SpriteRenderer> spriteRenderer;
  float finalSize = 1, finalY = 1;
  bool fTime = true;

  void awake() override;
  void onEnable() override;
  void update() override;

  eng::Routine startScale();
};
