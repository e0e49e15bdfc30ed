// A scroll strip: content larger than its viewport, moved by dragging, with optional inertia and
// elastic edges, reporting where it is (0 = start, 1 = end).
#pragma once

#include "engine/behaviour.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace eng::ui {

enum class MovementType { Unrestricted, Elastic, Clamped };

class ScrollRect final : public Behaviour, public PointerHandler {
  NIMBRA_COMPONENT(ScrollRect)
 public:
  // The content is a child of the viewport; the viewport is the strip's own rectangle when
  // none is set (put a RectMask2D on it to clip).
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = false;
  MovementType movementType = MovementType::Elastic;
  // Seconds the content takes to spring back inside after an over-drag.
  float elasticity = 0.1f;
  bool inertia = true;
  // Part of the speed kept after one second of gliding.
  float decelerationRate = 0.135f;
  // The normalized position, whenever the content moved.
  UiEvent<Vec2> onValueChanged;

  Vec2 normalizedPosition();
  void setNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition();
  void setHorizontalNormalizedPosition(float x);
  float verticalNormalizedPosition();
  void setVerticalNormalizedPosition(float y);
  // Canvas units per second.
  Vec2 velocity() const { return state_->velocity; }
  void stopMovement() { state_->velocity = {}; }
  bool isDragging() const { return state_->dragging; }

  unsigned pointerEvents() const override { return POINTER_DRAG; }
  void onBeginDrag(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onEndDrag(const PointerEvent& e) override;

  // Inertia and the elastic return, in real time (they go on while the game is paused).
  void update() override;

 protected:
  void onDisable() override;

 private:
  struct Bounds {
    Vec2 min, max;
    Vec2 size() const { return max - min; }
  };
  struct State {
    bool dragging = false;
    Vec2 pointerStart;
    Vec2 contentStart;
    Vec2 velocity;
    Vec2 prevPosition;
    bool hasPrev = false;
  };
  RectTransform* view() const;
  // Both in the viewport's space; false until they have been laid out.
  bool bounds(Bounds& viewB, Bounds& contentB) const;
  Vec2 calculateOffset(Vec2 delta) const;
  void setContentPosition(Vec2 p);
  void setAxis(int axis, float value);
  float axisPosition(int axis);

  Fresh<State> state_;
};

}  // namespace eng::ui
