/*
 * Moves a content element inside a viewport by changing its anchored position and laying it out
 * again. Dragging, the normalized setters and the per-frame update all end in setContentPosition,
 * which applies the axis switches and reports the new position. Edge handling rests on bounds(),
 * which expresses both rectangles in the viewport's space and needs both to be laid out in the
 * current pass. While a drag lasts, update() samples the content's speed, and after release it
 * uses that speed for gliding and for the spring back to the edge.
 */
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ui/layout.h"
#include "engine/world.h"

namespace eng::ui {

namespace {
float& at(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}
float at(const Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// Past the edge the content follows the finger less and less, up to one viewport.
float rubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result nears viewSize but never reaches it. An overshoot of 100 in a view of 200 gives (1
  // - 1 / 1.275) * 200, about 43.
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// A critically damped spring towards the target.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // Never overshoot.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}
}  // namespace

RectTransform* ScrollRect::view() const {
  // Without a set viewport the strip's own rectangle serves; the result is null if it has none.
  if (RectTransform* v = viewport.get()) return v;
  return object().getComponent<RectTransform>();
}

bool ScrollRect::bounds(Bounds& vb, Bounds& cb) const {
  RectTransform* v = view();
  RectTransform* c = content.get();
  if (!v || !c || !v->laidOut() || !c->laidOut()) return false;
  vb = {v->rect().min(), v->rect().max()};
  bool first = true;
  // The corners go through the screen into the viewport's space, so scale or rotation between the
  // two elements is accounted for. The result is the upright box around them.
  for (Vec2 corner : c->screenCorners()) {
    Vec2 local;
    if (!v->screenToLocal(corner, local)) return false;
    if (first) {
      cb = {local, local};
      first = false;
    } else {
      cb.min = {std::min(cb.min.x, local.x), std::min(cb.min.y, local.y)};
      cb.max = {std::max(cb.max.x, local.x), std::max(cb.max.y, local.y)};
    }
  }
  // Content smaller than the view counts as view-sized, grown around its pivot.
  for (int a = 0; a < 2; ++a) {
    // With a view of 300, content of 200 and pivot 1, the missing 100 is all added below, so short
    // content rests against the upper edge. It also means that content is never smaller than the
    // view for the callers.
    float excess = at(vb.size(), a) - at(cb.size(), a);
    if (excess > 0) {
      at(cb.min, a) -= excess * at(c->pivot, a);
      at(cb.max, a) += excess * (1 - at(c->pivot, a));
    }
  }
  return true;
}

// Returns the correction to add after moving by delta so that the content covers the view again.
// For a view 0..300 and content 0..1000, a delta of 50 leaves a gap at the start and gives -50,
// while -750 puts the end at 250 and gives 50. It is zero when movement is unrestricted or the
// bounds are unknown.
Vec2 ScrollRect::calculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Bounds vb, cb;
  if (!bounds(vb, cb)) return offset;
  for (int a = 0; a < 2; ++a) {
    if ((a == 0 && !horizontal) || (a == 1 && !vertical)) continue;
    float lo = at(cb.min, a) + at(delta, a);
    float hi = at(cb.max, a) + at(delta, a);
    if (lo > at(vb.min, a))
      at(offset, a) = at(vb.min, a) - lo;
    else if (hi < at(vb.max, a))
      at(offset, a) = at(vb.max, a) - hi;
  }
  return offset;
}

void ScrollRect::setContentPosition(Vec2 p) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) p.x = c->anchoredPosition.x;
  if (!vertical) p.y = c->anchoredPosition.y;
  // An unchanged position causes neither a layout nor an event.
  if (p == c->anchoredPosition) return;
  c->anchoredPosition = p;
  // The layout must come before the event, because normalizedPosition() reads the corners it
  // refreshes.
  layoutSubtree(*c);
  onValueChanged.invoke(normalizedPosition());
}

float ScrollRect::axisPosition(int axis) {
  Bounds vb, cb;
  if (!bounds(vb, cb)) return 0;
  float hidden = at(cb.size(), axis) - at(vb.size(), axis);
  // With nothing hidden there is no range to divide by, so the answer is one end or the other.
  if (hidden <= 0.001f) return at(vb.min, axis) > at(cb.min, axis) ? 1.0f : 0.0f;
  // The hidden part before the view's start, as a share of all that is hidden: view 0..300 and
  // content -350..650 give 350 / 700 = 0.5. An over-drag gives values outside 0 to 1.
  return (at(vb.min, axis) - at(cb.min, axis)) / hidden;
}

void ScrollRect::setAxis(int axis, float value) {
  RectTransform* c = content.get();
  Bounds vb, cb;
  if (!c || !bounds(vb, cb)) return;
  float hidden = at(cb.size(), axis) - at(vb.size(), axis);
  // The reverse of axisPosition: 0.5 with 700 hidden puts the content's start 350 before the
  // view's. The value is not clamped here.
  float wantMin = at(vb.min, axis) - value * hidden;
  float move = wantMin - at(cb.min, axis);
  if (std::fabs(move) <= 0.01f) return;
  Vec2 p = c->anchoredPosition;
  at(p, axis) += move;
  // Stops a running glide from carrying the content away from the position just set.
  at(state_->velocity, axis) = 0;
  // Setting one axis must not be undone by the other axis's switch.
  bool h = horizontal, v = vertical;
  horizontal = horizontal || axis == 0;
  vertical = vertical || axis == 1;
  setContentPosition(p);
  horizontal = h;
  vertical = v;
}

