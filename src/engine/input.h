// Touches, the back key and typed text, read once per frame from an input backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// What a backend reports for one frame.
struct InputFrame {
  std::vector<Touch> touches;
  bool backPressed = false;
  std::string typedText;
  // Files dropped onto the window this frame (full paths, in the order they came).
  std::vector<std::string> droppedFiles;
  bool quitRequested = false;
};

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual void poll(InputFrame& frame) = 0;
};

// Touches fed by code: the script driver, tests and bots. A finger that went down stays down
// (stationary) every frame until it moves or lifts.
class ScriptedInput final : public InputBackend {
 public:
  void touchBegin(Vec2 pos, int finger = 0);
  void touchMove(Vec2 pos, int finger = 0);
  void touchStay(int finger = 0);
  void touchEnd(int finger = 0);
  void touchCancel(int finger = 0);
  void pressBack() { back_ = true; }
  void typeText(const std::string& text) { text_ += text; }
  void dropFile(const std::string& path) { drops_.push_back(path); }
  void requestQuit() { quit_ = true; }
  bool fingerDown(int finger = 0) const;
  void poll(InputFrame& frame) override;

 private:
  struct Finger {
    int id;
    Vec2 pos;
    Vec2 lastReported;
    TouchPhase pending;
    bool reported;
  };
  Finger* finger(int id);
  std::vector<Finger> fingers_;
  bool back_ = false;
  bool quit_ = false;
  std::string text_;
  std::vector<std::string> drops_;
};

class Input {
 public:
  int touchCount() const { return static_cast<int>(seen().touches.size()); }
  const Touch& getTouch(int i) const { return seen().touches.at(static_cast<std::size_t>(i)); }
  const std::vector<Touch>& touches() const { return seen().touches; }
  bool backKeyDown() const { return seen().backPressed; }
  // For a dialog lying over the screens: answers whether the back key was pressed this frame and
  // takes it, so the screens under the dialog read it unpressed for the rest of the frame.
  bool takeBackKey();
  const std::string& typedText() const { return seen().typedText; }
  const std::vector<std::string>& droppedFiles() const { return seen().droppedFiles; }
  bool quitRequested() const { return frame_.quitRequested; }

  // A screen of the platform's own (an advertisement) lies over the game while the input is
  // held: everybody reads an empty frame (no touches, no back key, no typed text) and the holder
  // reads what really came in through raw(). A quit request still goes through.
  void setHeld(bool held) { held_ = held; }
  bool held() const { return held_; }
  const InputFrame& raw() const { return frame_; }

  void setBackend(std::shared_ptr<InputBackend> backend) { backend_ = std::move(backend); }
  InputBackend* backend() const { return backend_.get(); }
  // Reads this frame's input from the backend.
  void poll();

 private:
  const InputFrame& seen() const { return held_ ? nothing_ : frame_; }

  std::shared_ptr<InputBackend> backend_;
  InputFrame frame_;
  InputFrame nothing_;
  bool held_ = false;
};

}  // namespace eng
