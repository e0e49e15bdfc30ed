/*
 * Flattens the live canvases of a world into a list of quads and texts, and turns quad items into
 * triangles. Collector is called for each node in drawing order and appends an item per visible
 * image or text; tints and carets are gathered on the side and applied once the walk is over,
 * because a control and the graphic it tints can be met in either order. buildQuadMesh works from
 * the finished items alone: it appends to the caller's vertex and index arrays and picks a plain,
 * sliced or partly filled shape.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/selectable.h"
#include "engine/world.h"

namespace eng::ui {

namespace {

// Channel by channel, so a white, opaque tint changes nothing.
Color mul(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The picture's proportions inside the rectangle, the spare room split by the pivot.
Rect preserveAspect(Rect r, Vec2 native, Vec2 pivot) {
  if (native.x <= 0 || native.y <= 0 || r.width <= 0 || r.height <= 0) return r;
  float pictureRatio = native.x / native.y;
  float rectRatio = r.width / r.height;
  // A 200 by 100 picture in a 100 by 100 rectangle has ratio 2 against 1: the height drops to 50,
  // and a pivot of 0.5 moves y up by 25.
  if (pictureRatio > rectRatio) {
    float old = r.height;
    r.height = r.width / pictureRatio;
    r.y += (old - r.height) * pivot.y;
  } else {
    float old = r.width;
    r.width = r.height * pictureRatio;
    r.x += (old - r.width) * pivot.x;
  }
  return r;
}

// sources runs parallel to out: sources[i] is the graphic that made out[i]. Whatever pushes to one
// must push to the other, or tints and carets land on the wrong items.
struct Collector {
  std::vector<UiDrawItem>& out;
  std::vector<const Graphic*> sources;
  std::unordered_map<const Graphic*, Color> tints;
  std::unordered_map<const Graphic*, bool> carets;
  bool caretOn = true;

  // Fills in what images and texts have in common. False means nothing would be seen, because the
  // item is fully transparent or outside its clip; the item may then be half filled and the
  // callers drop it.
  bool place(UiDrawItem& item, const detail::NodeInfo& n, const Rect& r, const Graphic& g) {
    item.object = &n.object;
    item.canvasSortOrder = n.canvas.sortingOrder;
    item.corners = detail::cornersOf(r, n.matrix);
    Vec2 scale = n.matrix.axisScale();
    item.pivot = n.matrix.apply({0, 0});
    // The rectangle is scaled about the pivot but not turned; the angle is kept apart in rotation.
    // With the pivot at x = 300, r.x = -50, width 100 and scale 2 it starts at 200 and is 200
    // wide.
    item.rect = {item.pivot.x + r.x * scale.x, item.pivot.y + r.y * scale.y, r.width * scale.x,
                 r.height * scale.y};
    item.rotation = n.matrix.rotationDegrees();
    item.color = g.color;
    item.color.a *= n.state.alpha;
    if (item.color.a <= 0) return false;
    item.clipped = n.state.clipped;
    item.clip = n.state.clip;
    if (item.clipped) {
      // The test uses the upright box around the corners, so a rotated item near the clip's edge
      // may be kept though none of it shows.
      Rect overlap = Rect::intersect(detail::boundsOf(item.corners), item.clip);
      if (overlap.width <= 0 || overlap.height <= 0) return false;
    }
    return true;
  }

  void image(const Image& img, const detail::NodeInfo& n) {
    bool filled = img.type == ImageType::Filled;
    float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
    if (filled && amount <= 0) return;
    bool sliced = false;
    SliceBorder uv, size;
    std::optional<Vec2> native;
    if (img.type == ImageType::Sliced && !img.border.empty()) native = img.nativeSize();
    if (native && native->x > 0 && native->y > 0) {
      // Borders wider than the picture itself are cut down to it.
      auto part = [](float a, float b, float whole) {
        // Borders of 30 and 30 on a picture 40 wide add up to 60, so both are scaled by 2/3 to 20.
        // Negative borders count as 0.
        float s = std::max(a, 0.0f) + std::max(b, 0.0f);
        float k = s > whole ? whole / s : 1.0f;
        return std::pair{std::max(a, 0.0f) * k, std::max(b, 0.0f) * k};
      };
      auto [l, r] = part(img.border.left, img.border.right, native->x);
      auto [b, t] = part(img.border.bottom, img.border.top, native->y);
      // The same border is kept in two measures: as a fraction of the picture for sampling, and as
      // a drawn size on screen. A left border of 20 on a picture 100 wide, with multiplier 2 and
      // scale 3, gives 0.2 and 20 / 2 * 3 = 30.
      uv = {l / native->x, b / native->y, r / native->x, t / native->y};
      float perUnit = img.pixelsPerUnitMultiplier > 0 ? 1 / img.pixelsPerUnitMultiplier : 1;
      Vec2 scale = n.matrix.axisScale();
      size = {l * perUnit * scale.x, b * perUnit * scale.y, r * perUnit * scale.x,
              t * perUnit * scale.y};
      sliced = true;
    }
    Rect r = n.rect;
    // A sliced picture is meant to stretch through its middle, so it keeps the full rectangle.
    if (img.preserveAspect && !sliced)
      if (auto native = img.nativeSize()) {
        RectTransform* rt = n.object.getComponent<RectTransform>();
        r = preserveAspect(r, *native, rt ? rt->pivot : Vec2{0.5f, 0.5f});
      }
    UiDrawItem item;
    item.kind = UiDrawKind::Quad;
    if (!place(item, n, r, img)) return;
    item.sprite = img.sprite;
    item.texture = img.texture;
    item.region = img.region;
    item.filled = filled;
    item.fillMethod = img.fillMethod;
    item.fillOrigin = img.fillOrigin;
    item.fillAmount = filled ? amount : 1;
    item.fillClockwise = img.fillClockwise;
    item.sliced = sliced;
    item.sliceUv = uv;
    item.sliceSize = size;
    out.push_back(std::move(item));
    sources.push_back(&img);
  }

  void text(const Text& t, const detail::NodeInfo& n) {
    UiDrawItem item;
    item.kind = UiDrawKind::Text;
    if (!place(item, n, n.rect, t)) return;
    item.text = t.text;
    item.font = t.font;
    // The size is resolved against the unscaled rectangle, in canvas units; pixelSize then applies
    // the vertical scale, so 40 at scale 1.5 is drawn at 60.
    item.fontSize = t.resolvedFontSize(n.rect.size());
    item.pixelSize = static_cast<float>(item.fontSize) * n.matrix.axisScale().y;
    item.alignment = t.alignment;
    item.wrap = t.wrap;
    item.lineSpacing = t.lineSpacing;
    out.push_back(std::move(item));
    sources.push_back(&t);
  }

  void node(const detail::NodeInfo& n) {
    for (auto& c : n.object.components()) {
      Component* comp = c.get();
      // Controls are handled before the enabled test below and go by isLive() instead. If two of
      // them tint the same graphic, the one met last wins.
      if (auto* sel = dynamic_cast<Selectable*>(comp); sel && sel->isLive()) {
        if (Graphic* g = sel->tintTarget()) tints[g] = sel->currentTint();
        if (auto* field = dynamic_cast<InputField*>(sel); field && field->isFocused())
          if (Text* label = field->textComponent.get()) carets[label] = caretOn;
      }
      if (!comp->enabled()) continue;
      if (auto* img = dynamic_cast<Image*>(comp))
        image(*img, n);
      else if (auto* t = dynamic_cast<Text*>(comp); t && !t->text.empty())
        text(*t, n);
    }
  }
};

}  // namespace

void collectDrawList(World& world, std::vector<UiDrawItem>& out) {
  // Clearing keeps the vector's capacity, so a caller that passes the same one each frame saves
  // allocations.
  out.clear();
  Collector col{out, {}, {}, {}, true};
  // The caret blinks about twice a second, in real time.
  col.caretOn = std::fmod(world.time().unscaledTime, 1.0) < 0.5;
  detail::NodeVisitor visit = [&col](const detail::NodeInfo& n) { col.node(n); };
  detail::beginPass();
  for (Canvas* c : canvasesInDrawOrder(world)) detail::walkCanvas(*c, &visit);
  // Indexes into out and sources must still agree here, so nothing may be erased from out before
  // this loop ends.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Graphic* g = col.sources[i];
    if (auto it = col.tints.find(g); it != col.tints.end())
      out[i].color = mul(out[i].color, it->second);
    if (auto it = col.carets.find(g); it != col.carets.end()) out[i].caret = it->second;
  }
  // place() saw the colour before the tint, so items that a tint made fully transparent are
  // removed now.
  std::erase_if(out, [](const UiDrawItem& item) { return item.color.a <= 0; });
}

std::vector<UiDrawItem> collectDrawList(World& world) {
  std::vector<UiDrawItem> out;
  collectDrawList(world, out);
  return out;
}

// ---------------------------------------------------------------- meshes

namespace {

// Point where a ray from the centre of the unit square leaves it, with 0 degrees to the right and
// angles growing anticlockwise. At 0 it gives (1, 0.5), at 45 (1, 1). The larger of the two
// components is at least about 0.7, so the division is sound.
Vec2 onSquareEdge(float degrees) {
  float a = degrees * DEG2RAD;
  Vec2 d{std::cos(a), std::sin(a)};
  float t = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
  return {0.5f + d.x * t, 0.5f + d.y * t};
}

// Nine quads: the corners at their own size, the edges stretched along them, the centre both
// ways. A rectangle too small for two opposite borders shares itself between them by their sizes.
void slicedMesh(const UiDrawItem& item, std::vector<UiVertex>& vertices,
                std::vector<int>& indices) {
  const Vec2 bl = item.corners[0], tl = item.corners[1], br = item.corners[3];
  // Lengths are measured along the item's own edges, so rotation does not matter. Flat items leave
  // here, before anything is divided by width or height.
  float width = (br - bl).length(), height = (tl - bl).length();
  if (width <= 0 || height <= 0) return;
  // Returns the four cut positions along one axis, first in the rectangle and then in the picture.
  // Borders of 30 and 30 on a length of 40 shrink to 20 each, giving 0, 0.5, 0.5, 1; the picture
  // cuts stay as they were, so the borders are squeezed rather than cropped.
  auto stops = [](float a, float b, float whole, float ua, float ub) {
    float s = a + b;
    if (s > whole) {
      a *= whole / s;
      b *= whole / s;
    }
    return std::pair{std::array<float, 4>{0, a / whole, 1 - b / whole, 1},
                     std::array<float, 4>{0, ua, 1 - ub, 1}};
  };
  const SliceBorder& px = item.sliceSize;
  const SliceBorder& uv = item.sliceUv;
  // Plain names, not structured bindings: clang before 16 cannot capture those in a lambda.
  const auto across = stops(px.left, px.right, width, uv.left, uv.right);
  const auto up = stops(px.bottom, px.top, height, uv.bottom, uv.top);
  const auto& xs = across.first;
  const auto& us = across.second;
  const auto& ys = up.first;
  const auto& vs = up.second;
  auto at = [&](int i, int j) {
    return UiVertex{bl + (br - bl) * xs[i] + (tl - bl) * ys[j], {us[i], vs[j]}};
  };
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Missing borders, or a middle used up by them, leave cells of no width or height, which get
      // no triangles.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
      int base = static_cast<int>(vertices.size());
      vertices.push_back(at(i, j));
      vertices.push_back(at(i, j + 1));
      vertices.push_back(at(i + 1, j + 1));
      vertices.push_back(at(i + 1, j));
      for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
}

}  // namespace

void buildQuadMesh(const UiDrawItem& item, std::vector<UiVertex>& vertices,
                   std::vector<int>& indices) {
  if (item.kind != UiDrawKind::Quad) return;
  const Vec2 bl = item.corners[0], tl = item.corners[1], br = item.corners[3];
  // One uv gives both the position and the texture coordinate, so a partial fill crops the picture
  // instead of squeezing it.
  auto at = [&](Vec2 uv) { return UiVertex{bl + (br - bl) * uv.x + (tl - bl) * uv.y, uv}; };
  // A fill takes precedence over slicing.
  if (item.sliced && !item.filled) return slicedMesh(item, vertices, indices);
  auto quad = [&](float u0, float v0, float u1, float v1) {
    // Indices count from the start of the shared array, so the meshes of several items can be
    // appended one after another.
    int base = static_cast<int>(vertices.size());
    vertices.push_back(at({u0, v0}));
    vertices.push_back(at({u0, v1}));
    vertices.push_back(at({u1, v1}));
    vertices.push_back(at({u1, v0}));
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
  };
  float f = item.filled ? std::clamp(item.fillAmount, 0.0f, 1.0f) : 1.0f;
  if (f <= 0) return;
  // A full fill is a plain quad whatever the method, which spares the radial case a sweep of 360
  // degrees.
  if (!item.filled || f >= 1) return quad(0, 0, 1, 1);

  switch (item.fillMethod) {
    case FillMethod::Horizontal:
      // At a fill of 0.25 from the right, u runs from 0.75 to 1.
      if (item.fillOrigin == static_cast<int>(OriginHorizontal::Right)) return quad(1 - f, 0, 1, 1);
      return quad(0, 0, f, 1);
    case FillMethod::Vertical:
      if (item.fillOrigin == static_cast<int>(OriginVertical::Top)) return quad(0, 1 - f, 1, 1);
      return quad(0, 0, 1, f);
    case FillMethod::Radial360:
      break;
  }
  static constexpr float START[] = {270, 0, 90, 180};  // bottom, right, top, left
  float start = START[std::clamp(item.fillOrigin, 0, 3)];
  float dir = item.fillClockwise ? -1.0f : 1.0f;
  float sweep = 360 * f;
  // Outline of the filled sector as pairs of angle travelled from the start and point on the edge.
  // A quarter filled clockwise from the bottom starts at 270 and sweeps 90 degrees: the rim is
  // (0.5, 0), the corner (0, 0) at 45, and (0, 0.5).
  std::vector<std::pair<float, Vec2>> rim{{0, onSquareEdge(start)}};
  for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
    float rel = wrapDegrees(dir > 0 ? corner - start : start - corner);
    // Both comparisons are strict because the start and end points are added separately; a corner
    // falling on either would make an empty triangle.
    if (rel > 0 && rel < sweep) rim.push_back({rel, onSquareEdge(corner)});
  }
  rim.push_back({sweep, onSquareEdge(start + dir * sweep)});
  // The corners were tried in order of absolute angle, which is not the order in which the sweep
  // meets them.
  std::sort(rim.begin(), rim.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int centre = static_cast<int>(vertices.size());
  vertices.push_back(at({0.5f, 0.5f}));
  for (auto& [rel, uv] : rim) vertices.push_back(at(uv));
  // A fan around the centre: rim point i sits at index centre + 1 + i, and n rim points make n - 1
  // triangles. The last point is not joined to the first, which leaves the unfilled part open.
  for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
    indices.push_back(centre);
    indices.push_back(centre + 1 + static_cast<int>(i));
    indices.push_back(centre + 2 + static_cast<int>(i));
  }
}

}  // namespace eng::ui
