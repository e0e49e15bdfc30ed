// The orthographic camera: half the screen height is `orthographicSize` world units, and the
// picture is letterboxed to keep the portrait reference aspect.
#pragma once

#include "engine/math.h"

namespace eng {

class Camera {
 public:
  float orthographicSize = 5.0f;
  Vec2 position{0, 0};
  Color background{0.02f, 0.02f, 0.08f, 1};

  // The screen in pixels (the window's drawable size, or the headless reference size).
  void setScreenSize(int width, int height) {
    screenW_ = width;
    screenH_ = height;
  }
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }
  float aspect() const { return static_cast<float>(screenW_) / static_cast<float>(screenH_); }
  // World units from the centre to the right and top edges of the screen.
  float halfWidth() const { return orthographicSize * aspect(); }
  float halfHeight() const { return orthographicSize; }

  // Screen pixels have their origin at the bottom-left.
  Vec2 screenToWorld(Vec2 px) const {
    float unitsPerPx = 2.0f * orthographicSize / static_cast<float>(screenH_);
    return {position.x + (px.x - screenW_ * 0.5f) * unitsPerPx,
            position.y + (px.y - screenH_ * 0.5f) * unitsPerPx};
  }
  Vec2 worldToScreen(Vec2 w) const {
    float pxPerUnit = static_cast<float>(screenH_) / (2.0f * orthographicSize);
    return {(w.x - position.x) * pxPerUnit + screenW_ * 0.5f,
            (w.y - position.y) * pxPerUnit + screenH_ * 0.5f};
  }

 private:
  int screenW_ = 1080;
  int screenH_ = 1920;
};

}  // namespace eng
