// What the renderer draws for the user interface: a flat list of quads and texts in screen
// pixels (origin bottom-left), in drawing order, with everything the layout and the element
// states decided already applied.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace eng {
class World;
}

namespace eng::ui {

enum class UiDrawKind { Quad, Text };

struct UiDrawItem {
  UiDrawKind kind = UiDrawKind::Quad;
  const Object* object = nullptr;  // the element drawn (screenshots, debugging)
  int canvasSortOrder = 0;

  // Exact corners on the screen: bottom-left, top-left, top-right, bottom-right. Turns about any
  // axis and preserveAspect are in them.
  std::array<Vec2, 4> corners{};
  // The same rectangle before its turn (scales applied), the point it turns about and the turn
  // about z in degrees counter-clockwise. Exact for turns about z only; use the corners otherwise.
  Rect rect;
  Vec2 pivot;
  float rotation = 0;
  // Colour, canvas group alpha and the pressed / disabled tint multiplied together.
  Color color;
  // Screen rectangle outside which nothing of this item shows.
  bool clipped = false;
  Rect clip;

  // --- quads ---
  // Sprite name or texture path; empty fills with the colour.
  std::string sprite;
  std::shared_ptr<const Texture> texture;
  IntRect region;
  bool filled = false;  // only a part is drawn: fillMethod, fillOrigin, fillAmount
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1;
  bool fillClockwise = true;
  // A 9-slice quad: its border as fractions of the region (uv) and in screen pixels along the
  // item's own sides; the mesh shrinks the screen sizes when the item is smaller than them.
  bool sliced = false;
  SliceBorder sliceUv;
  SliceBorder sliceSize;

  // --- texts ---
  std::string text;
  std::string font;
  int fontSize = 0;     // canvas units, after best fit
  float pixelSize = 0;  // the same on the screen
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1;
  bool caret = false;  // the text of the focused field: draw a caret after it
};

// Lays out the live canvases and lists what they draw: canvases by sort order, within a canvas
// the hierarchy order (a parent under its children), only active elements and enabled graphics;
// fully transparent, empty or clipped-away items are left out.
std::vector<UiDrawItem> collectDrawList(World& world);
void collectDrawList(World& world, std::vector<UiDrawItem>& out);

// Triangles of a quad item with its fill or its nine slices applied, appended to the vectors. uv
// runs 0..1 across the item's region, v upwards (texture row = region.y + (1 - v) * region.h).
struct UiVertex {
  Vec2 position;
  Vec2 uv;
};
void buildQuadMesh(const UiDrawItem& item, std::vector<UiVertex>& vertices,
                   std::vector<int>& indices);

}  // namespace eng::ui
