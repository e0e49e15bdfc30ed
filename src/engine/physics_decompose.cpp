// Splitting a region with holes into convex pieces Box2D can take.
//
// Clipper first turns the paths into a clean even-odd region (no crossings, no touching
// vertices). The region is then cut into horizontal slabs at every vertex height: inside a slab
// no vertex lies strictly between its top and bottom, so the edges crossing it, taken in pairs
// from the left, bound trapezoids. Trapezoids stacked on one another are merged while the
// result stays convex and within Box2D's eight points.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

#include "engine/physics_impl.h"

namespace eng::detail {

namespace {

// Clipper works on integers: a hundred-thousandth of a unit is far below anything visible.
constexpr double SCALE = 1e5;

struct P {
  double x, y;
  bool operator==(const P& o) const { return x == o.x && y == o.y; }
};

struct Edge {
  double x0, y0, x1, y1;  // y0 < y1
};

double xAt(const Edge& e, double y) {
  if (y <= e.y0) return e.x0;
  if (y >= e.y1) return e.x1;
  return e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0);
}

double cross(P o, P a, P b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

struct Piece {
  std::vector<P> left, right;  // bottom to top
  int leftEdge = -1, rightEdge = -1;
};

// Counter-clockwise outline of a piece without repeated or collinear points.
std::vector<P> outline(const Piece& pc) {
  std::vector<P> raw;
  for (const P& p : pc.right) raw.push_back(p);
  for (auto it = pc.left.rbegin(); it != pc.left.rend(); ++it) raw.push_back(*it);
  std::vector<P> dedup;
  for (const P& p : raw)
    if (dedup.empty() || !(dedup.back() == p)) dedup.push_back(p);
  while (dedup.size() > 1 && dedup.front() == dedup.back()) dedup.pop_back();
  // Drop points that make no corner.
  bool changed = true;
  while (changed && dedup.size() >= 3) {
    changed = false;
    for (std::size_t i = 0; i < dedup.size() && dedup.size() >= 3; ++i) {
      std::size_t n = dedup.size();
      P a = dedup[(i + n - 1) % n], b = dedup[i], c = dedup[(i + 1) % n];
      double len = std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - b.x, c.y - b.y);
      if (std::fabs(cross(a, b, c)) <= 1e-12 * len) {
        dedup.erase(dedup.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
        break;
      }
    }
  }
  return dedup;
}

bool convexWithin8(const std::vector<P>& poly) {
  std::size_t n = poly.size();
  if (n < 3 || n > 8) return false;
  for (std::size_t i = 0; i < n; ++i) {
    P a = poly[i], b = poly[(i + 1) % n], c = poly[(i + 2) % n];
    double len = std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - b.x, c.y - b.y);
    if (cross(a, b, c) < -1e-9 * len) return false;
  }
  return true;
}

}  // namespace

std::vector<std::vector<Vec2>> decomposeRegion(const std::vector<std::vector<Vec2>>& paths) {
  ClipperLib::Paths in;
  for (const auto& path : paths) {
    if (path.size() < 3) continue;
    ClipperLib::Path p;
    for (Vec2 v : path) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
        p.clear();
        break;
      }
      p.emplace_back(static_cast<ClipperLib::cInt>(std::llround(v.x * SCALE)),
                     static_cast<ClipperLib::cInt>(std::llround(v.y * SCALE)));
    }
    if (p.size() >= 3) in.push_back(std::move(p));
  }
  if (in.empty()) return {};
  ClipperLib::Paths region;
  {
    ClipperLib::Clipper clip;
    clip.StrictlySimple(true);
    clip.AddPaths(in, ClipperLib::ptSubject, true);
    clip.Execute(ClipperLib::ctUnion, region, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  }
  ClipperLib::CleanPolygons(region);

  std::vector<Edge> edges;
  std::vector<double> ys;
  for (const auto& path : region) {
    std::size_t n = path.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = path[i];
      const auto& b = path[(i + 1) % n];
      ys.push_back(static_cast<double>(a.Y));
      if (a.Y == b.Y) continue;
      if (a.Y < b.Y)
        edges.push_back({double(a.X), double(a.Y), double(b.X), double(b.Y)});
      else
        edges.push_back({double(b.X), double(b.Y), double(a.X), double(a.Y)});
    }
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<Piece> done, open;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    double y0 = ys[k], y1 = ys[k + 1], ym = 0.5 * (y0 + y1);
    std::vector<int> active;
    for (std::size_t i = 0; i < edges.size(); ++i)
      if (edges[i].y0 <= y0 && edges[i].y1 >= y1) active.push_back(static_cast<int>(i));
    std::sort(active.begin(), active.end(),
              [&](int a, int b) { return xAt(edges[size_t(a)], ym) < xAt(edges[size_t(b)], ym); });
    std::vector<Piece> next;
    std::vector<bool> used(open.size(), false);
    for (std::size_t i = 0; i + 1 < active.size(); i += 2) {
      int le = active[i], re = active[i + 1];
      const Edge& L = edges[size_t(le)];
      const Edge& R = edges[size_t(re)];
      P bl{xAt(L, y0), y0}, br{xAt(R, y0), y0}, tl{xAt(L, y1), y1}, tr{xAt(R, y1), y1};
      bool merged = false;
      for (std::size_t o = 0; o < open.size() && !merged; ++o) {
        if (used[o]) continue;
        Piece& pc = open[o];
        if (!(pc.left.back() == bl) || !(pc.right.back() == br) || !(bl.x < br.x)) continue;
        Piece cand = pc;
        // The same edge going on is no new corner.
        if (cand.leftEdge == le)
          cand.left.back() = tl;
        else
          cand.left.push_back(tl);
        if (cand.rightEdge == re)
          cand.right.back() = tr;
        else
          cand.right.push_back(tr);
        cand.leftEdge = le;
        cand.rightEdge = re;
        used[o] = true;
        if (convexWithin8(outline(cand))) {
          next.push_back(std::move(cand));
          merged = true;
        } else {
          done.push_back(pc);
          break;
        }
      }
      if (!merged) {
        Piece pc;
        pc.left = {bl, tl};
        pc.right = {br, tr};
        pc.leftEdge = le;
        pc.rightEdge = re;
        next.push_back(std::move(pc));
      }
    }
    for (std::size_t o = 0; o < open.size(); ++o)
      if (!used[o]) done.push_back(std::move(open[o]));
    open = std::move(next);
  }
  for (auto& pc : open) done.push_back(std::move(pc));

  std::vector<std::vector<Vec2>> out;
  out.reserve(done.size());
  for (const Piece& pc : done) {
    std::vector<P> poly = outline(pc);
    if (poly.size() < 3) continue;
    std::vector<Vec2> v;
    v.reserve(poly.size());
    for (const P& p : poly) v.push_back({float(p.x / SCALE), float(p.y / SCALE)});
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace eng::detail
