/*
 * Turns anchors, pivots and sizes into screen positions by walking each live canvas from parent to
 * child. At each object the walk works out a rectangle and matrix, stores them on the
 * RectTransform, gathers group and mask state, runs the layout controllers, calls the visitor and
 * then goes down into the active children. Controllers only write anchors, sizes and positions,
 * and the walk picks those up when it reaches the children. A global pass number, raised before a
 * full layout, tells elements placed this time from stale ones. A single subtree can be laid out
 * again in between from the parent frame saved on its top element.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/world.h"

namespace eng::ui {

// ---------------------------------------------------------------- geometry

Rect Rect::intersect(const Rect& a, const Rect& b) {
  // The larger minimum and the smaller maximum bound the overlap. When the rectangles miss each
  // other on an axis, that axis collapses to zero length: spans 0..10 and 20..30 give lo 20 and hi
  // 10, and hi is raised to 20.
  Vec2 lo{std::max(a.x, b.x), std::max(a.y, b.y)};
  Vec2 hi{std::min(a.x + a.width, b.x + b.width), std::min(a.y + a.height, b.y + b.height)};
  if (hi.x < lo.x) hi.x = lo.x;
  if (hi.y < lo.y) hi.y = lo.y;
  return fromMinMax(lo, hi);
}

UiMatrix UiMatrix::trs(Vec3 p, Quat q, Vec3 s) {
  // The rotation formula below holds only for a unit quaternion; any other length would leak into
  // the scale.
  q = q.normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  float r[3][3] = {{1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy)},
                   {2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx)},
                   {2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy)}};
  UiMatrix out;
  float sc[3] = {s.x, s.y, s.z};
  // Each column is multiplied by its own scale factor, so scale acts along the element's own axes
  // before the rotation turns them.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = r[i][j] * sc[j];
  out.t = p;
  return out;
}

// The right-hand matrix acts first, so parent * child takes a point from the child's space through
// the parent's space to the screen. The child's translation is therefore turned and scaled by the
// parent.
UiMatrix UiMatrix::operator*(const UiMatrix& o) const {
  UiMatrix out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
  out.t = {m[0][0] * o.t.x + m[0][1] * o.t.y + m[0][2] * o.t.z + t.x,
           m[1][0] * o.t.x + m[1][1] * o.t.y + m[1][2] * o.t.z + t.y,
           m[2][0] * o.t.x + m[2][1] * o.t.y + m[2][2] * o.t.z + t.z};
  return out;
}

Vec2 UiMatrix::apply(Vec2 p) const {
  return {m[0][0] * p.x + m[0][1] * p.y + t.x, m[1][0] * p.x + m[1][1] * p.y + t.y};
}

Vec2 UiMatrix::applyVector(Vec2 v) const {
  return {m[0][0] * v.x + m[0][1] * v.y, m[1][0] * v.x + m[1][1] * v.y};
}

// Inverts only the upper-left 2x2 block, because points of the element lie in its z = 0 plane and
// the screen ignores depth. A determinant near zero means that the plane projects to a line or a
// point; local is then left untouched.
bool UiMatrix::inverseApplyVector(Vec2 v, Vec2& local) const {
  float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  if (std::fabs(det) < 1e-9f) return false;
  local = {(m[1][1] * v.x - m[0][1] * v.y) / det, (-m[1][0] * v.x + m[0][0] * v.y) / det};
  return true;
}

bool UiMatrix::inverseApply(Vec2 screen, Vec2& local) const {
  return inverseApplyVector(screen - Vec2{t.x, t.y}, local);
}

// Measures the projected columns, so an element tilted out of the screen plane reports a shorter
// axis than its real scale.
Vec2 UiMatrix::axisScale() const {
  return {std::hypot(m[0][0], m[1][0]), std::hypot(m[0][1], m[1][1])};
}

float UiMatrix::rotationDegrees() const {
  return wrapDegrees(std::atan2(m[1][0], m[0][0]) * RAD2DEG);
}

namespace detail {

std::array<Vec2, 4> cornersOf(const Rect& r, const UiMatrix& m) {
  return {m.apply({r.x, r.y}), m.apply({r.x, r.y + r.height}),
          m.apply({r.x + r.width, r.y + r.height}), m.apply({r.x + r.width, r.y})};
}

// Takes the cross product of each edge with the vector to the point. The point is inside when no
// two edges disagree on its side, which makes the winding irrelevant. Values within 1e-4 of zero
// take no side, so a point on an edge counts as inside.
bool quadContains(const std::array<Vec2, 4>& q, Vec2 p) {
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    Vec2 a = q[static_cast<std::size_t>(i)];
    Vec2 b = q[static_cast<std::size_t>((i + 1) % 4)];
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 1e-4f) pos = true;
    if (cross < -1e-4f) neg = true;
    if (pos && neg) return false;
  }
  // An element seen edge-on has no area: nothing lands on it.
  float area = (q[2].x - q[0].x) * (q[3].y - q[1].y) - (q[3].x - q[1].x) * (q[2].y - q[0].y);
  // The diagonals' cross product is twice the area. With scale 0 all corners coincide and each
  // cross product above is 0, so without this test such an element would contain every point.
  return std::fabs(area) > 1e-6f;
}

Rect boundsOf(const std::array<Vec2, 4>& q) {
  Vec2 lo = q[0], hi = q[0];
  for (const Vec2& c : q) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return Rect::fromMinMax(lo, hi);
}

}  // namespace detail

// ---------------------------------------------------------------- RectTransform

Vec2 RectTransform::offsetMin() const {
  return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

// Moves the lower-left corner and holds the upper-right one. With pivot 0.5, position 0 and size
// 100 the corner is at -50; setting -30 gives off 20, size 80 and position 10, and the upper-right
// corner stays at 50.
void RectTransform::setOffsetMin(Vec2 v) {
  Vec2 off = v - offsetMin();
  sizeDelta -= off;
  anchoredPosition += Vec2{off.x * (1 - pivot.x), off.y * (1 - pivot.y)};
}

Vec2 RectTransform::offsetMax() const {
  return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
}

// The mirror of setOffsetMin: the position shifts by the pivot's share of the growth, which keeps
// the lower-left corner where it was.
void RectTransform::setOffsetMax(Vec2 v) {
  Vec2 off = v - offsetMax();
  sizeDelta += off;
  anchoredPosition += Vec2{off.x * pivot.x, off.y * pivot.y};
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
  setAnchors({0, 0}, {1, 1});
  setOffsetMin({left, bottom});
  // The upper-right offset points outwards, so insets are negated. Insets of 10 on the left and 30
  // on the right leave sizeDelta.x at -40, that is, 40 less than the parent's width.
  setOffsetMax({-right, -top});
}

// Takes off the part of the size that the anchors already supply. For a parent 800 wide and
// anchors at 0.25 and 0.75, a size of 500 stores 500 - 400 = 100. Before the first layout the
// parent's size counts as zero.
void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
  Vec2 ps = parentFrame_.rect.size();
  if (axis == Axis::Horizontal)
    sizeDelta.x = size - ps.x * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - ps.y * (anchorMax.y - anchorMin.y);
}

Rect RectTransform::screenRect() const {
  return detail::boundsOf(corners_);
}

Vec2 RectTransform::screenCenter() const {
  return matrix_.apply(rect_.center());
}

bool RectTransform::containsScreenPoint(Vec2 screen) const {
  return detail::quadContains(corners_, screen);
}

bool RectTransform::laidOut() const {
  // Pass 0 means never placed; without that test a new element would count as laid out before the
  // first pass begins.
  return pass_ != 0 && pass_ == detail::currentPass();
}

// ---------------------------------------------------------------- fitters and groups

void AspectRatioFitter::apply(RectTransform& rt, Vec2 ps) const {
  if (aspectRatio <= 0 || !std::isfinite(aspectRatio)) return;
  Vec2 span = rt.anchorMax - rt.anchorMin;
  switch (aspectMode) {
    case AspectMode::None:
      return;
    case AspectMode::WidthControlsHeight: {
      // The real width is the anchor span plus sizeDelta. The height derived from it then loses
      // its own anchor span, since the layout adds that back.
      float width = span.x * ps.x + rt.sizeDelta.x;
      rt.sizeDelta.y = width / aspectRatio - span.y * ps.y;
      return;
    }
    case AspectMode::HeightControlsWidth: {
      float height = span.y * ps.y + rt.sizeDelta.y;
      rt.sizeDelta.x = height * aspectRatio - span.x * ps.x;
      return;
    }
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      rt.setAnchors({0, 0}, {1, 1});
      rt.anchoredPosition = {0, 0};
      rt.sizeDelta = {0, 0};
      // Fitting follows the parent's tighter side and enveloping the other one. For a 1000x500
      // parent and ratio 1, fit sets sizeDelta.x to -500 for a 500x500 element, while envelope
      // sets sizeDelta.y to 500 for 1000x1000.
      bool parentWider = ps.y * aspectRatio < ps.x;
      if (parentWider != (aspectMode == AspectMode::FitInParent))
        rt.sizeDelta.y = ps.x / aspectRatio - ps.y;
      else
        rt.sizeDelta.x = ps.y * aspectRatio - ps.x;
      return;
    }
  }
}

// Only active children with a RectTransform take a cell, in child order. Their fields are written
// here, and the walk turns them into positions right afterwards.
void GridLayoutGroup::controlLayout(Vec2 size) {
  std::vector<RectTransform*> kids;
  for (auto& c : object().children())
    if (c->activeSelf())
      if (auto* rt = c->getComponent<RectTransform>()) kids.push_back(rt);
  int n = static_cast<int>(kids.size());
  if (n == 0) return;
  auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };

  int countX = 1, countY = 1;
  if (constraint == GridConstraint::FixedColumnCount) {
    countX = std::max(1, constraintCount);
    countY = ceilDiv(n, countX);
  } else if (constraint == GridConstraint::FixedRowCount) {
    countY = std::max(1, constraintCount);
    countX = ceilDiv(n, countY);
  } else {
    auto fit = [](float avail, float cell, float gap) {
      // A cell and gap that add up to nothing would divide by zero; INT_MAX stands for no limit
      // and is clamped to the number of children later.
      if (cell + gap <= 0) return INT_MAX;
      // A row of k cells has k - 1 gaps, so one gap is added to the space first: 320 wide with
      // cells of 100 and gaps of 10 gives 330 / 110 = 3. The small extra keeps rounding from
      // losing an exact fit.
      return std::max(1, static_cast<int>(std::floor((avail + gap + 0.001f) / (cell + gap))));
    };
    countX = fit(size.x - padding.left - padding.right, cellSize.x, spacing.x);
    countY = fit(size.y - padding.top - padding.bottom, cellSize.y, spacing.y);
  }

  // The corner's value splits into two flags: the remainder is 1 for the right side, and the
  // quotient is 1 for the lower side.
  int cornerX = static_cast<int>(startCorner) % 2;
  int cornerY = static_cast<int>(startCorner) / 2;
  int perMainAxis, actualX, actualY;
  if (startAxis == GridAxis::Horizontal) {
    // Counts are cut to what the children can fill, so that alignment uses the occupied block:
    // five fixed columns with three children become three.
    perMainAxis = std::clamp(countX, 1, n);
    actualX = perMainAxis;
    actualY = std::clamp(countY, 1, ceilDiv(n, perMainAxis));
  } else {
    perMainAxis = std::clamp(countY, 1, n);
    actualY = perMainAxis;
    actualX = std::clamp(countX, 1, ceilDiv(n, perMainAxis));
  }

  Vec2 required{
      static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
      static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y};
  // The value is read as row * 3 + column, and each part becomes 0, 0.5 or 1 of the free space. A
  // value of 4 puts half of the space before the grid on both axes.
  int align = static_cast<int>(childAlignment);
  Vec2 start{padding.left + (size.x - required.x - padding.left - padding.right) *
                                static_cast<float>(align % 3) * 0.5f,
             padding.top + (size.y - required.y - padding.top - padding.bottom) *
                               static_cast<float>(align / 3) * 0.5f};

  for (int i = 0; i < n; ++i) {
    int px, py;
    if (startAxis == GridAxis::Horizontal) {
      px = i % perMainAxis;
      py = i / perMainAxis;
    } else {
      px = i / perMainAxis;
      py = i % perMainAxis;
    }
    // Starting from the right or lower side mirrors the index within the grid: of three columns, 0
    // becomes 2.
    if (cornerX == 1) px = actualX - 1 - px;
    if (cornerY == 1) py = actualY - 1 - py;
    RectTransform& rt = *kids[static_cast<std::size_t>(i)];
    // Cells are measured from the top-left corner, y downwards.
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.sizeDelta = cellSize;
    float x = start.x + (cellSize.x + spacing.x) * static_cast<float>(px);
    float y = start.y + (cellSize.y + spacing.y) * static_cast<float>(py);
    // The position is that of the pivot, so the pivot's share of the cell is added, and y turns
    // negative below the top anchor. With cells of 100, gaps of 10 and pivot 0.5, the second row
    // gives -110 - 50 = -160.
    rt.anchoredPosition = {x + cellSize.x * rt.pivot.x, -y - cellSize.y * (1 - rt.pivot.y)};
  }
}

// ---------------------------------------------------------------- the pass

namespace {
std::uint64_t g_pass = 0;
}

namespace detail {
void beginPass() {
  ++g_pass;
}
std::uint64_t currentPass() {
  return g_pass;
}
}  // namespace detail

// RectTransform names this struct as a friend, which lets the pass write its private results.
struct LayoutAccess {
  using Frame = RectTransform::Frame;

  // The element's rectangle in its parent, and its local position written to the Transform.
  static Rect place(RectTransform& rt, const Frame& parent, Transform& tr) {
    // Kept for layoutSubtree and setSizeWithCurrentAnchors. In a subtree layout, parent refers to
    // this very field, so the assignment changes nothing.
    rt.parentFrame_ = parent;
    Vec2 ps = parent.rect.size();
    // The fitter may change anchors, position and size, so it has to run before they are read
    // below.
    if (auto* fit = rt.object().getComponent<AspectRatioFitter>(); fit && fit->enabled())
      fit->apply(rt, ps);
    Vec3 cur = tr.localPosition();
    // A difference from the position last written here means that something else moved the
    // Transform. If 40 was written and x is now 55, anchoredPosition.x grows by 15. On the first
    // placement there is nothing to compare with, so the Transform's x and y are simply replaced.
    if (rt.written_ && (cur.x != rt.writtenLocal_.x || cur.y != rt.writtenLocal_.y))
      rt.anchoredPosition += Vec2{cur.x - rt.writtenLocal_.x, cur.y - rt.writtenLocal_.y};
    Vec2 span = rt.anchorMax - rt.anchorMin;
    Vec2 size{span.x * ps.x + rt.sizeDelta.x, span.y * ps.y + rt.sizeDelta.y};
    Vec2 lo = parent.rect.min();
    // The reference point lies between the anchors at the pivot's fraction. For a parent from -400
    // to 400, anchors 0 and 1 and pivot 0.25, it is -400 + 800 * 0.25 = -200.
    Vec2 ref{lo.x + ps.x * lerp(rt.anchorMin.x, rt.anchorMax.x, rt.pivot.x),
             lo.y + ps.y * lerp(rt.anchorMin.y, rt.anchorMax.y, rt.pivot.y)};
    Vec2 lp = ref + rt.anchoredPosition;
    Vec3 local{lp.x, lp.y, cur.z};
    if (!(local == cur)) tr.setLocalPosition(local);
    rt.written_ = true;
    // Remembered so that the next pass does not take this write for an outside move.
    rt.writtenLocal_ = local;
    return {-rt.pivot.x * size.x, -rt.pivot.y * size.y, size.x, size.y};
  }

  static void store(RectTransform& rt, const Rect& rect, const UiMatrix& m) {
    rt.rect_ = rect;
    rt.matrix_ = m;
    rt.corners_ = detail::cornersOf(rect, m);
    // Stamps the current pass, which is what makes laidOut() true. A subtree layout reuses the
    // number, so the elements outside it stay valid.
    rt.pass_ = g_pass;
  }

  // The walk state is passed by value: what a group or mask changes reaches this object and its
  // descendants, but not its siblings.
  static void walk(Object& o, Canvas& canvas, const Frame& parent, detail::WalkState st,
                   const detail::NodeVisitor* visitor, bool canvasRoot) {
    Transform& tr = o.transform();
    RectTransform* rt = o.getComponent<RectTransform>();
    Frame f;
    if (canvasRoot) {
      const Camera& cam = o.world().camera();
      float w = static_cast<float>(cam.screenWidth()), h = static_cast<float>(cam.screenHeight());
      float s = canvas.currentScale();
      // Canvas units are pixels divided by the scale, which must not be zero. A 1920x1080 screen
      // at scale 2 gives 960x540 units, and the corner at (-480, -270) lands on pixel (0, 0).
      Vec2 size{w / s, h / s};
      // The canvas's Transform places its children in screen pixels, so a UI object's world
      // position is where it is on the screen.
      Vec3 local{w * 0.5f, h * 0.5f, tr.localPosition().z};
      if (!(tr.localPosition() == local)) tr.setLocalPosition(local);
      if (!(tr.localScale() == Vec3{s, s, 1})) tr.setLocalScale({s, s, 1});
      if (!(tr.localRotation() == Quat{})) tr.setLocalRotation(Quat{});
      f.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
      f.matrix = UiMatrix::trs({w * 0.5f, h * 0.5f, 0}, Quat{}, {s, s, 1});
      if (rt) {
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta = size;
        rt->parentFrame_ = {};
      }
    } else {
      // place() must come before the matrix, because it writes the local position the matrix is
      // built from. An object without a RectTransform hands its parent's rectangle on to its
      // children, yet its own Transform still moves them.
      f.rect = rt ? place(*rt, parent, tr) : parent.rect;
      f.matrix =
          parent.matrix * UiMatrix::trs(tr.localPosition(), tr.localRotation(), tr.localScale());
    }
    if (rt) store(*rt, f.rect, f.matrix);

    for (auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (auto* g = dynamic_cast<CanvasGroup*>(c.get())) {
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
        st.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
        st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
        st.groupsInteractable = st.groupsInteractable && g->interactable;
      } else if (dynamic_cast<RectMask2D*>(c.get())) {
        // The clip is an upright screen rectangle, so a rotated mask clips to the box around its
        // corners.
        Rect r = detail::boundsOf(detail::cornersOf(f.rect, f.matrix));
        st.clip = st.clipped ? Rect::intersect(st.clip, r) : r;
        st.clipped = true;
      }
    }
    // Controllers run after the rectangle is known and before the children are placed, so their
    // changes count in this same walk. The list is read again by index at each step, so no
    // iterator is held across the call.
    for (std::size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      if (auto* lc = dynamic_cast<LayoutController*>(c); lc && c->enabled())
        lc->controlLayout(f.rect.size());
    }
    // The node refers to this call's local matrix and state, so a visitor that needs them later
    // must copy them.
    if (visitor) (*visitor)(detail::NodeInfo{o, canvas, f.rect, f.matrix, st});
    for (std::size_t i = 0; i < o.childCount(); ++i) {
      Object* ch = o.child(i);
      if (ch->activeSelf()) walk(*ch, canvas, f, st, visitor, false);
    }
  }

  static void relayout(RectTransform& rt) {
    Canvas* root = nullptr;
    // Keeps climbing after a match, so the outermost canvas wins and nested ones are laid out as
    // ordinary objects.
    for (Object* p = &rt.object(); p; p = p->parent())
      if (auto* c = p->getComponent<Canvas>()) root = c;
    if (!root || !root->isLive() || !rt.object().activeInHierarchy()) return;
    // The root's rectangle comes from the screen and not from a parent frame, so the whole canvas
    // is walked again.
    if (&root->object() == &rt.object()) return detail::walkCanvas(*root, nullptr);
    // Walk state only matters to visitors; a plain re-layout needs none.
    walk(rt.object(), *root, rt.parentFrame_, {}, nullptr, false);
  }
};

namespace detail {
void walkCanvas(Canvas& canvas, const NodeVisitor* visitor) {
  if (!canvas.isLive()) return;
  LayoutAccess::walk(canvas.object(), canvas, {}, {}, visitor, true);
}
}  // namespace detail

void layout(World& world) {
  // Must precede the walks, so that the elements they reach carry the new number and those left
  // out stop counting as laid out.
  detail::beginPass();
  for (Canvas* c : canvasesInDrawOrder(world)) detail::walkCanvas(*c, nullptr);
}

void layoutSubtree(RectTransform& rt) {
  LayoutAccess::relayout(rt);
}

}  // namespace eng::ui
