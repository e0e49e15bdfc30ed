#include "platform/liquid/liquid_sim.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace liquid {

using eng::Vec2;

namespace {

// The fastest a particle may go, in interaction radii per substep: a hard shove from a pusher
// spreads out as a wave instead of flinging particles through each other.
constexpr float MAX_SHIFT_PER_SUBSTEP = 0.5f;
// The most the pressure moves a particle in one substep, in interaction radii.
constexpr float MAX_RELAX_PER_SUBSTEP = 0.15f;
// Share of a pusher's own motion it lends the particles it touches.
constexpr float PUSHER_DRAG = 0.2f;
// How far from the walls their distances are worked out, in interaction radii (beyond: capped).
constexpr float FIELD_REACH = 3.0f;

// splitmix64: a small, fixed generator, so a seed gives the same scatter everywhere.
struct Scatter {
  std::uint64_t s;
  float next() {  // [-1, 1)
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) / static_cast<float>(1 << 23) - 1.0f;
  }
};

float kernel(float q) {
  return 1 - q;
}

float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.sqrLength();
  const float t = len2 > 0 ? std::clamp(Vec2::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).length();
}

// Non-zero winding of the closed paths around p.
int winding(const std::vector<std::vector<Vec2>>& paths, Vec2 p) {
  int w = 0;
  for (const auto& path : paths) {
    const std::size_t n = path.size();
    for (std::size_t k = 0; k < n; ++k) {
      const Vec2 a = path[k], b = path[(k + 1) % n];
      const float cross = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
      if (a.y <= p.y) {
        if (b.y > p.y && cross > 0) ++w;
      } else if (b.y <= p.y && cross < 0) {
        --w;
      }
    }
  }
  return w;
}

float boxDistance(const Container& c, Vec2 p) {
  return std::max(std::max(c.min.x - p.x, p.x - c.max.x), std::max(c.min.y - p.y, p.y - c.max.y));
}

}  // namespace

// ----- the walls -----

void LiquidSim::buildField() {
  field_.clear();
  fieldW_ = fieldH_ = 0;
  if (container_.walls.empty()) return;
  fieldCell_ = settings_.spacing * 0.5f;
  const float reach = FIELD_REACH * interactionRadius();
  fieldOrigin_ = container_.min - Vec2{2 * fieldCell_, 2 * fieldCell_};
  const Vec2 size = container_.max - container_.min;
  fieldW_ = static_cast<int>(std::ceil(size.x / fieldCell_)) + 5;
  fieldH_ = static_cast<int>(std::ceil(size.y / fieldCell_)) + 5;

  // Only the wall pieces near the box can be the nearest one to a point of it.
  struct Segment {
    Vec2 a, b;
  };
  std::vector<Segment> near;
  const Vec2 lo = fieldOrigin_ - Vec2{reach, reach};
  const Vec2 hi = fieldOrigin_ + Vec2{fieldW_ * fieldCell_ + reach, fieldH_ * fieldCell_ + reach};
  for (const auto& path : container_.walls)
    for (std::size_t k = 0; k < path.size(); ++k) {
      const Vec2 a = path[k], b = path[(k + 1) % path.size()];
      if (std::max(a.x, b.x) < lo.x || std::min(a.x, b.x) > hi.x || std::max(a.y, b.y) < lo.y ||
          std::min(a.y, b.y) > hi.y)
        continue;
      near.push_back({a, b});
    }

  field_.assign(static_cast<std::size_t>(fieldW_) * static_cast<std::size_t>(fieldH_), reach);
  for (int y = 0; y < fieldH_; ++y)
    for (int x = 0; x < fieldW_; ++x) {
      const Vec2 p = fieldOrigin_ + Vec2{x * fieldCell_, y * fieldCell_};
      float d = reach;
      for (const Segment& s : near) d = std::min(d, segmentDistance(p, s.a, s.b));
      const bool inside = winding(container_.walls, p) != 0;
      field_[static_cast<std::size_t>(y) * fieldW_ + x] = inside ? -d : d;
    }
}

