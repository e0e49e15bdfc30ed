/*
 * Animates the opacity of a hint image, and of an optional star that shares its colour, through
 * one flash for each letter taken. fadeInOutAction() either starts the fade() routine or flags the
 * one already running, and both work on colorOpacity. update() turns the star at the speed that
 * fade() sets.
 */
#include "game/levels/fade_in_out_script.h"

#include "engine/world.h"

namespace {
constexpr float REST_ROT = 200;
constexpr float FLASH_ROT = 1000;
constexpr float ROT_SLOWDOWN = 35;
constexpr float UP_STEP = 0.05f;
constexpr float DOWN_STEP = 0.02f;
}  // namespace

void FadeInOutScript::awake() {
  instance = this;
}

void FadeInOutScript::start() {
  animator = object().getComponent<eng::Animator>();
  if (animator) animator->setEnabled(false);
  image = object().getComponent<eng::ui::Image>();
  if (image) c = image->color;
  c.a = defAlpha;
  colorOpacity = defAlpha;
  if (image) image->color = c;
  firstTime = true;
  if (starInDark) {
    if (auto* img = starInDark->getComponent<eng::ui::Image>()) {
      img->color = c;
      imageRainbow = img;
    }
  }
}

void FadeInOutScript::update() {
  bool running = gameRunning ? gameRunning() : true;
  if (running && isDarkStarActiveTaken && starInDark)
    starInDark->transform().rotateZ(-rotConst * eng::Time::deltaTime());
}

void FadeInOutScript::fadeInOutAction(int scaleUpTrigger) {
  // Between flashes the opacity rests at defAlpha at first and just under takenAlpha later, so a
  // value above the threshold means a fade is still under way.
  float threshold = firstTime ? defAlpha : takenAlpha;
  if (firstTime && starInDark) isDarkStarActiveTaken = true;
  isAlredyRunning = colorOpacity > threshold;
  if (!isAlredyRunning) startRoutine(fade());
  firstTime = false;
  if (scaleUpTrigger == 1 && animator) {
    animator->setEnabled(true);
    animator->setTrigger("ScaleUpTrigger");
  }
}

void FadeInOutScript::changeColor(eng::Color color) {
  // The alpha passed in is dropped for the current opacity, so a new tint does not disturb a
  // flash.
  c = {color.r, color.g, color.b, colorOpacity};
  if (image) image->color = c;
}

void FadeInOutScript::apply(float alpha) {
  eng::Color col{c.r, c.g, c.b, alpha};
  if (image) image->color = col;
  if (isDarkStarActiveTaken && imageRainbow) imageRainbow->color = col;
}

eng::Routine FadeInOutScript::fade() {
  bool up = true;
  bool reached = false;
  if (image) c = image->color;
  if (isDarkStarActiveTaken) rotConst = FLASH_ROT;
  while (true) {
    colorOpacity += up ? UP_STEP : -DOWN_STEP;
    apply(colorOpacity);
    if (colorOpacity >= 1) {
      up = false;
      reached = true;
      co_await eng::waitSeconds(2);
      continue;
    }
    co_await eng::waitSeconds(0.01);
    // Some twenty falling steps take the speed from 1000 to around 300 before REST_ROT replaces
    // it.
    if (reached && isDarkStarActiveTaken) rotConst -= ROT_SLOWDOWN;
    // A letter taken during a flash turns this loop upward again instead of starting a second
    // routine on the same opacity.
    if (isAlredyRunning) {
      isAlredyRunning = false;
      up = true;
    }
    if (colorOpacity < takenAlpha && reached) {
      if (isDarkStarActiveTaken) rotConst = REST_ROT;
      co_return;
    }
  }
}
