// The desktop's input, read from SDL's events: the mouse is finger 0, touch screens give their
// own fingers, Escape and the Android back button are the back key, typed text goes to input
// fields, and closing the window asks the game to quit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"

namespace eng {

class SdlInput final : public InputBackend {
 public:
  // Window points (SDL's window coordinates) to screen pixels with the origin at the
  // bottom-left; the desktop player passes the renderer's letterbox mapping.
  using WindowToScreen = std::function<Vec2(Vec2 windowPoint)>;

  explicit SdlInput(WindowToScreen toScreen);

  // Drains SDL's event queue, then reports the frame.
  void poll(InputFrame& frame) override;

  // Function keys F1..F12 (the player binds F12 to a screenshot); called during poll().
  void setFunctionKeyHandler(std::function<void(int number)> handler) {
    functionKeys_ = std::move(handler);
  }

  // What poll() makes of each event, in window points; public so that tests can drive them.
  void mouseDown(Vec2 windowPoint);
  void mouseMove(Vec2 windowPoint);
  void mouseUp(Vec2 windowPoint);
  void fingerDown(std::int64_t sdlFinger, Vec2 windowPoint);
  void fingerMove(std::int64_t sdlFinger, Vec2 windowPoint);
  void fingerUp(std::int64_t sdlFinger, Vec2 windowPoint);
  // Every finger down is canceled (the window lost the focus).
  void cancelAll();
  void backKey() { touches_.pressBack(); }
  void text(const std::string& utf8) { touches_.typeText(utf8); }
  void dropFile(const std::string& path) { touches_.dropFile(path); }
  void quit() { touches_.requestQuit(); }
  void functionKey(int number) {
    if (functionKeys_) functionKeys_(number);
  }

 private:
  struct Contact {
    bool mouse;
    std::int64_t sdlFinger;
    int fingerId;
  };
  Contact* contact(bool mouse, std::int64_t sdlFinger);
  void down(bool mouse, std::int64_t sdlFinger, Vec2 windowPoint);
  void move(bool mouse, std::int64_t sdlFinger, Vec2 windowPoint);
  void up(bool mouse, std::int64_t sdlFinger, Vec2 windowPoint);

  WindowToScreen toScreen_;
  std::function<void(int)> functionKeys_;
  // The per-frame phase bookkeeping is the scripted backend's: a finger that went down and up
  // between two frames is still seen beginning, then ending.
  ScriptedInput touches_;
  std::vector<Contact> contacts_;
};

}  // namespace eng