float LiquidSim::polygonDistance(Vec2 p) const {
  if (field_.empty()) return -std::numeric_limits<float>::max();
  const float fx = std::clamp((p.x - fieldOrigin_.x) / fieldCell_, 0.0f, fieldW_ - 1.001f);
  const float fy = std::clamp((p.y - fieldOrigin_.y) / fieldCell_, 0.0f, fieldH_ - 1.001f);
  const int x = static_cast<int>(fx), y = static_cast<int>(fy);
  const float tx = fx - x, ty = fy - y;
  const auto at = [&](int cx, int cy) {
    return field_[static_cast<std::size_t>(cy) * fieldW_ + cx];
  };
  const float bottom = at(x, y) + (at(x + 1, y) - at(x, y)) * tx;
  const float top = at(x, y + 1) + (at(x + 1, y + 1) - at(x, y + 1)) * tx;
  return bottom + (top - bottom) * ty;
}

float LiquidSim::wallDistance(Vec2 p) const {
  return std::max(boxDistance(container_, p), polygonDistance(p));
}

Vec2 LiquidSim::wallNormal(Vec2 p) const {
  const float e = field_.empty() ? settings_.spacing * 0.25f : fieldCell_;
  const Vec2 g{wallDistance(p + Vec2{e, 0}) - wallDistance(p - Vec2{e, 0}),
               wallDistance(p + Vec2{0, e}) - wallDistance(p - Vec2{0, e})};
  return g.normalized();
}

void LiquidSim::keepInside(std::size_t i) {
  const float r = particleRadius();
  Vec2& x = pos_[i];
  bool touched = false;
  Vec2 normal;
  for (int iter = 0; iter < 3; ++iter) {
    const float d = wallDistance(x);
    if (d <= -r) break;
    const Vec2 n = wallNormal(x);
    if (n == Vec2{}) break;
    x -= n * (d + r);
    touched = true;
    normal = n;
  }
  if (wallDistance(x) > 0) {
    // Could not find the way back in (a corner the field cannot resolve): stay where it was.
    x = prev_[i];
    return;
  }
  if (touched && settings_.wallFriction > 0) {
    const Vec2 moved = x - prev_[i];
    const Vec2 along = moved - normal * Vec2::dot(moved, normal);
    x -= along * settings_.wallFriction;
  }
}

// ----- filling -----

void LiquidSim::fill(const Container& container, const Settings& settings) {
  settings_ = settings;
  settings_.spacing = std::max(settings_.spacing, 1e-3f);
  settings_.substeps = std::max(settings_.substeps, 1);
  container_ = container;
  steps_ = 0;
  buildField();

  // A close-packed (hexagonal) lattice, lowest rows first.
  const float s = settings_.spacing, r = particleRadius();
  const float rowStep = s * std::sqrt(3.0f) * 0.5f;
  std::vector<Vec2> spots;
  int row = 0;
  for (float y = container_.min.y + r; y <= container_.max.y - r; y += rowStep, ++row) {
    const float shift = (row % 2) ? s * 0.5f : 0.0f;
    for (float x = container_.min.x + r + shift; x <= container_.max.x - r; x += s) {
      const Vec2 p{x, y};
      if (wallDistance(p) <= -r * 1.05f) spots.push_back(p);
    }
  }
  const std::size_t n =
      std::min(spots.size(), static_cast<std::size_t>(std::max(0, settings_.count)));

  // The density a particle has in the middle of the packed lattice is the liquid's rest density.
  const float h = interactionRadius();
  restDensity_ = 0;
  for (int j = -4; j <= 4; ++j)
    for (int k = -4; k <= 4; ++k) {
      const Vec2 d{k * s + ((j % 2) ? s * 0.5f : 0.0f), j * rowStep};
      const float dist = d.length();
      if (dist > 0 && dist < h) restDensity_ += kernel(dist / h) * kernel(dist / h);
    }

  Scatter scatter{settings_.seed};
  pos_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 jitter{scatter.next(), scatter.next()};
    pos_[i] = spots[i] + jitter * (s * 0.05f);
  }
  vel_.assign(n, Vec2{});
  prev_ = pos_;
  fullness_.assign(n, 1.0f);
  bodyDensity_ = restDensity_;
  for (int k = 0; k < settings_.settleSteps; ++k) step();
  // Settled, the body of the liquid is a little less packed than the lattice: that is full.
  if (n > 0) {
    std::vector<float> sortedFull = fullness_;
    std::nth_element(sortedFull.begin(), sortedFull.begin() + n / 2, sortedFull.end());
    if (sortedFull[n / 2] > 0) {
      bodyDensity_ *= sortedFull[n / 2];
      for (float& f : fullness_) f /= sortedFull[n / 2];
    }
  }
  startPos_ = pos_;
  startVel_ = vel_;
  startFullness_ = fullness_;
  steps_ = 0;
}

