// The user interface: layout on different screens, touch routing between canvases, the
// interactive elements, the driver's click and type helpers, and the draw list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/ui/ui.h"
#include "engine/ui/utf8.h"
#include "engine/world.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Tolerance in screen pixels. Scales such as 2/3 have no exact float value, so rectangles are
// compared to within a fiftieth of a pixel.
constexpr float EPS = 0.02f;

// Compares the four numbers one by one, so a failure names the side that is off; `what` tells
// which table row it came from.
void expectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, EPS) << what;
  EXPECT_NEAR(got.y, want.y, EPS) << what;
  EXPECT_NEAR(got.width, want.width, EPS) << what;
  EXPECT_NEAR(got.height, want.height, EPS) << what;
}

// A world with one loaded scene, scripted touches and (unless asked otherwise) an event system.
struct UiScene {
  World world;
  std::shared_ptr<ScriptedInput> input = std::make_shared<ScriptedInput>();
  Scene* scene = nullptr;

  // The order matters: input and screen size are in place before the first step, that step lets
  // the asynchronous load finish so the scene can be looked up, and the last step runs a frame
  // with the event system already there.
  explicit UiScene(int width = 1080, int height = 1920, bool withEventSystem = true) {
    world.input().setBackend(input);
    world.camera().setScreenSize(width, height);
    world.registerScene(0, "ui", [](Scene&) {});
    world.loadSceneAsync(0);
    world.step();
    scene = world.sceneByBuildIndex(0);
    if (withEventSystem) scene->createObject("EventSystem").addComponent<EventSystem>();
    world.step();
  }

  // Canvases with equal `order` stack by creation, the later one on top, so the order of calls in
  // a test is part of its setup.
  Object& canvas(const std::string& name, int order = 0) {
    Object& o = scene->createObject(name);
    o.addComponent<RectTransform>();
    o.addComponent<Canvas>().sortingOrder = order;
    return o;
  }
  // Anchored at the parent's centre, `pos` from it.
  RectTransform& rect(Object& parent, const std::string& name, Vec2 pos, Vec2 size) {
    Object& o = scene->createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    // A new rect has both anchors at the parent's centre, so the position counts from there and
    // `sizeDelta` is the plain size. Tests that change the anchors afterwards give these two
    // numbers another meaning.
    rt.anchoredPosition = pos;
    rt.sizeDelta = size;
    return rt;
  }
  Image& image(Object& parent, const std::string& name, Vec2 pos, Vec2 size) {
    return rect(parent, name, pos, size).object().addComponent<Image>();
  }
  Image& fullScreenImage(Object& parent, const std::string& name) {
    // With zero position and size, stretching the anchors leaves no margin, so the image covers
    // its whole parent.
    auto& rt = rect(parent, name, {}, {});
    rt.stretch();
    return rt.object().addComponent<Image>();
  }
  Button& button(Object& parent, const std::string& name, Vec2 pos, Vec2 size, int& clicks) {
    Image& img = image(parent, name, pos, size);
    auto& b = img.object().addComponent<Button>();
    // The listener keeps a reference to the caller's counter, so the counter must live as long as
    // the button can still be clicked.
    b.onClick.addListener([&clicks] { ++clicks; });
    return b;
  }

  // Each of press, move and release runs one frame, so the event system sees the phases separately
  // and a test can look at the state between them.
  void press(Vec2 p) {
    input->touchBegin(p);
    world.step();
  }
  void move(Vec2 p) {
    input->touchMove(p);
    world.step();
  }
  void release() {
    input->touchEnd();
    world.step();
  }
  // Takes two frames: the press is handled in the first and the click, if there is one, comes with
  // the release in the second.
  void tap(Vec2 p) {
    press(p);
    release();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.step();
  }
};

// Screen centre of the reference screen.
constexpr Vec2 MID{540, 960};

}  // namespace

// ---------------------------------------------------------------- layout

TEST(UiLayout, CanvasScaleFollowsTheScreen) {
  // The wanted scales come from the 1080x1920 reference. A 720x1600 screen gives 720/1080 = 2/3 by
  // width and 1600/1920 = 5/6 by height; weight 0 takes the width's, weight 1 the height's, and
  // halfway gives sqrt(2/3 * 5/6) = 0.745356. Expand takes the smaller of the two and Shrink the
  // larger.
  struct Case {
    int w, h;
    ScaleMode mode;
    ScreenMatchMode match;
    float matchWeight;
    float want;
  };
  const Case cases[] = {
      {1080, 1920, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
      {540, 960, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 0.5f},
      {720, 1600, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0, 2 / 3.f},
      {720, 1600, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 1, 5 / 6.f},
      // Halfway blends in log space: the geometric mean.
      {720, 1600, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::MatchWidthOrHeight, 0.5f,
       0.745356f},
      {720, 1600, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Expand, 0, 2 / 3.f},
      {720, 1600, ScaleMode::ScaleWithScreenSize, ScreenMatchMode::Shrink, 0, 5 / 6.f},
      {720, 1600, ScaleMode::ConstantPixelSize, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
  };
  for (const Case& c : cases) {
    // The canvas stands alone, without a world: the scale follows from its settings and the size
    // passed in, so no layout has to run first.
    Canvas canvas;
    canvas.scaleMode = c.mode;
    canvas.screenMatchMode = c.match;
    canvas.matchWidthOrHeight = c.matchWeight;
    EXPECT_NEAR(canvas.scaleFor(c.w, c.h), c.want, 1e-4f)
        << c.w << "x" << c.h << " mode " << static_cast<int>(c.mode) << " match "
        << static_cast<int>(c.match) << " weight " << c.matchWeight;
  }
}

TEST(UiLayout, AnchorsPivotsAndOffsetsOnTwoScreens) {
  // A row is described either by position and size or, with `useOffsets`, by the distances of its
  // corners from the anchors. The rectangles are in screen pixels from the bottom-left.
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    bool useOffsets;
    Vec2 offsetMin, offsetMax;
    Rect onReference;  // 1080x1920: scale 1, canvas 1080x1920
    Rect onTaller;     // 720x1600 matching the width: scale 2/3, canvas 1080x2400
  };
  // The taller screen is scaled by its width, 720/1080, which makes the canvas 1600 / (2/3) = 2400
  // units high. Things anchored above the bottom therefore move: the centred row starts at 2400/2
  // - 50 = 1150 units instead of 910.
  const float k = 2 / 3.f;
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {200, 100},
       false,
       {},
       {},
       {440, 910, 200, 100},
       {440 * k, 1150 * k, 200 * k, 100 * k}},
      {"top-left corner, pivot top-left",
       {0, 1},
       {0, 1},
       {0, 1},
       {20, -30},
       {100, 50},
       false,
       {},
       {},
       {20, 1840, 100, 50},
       {20 * k, 2320 * k, 100 * k, 50 * k}},
      {"right edge, pivot bottom-right",
       {1, 0.5f},
       {1, 0.5f},
       {1, 0},
       {-10, 0},
       {200, 100},
       false,
       {},
       {},
       {870, 960, 200, 100},
       {870 * k, 1200 * k, 200 * k, 100 * k}},
      {"stretched with offsets",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {},
       {},
       true,
       {10, 20},
       {-30, -40},
       {10, 20, 1040, 1860},
       {10 * k, 20 * k, 1040 * k, 2340 * k}},
      {"bottom strip stretched across",
       {0, 0},
       {1, 0},
       {0.5f, 0},
       {0, 100},
       {-100, 200},
       false,
       {},
       {},
       {50, 100, 980, 200},
       {50 * k, 100 * k, 980 * k, 200 * k}},
  };
  for (int screen = 0; screen < 2; ++screen) {
    UiScene ui(screen == 0 ? 1080 : 720, screen == 0 ? 1920 : 1600);
    Object& canvas = ui.canvas("Canvas");
    std::vector<RectTransform*> rts;
    for (const Case& c : cases) {
      RectTransform& rt = ui.rect(canvas, c.what, c.anchoredPosition, c.sizeDelta);
      // For the right edge row the anchor is (1080, 960) on the reference screen. The position
      // moves the pivot to x 1070, and as the pivot is the rectangle's bottom-right corner, the
      // 200 wide rectangle begins at 870.
      rt.setAnchors(c.anchorMin, c.anchorMax);
      rt.pivot = c.pivot;
      if (c.useOffsets) {
        // Offsets are measured from the anchors, so they are set once anchors and pivot hold. Here
        // they leave 1080 - 10 - 30 = 1040 by 1920 - 20 - 40 = 1860.
        rt.setOffsetMin(c.offsetMin);
        rt.setOffsetMax(c.offsetMax);
      }
      rts.push_back(&rt);
    }
    // Computes the rectangles without running a frame; `screenRect()` is read after it.
    layout(ui.world);
    for (std::size_t i = 0; i < rts.size(); ++i) {
      const Case& c = cases[i];
      expectRect(rts[i]->screenRect(), screen == 0 ? c.onReference : c.onTaller,
                 std::string(c.what) + (screen == 0 ? " on 1080x1920" : " on 720x1600"));
      if (c.useOffsets) {
        // Offsets read back must be the canvas units that were set, on the scaled screen too, not
        // screen pixels.
        EXPECT_NEAR(rts[i]->offsetMin().x, c.offsetMin.x, EPS) << c.what;
        EXPECT_NEAR(rts[i]->offsetMax().y, c.offsetMax.y, EPS) << c.what;
      }
    }
  }
}

