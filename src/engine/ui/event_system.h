// Routes touches to the user interface: each frame's touches go to the top-most canvas with
// something under the finger; presses, clicks, drags and the keyboard focus follow from there.
#pragma once

#include <vector>

#include "engine/behaviour.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace eng {
class World;
}

namespace eng::ui {

class Canvas;
class InputField;

// What a touch at a screen point lands on.
struct UiHit {
  Object* object = nullptr;  // the top-most touch target (a graphic with raycastTarget)
  Canvas* canvas = nullptr;  // its canvas, or a blocking canvas that stopped the touch
  explicit operator bool() const { return object != nullptr; }
};
UiHit raycast(World& world, Vec2 screen);
// A touch here would be taken by the user interface (the game's own touch handling skips it).
bool isPointerOverUi(World& world, Vec2 screen);
// The nearest component at or above `object` that takes any of these pointer event kinds.
Component* findHandler(Object* object, unsigned kinds);

// Put one in each scene that has a user interface: the first one live in the world does the
// routing, in its frame step; the others wait.
class EventSystem final : public Behaviour {
  NIMBRA_COMPONENT(EventSystem)
 public:
  // Screen pixels a finger moves before a press becomes a drag; a drag is never a click.
  float dragThreshold = 10;

  static EventSystem* current(World& world);

  void update() override;

  // One step of one pointer. The frame's touches come through here, and so do scripted clicks.
  void pointerDown(int pointerId, Vec2 screen);
  void pointerMove(int pointerId, Vec2 screen);
  void pointerUp(int pointerId, Vec2 screen);
  void pointerCancel(int pointerId);
  bool isPointerDown(int pointerId) const;

  // The component holding the keyboard focus (an input field) or none.
  Component* selected() const;
  void setSelected(Component* c);
  InputField* focusedInputField() const;

 protected:
  void onLiveChanged(bool live) override;
  void onDestroyInWorld() override;

 private:
  struct Pointer {
    int id = 0;
    Vec2 pressPosition;
    Vec2 lastPosition;
    Ref<Component> press;
    Ref<Component> drag;
    bool dragging = false;
    bool eligibleForClick = false;
  };
  Pointer* pointer(int id);
  void release(int pointerId, Vec2 screen, bool allowClick);

  Fresh<std::vector<Pointer>> pointers_;
  Fresh<Ref<Component>> selected_;
};

}  // namespace eng::ui
