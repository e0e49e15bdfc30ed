/*
 * Turns SDL events into touches, typed text, back key, dropped files and quit requests for a
 * scripted backend, which then reports them as one frame. Mouse and finger events share down, move
 * and up, and contacts_ maps each held press to the small finger id the game sees. A press adds an
 * entry, a release or cancel removes it, and moves without an entry are ignored. poll() drains the
 * queue before it asks the backend for the frame, so events just read are part of it.
 */
#include "engine/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace eng {

SdlInput::SdlInput(WindowToScreen toScreen) : toScreen_(std::move(toScreen)) {
  // An empty std::function throws when called; the identity mapping lets the other methods call
  // toScreen_ without a test.
  if (!toScreen_) toScreen_ = [](Vec2 p) { return p; };
}

// For the mouse sdlFinger is not compared, since there is one mouse contact at most. The pointer
// goes into contacts_, so an erase or push_back makes it stale.
SdlInput::Contact* SdlInput::contact(bool mouse, std::int64_t sdlFinger) {
  for (auto& c : contacts_)
    if (c.mouse == mouse && (mouse || c.sdlFinger == sdlFinger)) return &c;
  return nullptr;
}

void SdlInput::down(bool mouse, std::int64_t sdlFinger, Vec2 windowPoint) {
  if (Contact* c = contact(mouse, sdlFinger)) {
    // A second press without a release (a lost event): the old touch ends first.
    touches_.touchEnd(c->fingerId);
    contacts_.erase(contacts_.begin() + (c - contacts_.data()));
  }
  // The smallest id not held: the mouse alone is finger 0, as the first finger of a phone.
  int id = 0;
  // With ids 0 and 1 held and 0 released, the next press gets 0 again, and a third finger beside
  // both gets 2.
  while (std::any_of(contacts_.begin(), contacts_.end(),
                     [&](const Contact& c) { return c.fingerId == id; }))
    ++id;
  contacts_.push_back({mouse, sdlFinger, id});
  touches_.touchBegin(toScreen_(windowPoint), id);
}

void SdlInput::move(bool mouse, std::int64_t sdlFinger, Vec2 windowPoint) {
  // A mouse hovering with no button down has no contact, so its motion is not reported as a touch.
  if (Contact* c = contact(mouse, sdlFinger))
    touches_.touchMove(toScreen_(windowPoint), c->fingerId);
}

void SdlInput::up(bool mouse, std::int64_t sdlFinger, Vec2 windowPoint) {
  Contact* c = contact(mouse, sdlFinger);
  if (!c) return;
  // The move comes first so that the touch ends at the point of release, not at the last motion
  // event.
  touches_.touchMove(toScreen_(windowPoint), c->fingerId);
  touches_.touchEnd(c->fingerId);
  contacts_.erase(contacts_.begin() + (c - contacts_.data()));
}

void SdlInput::mouseDown(Vec2 p) {
  down(true, 0, p);
}
void SdlInput::mouseMove(Vec2 p) {
  move(true, 0, p);
}
void SdlInput::mouseUp(Vec2 p) {
  up(true, 0, p);
}
void SdlInput::fingerDown(std::int64_t f, Vec2 p) {
  down(false, f, p);
}
void SdlInput::fingerMove(std::int64_t f, Vec2 p) {
  move(false, f, p);
}
void SdlInput::fingerUp(std::int64_t f, Vec2 p) {
  up(false, f, p);
}

// With the contacts cleared, a release that arrives later finds no entry and does nothing.
void SdlInput::cancelAll() {
  for (auto& c : contacts_) touches_.touchCancel(c.fingerId);
  contacts_.clear();
}

namespace {
// Touch events carry positions as fractions of their window.
Vec2 fingerPoint(const SDL_TouchFingerEvent& e) {
  // If the window is gone the size stays 0 by 0 and the point becomes (0, 0).
  int w = 0, h = 0;
  if (SDL_Window* win = SDL_GetWindowFromID(e.windowID)) SDL_GetWindowSize(win, &w, &h);
  return {e.x * static_cast<float>(w), e.y * static_cast<float>(h)};
}
}  // namespace

void SdlInput::poll(InputFrame& frame) {
  // Without SDL's event subsystem the queue is left alone, but input fed in through the public
  // methods still reaches the frame below.
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          quit();
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) cancelAll();
          break;
        case SDL_MOUSEBUTTONDOWN:
          // SDL also turns touches into mouse events; those come in as fingers already.
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            mouseDown({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which != SDL_TOUCH_MOUSEID)
            mouseMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
          break;
        case SDL_MOUSEBUTTONUP:
          if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            mouseUp({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
          break;
        case SDL_FINGERDOWN:
          if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
            fingerDown(e.tfinger.fingerId, fingerPoint(e.tfinger));
          break;
        case SDL_FINGERMOTION:
          if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
            fingerMove(e.tfinger.fingerId, fingerPoint(e.tfinger));
          break;
        case SDL_FINGERUP:
          if (e.tfinger.touchId != SDL_MOUSE_TOUCHID)
            fingerUp(e.tfinger.fingerId, fingerPoint(e.tfinger));
          break;
        case SDL_KEYDOWN: {
          SDL_Scancode sc = e.key.keysym.scancode;
          // Editing keys reach the focused input field as typed text, held Backspace repeats.
          if (sc == SDL_SCANCODE_BACKSPACE) text("\b");
          // Backspace is handled above this test so that it repeats; Enter, back and the function
          // keys act once per press.
          if (e.key.repeat) break;
          if (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) text("\n");
          if (sc == SDL_SCANCODE_ESCAPE || sc == SDL_SCANCODE_AC_BACK) backKey();
          // The scancodes F1 to F12 are consecutive, so F12 gives 11 + 1 = 12.
          if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
            functionKey(sc - SDL_SCANCODE_F1 + 1);
          break;
        }
        case SDL_TEXTINPUT:
          text(e.text.text);
          break;
        case SDL_DROPFILE:
          if (e.drop.file) {
            // SDL hands over ownership of the path, so it is freed here, after dropFile has
            // received its own std::string made from it.
            dropFile(e.drop.file);
            SDL_free(e.drop.file);
          }
          break;
        default:
          break;
      }
    }
  }
  touches_.poll(frame);
}

}  // namespace eng
