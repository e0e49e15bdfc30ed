// Rectangles of user interface elements: where each element sits inside its parent (anchors,
// pivot, position, size) and, once the layout pass has run, where it landed on the screen.
#pragma once

#include <array>
#include <cstdint>

#include "engine/object.h"

namespace eng::ui {

// An axis-aligned rectangle: x, y is the bottom-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr Vec2 min() const { return {x, y}; }
  constexpr Vec2 max() const { return {x + width, y + height}; }
  constexpr Vec2 size() const { return {width, height}; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
  static Rect fromMinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
  // The overlap of two rectangles (empty, with zero size, when they do not meet).
  static Rect intersect(const Rect& a, const Rect& b);
};

// Placement of an element on the screen: a 3D linear part and a translation. The screen is the
// z = 0 view of the result (the user interface is drawn without perspective).
struct UiMatrix {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 t{};

  static UiMatrix trs(Vec3 position, Quat rotation, Vec3 scale);
  UiMatrix operator*(const UiMatrix& o) const;
  // A point of the element's plane to screen pixels.
  Vec2 apply(Vec2 local) const;
  Vec2 applyVector(Vec2 v) const;
  // Screen pixels back to the element's plane; false when the element is seen edge-on.
  bool inverseApply(Vec2 screen, Vec2& local) const;
  bool inverseApplyVector(Vec2 v, Vec2& local) const;
  // Lengths of the element's x and y axes on the screen.
  Vec2 axisScale() const;
  // Turn of the element's x axis on the screen, degrees counter-clockwise.
  float rotationDegrees() const;
};

enum class Axis { Horizontal = 0, Vertical = 1 };

// The rectangle of a user interface element, in canvas units relative to its parent's rectangle.
// Rotation and scale come from the object's Transform; its local position is written by the
// layout pass. Moving the Transform (an animation, game code) moves the anchored position along.
class RectTransform final : public Component {
  NIMBRA_COMPONENT(RectTransform)
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  // The pivot's distance from the anchor reference point.
  Vec2 anchoredPosition{};
  // Size beyond the span of the anchors (the plain size when both anchors meet).
  Vec2 sizeDelta{100, 100};

  // The lower-left corner's offset from the lower-left anchor, and the upper-right one's.
  Vec2 offsetMin() const;
  void setOffsetMin(Vec2 v);
  Vec2 offsetMax() const;
  void setOffsetMax(Vec2 v);
  void setAnchors(Vec2 min, Vec2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent with the given insets (canvas units).
  void stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Size along an axis keeping the anchors (uses the parent's size from the last layout).
  void setSizeWithCurrentAnchors(Axis axis, float size);

  // --- results of the last layout pass ---
  // The rectangle in its own space (origin at the pivot), canvas units.
  const Rect& rect() const { return rect_; }
  // Corners on the screen in pixels: bottom-left, top-left, top-right, bottom-right.
  const std::array<Vec2, 4>& screenCorners() const { return corners_; }
  // The smallest screen rectangle around the corners.
  Rect screenRect() const;
  Vec2 screenCenter() const;
  const UiMatrix& screenMatrix() const { return matrix_; }
  // A screen point in this rectangle's space; false when seen edge-on.
  bool screenToLocal(Vec2 screen, Vec2& local) const { return matrix_.inverseApply(screen, local); }
  bool containsScreenPoint(Vec2 screen) const;
  // Placed by the latest layout pass, i.e. active under a live canvas.
  bool laidOut() const;

 private:
  friend struct LayoutAccess;
  struct Frame {
    Rect rect;
    UiMatrix matrix;
  };
  Rect rect_;
  UiMatrix matrix_;
  std::array<Vec2, 4> corners_{};
  Frame parentFrame_;
  std::uint64_t pass_ = 0;
  bool written_ = false;
  Vec3 writtenLocal_{};
};

}  // namespace eng::ui