TEST(UiLayout, NestedRectsTurnsScalesAndTransformMoves) {
  UiScene ui;
  Object& canvas = ui.canvas("Canvas");
  RectTransform& panel = ui.rect(canvas, "Panel", {0, 0}, {400, 400});
  RectTransform& child = ui.rect(panel.object(), "Child", {}, {100, 50});
  // Top-right corner of the panel, inset by 10.
  child.setAnchors({1, 1}, {1, 1});
  // The pivot is the child's own top-right corner. The panel's corner is at (740, 1160), the inset
  // moves the pivot to (730, 1150), and the 100x50 child reaches left and down from it to (630,
  // 1100).
  child.pivot = {1, 1};
  child.anchoredPosition = {-10, -10};
  layout(ui.world);
  expectRect(child.screenRect(), {630, 1100, 100, 50}, "child in the panel's corner");

  // The panel's Transform turns and scales everything inside it.
  panel.transform().setLocalEulerAngles({0, 0, 90});
  panel.transform().setLocalScale({2, 2, 1});
  layout(ui.world);
  expectRect(panel.screenRect(), {140, 560, 800, 800}, "turned, doubled panel");
  // Its pivot, (190, 190) from the centre, doubled and turned by 90 degrees: (-380, 380).
  expectRect(child.screenRect(), {160, 1140, 100, 200}, "child follows the turn");

  // Moving the Transform (as an animation would) moves the anchored position with it.
  panel.transform().setLocalEulerAngles({0, 0, 0});
  panel.transform().setLocalScale({1, 1, 1});
  layout(ui.world);
  // The layout just before this brings the Transform up to date, so the move starts from the
  // settled position and adds exactly (50, -20).
  Vec3 p = panel.transform().localPosition();
  panel.transform().setLocalPosition({p.x + 50, p.y - 20, p.z});
  // This layout has to take the changed Transform over into `anchoredPosition`. If it wrote the
  // old anchored position back instead, an animation of the Transform would be undone.
  layout(ui.world);
  EXPECT_NEAR(panel.anchoredPosition.x, 50, EPS);
  EXPECT_NEAR(panel.anchoredPosition.y, -20, EPS);
  expectRect(panel.screenRect(), {390, 740, 400, 400}, "moved through its Transform");
  // A UI object's world position is its pivot on the screen.
  Vec3 world = panel.transform().position();
  EXPECT_NEAR(world.x, 590, EPS);
  EXPECT_NEAR(world.y, 940, EPS);
}

TEST(UiLayout, AspectRatioFitterModes) {
  // The start size counts in the last two rows, where one side is kept and the other derived:
  // width 300 at ratio 1.5 gives height 200, height 100 at ratio 3 gives width 300. The parent
  // modes replace both sides, so their 10x10 start must leave no trace.
  struct Case {
    const char* what;
    AspectMode mode;
    float ratio;
    Vec2 startSize;
    Vec2 wantSize;
  };
  // The parent is 1000x500.
  const Case cases[] = {
      {"fit, square", AspectMode::FitInParent, 1, {10, 10}, {500, 500}},
      {"fit, wide", AspectMode::FitInParent, 4, {10, 10}, {1000, 250}},
      {"envelope, square", AspectMode::EnvelopeParent, 1, {10, 10}, {1000, 1000}},
      {"envelope, tall", AspectMode::EnvelopeParent, 0.5f, {10, 10}, {1000, 2000}},
      {"width controls height", AspectMode::WidthControlsHeight, 1.5f, {300, 10}, {300, 200}},
      {"height controls width", AspectMode::HeightControlsWidth, 3, {10, 100}, {300, 100}},
  };
  for (const Case& c : cases) {
    UiScene ui;
    Object& canvas = ui.canvas("Canvas");
    RectTransform& parent = ui.rect(canvas, "Parent", {}, {1000, 500});
    RectTransform& rt = ui.rect(parent.object(), "Picture", {}, c.startSize);
    auto& fit = rt.object().addComponent<AspectRatioFitter>();
    fit.aspectMode = c.mode;
    // The ratio is width over height. Enveloping the 1000 wide parent at 0.5 needs a height of
    // 1000 / 0.5 = 2000, well past the parent's 500.
    fit.aspectRatio = c.ratio;
    layout(ui.world);
    Rect r = rt.screenRect();
    EXPECT_NEAR(r.width, c.wantSize.x, EPS) << c.what;
    EXPECT_NEAR(r.height, c.wantSize.y, EPS) << c.what;
    // The fitted picture stays centred on the parent, also when it is larger than the parent.
    EXPECT_NEAR(r.center().x, MID.x, EPS) << c.what;
    EXPECT_NEAR(r.center().y, MID.y, EPS) << c.what;
  }
}

TEST(UiLayout, GridPlacesChildren) {
  struct Case {
    // With 100x50 cells and gaps of 10 and 20, columns are 110 apart and rows 70, counted from the
    // padding (5, 7). Five cells in three columns need two rows, so filling by columns puts 2, 2
    // and 1 in them. The single row runs past the grid's 400 width rather than wrapping.
    const char* what;
    GridCorner corner;
    GridAxis axis;
    GridConstraint constraint;
    int count;
    TextAnchor alignment;
    std::vector<Vec2> want;  // each cell's top-left from the grid's top-left, y downwards
  };
  const Case cases[] = {
      {"three columns, rows first",
       GridCorner::UpperLeft,
       GridAxis::Horizontal,
       GridConstraint::FixedColumnCount,
       3,
       TextAnchor::UpperLeft,
       {{5, 7}, {115, 7}, {225, 7}, {5, 77}, {115, 77}}},
      {"three columns, columns first",
       GridCorner::UpperLeft,
       GridAxis::Vertical,
       GridConstraint::FixedColumnCount,
       3,
       TextAnchor::UpperLeft,
       {{5, 7}, {5, 77}, {115, 7}, {115, 77}, {225, 7}}},
      {"from the lower right",
       GridCorner::LowerRight,
       GridAxis::Horizontal,
       GridConstraint::FixedColumnCount,
       3,
       TextAnchor::UpperLeft,
       {{225, 77}, {115, 77}, {5, 77}, {225, 7}, {115, 7}}},
      {"one row",
       GridCorner::UpperLeft,
       GridAxis::Horizontal,
       GridConstraint::FixedRowCount,
       1,
       TextAnchor::UpperLeft,
       {{5, 7}, {115, 7}, {225, 7}, {335, 7}, {445, 7}}},
      // 400 wide fits three cells; the block is centred in what the padding leaves.
      {"flexible, centred",
       GridCorner::UpperLeft,
       GridAxis::Horizontal,
       GridConstraint::Flexible,
       0,
       TextAnchor::MiddleCenter,
       {{42.5f, 93.5f}, {152.5f, 93.5f}, {262.5f, 93.5f}, {42.5f, 163.5f}, {152.5f, 163.5f}}},
  };
  for (const Case& c : cases) {
    UiScene ui;
    Object& canvas = ui.canvas("Canvas");
    RectTransform& grid = ui.rect(canvas, "Grid", {100, -100}, {400, 300});
    // Anchor and pivot at the top-left make (100, -100) the grid's top-left corner, which is (100,
    // 1820) on the screen.
    grid.setAnchors({0, 1}, {0, 1});
    grid.pivot = {0, 1};
    auto& g = grid.object().addComponent<GridLayoutGroup>();
    g.cellSize = {100, 50};
    g.spacing = {10, 20};
    // The centred row shows how padding and alignment combine: 400 - 5 leaves 395 for a 320 wide
    // block, so the cells start at 5 + 75/2 = 42.5; downwards 300 - 7 leaves 293 for 120, giving 7
    // + 173/2 = 93.5.
    g.padding.left = 5;
    g.padding.top = 7;
    g.startCorner = c.corner;
    g.startAxis = c.axis;
    g.constraint = c.constraint;
    g.constraintCount = c.count;
    g.childAlignment = c.alignment;
    std::vector<RectTransform*> cells;
    // The cells start as 1x1, so the 100x50 checked below can come from the grid alone.
    for (int i = 0; i < 5; ++i)
      cells.push_back(&ui.rect(grid.object(), "Cell" + std::to_string(i), {}, {1, 1}));
    layout(ui.world);
    const Vec2 top{100, 1820};
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Screen y grows upwards while the table counts down from the grid's top, hence the
      // subtraction from the cell's upper edge.
      Rect r = cells[i]->screenRect();
      EXPECT_NEAR(r.x - top.x, c.want[i].x, EPS) << c.what << " cell " << i;
      EXPECT_NEAR(top.y - (r.y + r.height), c.want[i].y, EPS) << c.what << " cell " << i;
      EXPECT_NEAR(r.width, 100, EPS);
      EXPECT_NEAR(r.height, 50, EPS);
    }
    // A hidden child leaves no gap.
    if (c.constraint == GridConstraint::FixedColumnCount && c.axis == GridAxis::Horizontal &&
        c.corner == GridCorner::UpperLeft) {
      // With the second cell hidden the third moves into its slot, from x 225 to x 115.
      cells[1]->object().setActive(false);
      layout(ui.world);
      EXPECT_NEAR(cells[2]->screenRect().x - top.x, 115, EPS) << c.what;
    }
  }
}

