/*
 * Converts floating-point paths to Clipper's integer grid, runs the region operations there and
 * converts the results back. Unions, offsets, strokes, differences and intersections all end in
 * finish(), which gives outers a positive area and holes a negative one. The measuring functions
 * work directly on the doubles and rely on that sign: regionArea() subtracts holes by summing, and
 * splitOuterAndHoles() sorts by it. No state is kept between calls.
 */
#include "content/letters/geometry.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace letters {
namespace {

namespace cl = ClipperLib;

// Clipper works on integers: 2^20 steps per unit keeps a letter's few units far inside its range
// while a micro-unit of detail survives.
constexpr double CLIPPER_SCALE = 1048576.0;
// Round joins and ends are flattened to within this many units of the true arc.
constexpr double ARC_TOLERANCE = 0.002;
// Points closer than this (units) are merged when cleaning.
constexpr double CLEAN_DISTANCE = 0.0005;

// Rounds to the nearest grid step instead of truncating, so negative and positive coordinates
// behave alike: 0.5 becomes 524288 and -0.5 becomes -524288.
cl::Paths toClipper(const Paths& paths) {
  cl::Paths out;
  out.reserve(paths.size());
  for (const Path& path : paths) {
    cl::Path p;
    p.reserve(path.size());
    for (const Point& pt : path) {
      p.emplace_back(static_cast<cl::cInt>(std::llround(pt.x * CLIPPER_SCALE)),
                     static_cast<cl::cInt>(std::llround(pt.y * CLIPPER_SCALE)));
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Paths with fewer than three points enclose nothing and are dropped, so the result can hold fewer
// paths than the input.
Paths fromClipper(const cl::Paths& paths) {
  Paths out;
  out.reserve(paths.size());
  for (const cl::Path& path : paths) {
    if (path.size() < 3) continue;
    Path p;
    p.reserve(path.size());
    for (const cl::IntPoint& pt : path) {
      p.push_back(
          {static_cast<double>(pt.X) / CLIPPER_SCALE, static_cast<double>(pt.Y) / CLIPPER_SCALE});
    }
    out.push_back(std::move(p));
  }
  return out;
}

cl::PolyFillType toClipper(FillRule rule) {
  return rule == FillRule::EVEN_ODD ? cl::pftEvenOdd : cl::pftNonZero;
}

// Clipper's union output already has outers positive and holes negative; cleaning can leave
// degenerate slivers, which are dropped here.
Paths finish(cl::Paths paths) {
  cl::CleanPolygons(paths, CLEAN_DISTANCE * CLIPPER_SCALE);
  Paths out = fromClipper(paths);
  // This is 2.5e-7 square units. The test takes the absolute area because holes are negative and
  // would otherwise all be erased.
  const double minArea = CLEAN_DISTANCE * CLEAN_DISTANCE;
  std::erase_if(out, [&](const Path& p) { return std::abs(signedArea(p)) < minArea; });
  return out;
}

// Both operands are read with the non-zero rule, so each must already be in region form. With an
// empty b, a difference gives back a, united and cleaned, and an intersection gives nothing.
Paths boolean(const Paths& a, const Paths& b, cl::ClipType type) {
  cl::Clipper clipper;
  clipper.AddPaths(toClipper(a), cl::ptSubject, true);
  if (!b.empty()) clipper.AddPaths(toClipper(b), cl::ptClip, true);
  cl::Paths result;
  clipper.Execute(type, result, cl::pftNonZero, cl::pftNonZero);
  return finish(std::move(result));
}

// The projection t is clamped so that points beyond an end measure to that end: for a=(0,0),
// b=(2,0), p=(3,1), t is 1.5, becomes 1, and the distance is sqrt(2). A zero-length segment uses
// t=0, the distance to a.
double segmentDistance(Point p, Point a, Point b) {
  const Point ab = b - a;
  const Point ap = p - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  double t = len2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const Point d = ap - ab * t;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

}  // namespace

// Shoelace sum: a unit square gives 1 counter-clockwise and -1 clockwise. An empty path gives 0,
// since the loop with its modulo never runs.
double signedArea(const Path& path) {
  double twice = 0;
  for (std::size_t i = 0, n = path.size(); i < n; ++i) {
    const Point& a = path[i];
    const Point& b = path[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

// Holes subtract themselves: a 2 by 2 outer with a 1 by 1 hole gives 4 - 1 = 3.
double regionArea(const Paths& region) {
  double sum = 0;
  for (const Path& p : region) sum += signedArea(p);
  return sum;
}

Bounds boundsOf(const Paths& paths) {
  Bounds b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
           std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
  // Without this flag, input with no points would return the inverted starting extremes instead of
  // a zero box.
  bool any = false;
  for (const Path& path : paths) {
    for (const Point& p : path) {
      any = true;
      b.minX = std::min(b.minX, p.x);
      b.minY = std::min(b.minY, p.y);
      b.maxX = std::max(b.maxX, p.x);
      b.maxY = std::max(b.maxY, p.y);
    }
  }
  return any ? b : Bounds{};
}

// The rule describes the input only; the result can be read with the non-zero rule whichever one
// was passed.
Paths unite(const Paths& paths, FillRule rule) {
  cl::Clipper clipper;
  clipper.AddPaths(toClipper(paths), cl::ptSubject, true);
  cl::Paths result;
  clipper.Execute(cl::ctUnion, result, toClipper(rule), toClipper(rule));
  return finish(std::move(result));
}

// Relies on the opposite windings of outers and holes: growing widens the outers and narrows the
// holes. Shrinking erases parts narrower than twice the distance, which corridorsAtLeast() uses to
// find tight places.
Paths offsetRegion(const Paths& region, double delta) {
  cl::ClipperOffset offset(2.0, ARC_TOLERANCE * CLIPPER_SCALE);
  offset.AddPaths(toClipper(region), cl::jtRound, cl::etClosedPolygon);
  cl::Paths result;
  offset.Execute(result, delta * CLIPPER_SCALE);
  // The offset of overlapping inputs can overlap itself; one union makes it a clean region.
  return unite(fromClipper(result));
}

Paths strokePolylines(const Paths& polylines, double halfWidth) {
  cl::ClipperOffset offset(2.0, ARC_TOLERANCE * CLIPPER_SCALE);
  offset.AddPaths(toClipper(polylines), cl::jtRound, cl::etOpenRound);
  cl::Paths result;
  offset.Execute(result, halfWidth * CLIPPER_SCALE);
  return unite(fromClipper(result));
}

// The spacing is in the region's own units, so a caller that scales afterwards must divide by that
// scale first, as buildLetter() does. Paths smaller than spacing squared vanish, holes included.
Paths cleaned(const Paths& region, double spacing) {
  cl::Paths paths = toClipper(region);
  cl::CleanPolygons(paths, spacing * CLIPPER_SCALE);
  Paths out = fromClipper(paths);
  std::erase_if(out, [&](const Path& p) { return std::abs(signedArea(p)) < spacing * spacing; });
  return out;
}

Paths subtract(const Paths& region, const Paths& cut) {
  return boolean(region, cut, cl::ctDifference);
}

Paths intersect(const Paths& a, const Paths& b) {
  return boolean(a, b, cl::ctIntersection);
}

// Both outputs are cleared before the region is read, so neither may be the region itself. A path
// of zero area goes to the outers.
void splitOuterAndHoles(const Paths& region, Paths& outers, Paths& holes) {
  outers.clear();
  holes.clear();
  for (const Path& p : region) (signedArea(p) >= 0 ? outers : holes).push_back(p);
}

bool insideRegion(const Paths& region, Point p) {
  int winding = 0;
  for (const Path& path : region) {
    for (std::size_t i = 0, n = path.size(); i < n; ++i) {
      const Point& a = path[i];
      const Point& b = path[(i + 1) % n];
      // Tested before the crossings, because the winding count alone would be inconsistent for
      // points on an edge.
      if (segmentDistance(p, a, b) < 1e-12) return true;
      const double cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      // Counts the edges crossed by a ray from p towards +x, upward as +1 and downward as -1.
      // Including an edge's lower end but not its upper one makes a vertex shared by two upward
      // edges count once. In a counter-clockwise square, a centre point crosses only the right
      // side: winding 1.
      if (a.y <= p.y) {
        if (b.y > p.y && cross > 0) ++winding;
      } else if (b.y <= p.y && cross < 0) {
        --winding;
      }
    }
  }
  return winding != 0;
}

// Without any edges this returns the largest double, so clearance() of an empty region is hugely
// negative.
double distanceToWalls(const Paths& walls, Point p) {
  double best = std::numeric_limits<double>::max();
  for (const Path& path : walls) {
    for (std::size_t i = 0, n = path.size(); i < n; ++i) {
      best = std::min(best, segmentDistance(p, path[i], path[(i + 1) % n]));
    }
  }
  return best;
}

double clearance(const Paths& region, Point p) {
  const double d = distanceToWalls(region, p);
  return insideRegion(region, p) ? d : -d;
}

Paths transformed(const Paths& paths, double scaleX, double scaleY, Point offset) {
  Paths out = paths;
  // Only one negative scale is a mirror. Two make a half turn, which keeps the winding, so no
  // reversal is needed.
  const bool mirrored = (scaleX < 0) != (scaleY < 0);
  for (Path& path : out) {
    for (Point& p : path) p = {p.x * scaleX + offset.x, p.y * scaleY + offset.y};
    // A mirror would flip every winding and so turn outers into holes.
    if (mirrored) std::reverse(path.begin(), path.end());
  }
  return out;
}

}  // namespace letters
