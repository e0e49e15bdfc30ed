/*
 * Lets a script press elements by name and type text, reporting a reason when it cannot. A click
 * finds the object, brings the layout up to date, picks a visible point and checks what a touch
 * there would hit, and only then sends a press and release to the event system. Typing goes
 * straight to the focused field.
 */
#include "engine/ui/ui.h"

#include <cstdio>

#include "engine/world.h"

namespace eng::ui {

namespace {
std::string quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

std::string point(Vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.0f, %.0f)", static_cast<double>(p.x),
                static_cast<double>(p.y));
  return buf;
}
}  // namespace

UiResult click(World& world, std::string_view name) {
  Object* o = world.find(name);
  if (!o) {
    if (world.findIncludingHidden(name)) return UiResult::fail(quoted(name) + " is hidden");
    return UiResult::fail("no object named " + quoted(name));
  }
  EventSystem* es = EventSystem::current(world);
  if (!es) return UiResult::fail("no event system is running to click " + quoted(name));
  // The rectangles read below must match the current state, so the layout comes first.
  layout(world);
  RectTransform* rt = o->getComponent<RectTransform>();
  if (!rt || !rt->laidOut()) return UiResult::fail(quoted(name) + " is not on a shown canvas");
  Component* target = findHandler(o, POINTER_PRESS | POINTER_CLICK);
  if (!target) return UiResult::fail(quoted(name) + " is not clickable");

  Vec2 c = rt->screenCenter();
  const Camera& cam = world.camera();
  const float sw = static_cast<float>(cam.screenWidth());
  const float sh = static_cast<float>(cam.screenHeight());
  if (c.x < 0 || c.y < 0 || c.x > sw || c.y > sh) {
    // Half a planet at the screen's edge is still a target a finger can hit: tap the middle of
    // the part that shows.
    const Rect shown = Rect::intersect(rt->screenRect(), Rect(0, 0, sw, sh));
    if (shown.width < 1 || shown.height < 1)
      return UiResult::fail(quoted(name) + " is off screen at " + point(c));
    c = shown.center();
  }
  // The ray goes through the whole world, so something drawn above the element is what gets
  // reported.
  UiHit hit = raycast(world, c);
  if (!hit.object) {
    if (hit.canvas)
      return UiResult::fail(quoted(name) + " is blocked by canvas " +
                            quoted(hit.canvas->object().name));
    return UiResult::fail(quoted(name) + " takes no touches at " + point(c));
  }
  // Handlers are compared, not objects: a label inside a button may be hit, as long as its nearest
  // handler is the same button.
  if (findHandler(hit.object, POINTER_PRESS | POINTER_CLICK) != target)
    return UiResult::fail(quoted(name) + " is covered by " + quoted(hit.object->name) + " at " +
                          point(c));
  if (auto* sel = dynamic_cast<Selectable*>(target); sel && !sel->isInteractable())
    return UiResult::fail(quoted(name) + " is not interactable");

  // Both events share one id and one point, so they form a complete press that leaves no pointer
  // held down.
  es->pointerDown(SCRIPTED_POINTER_ID, c);
  es->pointerUp(SCRIPTED_POINTER_ID, c);
  return {};
}

UiResult type(World& world, std::string_view text) {
  InputField* f = focusedInputField(world);
  if (!f) return UiResult::fail("no input field has the focus");
  if (!f->isInteractable())
    return UiResult::fail("input field " + quoted(f->object().name) + " is not interactable");
  f->processTypedText(text);
  return {};
}

InputField* focusedInputField(World& world) {
  EventSystem* es = EventSystem::current(world);
  return es ? es->focusedInputField() : nullptr;
}

}  // namespace eng::ui