// ---------------------------------------------------------------- routing

TEST(UiRouting, TouchesGoToTheTopMostCanvas) {
  // One setup for the whole table: a button on the first canvas and a full-screen panel on the
  // second. A row changes the orders or one property and says whether the touch at the centre
  // still gets through to the button.
  struct Case {
    const char* what;
    int lowerOrder, upperOrder;
    // Adjusts the upper canvas and its full-screen panel.
    std::function<void(Canvas& upper, Image& panel)> tweak;
    int wantClicks;
  };
  const Case cases[] = {
      {"a panel on the upper canvas covers the button", 0, 5, [](Canvas&, Image&) {}, 0},
      {"the panel hidden lets the touch through", 0, 5,
       [](Canvas&, Image& p) { p.object().setActive(false); }, 1},
      {"the upper canvas hidden", 0, 5, [](Canvas& c, Image&) { c.object().setActive(false); }, 1},
      {"equal orders: the canvas shown last is on top", 0, 0, [](Canvas&, Image&) {}, 0},
      {"a lower sort order stays below", 5, 0, [](Canvas&, Image&) {}, 1},
      {"a panel that is no touch target", 0, 5, [](Canvas&, Image& p) { p.raycastTarget = false; },
       1},
      {"a canvas that takes no touches", 0, 5, [](Canvas& c, Image&) { c.receivesTouches = false; },
       1},
      {"a canvas group letting touches through", 0, 5,
       [](Canvas&, Image& p) { p.object().addComponent<CanvasGroup>().blocksRaycasts = false; }, 1},
      {"a blocking canvas with nothing on it", 0, 5,
       [](Canvas& c, Image& p) {
         // The panel is hidden so that nothing on the canvas can be hit; what stops the touch is
         // then the canvas's own flag.
         p.object().setActive(false);
         c.blocksAllTouches = true;
       },
       0},
      {"a clear panel still blocks", 0, 5, [](Canvas&, Image& p) { p.color = Color::clear(); }, 0},
  };
  for (const Case& c : cases) {
    // A new world for each row, so neither the change nor the clicks carry over.
    UiScene ui;
    int clicks = 0;
    // Created before the dialog, which decides the row with equal orders: the dialog, made later,
    // lies on top.
    Object& lower = ui.canvas("Menu", c.lowerOrder);
    ui.button(lower, "Play", {}, {300, 120}, clicks);
    Object& upper = ui.canvas("Dialog", c.upperOrder);
    Image& panel = ui.fullScreenImage(upper, "Shade");
    // The change is made before the first touch, once both canvases exist, so it may rely on the
    // whole setup.
    c.tweak(*upper.getComponent<Canvas>(), panel);
    ui.tap(MID);
    EXPECT_EQ(clicks, c.wantClicks) << c.what;
    // The driver's click goes the same way.
    EXPECT_EQ(static_cast<bool>(click(ui.world, "Play")), c.wantClicks == 1) << c.what;
  }
}

TEST(UiRouting, ClickNeedsPressAndReleaseOnTheSameElement) {
  UiScene ui;
  int a = 0, b = 0;
  Object& canvas = ui.canvas("Canvas");
  // A spans x 240 to 440 and B x 640 to 840, so the two are apart and a touch at either centre has
  // one possible target.
  ui.button(canvas, "A", {-200, 0}, {200, 200}, a);
  Button& bb = ui.button(canvas, "B", {200, 0}, {200, 200}, b);

  ui.press(MID + Vec2{-200, 0});
  // The finger leaves A and lifts over B. Neither may click: the press belongs to A and the
  // release to B.
  ui.move(MID + Vec2{200, 0});
  ui.release();
  EXPECT_EQ(a + b, 0) << "pressed on A, released on B";

  ui.press(MID + Vec2{200, 0});
  EXPECT_TRUE(bb.isPressed());
  // A move of (6, 5) is about 8 pixels and still counts as holding still.
  ui.move(MID + Vec2{206, 5});
  ui.release();
  EXPECT_EQ(b, 1) << "a finger's wobble within the drag threshold still clicks";
  EXPECT_FALSE(bb.isPressed());

  // Past the threshold the touch is a drag (a finger steering a rocket, say): no click, even
  // when it ends on the button it began on, and the button lets go of its pressed look at once.
  ui.press(MID + Vec2{200, 0});
  // 60 pixels up is still inside the 200 pixel high button, so it is the distance, not leaving the
  // button, that ends the press.
  ui.move(MID + Vec2{200, 60});
  EXPECT_FALSE(bb.isPressed());
  ui.move(MID + Vec2{200, 0});
  ui.release();
  EXPECT_EQ(b, 1) << "dragged away and back";
  ui.press(MID + Vec2{200, 0});
  // 30 pixels sideways is already a drag, though the finger stays inside the button from press to
  // release.
  ui.move(MID + Vec2{230, 0});
  ui.release();
  EXPECT_EQ(b, 1) << "a slide past the threshold inside the button";

  // Hidden while pressed: nothing clicks, and a hidden button takes no touches at all.
  ui.press(MID + Vec2{200, 0});
  // Hides the button between the press and the release, so the release must cope with a pressed
  // element that can no longer be hit.
  bb.object().setActive(false);
  ui.release();
  EXPECT_EQ(b, 1);
  ui.tap(MID + Vec2{200, 0});
  EXPECT_EQ(b, 1);
}

TEST(UiRouting, HiddenElementsLetTouchesReachWhatIsBelow) {
  UiScene ui;
  int back = 0, front = 0;
  Object& canvas = ui.canvas("Canvas");
  ui.button(canvas, "Back", {}, {400, 400}, back);
  Button& f = ui.button(canvas, "Front", {}, {400, 400}, front);
  ui.tap(MID);
  EXPECT_EQ(front, 1) << "the later sibling is on top";
  EXPECT_EQ(back, 0);
  // The two buttons cover the same square, so hiding the front one changes nothing but which of
  // them is hit.
  f.object().setActive(false);
  ui.tap(MID);
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 1);
}

// ---------------------------------------------------------------- buttons

