// The engine's user interface in one include, and what the script driver uses to act on it:
// clicking an element by name the way a finger would, and typing into the focused field.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/canvas.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/slider.h"

namespace eng {
class World;
}

namespace eng::ui {

struct UiResult {
  bool ok = true;
  std::string error;
  explicit operator bool() const { return ok; }
  static UiResult fail(std::string why) { return {false, std::move(why)}; }
};

// The pointer id scripted clicks use; real fingers have ids from 0 up.
constexpr int SCRIPTED_POINTER_ID = -1;

// Presses and releases at the centre of the first active object with this name, through the
// same routing a finger goes through: what covers it takes the touch instead. Errors say why
// nothing was clicked (missing, hidden, not on a canvas, not clickable, covered, off screen, not
// interactable, no event system).
UiResult click(World& world, std::string_view name);
// Types into the focused input field ('\b' deletes, '\n' ends the edit); an error when no field
// has the focus.
UiResult type(World& world, std::string_view text);
// The field taking typed text now (the desktop keyboard turns text input on while there is one).
InputField* focusedInputField(World& world);

}  // namespace eng::ui
