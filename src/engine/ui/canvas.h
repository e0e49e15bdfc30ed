// Canvases: screen-space layers the user interface is drawn on, scaled from the portrait
// reference screen; groups that fade or lock a whole panel; masks that clip a scroll strip.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object.h"
#include "engine/ui/rect_transform.h"

namespace eng {
class World;
}

namespace eng::ui {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

// A screen overlay. Its children are laid out in canvas units: the screen divided by the scale.
// Canvases are drawn by sort order (higher on top; equal orders: the one shown last on top) and
// touches go to the top-most one with something under the finger. A canvas nested in another is
// laid out and drawn as part of the outer one.
class Canvas final : public Component {
  NIMBRA_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  // 0 follows the width, 1 the height, in between blends the two.
  float matchWidthOrHeight = 0;
  // The scale of ConstantPixelSize.
  float scaleFactor = 1;
  // Off: touches pass through this canvas as if it were not there (decoration, a HUD).
  bool receivesTouches = true;
  // On: a touch anywhere on the screen stops at this canvas even where it has nothing to hit
  // (a modal layer).
  bool blocksAllTouches = false;

  float scaleFor(int screenWidth, int screenHeight) const;
  // With the world's current screen size.
  float currentScale() const;
  // The canvas's size in canvas units.
  Vec2 size() const;
  // Not inside another canvas.
  bool isRootCanvas() const;
  // Grows each time the canvas goes live: among equal sort orders the latest is on top.
  std::uint64_t shownOrder() const { return shownOrder_; }

 protected:
  void onLiveChanged(bool live) override;
  void onDestroyInWorld() override;

 private:
  std::uint64_t shownOrder_ = 0;
};

// Fades and locks a panel with everything inside it.
class CanvasGroup final : public Component {
  NIMBRA_COMPONENT(CanvasGroup)
 public:
  // The first one made registers the "alpha" channel for animation clips (a panel's fade).
  CanvasGroup();
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Clips everything inside it to its rectangle (the viewport of a scroll strip); touches outside
// the rectangle miss what it clips.
class RectMask2D final : public Component {
  NIMBRA_COMPONENT(RectMask2D)
};

// The live root canvases of a world in drawing order (bottom first).
std::vector<Canvas*> canvasesInDrawOrder(const World& world);

}  // namespace eng::ui