void LiquidSim::restoreAll() {
  pos_ = startPos_;
  vel_ = startVel_;
  prev_ = startPos_;
  fullness_ = startFullness_;
}

// ----- one step -----

void LiquidSim::step(std::span<const Pusher> pushers) {
  const float dt = STEP / static_cast<float>(settings_.substeps);
  for (int k = 0; k < settings_.substeps; ++k) substep(dt, pushers);
  if (density_.size() == pos_.size())
    for (std::size_t i = 0; i < pos_.size(); ++i) fullness_[i] = density_[i] / bodyDensity_;
  ++steps_;
}

void LiquidSim::findPairs() {
  const float h = interactionRadius();
  const Vec2 origin = container_.min - Vec2{h, h};
  const Vec2 size = container_.max - container_.min;
  const int gw = static_cast<int>(size.x / h) + 3, gh = static_cast<int>(size.y / h) + 3;
  const auto cellAt = [&](Vec2 p, int& cx, int& cy) {
    cx = std::clamp(static_cast<int>((p.x - origin.x) / h), 0, gw - 1);
    cy = std::clamp(static_cast<int>((p.y - origin.y) / h), 0, gh - 1);
  };
  // Counting sort into cells: each cell lists its particles in index order.
  const std::size_t n = pos_.size();
  cellStart_.assign(static_cast<std::size_t>(gw * gh + 1), 0);
  cellOf_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    int cx, cy;
    cellAt(pos_[i], cx, cy);
    cellOf_[i] = cy * gw + cx;
    ++cellStart_[static_cast<std::size_t>(cellOf_[i]) + 1];
  }
  for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  sorted_.resize(n);
  std::vector<int> fillAt(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    sorted_[static_cast<std::size_t>(fillAt[static_cast<std::size_t>(cellOf_[i])]++)] =
        static_cast<int>(i);

  // Each pair once: a cell with itself (later particles of its list) and with the four
  // neighbours ahead of it (right, and the three above).
  pairs_.clear();
  const float h2 = h * h;
  const auto pairUp = [&](int i, int from, int to) {
    for (int k = from; k < to; ++k) {
      const int j = sorted_[static_cast<std::size_t>(k)];
      if ((pos_[static_cast<std::size_t>(j)] - pos_[static_cast<std::size_t>(i)]).sqrLength() < h2)
        pairs_.push_back({i, j});
    }
  };
  constexpr int AHEAD[4][2] = {{1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (int cy = 0; cy < gh; ++cy)
    for (int cx = 0; cx < gw; ++cx) {
      const auto c = static_cast<std::size_t>(cy * gw + cx);
      const int first = cellStart_[c], last = cellStart_[c + 1];
      for (int k = first; k < last; ++k) {
        const int i = sorted_[static_cast<std::size_t>(k)];
        pairUp(i, k + 1, last);
        for (const auto& a : AHEAD) {
          const int x = cx + a[0], y = cy + a[1];
          if (x < 0 || x >= gw || y >= gh) continue;
          const auto o = static_cast<std::size_t>(y * gw + x);
          pairUp(i, cellStart_[o], cellStart_[o + 1]);
        }
      }
    }
}

// Double-density relaxation: neighbours closer than the rest density likes are pushed apart,
// farther ones drawn together, and the near density keeps any two from sitting on each other.
void LiquidSim::relax() {
  const float h = interactionRadius();
  const std::size_t n = pos_.size();
  density_.assign(n, 0);
  nearDensity_.assign(n, 0);
  weight_.resize(pairs_.size());
  for (std::size_t k = 0; k < pairs_.size(); ++k) {
    const Pair& p = pairs_[k];
    const float r =
        (pos_[static_cast<std::size_t>(p.j)] - pos_[static_cast<std::size_t>(p.i)]).length();
    weight_[k] = r < h && r > 1e-7f ? kernel(r / h) : 0.0f;
    const float w = weight_[k];
    density_[static_cast<std::size_t>(p.i)] += w * w;
    density_[static_cast<std::size_t>(p.j)] += w * w;
    nearDensity_[static_cast<std::size_t>(p.i)] += w * w * w;
    nearDensity_[static_cast<std::size_t>(p.j)] += w * w * w;
  }
  shift_.assign(n, Vec2{});
  for (std::size_t k = 0; k < pairs_.size(); ++k) {
    const float w = weight_[k];
    if (w <= 0) continue;
    const auto i = static_cast<std::size_t>(pairs_[k].i), j = static_cast<std::size_t>(pairs_[k].j);
    const Vec2 d = pos_[j] - pos_[i];
    const float r = h * (1 - w);
    const float pressure =
        settings_.stiffness * ((density_[i] + density_[j]) * 0.5f - restDensity_) / restDensity_;
    const float nearPressure =
        settings_.nearStiffness * (nearDensity_[i] + nearDensity_[j]) * 0.5f / restDensity_;
    const Vec2 push = d * ((pressure * w + nearPressure * w * w) * h * 0.5f / r);
    shift_[i] -= push;
    shift_[j] += push;
  }
  // A crowd squeezed hard together (a shove into a wall) spreads over a few substeps rather
  // than bursting apart in one.
  const float most = MAX_RELAX_PER_SUBSTEP * h;
  for (std::size_t i = 0; i < n; ++i) {
    const float len = shift_[i].length();
    pos_[i] += len > most ? shift_[i] * (most / len) : shift_[i];
  }
}

void LiquidSim::push(std::span<const Pusher> pushers, float dt) {
  const float r = particleRadius();
  for (const Pusher& pusher : pushers) {
    const float reach = pusher.radius + r;
    if (reach <= 0) continue;
    const Vec2 lead = pusher.velocity * (dt * PUSHER_DRAG);
    for (Vec2& x : pos_) {
      const Vec2 d = x - pusher.centre;
      const float len = d.length();
      if (len >= reach) continue;
      Vec2 out = len > 1e-6f ? d / len : pusher.velocity.normalized();
      if (out == Vec2{}) out = {0, 1};
      x = pusher.centre + out * reach + lead;
    }
  }
}

void LiquidSim::substep(float dt, std::span<const Pusher> pushers) {
  const std::size_t n = pos_.size();
  if (n == 0) return;
  const float h = interactionRadius();
  const float maxSpeed = MAX_SHIFT_PER_SUBSTEP * h / dt;
  for (Vec2& v : vel_) v.y -= settings_.gravity * dt;

  findPairs();
  // Viscosity: neighbours closing in on each other lose some of that speed, shared out evenly.
  for (const Pair& p : pairs_) {
    const auto i = static_cast<std::size_t>(p.i), j = static_cast<std::size_t>(p.j);
    const Vec2 d = pos_[j] - pos_[i];
    const float r = d.length();
    if (r >= h || r <= 1e-7f) continue;
    const Vec2 dir = d / r;
    const float u = Vec2::dot(vel_[i] - vel_[j], dir);
    if (u <= 0) continue;
    const float impulse =
        kernel(r / h) * (settings_.viscosity * u + settings_.viscosityQuadratic * u * u * dt / h);
    vel_[i] -= dir * (impulse * 0.5f);
    vel_[j] += dir * (impulse * 0.5f);
  }

  for (std::size_t i = 0; i < n; ++i) {
    const float speed = vel_[i].length();
    if (speed > maxSpeed) vel_[i] *= maxSpeed / speed;
    prev_[i] = pos_[i];
    pos_[i] += vel_[i] * dt;
  }
  relax();
  push(pushers, dt);
  for (std::size_t i = 0; i < n; ++i) {
    keepInside(i);
    vel_[i] = (pos_[i] - prev_[i]) / dt;
    const float speed = vel_[i].length();
    if (speed > maxSpeed) vel_[i] *= maxSpeed / speed;
  }
}

}  // namespace liquid
