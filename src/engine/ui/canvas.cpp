/*
 * Works out how large a canvas unit is on screen and which canvases are drawn in what order. A
 * canvas enters a list shared by all worlds when it goes live and takes a new number from a shared
 * counter; canvasesInDrawOrder filters that list by world and sorts it by sorting order, then by
 * that number. Scale and size are computed from the camera's screen size on each call, so a resize
 * needs no notice.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/anim_channels.h"
#include "engine/world.h"

namespace eng::ui {

namespace {
// Live canvases of every world; each leaves the list when it stops being live, so no entry
// outlives its world.
std::vector<Canvas*>& liveCanvases() {
  static std::vector<Canvas*> list;
  return list;
}
std::uint64_t g_shownCounter = 0;

void forget(Canvas* c) {
  auto& l = liveCanvases();
  // Does nothing when the canvas is not listed, so it can be called twice.
  l.erase(std::remove(l.begin(), l.end(), c), l.end());
}
}  // namespace

float Canvas::scaleFor(int screenWidth, int screenHeight) const {
  if (scaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 ||
      screenHeight <= 0)
    return 1;
  float sx = static_cast<float>(screenWidth) / referenceResolution.x;
  float sy = static_cast<float>(screenHeight) / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
      // The smaller ratio keeps the whole reference area on screen; Shrink takes the larger, so
      // the canvas never exceeds the reference size.
      return std::min(sx, sy);
    case ScreenMatchMode::Shrink:
      return std::max(sx, sy);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  // Blending in log space keeps a halved width and a doubled height symmetric.
  float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // With sx = 2, sy = 0.5 and t = 0.5 the logs 1 and -1 cancel and the scale is 1, where a plain
  // average would give 1.25.
  return std::exp2(std::log2(sx) * (1 - t) + std::log2(sy) * t);
}

float Canvas::currentScale() const {
  const Camera& cam = object().world().camera();
  return scaleFor(cam.screenWidth(), cam.screenHeight());
}

Vec2 Canvas::size() const {
  const Camera& cam = object().world().camera();
  float s = currentScale();
  return {static_cast<float>(cam.screenWidth()) / s, static_cast<float>(cam.screenHeight()) / s};
}

bool Canvas::isRootCanvas() const {
  Object* p = object().parent();
  return !p || p->getComponentInParent<Canvas>() == nullptr;
}

void Canvas::onLiveChanged(bool live) {
  // Removing first keeps the list free of duplicates if the canvas is told twice that it is live.
  forget(this);
  if (live) {
    shownOrder_ = ++g_shownCounter;
    liveCanvases().push_back(this);
  }
}

void Canvas::onDestroyInWorld() {
  forget(this);
}

CanvasGroup::CanvasGroup() {
  // From the constructor: a static object in a static library may never be linked in.
  static const bool channels = [] {
    // The static initialiser runs once, however many groups are made. Clips may overshoot, so the
    // setter clamps to 0..1.
    AnimChannels::addFloat<CanvasGroup>(
        "alpha", [](const CanvasGroup& g) { return g.alpha; },
        [](CanvasGroup& g, float v) { g.alpha = std::clamp(v, 0.0f, 1.0f); });
    return true;
  }();
  (void)channels;
}

std::vector<Canvas*> canvasesInDrawOrder(const World& world) {
  std::vector<Canvas*> out;
  for (Canvas* c : liveCanvases())
    if (&c->object().world() == &world && c->isLive() && c->isRootCanvas()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->shownOrder() < b->shownOrder();
  });
  return out;
}

}  // namespace eng::ui
