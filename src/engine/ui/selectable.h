// What a finger can act on: the pointer events the routing delivers, and the interactive
// elements built on them (buttons here; sliders, input fields and scroll strips alongside).
#pragma once

#include "engine/object.h"
#include "engine/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_event.h"

namespace eng::ui {

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;       // screen pixels
  Vec2 pressPosition;  // where the finger went down
  Vec2 delta;          // since the last event of this pointer
};

// Which events a handler takes; the routing sends each kind to the nearest taker at or above
// the touched element.
enum PointerEventKinds : unsigned {
  POINTER_PRESS = 1u,  // down and up
  POINTER_CLICK = 2u,  // down and up on the same element
  POINTER_DRAG = 4u,   // begin, move, end
  POINTER_FOCUS = 8u,  // takes the keyboard focus when pressed (input fields)
};

// Mixed into components (buttons, sliders, the game's own behaviours) that react to fingers.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual unsigned pointerEvents() const = 0;
  // Off: a drag starts with the first movement instead of after the drag threshold.
  virtual bool usesDragThreshold() const { return true; }
  virtual void onPointerDown(const PointerEvent& /*e*/) {}
  virtual void onPointerUp(const PointerEvent& /*e*/) {}
  virtual void onPointerClick(const PointerEvent& /*e*/) {}
  virtual void onBeginDrag(const PointerEvent& /*e*/) {}
  virtual void onDrag(const PointerEvent& /*e*/) {}
  virtual void onEndDrag(const PointerEvent& /*e*/) {}
  // Focus (POINTER_FOCUS): gained on a press, lost when another press lands elsewhere.
  virtual void onSelect() {}
  virtual void onDeselect() {}
};

// The colour tint of an interactive element's graphic in each state.
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
  float colorMultiplier = 1;
};

// Base of the interactive elements: the interactable switch and the pressed / disabled tint.
class Selectable : public Component, public PointerHandler {
 public:
  bool interactable = true;
  ColorBlock colors;
  // The graphic tinted by the state; the object's own graphic when none is set.
  Ref<Graphic> targetGraphic;

  // Interactable, enabled, shown, and no canvas group above forbids it.
  bool isInteractable() const;
  bool isPressed() const { return pressed_.value; }
  Graphic* tintTarget() const;
  Color currentTint() const;

  void onPointerDown(const PointerEvent& e) override;
  void onPointerUp(const PointerEvent& e) override;

 protected:
  void onLiveChanged(bool live) override;

 private:
  Fresh<bool> pressed_;
};

class Button final : public Selectable {
  NIMBRA_COMPONENT(Button)
 public:
  UiEvent<> onClick;

  unsigned pointerEvents() const override { return POINTER_PRESS | POINTER_CLICK; }
  void onPointerClick(const PointerEvent& e) override;
};

}  // namespace eng::ui
