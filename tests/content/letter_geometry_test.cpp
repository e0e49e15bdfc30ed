/*
 * Checks the polygon operations behind letter walls with squares, bars and strokes small enough to
 * work out by hand. Paths go through a union, offset, stroke or transform, and the result is then
 * measured by area, clearance or points known to lie in or out. Outer loops are expected
 * counter-clockwise with positive signed area, holes clockwise with negative. The tests share no
 * state, so they can run in any order.
 */
#include "content/letters/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/letters/letter_shape.h"

namespace {

using namespace letters;

constexpr double PI = 3.14159265358979323846;

// With x0 < x1 and y0 < y1 the corners run counter-clockwise (y up); reversing them gives the
// opposite winding.
Path rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Path reversed(Path p) {
  std::reverse(p.begin(), p.end());
  return p;
}

TEST(LetterGeometry, UniteNormalisesWindingAndKeepsHoles) {
  // Clockwise input (as TrueType draws outers) with a counter-clockwise hole inside it.
  const Paths glyphLike = {reversed(rect(0, 0, 4, 4)), rect(1, 1, 3, 3)};
  // The windings cancel inside the hole (-1 + 1 = 0), so the non-zero rule leaves it empty.
  const Paths region = unite(glyphLike, FillRule::NON_ZERO);
  Paths outers, holes;
  splitOuterAndHoles(region, outers, holes);
  ASSERT_EQ(outers.size(), 1u);
  ASSERT_EQ(holes.size(), 1u);
  EXPECT_GT(signedArea(outers[0]), 0);
  EXPECT_LT(signedArea(holes[0]), 0);
  EXPECT_NEAR(regionArea(region), 16 - 4, 1e-6);
  EXPECT_TRUE(insideRegion(region, {0.5, 0.5}));
  EXPECT_FALSE(insideRegion(region, {2, 2}));
  EXPECT_FALSE(insideRegion(region, {5, 2}));
}

TEST(LetterGeometry, FillRulesDifferOnOverlaps) {
  // Two squares drawn the same way round: non-zero fills the overlap, even-odd cuts it out.
  const Paths twice = {rect(0, 0, 2, 2), rect(1, 0, 3, 2)};
  // Each square covers 4 and they share 1 x 2 = 2, so the union is 4 + 4 - 2 = 6; cutting the
  // overlap out of both leaves 4.
  EXPECT_NEAR(regionArea(unite(twice, FillRule::NON_ZERO)), 6, 1e-6);
  EXPECT_NEAR(regionArea(unite(twice, FillRule::EVEN_ODD)), 4, 1e-6);
}

TEST(LetterGeometry, OffsetsAndStrokesHaveRoundCorners) {
  const double d = 0.5;
  // A square grown by d: the sides pushed out plus quarter circles at the corners.
  EXPECT_NEAR(regionArea(offsetRegion({rect(0, 0, 2, 2)}, d)), 4 + 4 * 2 * d + PI * d * d, 0.01);
  // Shrinking takes 0.5 off each side and leaves a sharp 1 x 1 square, so the tolerance can be far
  // tighter than for arcs built from straight pieces.
  EXPECT_NEAR(regionArea(offsetRegion({rect(0, 0, 2, 2)}, -d)), 1, 1e-6);
  EXPECT_TRUE(offsetRegion({rect(0, 0, 2, 2)}, -1.01).empty());
  // A stroke of length L and half width h: a rectangle and two half discs.
  const Paths stroke = strokePolylines({{{0, 0}, {3, 0}}}, 0.5);
  EXPECT_NEAR(regionArea(stroke), 3 * 1 + PI * 0.25, 0.01);
  // Clearance is signed: 0.5 from the wall on the middle line, -0.5 for a point that far outside.
  EXPECT_NEAR(clearance(stroke, {1.5, 0}), 0.5, 1e-3);
  EXPECT_NEAR(clearance(stroke, {1.5, 1}), -0.5, 1e-3);
}

TEST(LetterGeometry, CorridorTestFindsThinStrokesButNotCorners) {
  const double c = MIN_CORRIDOR;
  struct Case {
    const char* what;
    Paths region;
    bool wide;
  };
  const Case cases[] = {
      {"square-cornered bar wider than a corridor", {rect(0, 0, 5, 1.1 * c)}, true},
      {"bar a little thinner than a corridor", {rect(0, 0, 5, 0.9 * c)}, false},
      {"hairline", {rect(0, 0, 5, 0.1 * c)}, false},
      {"wide L with a thin spur",
       unite({rect(0, 0, 1.5 * c, 5), rect(0, 0, 5, 1.5 * c), rect(4.6, 0, 5, 3)}), false},
      {"ring wide enough",
       {rect(0, 0, 6, 6), reversed(rect(1.2 * c, 1.2 * c, 6 - 1.2 * c, 6 - 1.2 * c))},
       true},
  };
  for (const Case& k : cases) EXPECT_EQ(corridorsAtLeast(k.region, c), k.wide) << k.what;
}

TEST(LetterGeometry, StartPointsHaveRoomAndSpread) {
  // Half width 0.6 less the room of 0.4 leaves the points a band 0.2 either side of the middle
  // line.
  const Paths u = strokePolylines({{{-2, 3}, {-2, -2}, {2, -2}, {2, 3}}}, 0.6);
  const double room = 0.4;
  const std::vector<Point> points = findStartPoints(u, room, 5);
  ASSERT_EQ(points.size(), 5u);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_GE(clearance(u, points[i]), room) << i;
    for (std::size_t j = 0; j < i; ++j) {
      const Point d = points[i] - points[j];
      EXPECT_GT(std::hypot(d.x, d.y), 1.0) << i << " " << j;
    }
    if (i > 0) {
      EXPECT_LE(points[i - 1].y, points[i].y) << "bottom first";
    }
  }
  // A region too narrow for the room asked gives no point rather than a bad one.
  EXPECT_TRUE(findStartPoints(strokePolylines({{{0, 0}, {4, 0}}}, 0.3), room, 5).empty());
}

TEST(LetterGeometry, MirroringKeepsOutersCounterClockwise) {
  const Paths region = unite({rect(0, 0, 2, 1), reversed(rect(0.5, 0.25, 1.5, 0.75))});
  // The factor -2 mirrors and doubles x, so the area goes from 2 - 0.5 = 1.5 to 3. Mirroring alone
  // turns each loop the other way round, so the winding has to be restored.
  const Paths mirrored = transformed(region, -2, 1, {1, 0});
  Paths outers, holes;
  splitOuterAndHoles(mirrored, outers, holes);
  EXPECT_EQ(outers.size(), 1u);
  EXPECT_EQ(holes.size(), 1u);
  EXPECT_NEAR(regionArea(mirrored), 2 * regionArea(region), 1e-9);
  EXPECT_TRUE(insideRegion(mirrored, {-2.9, 0.1}));
  EXPECT_FALSE(insideRegion(mirrored, {-1, 0.5}));
}

}  // namespace
