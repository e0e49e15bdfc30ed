/*
 * Keeps a pressed flag from pointer events and turns it, together with the interactable state,
 * into the tint colour. The flag is set only while the element can be used, and it is cleared on
 * release or when the element stops being live.
 */
#include "engine/ui/selectable.h"

#include "engine/ui/canvas.h"

namespace eng::ui {

bool Selectable::isInteractable() const {
  if (!interactable || !isLive()) return false;
  // The walk starts at the element's own object, so one enabled group there or above can refuse.
  for (const Object* o = &object(); o; o = o->parent())
    for (auto* g : o->getComponents<CanvasGroup>())
      if (g->enabled() && !g->interactable) return false;
  return true;
}

Graphic* Selectable::tintTarget() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return object().getComponent<Graphic>();
}

Color Selectable::currentTint() const {
  Color c = !isInteractable() ? colors.disabledColor
            : isPressed()     ? colors.pressedColor
                              : colors.normalColor;
  float k = colors.colorMultiplier;
  return {c.r * k, c.g * k, c.b * k, c.a * k};
}

void Selectable::onPointerDown(const PointerEvent&) {
  if (isInteractable()) pressed_.value = true;
}

void Selectable::onPointerUp(const PointerEvent&) {
  pressed_.value = false;
}

void Selectable::onLiveChanged(bool live) {
  if (!live) pressed_.value = false;
}

void Button::onPointerClick(const PointerEvent&) {
  if (isInteractable()) onClick.invoke();
}

}  // namespace eng::ui