TEST(UiButton, ListenersInteractableAndTint) {
  UiScene ui;
  Object& canvas = ui.canvas("Canvas");
  int clicks = 0;
  Button& b = ui.button(canvas, "Play", {}, {300, 120}, clicks);
  std::vector<std::string> order;
  b.onClick.addListener([&] { order.push_back("first"); });
  // `addListener` returns the id that `removeListener` takes. This one throws in the middle of the
  // list, to show that the listeners after it still run.
  int thrower = b.onClick.addListener([] { throw std::runtime_error("boom"); });
  int third = b.onClick.addListener([&] { order.push_back("third"); });
  std::vector<std::string> logged;
  // The sink writes into the local `logged`, so the old sink is put back below, before that vector
  // goes away.
  auto oldSink = setLogSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });

  ui.tap(MID);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
  ASSERT_FALSE(logged.empty()) << "a failing listener is logged";
  EXPECT_NE(logged.back().find("boom"), std::string::npos);
  setLogSink(oldSink);

  // With the second and third listener gone, the next tap adds just one more "first" to the list,
  // which shows that removing goes by id and leaves the others in place.
  b.onClick.removeListener(thrower);
  b.onClick.removeListener(third);
  ui.tap(MID);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "first"}));

  // The pressed tint shows in the draw list while the finger is down.
  auto tintOf = [&] {
    // Finds the button's picture by the object it belongs to and returns the colour it would be
    // drawn with. Clear stands for "not in the list", which no check here expects.
    for (auto& item : collectDrawList(ui.world))
      if (item.object == &b.object()) return item.color;
    return Color::clear();
  };
  EXPECT_EQ(tintOf(), b.colors.normalColor);
  ui.press(MID);
  EXPECT_EQ(tintOf(), b.colors.pressedColor);
  ui.release();

  // Three ways of refusing clicks, each with its undo, run on one button in turn; a row that did
  // not undo its lock would spoil the next.
  struct Lock {
    const char* what;
    std::function<void()> lock, unlock;
  };
  // Placed on the canvas, not on the button, so the check covers a setting inherited from a
  // parent.
  CanvasGroup& group = canvas.addComponent<CanvasGroup>();
  const Lock locks[] = {
      {"not interactable", [&] { b.interactable = false; }, [&] { b.interactable = true; }},
      {"a canvas group above forbids it", [&] { group.interactable = false; },
       [&] { group.interactable = true; }},
      {"the button switched off", [&] { b.setEnabled(false); }, [&] { b.setEnabled(true); }},
  };
  for (const Lock& l : locks) {
    int before = clicks;
    l.lock();
    ui.tap(MID);
    EXPECT_EQ(clicks, before) << l.what;
    // A switched-off button is left out of the tint check: the disabled colour is expected of a
    // button that is on but may not be used.
    if (b.enabled()) {
      EXPECT_EQ(tintOf(), b.colors.disabledColor) << l.what;
    }
    l.unlock();
    // The same tap works again after unlocking, so the lock left no lasting state behind.
    ui.tap(MID);
    EXPECT_EQ(clicks, before + 1) << l.what;
  }
}

TEST(UiButton, CopiesKeepListenersAndPointInsideThemselves) {
  UiScene ui;
  Object& canvas = ui.canvas("Canvas");
  int clicks = 0;
  Object& tpl = ui.world.createTemplate("LevelButton");
  tpl.addComponent<RectTransform>().sizeDelta = {300, 120};
  tpl.addComponent<Image>();
  auto& b = tpl.addComponent<Button>();
  // The copy takes this listener along with its reference, so a click on the copy counts in the
  // same `clicks`.
  b.onClick.addListener([&clicks] { ++clicks; });
  Object& glow = ui.world.createTemplate("Glow");
  glow.setParent(&tpl, false);
  // Points at a child inside the template. Copied as it is, the pointer would make the copy tint
  // the template's glow, so instantiating has to redirect it to the matching child of the copy.
  b.targetGraphic = &glow.addComponent<Image>();
  glow.addComponent<RectTransform>();

  Object& copy = ui.world.instantiate(tpl, &canvas);
  auto* cb = copy.getComponent<Button>();
  ASSERT_NE(cb, nullptr);
  EXPECT_EQ(cb->targetGraphic.get(), copy.findChild("Glow")->getComponent<Image>())
      << "the tint target is the copy's own";
  // The copy sits at the canvas centre with the template's 300x120 size, so this tap reaches it.
  ui.tap(MID);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(cb->isPressed());
}

// ---------------------------------------------------------------- sliders

namespace {
// A 1000-wide slider at the centre: x from 40 to 1040 on the reference screen.
Slider& makeSlider(UiScene& ui, Object& canvas) {
  // Builds the slider as a track with two stretched areas, one for the fill and one for the
  // handle. The slider gets the inner rects and places them from its value; the handle is 40 wide
  // and centred on the value's point, so at 0.5 it covers x 520 to 560.
  RectTransform& rt = ui.rect(canvas, "Volume", {}, {1000, 40});
  rt.object().addComponent<Image>();
  auto& s = rt.object().addComponent<Slider>();
  RectTransform& fillArea = ui.rect(rt.object(), "FillArea", {}, {});
  fillArea.stretch();
  RectTransform& fill = ui.rect(fillArea.object(), "Fill", {}, {0, 0});
  fill.object().addComponent<Image>();
  RectTransform& handleArea = ui.rect(rt.object(), "HandleArea", {}, {});
  handleArea.stretch();
  RectTransform& handle = ui.rect(handleArea.object(), "Handle", {}, {40, 0});
  handle.object().addComponent<Image>();
  s.fillRect = &fill;
  s.handleRect = &handle;
  return s;
}
}  // namespace

TEST(UiSlider, DragSetsTheValueAndMovesFillAndHandle) {
  UiScene ui;
  Object& canvas = ui.canvas("Canvas");
  Slider& s = makeSlider(ui, canvas);
  s.maxValue = 10;
  // Values are rounded to whole steps. With the track from 40 to 1040 and a maximum of 10, one
  // step is 100 pixels.
  s.wholeNumbers = true;
  std::vector<float> events;
  s.onValueChanged.addListener([&](float v) { events.push_back(v); });

  // The handle rests at x 40, so this press is beside it and the value jumps to the finger: (140 -
  // 40) / 1000 * 10 = 1.
  ui.press({140, 960});  // 10 %
  EXPECT_EQ(s.value(), 1);
  ui.move({180, 960});   // 14 %: still 1
  ui.move({200, 960});   // 16 %: 2
  ui.move({5000, 960});  // past the end
  ui.release();
  // The move to x 180 gives 1.4, which rounds to the same 1 and reports nothing; x 5000 is held at
  // the maximum.
  EXPECT_EQ(events, (std::vector<float>{1, 2, 10}));
  EXPECT_EQ(s.value(), 10);
  layout(ui.world);
  EXPECT_NEAR(s.fillRect->screenRect().x + s.fillRect->screenRect().width, 1040, EPS);
  EXPECT_NEAR(s.handleRect->screenCenter().x, 1040, EPS);

  // Setting in code notifies once per real change and keeps to the limits.
  events.clear();
  // 3.4 rounds to 3 and is reported, 3.2 is the same 3 and stays silent, -7 is held at 0 and
  // reported, and the last call sets 6 without telling the listeners.
  s.setValue(3.4f);
  s.setValue(3.2f);
  s.setValue(-7);
  s.setValueWithoutNotify(6);
  EXPECT_EQ(events, (std::vector<float>{3, 0}));
  EXPECT_EQ(s.value(), 6);
  // 6 of 10 puts the handle at 40 + 600 = 640. It moves for the silent setter as well, since that
  // skips the listeners and not the picture.
  EXPECT_NEAR(s.handleRect->screenCenter().x, 640, EPS);
}

TEST(UiSlider, GrabbingTheHandleDoesNotJump) {
  UiScene ui;
  Object& canvas = ui.canvas("Canvas");
  Slider& s = makeSlider(ui, canvas);
  s.setValue(0.5f);
  // The grab is 10 pixels right of the handle's centre. That distance is kept during the drag, so
  // the finger at 650 puts the centre at 640, which is 0.6; without it the value would jump to
  // 0.51 and end at 0.61.
  ui.press({550, 960});  // on the handle (520..560), right of its centre
  EXPECT_FLOAT_EQ(s.value(), 0.5f);
  ui.move({650, 960});
  EXPECT_NEAR(s.value(), 0.6f, 1e-4f);
  ui.release();

  s.direction = SliderDirection::RightToLeft;
  // The handle is now at x 440 because the direction is mirrored, so this tap lands beside it and
  // sets the value from the finger.
  ui.tap({290, 960});  // a quarter from the left is three quarters from the right
  EXPECT_NEAR(s.value(), 0.75f, 1e-4f);
  s.interactable = false;
  // On an unlocked slider this tap would give 1 - 0.86 = 0.14, so an ignored lock would show
  // clearly.
  ui.tap({900, 960});
  EXPECT_NEAR(s.value(), 0.75f, 1e-4f) << "a locked slider ignores the finger";
}

