// Plane geometry for the giant letters: closed paths in world (or shape-local) units, and the
// region operations (union, offset, strokes) they are built with.
#pragma once

#include <vector>

namespace letters {

struct Point {
  double x = 0, y = 0;
  constexpr Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  constexpr Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  constexpr Point operator*(double s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Point&) const = default;
};

// A closed path (the last point joins the first) or, for strokes, an open polyline.
using Path = std::vector<Point>;
using Paths = std::vector<Path>;

struct Bounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double width() const { return maxX - minX; }
  double height() const { return maxY - minY; }
  Point centre() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
  bool contains(Point p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
};

enum class FillRule { NON_ZERO, EVEN_ODD };

// A region is a set of closed paths read with the non-zero rule in which every outer path runs
// counter-clockwise (y up) and every hole clockwise, so the filled area is always on a path's
// left. Every function below that returns a region returns it in that form.

double signedArea(const Path& path);
double regionArea(const Paths& region);
Bounds boundsOf(const Paths& paths);

// Unites arbitrary closed paths read with `rule` and cleans the result (tiny edges, spikes and
// collinear points dropped).
Paths unite(const Paths& paths, FillRule rule = FillRule::NON_ZERO);
// Grows (delta > 0) or shrinks (delta < 0) a region with round corners.
Paths offsetRegion(const Paths& region, double delta);
// The area within halfWidth of any of the open polylines: round joins and round ends.
Paths strokePolylines(const Paths& polylines, double halfWidth);
// The region with no two neighbouring points closer than `spacing` and near-collinear points
// dropped (a physics chain rejects points that nearly coincide).
Paths cleaned(const Paths& region, double spacing);
Paths subtract(const Paths& region, const Paths& cut);
Paths intersect(const Paths& a, const Paths& b);

void splitOuterAndHoles(const Paths& region, Paths& outers, Paths& holes);

// Non-zero winding test; points on a wall count as inside.
bool insideRegion(const Paths& region, Point p);
// Shortest distance from p to any edge of the paths (closed paths).
double distanceToWalls(const Paths& walls, Point p);
// Distance to the nearest wall when p is inside the region, minus that distance when outside.
double clearance(const Paths& region, Point p);

Paths transformed(const Paths& paths, double scaleX, double scaleY, Point offset);

}  // namespace letters
