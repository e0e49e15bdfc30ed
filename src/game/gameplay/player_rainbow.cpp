// The rainbow turning inside the giant letter: one in a level, a pool of three passed from
// letter to letter in the endless run, tinted blue while the shield is up.
#include <string>

#include "engine/routine.h"
#include "engine/world.h"
#include "game/gameplay/player.h"

namespace {
constexpr int POOLED_RAINBOWS = 3;
constexpr eng::Vec3 ENDLESS_RAINBOW_SCALE{0.15f, 0.26f, 1};
constexpr float TINT_STEP_SECONDS = 0.01f;

void forEachDescendant(eng::Object& root, const auto& fn) {
  for (const auto& child : root.children()) {
    fn(*child);
    forEachDescendant(*child, fn);
  }
}

int drawingOrder(const eng::Object& rainbow) {
  const auto* sr = rainbow.getComponent<eng::SpriteRenderer>();
  return sr ? sr->sortingOrder : 0;
}
}  // namespace

void Player::placeLevelRainbow(eng::Object& letter, bool fitToLetter) {
  if (!rainbow) return;
  rainbow->setParent(&letter, false);
  if (!fitToLetter) return;
  float top = 1;
  if (auto* sr = letter.getComponent<eng::SpriteRenderer>()) top = sr->bounds().max.y;
  rainbow->transform().setLocalPosition({0, 0, 0});
  rainbow->transform().setLocalScale({top / 9, top / 9 + 0.2f, 1});
}

void Player::buildRainbowPool() {
  pooledR.clear();
  if (!rainbow) return;
  pooledR.push_back(rainbow);
  const int base = drawingOrder(*rainbow);
  for (int i = 1; i < POOLED_RAINBOWS; ++i) {
    eng::Object& copy = world().instantiate(*rainbow, nullptr, object().scene());
    copy.name = "rainbow_" + std::to_string(i);
    // Each copy draws one step further forward so that every letter's mask can pick out its own.
    if (auto* sr = copy.getComponent<eng::SpriteRenderer>()) sr->sortingOrder = base + i;
    pooledR.push_back(&copy);
  }
  for (auto& r : pooledR) r->setActive(false);
}

void Player::changeRainbowParent(eng::Object& letter) {
  for (auto& r : pooledR) {
    if (!r || r->activeSelf()) continue;
    r->setActive(true);
    r->setParent(&letter, false);
    r->transform().setLocalPosition({0, 0, 0});
    const eng::Vec3 e = r->transform().localEulerAngles();
    r->transform().setLocalEulerAngles({e.x, e.y, 0});
    r->transform().setLocalScale(ENDLESS_RAINBOW_SCALE);
    infLettParentTrans = &letter;
    const int order = drawingOrder(*r);
    // The range is one order wide: the letter below on the screen keeps showing only its own
    // rainbow, not this one drawn in front of it.
    for (auto* mask : letter.getComponentsInChildren<eng::SpriteMask>(true)) {
      const std::string& tag = mask->object().tag;
      int front;
      if (tag == "LetterVector")
        front = order;
      else if (tag == "LaserBeamSpawn")
        front = order + 1;
      else
        continue;
      mask->isCustomRangeActive = true;
      mask->frontSortingOrder = front;
      mask->backSortingOrder = front - 1;
    }
    return;
  }
}

void Player::removeRainbow(eng::Object& letter) {
  forEachDescendant(letter, [](eng::Object& o) {
    if (o.tag == "Rainbow") o.setActive(false);
  });
}

eng::Routine Player::changeRainbowToBlue() {
  eng::Ref<eng::SpriteRenderer> sr =
      rainbow ? rainbow->getComponent<eng::SpriteRenderer>() : nullptr;
  if (!sr) co_return;
  float r = sr->color.r, g = sr->color.g, b = sr->color.b;
  while (r > 0) {
    if (!sr) co_return;
    if (runGame) {
      r -= 0.02f;
      if (g < 1) g += 0.004f;
      if (b < 1) b += 0.004f;
      sr->color = {r, g, b, 1};
    }
    co_await eng::waitSeconds(TINT_STEP_SECONDS);
  }
}

eng::Routine Player::changeRainbowToNormal() {
  eng::Ref<eng::SpriteRenderer> sr =
      rainbow ? rainbow->getComponent<eng::SpriteRenderer>() : nullptr;
  if (!sr) co_return;
  float r = 0, g = 1, b = 1;
  bool risingFirst = true, falling = false, rising = true;
  // Red climbs past 0.85, dips below 0.3 and climbs again to 0.9: the rainbow flickers back.
  do {
    if (!sr) co_return;
    if (runGame) {
      if (r > 0.85f && risingFirst) {
        rising = false;
        risingFirst = false;
        falling = true;
      }
      if (r < 0.3f && falling) {
        falling = false;
        rising = true;
      }
      if (rising) {
        r += 0.015f;
        if (g > 0.95f) g -= 0.004f;
        if (b > 0.95f) b -= 0.004f;
      } else {
        r -= 0.015f;
      }
      sr->color = {r, g, b, 1};
    }
    co_await eng::waitSeconds(TINT_STEP_SECONDS);
  } while (r < 0.9f);
}