// ---------------------------------------------------------------- input fields

namespace {
// A field with its text and placeholder, and a record of what it reports: `changes` for each
// reported edit and `ends` for finished ones.
struct FieldFixture {
  UiScene ui;
  InputField* field = nullptr;
  Text* label = nullptr;
  Text* hint = nullptr;
  std::vector<std::string> changes, ends;

  FieldFixture() {
    Object& canvas = ui.canvas("Canvas");
    Image& bg = ui.image(canvas, "WordField", {0, 300}, {800, 120});
    field = &bg.object().addComponent<InputField>();
    RectTransform& l = ui.rect(bg.object(), "Label", {}, {});
    l.stretch();
    label = &l.object().addComponent<Text>();
    RectTransform& h = ui.rect(bg.object(), "Hint", {}, {});
    h.stretch();
    hint = &h.object().addComponent<Text>();
    hint->text = "Type a word";
    field->textComponent = label;
    field->placeholder = hint;
    // The listeners hold `this`, so a fixture has to stay where it was built and must not be
    // copied or moved.
    field->onValueChanged.addListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.addListener([this](const std::string& t) { ends.push_back(t); });
  }
  // The centre of the field, 300 above the screen's middle, for tapping it into focus.
  Vec2 centre() const { return MID + Vec2{0, 300}; }
};
}  // namespace

TEST(UiInputField, ValidationLimitBackspaceAndEnter) {
  FieldFixture f;
  // The custom words: letters only, in capitals.
  f.field->onValidateInput = [](const std::string&, int, char32_t c) -> char32_t {
    // The hook returns the character to insert, which may differ from the typed one, or 0 to
    // refuse it.
    return utf8::isLetter(c) ? utf8::toUpper(c) : 0;
  };
  f.field->characterLimit = 5;
  EXPECT_FALSE(type(f.ui.world, "x")) << "nothing has the focus yet";

  f.ui.tap(f.centre());
  ASSERT_TRUE(f.field->isFocused());
  // Five characters are typed, but the digit and the space are refused, so three changes are
  // reported, one for each accepted letter.
  EXPECT_TRUE(type(f.ui.world, "ab1 c"));
  EXPECT_EQ(f.field->text(), "ABC");
  EXPECT_EQ(f.changes, (std::vector<std::string>{"A", "AB", "ABC"}));
  EXPECT_EQ(f.label->text, "ABC");
  EXPECT_FALSE(f.hint->enabled()) << "the placeholder hides once there is text";

  type(f.ui.world, "\b");
  EXPECT_EQ(f.field->text(), "AB");
  // Two letters are there already, so three more fit and the last two are dropped. The ј takes two
  // bytes in UTF-8, so this also shows that the limit counts characters and not bytes.
  type(f.ui.world, "dјefg");  // a Serbian ј among them
  EXPECT_EQ(f.field->text(), "ABDЈE") << "five characters at most";
  EXPECT_TRUE(f.ends.empty());

  // Typed text also comes through the frame's input, Enter included.
  f.ui.input->typeText("\b\bz\nq");
  f.ui.world.step();
  // The two backspaces leave ABD, the z is validated into Z, Enter ends the edit and the q after
  // it finds no focus.
  EXPECT_EQ(f.field->text(), "ABDZ");
  EXPECT_EQ(f.ends, (std::vector<std::string>{"ABDZ"}));
  EXPECT_FALSE(f.field->isFocused()) << "Enter ends the edit; what follows goes nowhere";
  EXPECT_FALSE(type(f.ui.world, "x"));

  // Backspace down to empty brings the placeholder back; one more does nothing.
  f.ui.tap(f.centre());
  std::size_t before = f.changes.size();
  // Six backspaces on four characters: the four that remove something are reported, the other two
  // are not.
  type(f.ui.world, "\b\b\b\b\b\b");
  EXPECT_EQ(f.field->text(), "");
  EXPECT_EQ(f.changes.size(), before + 4);
  EXPECT_TRUE(f.hint->enabled());

  // A text set in code goes through the same rules.
  f.field->setText("hello world");
  // The space is refused, the letters become capitals and the limit cuts the rest, so code cannot
  // put in a text that typing could not.
  EXPECT_EQ(f.field->text(), "HELLO");
}

TEST(UiInputField, ContentTypes) {
  // `want` is the text the field holds and `shown` what its label displays; they differ for the
  // masked types.
  struct Case {
    ContentType type;
    const char* typed;
    const char* want;
    const char* shown;
  };
  const Case cases[] = {
      {ContentType::Standard, "Hi there!", "Hi there!", "Hi there!"},
      {ContentType::IntegerNumber, "-12-3a4", "-1234", "-1234"},
      {ContentType::DecimalNumber, "1.2.3", "1.23", "1.23"},
      {ContentType::Alphanumeric, "a b_c9", "abc9", "abc9"},
      {ContentType::Name, "jOHN  smith", "John Smith", "John Smith"},
      {ContentType::EmailAddress, "a@b@c..d", "a@bc.d", "a@bc.d"},
      {ContentType::Pin, "12ab3", "123", "***"},
      {ContentType::Password, "pässwörd", "pässwörd", "********"},
  };
  for (const Case& c : cases) {
    // Starts each row with an empty, unfocused field, and the type is set before the first
    // character is typed, since it decides what gets in.
    FieldFixture f;
    f.field->contentType = c.type;
    f.ui.tap(f.centre());
    ASSERT_TRUE(type(f.ui.world, c.typed));
    // What the rows show: a minus counts at the start only, a second decimal point is dropped,
    // names get a capital after the space and lose the doubled space, and an address keeps one @
    // and no two dots in a row.
    EXPECT_EQ(f.field->text(), c.want) << c.typed;
    // The mask has one star per character: the password's eight letters give eight stars although
    // two of them take two bytes each.
    EXPECT_EQ(f.label->text, c.shown) << c.typed;
  }
}

TEST(UiInputField, FocusGoesWithATapElsewhereOrQuietlyWhenHidden) {
  FieldFixture f;
  f.field->onValidateInput = nullptr;
  int taps = 0;
  f.field->onClick.addListener([&taps] { ++taps; });
  f.ui.tap(f.centre());
  EXPECT_EQ(taps, 1) << "a tap on the field is told as a click";
  type(f.ui.world, "cat");
  EXPECT_EQ(focusedInputField(f.ui.world), f.field);
  // The field covers x 140 to 940 and y 1200 to 1320, so this point is clear of it. Losing the
  // focus this way finishes the edit, unlike the hiding further down.
  f.ui.tap({100, 100});  // empty screen
  EXPECT_EQ(f.ends, (std::vector<std::string>{"cat"}));
  EXPECT_EQ(focusedInputField(f.ui.world), nullptr);

  f.ui.tap(f.centre());
  ASSERT_TRUE(f.field->isFocused());
  f.field->object().setActive(false);
  EXPECT_EQ(f.ends.size(), 1u) << "hiding drops the focus without ending the edit";
  EXPECT_EQ(focusedInputField(f.ui.world), nullptr);
  // Showing the field again does not give the focus back, so typing right after it is refused.
  f.field->object().setActive(true);
  EXPECT_FALSE(type(f.ui.world, "x"));

  f.field->interactable = false;
  f.ui.tap(f.centre());
  EXPECT_FALSE(f.field->isFocused()) << "a locked field takes no focus";
  // The count stands at 2 from the tap that started the test and the one before the hiding; the
  // locked tap adds nothing.
  EXPECT_EQ(taps, 2) << "nor tells of taps";
}

// ---------------------------------------------------------------- scroll strips

namespace {
// A strip with one card, a record of the positions it reports and a count of clicks on the card.
struct StripFixture {
  UiScene ui;
  ScrollRect* strip = nullptr;
  RectTransform* content = nullptr;
  std::vector<Vec2> reports;
  int cardClicks = 0;

