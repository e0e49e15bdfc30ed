/*
 * Turns touches fed by code into frames of input, and lets the game read and consume the current
 * frame. The feeding calls only change each finger's pending phase; ScriptedInput::poll() reports
 * that phase once and then sets the next one. Input::poll() fetches the frame that the getters
 * read.
 */
#include "engine/input.h"

#include <algorithm>

namespace eng {

ScriptedInput::Finger* ScriptedInput::finger(int id) {
  for (auto& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

bool ScriptedInput::fingerDown(int id) const {
  return std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; });
}

void ScriptedInput::touchBegin(Vec2 pos, int id) {
  if (Finger* f = finger(id)) {
    // A second begin without an end: lift the old touch first, as a real screen would.
    f->pending = TouchPhase::Ended;
  }
  fingers_.push_back({id, pos, pos, TouchPhase::Began, false});
}

void ScriptedInput::touchMove(Vec2 pos, int id) {
  Finger* f = finger(id);
  if (!f) return touchBegin(pos, id);
  f->pos = pos;
  // An unreported begin must not be lost: begin at (10,10) and move to (14,10) before a poll, and
  // the frame shows Began at (14,10) with a delta of (4,0).
  if (f->pending != TouchPhase::Began) f->pending = TouchPhase::Moved;
}

void ScriptedInput::touchStay(int id) {
  if (Finger* f = finger(id); f && f->pending != TouchPhase::Began)
    f->pending = TouchPhase::Stationary;
}

void ScriptedInput::touchEnd(int id) {
  for (auto& f : fingers_)
    if (f.id == id && f.pending != TouchPhase::Began)
      f.pending = TouchPhase::Ended;
    else if (f.id == id)
      f.reported = true;  // end right after the begin is reported
}

void ScriptedInput::touchCancel(int id) {
  for (auto& f : fingers_)
    if (f.id == id) f.pending = TouchPhase::Canceled;
}

void ScriptedInput::poll(InputFrame& frame) {
  frame.touches.clear();
  std::vector<Finger> keep;
  for (auto& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.pos;
    t.deltaPosition = f.pos - f.lastReported;
    t.phase = f.pending;
    frame.touches.push_back(t);
    f.lastReported = f.pos;
    // A lifted or cancelled finger is reported this last time and then forgotten.
    if (f.pending == TouchPhase::Ended || f.pending == TouchPhase::Canceled) continue;
    // `reported` on a fresh touch means an end was asked for before the begin was seen.
    f.pending =
        (f.pending == TouchPhase::Began && f.reported) ? TouchPhase::Ended : TouchPhase::Stationary;
    f.reported = true;
    keep.push_back(f);
  }
  fingers_ = std::move(keep);
  frame.backPressed = back_;
  frame.typedText = std::move(text_);
  frame.droppedFiles = std::move(drops_);
  // A moved-from container has no promised content, so it is cleared explicitly, as is the text
  // below.
  drops_.clear();
  frame.quitRequested = quit_;
  back_ = false;
  text_.clear();
}

bool Input::takeBackKey() {
  // While input is held the key is left in the frame, where raw() still shows it.
  if (held_ || !frame_.backPressed) return false;
  frame_.backPressed = false;
  return true;
}

void Input::poll() {
  if (backend_) {
    backend_->poll(frame_);
  } else {
    frame_ = InputFrame{};
  }
}

}  // namespace eng