Vec2 ScrollRect::normalizedPosition() {
  return {axisPosition(0), axisPosition(1)};
}
void ScrollRect::setNormalizedPosition(Vec2 p) {
  // Each axis is set on its own with fresh bounds, so a change on both raises the event twice.
  setAxis(0, p.x);
  setAxis(1, p.y);
}
float ScrollRect::horizontalNormalizedPosition() {
  return axisPosition(0);
}
void ScrollRect::setHorizontalNormalizedPosition(float x) {
  setAxis(0, x);
}
float ScrollRect::verticalNormalizedPosition() {
  return axisPosition(1);
}
void ScrollRect::setVerticalNormalizedPosition(float y) {
  setAxis(1, y);
}

void ScrollRect::onBeginDrag(const PointerEvent& e) {
  RectTransform* v = view();
  RectTransform* c = content.get();
  if (!isActiveAndEnabled() || !v || !c) return;
  Vec2 local;
  // If the viewport is seen edge-on the pointer has no place in it, and no drag begins.
  if (!v->screenToLocal(e.position, local)) return;
  state_->dragging = true;
  state_->pointerStart = local;
  state_->contentStart = c->anchoredPosition;
}

void ScrollRect::onDrag(const PointerEvent& e) {
  RectTransform* v = view();
  RectTransform* c = content.get();
  if (!state_->dragging || !isActiveAndEnabled() || !v || !c) return;
  Vec2 local;
  if (!v->screenToLocal(e.position, local)) return;
  // Measured from the start of the drag and not from the last event, so rounding and edge
  // corrections do not add up.
  Vec2 p = state_->contentStart + (local - state_->pointerStart);
  Vec2 offset = calculateOffset(p - c->anchoredPosition);
  // This puts the content exactly at the edge. Elastic movement then gives part of the overshoot
  // back: at 100 past the start in a view of 200 the offset is -100, and the content ends up about
  // 43 past the edge.
  p += offset;
  if (movementType == MovementType::Elastic) {
    Bounds vb, cb;
    if (bounds(vb, cb)) {
      if (offset.x != 0) p.x -= rubberDelta(offset.x, vb.size().x);
      if (offset.y != 0) p.y -= rubberDelta(offset.y, vb.size().y);
    }
  }
  setContentPosition(p);
}

void ScrollRect::onEndDrag(const PointerEvent&) {
  // The velocity is kept, since update() glides on with it.
  state_->dragging = false;
}

void ScrollRect::onDisable() {
  state_->dragging = false;
  state_->velocity = {};
  // Makes the first update after enabling record a position before any speed is measured from it.
  state_->hasPrev = false;
}

void ScrollRect::update() {
  RectTransform* c = content.get();
  auto dt = static_cast<float>(world().time().unscaledDeltaTime);
  if (!c || dt <= 0) return;
  State& s = state_.value;
  Vec2 offset = calculateOffset({0, 0});
  // Gliding and springing wait until the drag is over; with no offset and no speed there is
  // nothing to do.
  if (!s.dragging && (offset != Vec2{} || s.velocity != Vec2{})) {
    Vec2 p = c->anchoredPosition;
    for (int a = 0; a < 2; ++a) {
      if ((a == 0 && !horizontal) || (a == 1 && !vertical)) {
        at(s.velocity, a) = 0;
        continue;
      }
      if (movementType == MovementType::Elastic && at(offset, a) != 0) {
        float speed = at(s.velocity, a);
        // The target is the edge, the current position plus the correction. The glide's speed goes
        // into the spring, so fast content runs on past the edge before it returns.
        at(p, a) = smoothDamp(at(c->anchoredPosition, a),
                              at(c->anchoredPosition, a) + at(offset, a), speed, elasticity, dt);
        if (std::fabs(speed) < 1) speed = 0;
        at(s.velocity, a) = speed;
      } else if (inertia) {
        // Raising the rate to the frame time makes the slowdown independent of the frame rate: at
        // 0.135, a speed of 1000 is 135 after one second, however many frames that took.
        at(s.velocity, a) *= std::pow(decelerationRate, dt);
        if (std::fabs(at(s.velocity, a)) < 1) at(s.velocity, a) = 0;
        at(p, a) += at(s.velocity, a) * dt;
      } else {
        at(s.velocity, a) = 0;
      }
    }
    // Checks the new position, not the old one, so clamped content stops at the edge within the
    // same frame.
    if (movementType == MovementType::Clamped) p += calculateOffset(p - c->anchoredPosition);
    setContentPosition(p);
  }
  if (s.dragging && inertia && s.hasPrev) {
    Vec2 now = (c->anchoredPosition - s.prevPosition) / dt;
    // Blends a tenth of a second's worth of samples, so one uneven frame before release does not
    // decide the glide. A 0.02 s frame closes 0.2 of the gap, and frames of 0.1 s or longer take
    // the new speed whole.
    float k = std::min(1.0f, dt * 10);
    s.velocity = s.velocity + (now - s.velocity) * k;
  }
  // Recorded last and on frames without a drag too, so the next frame measures only the movement
  // made since this one.
  s.prevPosition = c->anchoredPosition;
  s.hasPrev = true;
}

}  // namespace eng::ui