  // A 1000x400 viewport at the centre (x 40..1040) over 3000 wide content: 2000 hidden.
  StripFixture() {
    Object& canvas = ui.canvas("Canvas");
    Image& view = ui.image(canvas, "LevelStrip", {}, {1000, 400});
    view.object().addComponent<RectMask2D>();
    strip = &view.object().addComponent<ScrollRect>();
    content = &ui.rect(view.object(), "Cards", {}, {3000, 400});
    // Anchor and pivot at the left edge make the content's x the scroll offset itself: 0 at the
    // start and -2000 at the end, so the normalized position is -x / 2000.
    content->setAnchors({0, 0.5f}, {0, 0.5f});
    content->pivot = {0, 0.5f};
    ui.button(content->object(), "Card0", {650, 0}, {200, 200}, cardClicks)
        .object()
        .getComponent<RectTransform>()
        ->setAnchors({0, 0.5f}, {0, 0.5f});
    strip->content = content;
    strip->onValueChanged.addListener([this](Vec2 p) { reports.push_back(p); });
  }
  // Drags in two moves. The first 100 pixels take the touch past the drag threshold, and from
  // there the content follows, so it travels the whole distance less 100. With `lift` false the
  // finger stays down, to look at the strip in mid-drag.
  void drag(float fromX, float toX, bool lift = true) {
    ui.press({fromX, 960});
    ui.move({fromX + (toX > fromX ? 100.f : -100.f), 960});
    ui.move({toX, 960});
    if (lift) ui.release();
  }
};
}  // namespace

TEST(UiScrollRect, DragReportsThePosition) {
  StripFixture f;
  f.strip->inertia = false;
  // The position depends on the sizes of viewport and content, so a layout comes before the first
  // reading.
  layout(f.ui.world);
  EXPECT_NEAR(f.strip->horizontalNormalizedPosition(), 0, 1e-4f);
  // The drag starts once past the threshold; from there the content follows the finger.
  f.drag(900, 300);
  // 600 pixels of finger travel less the first 100 move the content by 500, a quarter of the
  // hidden 2000.
  EXPECT_NEAR(f.content->anchoredPosition.x, -500, EPS);
  EXPECT_NEAR(f.strip->horizontalNormalizedPosition(), 0.25f, 1e-4f);
  ASSERT_FALSE(f.reports.empty());
  EXPECT_NEAR(f.reports.back().x, 0.25f, 1e-4f);
  f.ui.steps(30);
  EXPECT_NEAR(f.strip->horizontalNormalizedPosition(), 0.25f, 1e-4f) << "no inertia: it stays";

  f.strip->setHorizontalNormalizedPosition(1);
  // Setting the position in code moves the content at once, without a layout or a frame, and is
  // reported like a drag.
  EXPECT_NEAR(f.content->anchoredPosition.x, -2000, EPS);
  EXPECT_NEAR(f.reports.back().x, 1, 1e-4f);
  f.strip->setHorizontalNormalizedPosition(0);
  EXPECT_NEAR(f.strip->horizontalNormalizedPosition(), 0, 1e-4f);
}

TEST(UiScrollRect, InertiaElasticAndClampedEdges) {
  {
    StripFixture f;
    // Inertia is left on here, so the content should keep some speed from the finger after the
    // release.
    f.drag(900, 300);
    float atRelease = f.strip->horizontalNormalizedPosition();
    f.ui.steps(10);
    float later = f.strip->horizontalNormalizedPosition();
    EXPECT_GT(later, atRelease + 0.01f) << "inertia glides on";
    f.ui.steps(600);
    // Compared exactly: the speed has to become zero, not just very small, or the strip would
    // never count as resting.
    EXPECT_EQ(f.strip->velocity(), Vec2{}) << "and comes to rest";
  }
  {
    StripFixture f;
    f.strip->inertia = false;
    f.drag(300, 700, false);  // past the start: rubber band
    // Still read with the finger down. A negative position means the content has been pulled in
    // past its start.
    EXPECT_LT(f.strip->horizontalNormalizedPosition(), -0.01f);
    // The finger goes 300 pixels beyond the start of the drag, and the rubber band must give less
    // than that.
    EXPECT_LT(f.content->anchoredPosition.x, 300) << "the content lags behind the finger";
    f.ui.release();
    f.ui.steps(90);
    EXPECT_NEAR(f.strip->horizontalNormalizedPosition(), 0, 1e-3f) << "springs back";
  }
  {
    StripFixture f;
    f.strip->movementType = MovementType::Clamped;
    f.drag(300, 700);
    // A clamped strip already at its start cannot be pulled further to the right, so the content
    // stays at 0.
    EXPECT_NEAR(f.content->anchoredPosition.x, 0, EPS);
  }
}

TEST(UiScrollRect, DraggingOverACardDoesNotClickIt) {
  StripFixture f;
  f.strip->inertia = false;
  // The card's centre is 650 from the content's left edge, which is at x 40 while nothing is
  // scrolled.
  Vec2 card{40 + 650, 960};
  // The press begins on the card, so card and strip both have a claim on it; once it becomes a
  // drag the strip takes it and the card gets no click.
  f.drag(card.x, card.x - 300);
  EXPECT_EQ(f.cardClicks, 0);
  EXPECT_NEAR(f.content->anchoredPosition.x, -200, EPS);
  // The card moved 200 to the left with the content; a tap on it clicks.
  f.ui.tap(card - Vec2{200, 0});
  EXPECT_EQ(f.cardClicks, 1);
  // Half the card past the strip's left edge (x 40): the clipped half cannot be touched.
  f.strip->setHorizontalNormalizedPosition(650.f / 2000);
  // The content is now 650 to the left, so the card's centre is on the strip's edge and the card
  // spans x -60 to 140. The point 20 is on the card but outside the mask, 100 is on both.
  f.ui.tap({20, 960});
  EXPECT_EQ(f.cardClicks, 1);
  f.ui.tap({100, 960});
  EXPECT_EQ(f.cardClicks, 2);
}

// ---------------------------------------------------------------- driver helpers

TEST(UiDriver, ClickAndItsErrors) {
  UiScene ui;
  int play = 0, under = 0, edge = 0;
  Object& menu = ui.canvas("Menu");
  Button& playButton = ui.button(menu, "Play", {0, 300}, {300, 120}, play);
  RectTransform& label = ui.rect(playButton.object(), "PlayLabel", {}, {200, 80});
  label.object().addComponent<Text>().text = "PLAY";
  ui.image(menu, "Logo", {0, 600}, {400, 200});
  int dummy = 0;
  // Refused buttons share `dummy`, so one check at the end shows that none of them was clicked.
  ui.button(menu, "Locked", {0, 0}, {300, 120}, dummy).interactable = false;
  ui.button(menu, "Away", {2000, 0}, {100, 100}, dummy);
  // Spans x 1020 to 1220 on a 1080 wide screen. A click at its centre, x 1120, would miss the
  // screen, so the driver has to pick a point in the 60 pixels that show.
  ui.button(menu, "Edge", {580, -300}, {200, 100}, edge);  // centre off screen, a third shows
  ui.button(menu, "Secret", {0, -200}, {100, 100}, dummy).object().setActive(false);
  ui.button(menu, "Under", {0, -600}, {300, 120}, under);
  // Has a rect but no canvas above it, so it is neither drawn nor touchable.
  ui.scene->createObject("Loose").addComponent<RectTransform>();
  Object& popup = ui.canvas("Popup", 10);
  RectTransform& shade = ui.rect(popup, "Shade", {}, {});
  // Covers the lowest 30 % of the screen, up to y 576. The button Under, at y 300 to 420, is
  // beneath it, while Edge starts at y 610 and stays clear.
  shade.setAnchors({0, 0}, {1, 0.3f});
  shade.sizeDelta = {};
  shade.object().addComponent<Image>().color = {0, 0, 0, 0.5f};

  struct Case {
    const char* name;
    const char* wantError;  // empty: clicked
  };
  const Case cases[] = {
      {"Play", ""},
      {"PlayLabel", ""},  // the label is inside the button: the button is clicked
      {"Nobody", "no object named 'Nobody'"},
      {"Secret", "'Secret' is hidden"},
      {"Logo", "'Logo' is not clickable"},
      {"Locked", "'Locked' is not interactable"},
      {"Away", "'Away' is off screen"},
      {"Edge", ""},  // tapped where it shows
      {"Loose", "'Loose' is not on a shown canvas"},
      {"Under", "'Under' is covered by 'Shade'"},
  };
  // The rows share one world and run in order, so the counters below are totals over the table.
  for (const Case& c : cases) {
    UiResult r = click(ui.world, c.name);
    if (*c.wantError == 0) {
      EXPECT_TRUE(r) << c.name << ": " << r.error;
    } else {
      EXPECT_FALSE(r) << c.name;
      // Looks for the wanted text inside the error, so the message may say more than the table
      // does.
      EXPECT_NE(r.error.find(c.wantError), std::string::npos) << c.name << ": " << r.error;
    }
  }
  // Two clicks, from the rows Play and PlayLabel.
  EXPECT_EQ(play, 2);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(under, 0);
  EXPECT_EQ(dummy, 0);
  // The popup was the sole obstacle: with it hidden the same call succeeds.
  popup.setActive(false);
  EXPECT_TRUE(click(ui.world, "Under"));
  EXPECT_EQ(under, 1);
}

