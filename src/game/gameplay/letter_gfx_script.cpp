/*
 * Scales letter art to fit the camera's view and can then animate it. awake works out the two
 * scales from the sprite and the camera, onEnable adjusts and applies them, and update steps the
 * scale and the rotation while the game runs. The startScale routine only flips the sign of
 * scaleFactor, which turns update's shrinking into growing and back.
 */
#include "game/gameplay/letter_gfx_script.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/camera.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"

LetterFit fitLetterArt(float textureW, float textureH, float pixelsPerUnit, float orthoSize,
                       int screenW, int screenH) {
  // Written as !(v > 0) so that NaN is refused along with zero and negatives before it can reach a
  // division.
  if (!(textureW > 0) || !(textureH > 0) || !(pixelsPerUnit > 0))
    throw std::invalid_argument("letter art needs a texture size and pixels per unit");
  if (screenW <= 0 || screenH <= 0 || !(orthoSize > 0))
    throw std::invalid_argument("letter art needs a screen to fit on");
  const float tw = textureW / pixelsPerUnit, th = textureH / pixelsPerUnit;
  const float o = orthoSize;
  const float aspect = static_cast<float>(screenW) / static_cast<float>(screenH);
  LetterFit fit;
  // The tighter side decides. Art of 10 x 10 units under orthoSize 5 on a 1080 x 1920 screen
  // allows 0.45 by width and 0.6 by height, so finalSize is 0.45 and finalY 0.49.
  fit.finalSize =
      std::min(2 * o * aspect / tw * LETTER_FIT_WIDTH_SHARE, 2 * o / th * LETTER_FIT_HEIGHT_SHARE);
  fit.finalY = fit.finalSize + LETTER_FIT_Y_EXTRA;
  return fit;
}

void LetterGFXScript::awake() {
  scro = scaleFactor != 0 || RotationTorque != 0;
  spriteRenderer = object().getComponent<eng::SpriteRenderer>();
  const eng::Camera* cam = &world().camera();
  if (MainMenuScript* menu = MainMenuScript::instance.get(); menu && menu->mainCamera)
    cam = menu->mainCamera;
  // Art without a picture keeps its own scale: there is nothing to fit.
  if (!spriteRenderer || !spriteRenderer->sprite) {
    const eng::Vec3 s = transform().localScale();
    finalSize = s.x;
    finalY = s.y;
    return;
  }
  const eng::PixelRect r = spriteRenderer->sprite->rect();
  const LetterFit fit = fitLetterArt(static_cast<float>(r.w), static_cast<float>(r.h),
                                     spriteRenderer->sprite->pixelsPerUnit(), cam->orthographicSize,
                                     cam->screenWidth(), cam->screenHeight());
  finalSize = fit.finalSize;
  finalY = fit.finalY;
}

void LetterGFXScript::onEnable() {
  fTime = true;
  const char first = object().name.empty() ? '\0' : object().name.front();
  if (first == '*') finalY += LETTER_STAR_Y_EXTRA;
  // Round letters and the wide W look squashed with the extra height.
  if (first == 'O' || first == 'W' || first == 'Q') finalY = finalSize;
  // Depth stays 1: a flat 0 would leave the art's children without an inverse.
  transform().setLocalScale({finalSize, finalY, 1});
  if (scaleFactor != 0) {
    // Hiding the art can leave the sign negative; a positive start makes each showing begin by
    // shrinking from the fitted size.
    scaleFactor = std::abs(scaleFactor);
    x = finalSize;
    y = finalY;
    startRoutine(startScale());
  }
}

eng::Routine LetterGFXScript::startScale() {
  while (object().activeInHierarchy()) {
    // With the default times the art shrinks for 1 second, then grows for 5 and shrinks for 5 in
    // turn.
    co_await eng::waitSeconds(fTime ? scaleFTime : scaleSTime);
    scaleFactor = -scaleFactor;
    fTime = false;
  }
}

void LetterGFXScript::update() {
  if (!scro || !Player::runGame || !Player::infAllow) return;
  if (scaleFactor != 0) {
    x -= scaleFactor;
    y -= scaleFactor;
    transform().setLocalScale({x, y, 1});
  }
  if (RotationTorque != 0) transform().rotateZ(-RotationTorque);
}
