// A slider: a value between a minimum and a maximum, set by dragging along it, shown by a fill
// and a handle that follow the value.
#pragma once

#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace eng::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable, public LayoutController {
  NIMBRA_COMPONENT(Slider)
 public:
  // The fill spans from the start to the value; the handle sits at the value. Their parents are
  // the areas they move in (the handle's parent is the area a finger drags along).
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  UiEvent<float> onValueChanged;

  // Always within the limits (and whole when asked), even after they changed.
  float value() const;
  // Notifies only when the value really changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t);

  unsigned pointerEvents() const override { return POINTER_PRESS | POINTER_DRAG; }
  bool usesDragThreshold() const override { return false; }
  void onPointerDown(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  // Moves the fill and the handle to the value (the layout pass calls it).
  void controlLayout(Vec2 ownSize) override;

 private:
  float constrain(float v) const;
  void set(float v, bool notify);
  void updateFromPointer(Vec2 screen);
  RectTransform* dragArea() const;
  int axis() const;
  bool reversed() const;

  float value_ = 0;
  Fresh<Vec2> grabOffset_;
};

}  // namespace eng::ui