TEST(UiDriver, ClickNeedsAnEventSystem) {
  // The event system turns touches into clicks, so without one the driver must report an error
  // instead of tapping in vain.
  UiScene ui(1080, 1920, false);
  int clicks = 0;
  ui.button(ui.canvas("Menu"), "Play", {}, {300, 120}, clicks);
  UiResult r = click(ui.world, "Play");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("no event system"), std::string::npos) << r.error;
  EXPECT_EQ(clicks, 0);
}

// ---------------------------------------------------------------- draw list

TEST(UiDrawList, OrderContentAndClipping) {
  UiScene ui(540, 960);  // half the reference: everything at half size
  // Made first but with the higher sort order, so it must come last in the list: canvases are
  // sorted, not listed as made.
  Object& top = ui.canvas("Top", 1);
  ui.image(top, "T", {}, {100, 100}).sprite = "ui/top.png";
  Object& bottom = ui.canvas("Bottom", 0);
  Image& p = ui.image(bottom, "P", {0, 0}, {600, 400});
  // The group fades the image it sits on: 0.5 times the colour's own 0.8 gives the 0.4 checked
  // below.
  p.object().addComponent<CanvasGroup>().alpha = 0.5f;
  p.color = {1, 0, 0, 0.8f};
  RectTransform& c = ui.rect(p.object(), "C", {0, 0}, {400, 100});
  Text& t = c.object().addComponent<Text>();
  t.text = "HELLO";
  t.fontSize = 60;
  t.alignment = TextAnchor::MiddleCenter;
  // This hidden image, the disabled one and the filled one at amount 0 have nothing to show and
  // must not appear in the list.
  ui.image(p.object(), "H", {}, {10, 10}).object().setActive(false);
  Image& disabled = ui.image(p.object(), "Off", {}, {10, 10});
  disabled.setEnabled(false);
  Image& filled = ui.image(bottom, "Timer", {0, -400}, {100, 100});
  filled.type = ImageType::Filled;
  filled.fillMethod = FillMethod::Radial360;
  filled.fillAmount = 0.25f;
  Image& empty = ui.image(bottom, "Empty", {0, -400}, {100, 100});
  empty.type = ImageType::Filled;
  empty.fillAmount = 0;

  RectTransform& strip = ui.rect(bottom, "Strip", {0, 500}, {400, 100});
  strip.object().addComponent<RectMask2D>();
  // Spans 100 to 300 from the strip's centre, while the strip ends at 200: its right half is cut,
  // so it stays in the list with a clip. The next image begins at 950, wholly outside, and is
  // dropped.
  ui.image(strip.object(), "Half", {200, 0}, {200, 100});
  ui.image(strip.object(), "Gone", {1000, 0}, {100, 100});

  auto items = collectDrawList(ui.world);
  std::vector<std::string> names;
  for (auto& i : items) names.push_back(i.object->name);
  // Back to front: the lower canvas before the upper one, a parent before its child, and siblings
  // in the order they were made.
  EXPECT_EQ(names, (std::vector<std::string>{"P", "C", "Timer", "Half", "T"}));
  ASSERT_EQ(items.size(), 5u);

  const UiDrawItem& pi = items[0];
  EXPECT_EQ(pi.kind, UiDrawKind::Quad);
  EXPECT_NEAR(pi.color.a, 0.4f, 1e-5f) << "group alpha times the colour's";
  // 600x400 at half scale is 300x200, centred on (270, 480).
  expectRect(pi.rect, {120, 380, 300, 200}, "P at half size");

  const UiDrawItem& ci = items[1];
  EXPECT_EQ(ci.kind, UiDrawKind::Text);
  EXPECT_EQ(ci.text, "HELLO");
  EXPECT_EQ(ci.alignment, TextAnchor::MiddleCenter);
  EXPECT_EQ(ci.fontSize, 60);
  // The item carries both sizes: 60 as set on the component and 30 as it appears on this half-size
  // screen.
  EXPECT_NEAR(ci.pixelSize, 30, 1e-4f);
  expectRect(ci.rect, {170, 455, 200, 50}, "text rect");

  EXPECT_TRUE(items[2].filled);
  EXPECT_FLOAT_EQ(items[2].fillAmount, 0.25f);

  const UiDrawItem& half = items[3];
  EXPECT_TRUE(half.clipped);
  // The clip is the mask's rectangle in screen pixels, 200x50 round (270, 730), and not the part
  // of the image left after cutting.
  expectRect(half.clip, {170, 705, 200, 50}, "the strip's rectangle");

  EXPECT_EQ(items[4].sprite, "ui/top.png");
  EXPECT_EQ(items[4].canvasSortOrder, 1);
}

TEST(UiDrawList, TextBestFitAndPreservedAspect) {
  UiScene ui;
  Object& canvas = ui.canvas("Canvas");
  setTextMeasurer([](std::string_view text, const std::string&, int size, float) {
    return Vec2{static_cast<float>(text.size()) * size * 0.5f, static_cast<float>(size)};
  });
  RectTransform& rt = ui.rect(canvas, "Score", {}, {300, 200});
  Text& t = rt.object().addComponent<Text>();
  t.text = "1234567890";  // 5 em wide: fits 300 at size 60
  t.bestFit = true;
  t.minSize = 10;
  t.maxSize = 100;
  // Ten characters take 5 times the size in width, so 300 allows 60. In the next check the width
  // would allow 200, but the height of 40 decides; in the last the width asks for 2 and the
  // minimum holds it at 10.
  EXPECT_EQ(t.resolvedFontSize({300, 200}), 60);
  EXPECT_EQ(t.resolvedFontSize({1000, 40}), 40) << "the height limits it";
  EXPECT_EQ(t.resolvedFontSize({10, 10}), 10) << "never below the minimum";
  // The measurer belongs to no world, so it is taken out again here, or later tests would measure
  // with it.
  setTextMeasurer(nullptr);

  Image& img = ui.image(canvas, "Portrait", {}, {400, 400});
  // The region gives the picture its proportions, 200 by 100, without a picture file being needed.
  img.region = {0, 0, 200, 100};
  img.preserveAspect = true;
  auto items = collectDrawList(ui.world);
  const UiDrawItem* pic = nullptr;
  for (auto& i : items)
    if (i.object == &img.object()) pic = &i;
  ASSERT_NE(pic, nullptr);
  // The fitted shape is read from the corners: 400 wide, 200 high and centred in the 400 square,
  // so y starts at 960 - 100 = 860.
  expectRect(eng::ui::detail::boundsOf(pic->corners), {340, 860, 400, 200},
             "2:1 picture in a square");
}

