// The layout pass that places every element of the live canvases on the screen, and the
// components that size or arrange elements during it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace eng {
class World;
}

namespace eng::ui {

class Canvas;

// A component that places or sizes things inside its object during the layout pass, after its
// own rectangle is known and before its children are placed.
class LayoutController {
 public:
  virtual ~LayoutController() = default;
  virtual void controlLayout(Vec2 ownSize) = 0;
};

enum class AspectMode {
  None,
  WidthControlsHeight,
  HeightControlsWidth,
  FitInParent,
  EnvelopeParent
};

// Keeps an element at a width-to-height ratio (a picture that must not be squashed on another
// screen shape). Fit and envelope take over the anchors and centre the element in its parent.
class AspectRatioFitter final : public Component {
  NIMBRA_COMPONENT(AspectRatioFitter)
 public:
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1;

  // Adjusts the rectangle for a parent of this size (the layout pass calls it).
  void apply(RectTransform& rt, Vec2 parentSize) const;
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// Places its active children in a grid of equal cells (their anchors go to the top-left corner
// and their size to the cell size).
class GridLayoutGroup final : public Component, public LayoutController {
  NIMBRA_COMPONENT(GridLayoutGroup)
 public:
  Padding padding;
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  GridCorner startCorner = GridCorner::UpperLeft;
  GridAxis startAxis = GridAxis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  GridConstraint constraint = GridConstraint::Flexible;
  int constraintCount = 2;

  // Arranges the children inside a rectangle of this size (the layout pass calls it).
  void controlLayout(Vec2 ownSize) override;
};

// Lays out every live canvas of the world (the event routing and the draw list run it first).
void layout(World& world);
// Lays out one element and what is inside it again, in its parent's last rectangle (after
// moving it between passes, e.g. a scroll strip's content).
void layoutSubtree(RectTransform& rt);

namespace detail {
// What the pass knows about each active object it visits.
struct WalkState {
  float alpha = 1;
  bool blocksRaycasts = true;
  bool groupsInteractable = true;
  bool clipped = false;
  Rect clip;  // screen pixels
};
struct NodeInfo {
  Object& object;
  Canvas& canvas;
  Rect rect;  // in the object's own space, canvas units
  const UiMatrix& matrix;
  const WalkState& state;
};
using NodeVisitor = std::function<void(const NodeInfo&)>;
// Lays out one root canvas and calls the visitor for it and every active object inside it, in
// hierarchy order (parents before children).
void walkCanvas(Canvas& canvas, const NodeVisitor* visitor);
// Starts a round of walks: elements not reached in it no longer count as laid out.
void beginPass();
std::uint64_t currentPass();
// Corners of a local rectangle on the screen: bottom-left, top-left, top-right, bottom-right.
std::array<Vec2, 4> cornersOf(const Rect& r, const UiMatrix& m);
// Point inside the convex quadrilateral (either winding).
bool quadContains(const std::array<Vec2, 4>& q, Vec2 p);
Rect boundsOf(const std::array<Vec2, 4>& q);
}  // namespace detail

}  // namespace eng::ui
