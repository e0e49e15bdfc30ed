/*
 * Keeps one raw value and gives it out constrained to the current limits, so limits or rounding
 * changed later take effect at the next read. A press or drag becomes a fraction of the drag area,
 * then a value, then a layout of the slider's subtree that moves the fill and handle through their
 * anchors.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

float Slider::constrain(float v) const {
  // The limits may be given in either order; with 10 and 0 the range is still 0 to 10.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN and both infinities become the lower limit, since clamp cannot order a NaN.
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

float Slider::value() const {
  return constrain(value_);
}

void Slider::set(float v, bool notify) {
  float before = value();
  value_ = constrain(v);
  if (value_ == before) return;
  // Layout runs before the listeners, so they find the fill and handle already at the new value.
  if (RectTransform* rt = object().getComponent<RectTransform>(); rt && rt->laidOut())
    layoutSubtree(*rt);
  if (notify) onValueChanged.invoke(value_);
}

void Slider::setValue(float v) {
  set(v, true);
}

void Slider::setValueWithoutNotify(float v) {
  set(v, false);
}

float Slider::normalizedValue() const {
  if (minValue == maxValue) return 0;
  // Swapped limits work too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
  return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) {
  setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

int Slider::axis() const {
  return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0
                                                                                                : 1;
}

bool Slider::reversed() const {
  return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

RectTransform* Slider::dragArea() const {
  auto parentRect = [](RectTransform* rt) -> RectTransform* {
    if (!rt || !rt->object().parent()) return nullptr;
    return rt->object().parent()->getComponent<RectTransform>();
  };
  if (RectTransform* a = parentRect(handleRect.get())) return a;
  if (RectTransform* a = parentRect(fillRect.get())) return a;
  return object().getComponent<RectTransform>();
}

void Slider::controlLayout(Vec2) {
  float t = normalizedValue();
  float at = reversed() ? 1 - t : t;
  int ax = axis();
  auto along = [ax](Vec2& v, float x) { (ax == 0 ? v.x : v.y) = x; };
  // At 0.3 the fill's anchors span 0 to 0.3 along the axis; reversed, they span 0.7 to 1.
  if (RectTransform* fill = fillRect.get()) {
    Vec2 lo{0, 0}, hi{1, 1};
    if (reversed())
      along(lo, at);
    else
      along(hi, at);
    fill->setAnchors(lo, hi);
  }
  if (RectTransform* handle = handleRect.get()) {
    Vec2 lo{0, 0}, hi{1, 1};
    along(lo, at);
    along(hi, at);
    handle->setAnchors(lo, hi);
  }
}

void Slider::updateFromPointer(Vec2 screen) {
  RectTransform* area = dragArea();
  Vec2 local;
  if (!area || !area->screenToLocal(screen, local)) return;
  const Rect& r = area->rect();
  int ax = axis();
  float size = ax == 0 ? r.width : r.height;
  if (size <= 0) return;
  Vec2 rel = local - r.min() - grabOffset_.value;
  // Right to left, a finger 50 into a width of 200 gives 0.25, which is set as 0.75.
  float t = std::clamp((ax == 0 ? rel.x : rel.y) / size, 0.0f, 1.0f);
  setNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::onPointerDown(const PointerEvent& e) {
  Selectable::onPointerDown(e);
  if (!isInteractable()) return;
  grabOffset_.value = {};
  // Grabbing the handle keeps it under the finger where it was taken; elsewhere the value jumps
  // to the finger.
  if (RectTransform* h = handleRect.get();
      h && h->laidOut() && h->containsScreenPoint(e.position)) {
    Vec2 local;
    if (h->screenToLocal(e.position, local)) {
      Vec2 centre = h->rect().center();
      grabOffset_.value = local - centre;
    }
    // Taking the handle changes no value; the first drag event does.
    return;
  }
  updateFromPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
  if (!isInteractable()) return;
  updateFromPointer(e.position);
}

}  // namespace eng::ui