TEST(UiDrawList, FillMeshes) {
  // Origins as the rows use them: horizontal 0 is left and 1 right, vertical 0 bottom and 1 top,
  // radial 0 bottom, 1 right, 2 top and 3 left. `inside` and `outside` are points of the unit
  // square that the fill must and must not cover.
  struct Case {
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float wantArea;  // of the unit square
    Vec2 inside, outside;
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0, true, 0.3f, 0.3f, {0.1f, 0.5f}, {0.9f, 0.5f}},
      {FillMethod::Horizontal, 1, true, 0.3f, 0.3f, {0.9f, 0.5f}, {0.1f, 0.5f}},
      {FillMethod::Vertical, 0, true, 0.6f, 0.6f, {0.5f, 0.1f}, {0.5f, 0.9f}},
      {FillMethod::Vertical, 1, true, 0.6f, 0.6f, {0.5f, 0.9f}, {0.5f, 0.1f}},
      // From the bottom, clockwise: the lower-left quarter first.
      {FillMethod::Radial360, 0, true, 0.25f, 0.25f, {0.25f, 0.25f}, {0.75f, 0.25f}},
      {FillMethod::Radial360, 0, false, 0.25f, 0.25f, {0.75f, 0.25f}, {0.25f, 0.25f}},
      {FillMethod::Radial360, 2, true, 0.5f, 0.5f, {0.75f, 0.5f}, {0.25f, 0.5f}},
      {FillMethod::Radial360, 1, false, 0.125f, 0.125f, {0.9f, 0.6f}, {0.9f, 0.4f}},
      {FillMethod::Radial360, 3, true, 0.75f, 0.75f, {0.25f, 0.75f}, {0.25f, 0.25f}},
  };
  for (const Case& c : cases) {
    UiDrawItem item;
    // Corners run from the lower left by way of the upper left to the lower right. A 100 unit
    // square makes the whole area 10000.
    item.corners = {Vec2{0, 0}, Vec2{0, 100}, Vec2{100, 100}, Vec2{100, 0}};
    item.filled = true;
    item.fillMethod = c.method;
    item.fillOrigin = c.origin;
    item.fillClockwise = c.clockwise;
    item.fillAmount = c.amount;
    std::vector<UiVertex> v;
    std::vector<int> idx;
    // The mesh is judged by what it covers, not by its vertices, so another way of cutting the
    // shape into triangles would pass as well.
    buildQuadMesh(item, v, idx);
    ASSERT_EQ(idx.size() % 3, 0u);
    float area = 0;
    bool in = false, out = false;
    for (std::size_t i = 0; i < idx.size(); i += 3) {
      Vec2 a = v[static_cast<std::size_t>(idx[i])].position;
      Vec2 b = v[static_cast<std::size_t>(idx[i + 1])].position;
      Vec2 d = v[static_cast<std::size_t>(idx[i + 2])].position;
      // Half the cross product of two edges, without its sign, so the winding of the triangles
      // does not matter.
      area += std::fabs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) * 0.5f;
      std::array<Vec2, 4> tri{a, b, d, d};
      auto contains = [&](Vec2 p) {
        // Table points are fractions of the square, so they are scaled up to the quad's 100 units
        // first.
        p = p * 100;
        auto side = [](Vec2 o, Vec2 e, Vec2 q) {
          return (e.x - o.x) * (q.y - o.y) - (e.y - o.y) * (q.x - o.x);
        };
        float s1 = side(tri[0], tri[1], p), s2 = side(tri[1], tri[2], p),
              s3 = side(tri[2], tri[0], p);
        // The point is in the triangle when it lies on the same side of the three edges, for
        // either winding; a point on an edge counts as inside.
        return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
      };
      in = in || contains(c.inside);
      out = out || contains(c.outside);
    }
    std::string what = "method " + std::to_string(static_cast<int>(c.method)) + " origin " +
                       std::to_string(c.origin) + " amount " + std::to_string(c.amount);
    // Area and points check different faults: overlapping triangles or a wrong amount change the
    // area, while a fill of the right size from the wrong side or direction fails on the points.
    EXPECT_NEAR(area / 10000, c.wantArea, 1e-3f) << what;
    EXPECT_TRUE(in) << what;
    EXPECT_FALSE(out) << what;
  }
}

TEST(UiDrawList, SlicedImagesKeepTheirCornersAndStretchTheCentre) {
  UiScene ui(540, 960);  // half the reference: borders are half as wide on the screen
  Object& canvas = ui.canvas("Canvas");
  auto sliced = [&](const std::string& name, Vec2 size) -> Image& {
    Image& img = ui.image(canvas, name, {0, 0}, size);
    img.sprite = "ui/panel.png";
    img.region = {0, 0, 192, 192};
    img.type = ImageType::Sliced;
    // Left, bottom, right and top, in pixels of the 192 pixel picture; four different values, so a
    // mix-up of sides shows.
    img.border = {64, 48, 32, 16};
    return img;
  };
  sliced("Big", {1000, 600});
  sliced("Thin", {60, 600}).pixelsPerUnitMultiplier = 2;
  sliced("Narrow", {48, 600});
  auto items = collectDrawList(ui.world);
  ASSERT_EQ(items.size(), 3u);

  // Each quad by its lower-left vertex: its screen size and its uv span.
  struct Cell {
    Vec2 at, size, uv0, uv1;
  };
  auto cells = [](const UiDrawItem& item) {
    std::vector<UiVertex> v;
    std::vector<int> idx;
    buildQuadMesh(item, v, idx);
    std::vector<Cell> out;
    // A quad has four vertices, with the lower left at q and the upper right at q + 2, so their
    // difference is its size. Quads run along the bottom row first: 0 is the bottom-left corner, 4
    // the centre and 8 the top-right corner of a full grid.
    for (std::size_t q = 0; q + 3 < v.size(); q += 4)
      out.push_back({v[q].position, v[q + 2].position - v[q].position, v[q].uv, v[q + 2].uv});
    // Two triangles for each quad.
    EXPECT_EQ(idx.size(), out.size() * 6);
    return out;
  };

  // 500 x 300 on the screen, borders 32 / 24 / 16 / 8 pixels.
  auto big = cells(items[0]);
  ASSERT_EQ(big.size(), 9u);
  const Vec2 origin = items[0].corners[0];
  EXPECT_NEAR(big[0].at.x, origin.x, 1e-3f);
  EXPECT_NEAR(big[0].size.x, 32, 1e-3f) << "bottom-left corner keeps its width";
  EXPECT_NEAR(big[0].size.y, 24, 1e-3f) << "and its height";
  // The uv follows the border in the picture, 64 of 192, although on this screen the corner is
  // drawn 32 pixels wide.
  EXPECT_NEAR(big[0].uv1.x, 64 / 192.0f, 1e-5f);
  EXPECT_NEAR(big[0].uv1.y, 48 / 192.0f, 1e-5f);
  EXPECT_NEAR(big[8].size.x, 16, 1e-3f) << "top-right corner";
  EXPECT_NEAR(big[8].size.y, 8, 1e-3f);
  // The right column starts where the 32 pixel right border begins in the picture.
  EXPECT_NEAR(big[8].uv0.x, 1 - 32 / 192.0f, 1e-5f);
  EXPECT_NEAR(big[4].size.x, 500 - 32 - 16, 1e-3f) << "the centre takes the rest";
  EXPECT_NEAR(big[4].size.y, 300 - 24 - 8, 1e-3f);
  EXPECT_NEAR(big[1].size.y, 24, 1e-3f) << "the bottom edge stretches sideways only";
  EXPECT_NEAR(big[1].size.x, 500 - 32 - 16, 1e-3f);

  // 30 px wide, borders halved by the multiplier to 16 + 8: still room for a centre.
  auto thin = cells(items[1]);
  ASSERT_EQ(thin.size(), 9u);
  // The multiplier of 2 divides the borders once more, from 32 and 16 to 16 and 8, which leaves 30
  // - 24 = 6 pixels for the centre.
  EXPECT_NEAR(thin[0].size.x, 16, 1e-3f);
  EXPECT_NEAR(thin[4].size.x, 30 - 16 - 8, 1e-3f);

  // 24 px wide for borders of 32 + 16: they share it 2:1 and the centre column goes.
  auto narrow = cells(items[2]);
  // Two columns by three rows: the height of 300 still has room for its borders, so the middle row
  // stays.
  ASSERT_EQ(narrow.size(), 6u);
  // The borders want 48 pixels and have 24, so both are halved: 32 becomes 16 and 16 becomes 8.
  EXPECT_NEAR(narrow[0].size.x, 16, 1e-3f);
  EXPECT_NEAR(narrow[1].size.x, 8, 1e-3f);
  EXPECT_NEAR(narrow[1].uv0.x, 1 - 32 / 192.0f, 1e-5f) << "the picture's edges stay whole";
}
