// A bot that plays level scenes headless the way a player would: one finger on the screen and
// nothing else. It reads where the rocket, the token and the hazards are, plans a way through the
// letter's corridors and drags the finger along it; it never moves anything itself. It answers
// "can these levels be won, and how hard are they" for tuning and for the test suite.
//
//   autoplay [--levels A-B] [--time-limit SECONDS] [--seed N] [--quiet] [--trace]
//            [--shot SECONDS DIR] [--hash] [--restart-at SECONDS]
//   autoplay --endless RUNS [--seed N] [--time-limit SECONDS] [--word WORD] [--quiet]
//   autoplay --session PASSES [--levels A-B] [--endless-runs N] [--game-minutes M] [--seed N]
//            [--time-limit SECONDS]
//
// --trace tells on stderr what was closest to the rocket whenever it crashed.
// --shot saves DIR/level_NNN_play.png once a level has been played that long (game time).
// --hash adds to each level's line a hash of every frame it played (the rocket's place, its
// deaths and catches): the same seed must give the same hash whatever ran before in the process.
// --restart-at presses pause and restart once the level has been played that long.
// Prints a table and one JSON line per level; exits 1 when a level was not won.
// --endless plays endless runs instead (autoplay_endless.h): one JSON line per run (score,
// letters passed, seconds, how it ended) and a summary line; --word types a custom word into
// the words panel and plays it; --shot saves DIR/endless_run.png that far into the first run
// and DIR/endless_portal.png, endless_portal_2.png, endless_portal_3.png in the middle of its
// first three jumps.
// --session plays as one long sitting in one game: every level of the range (playing on into
// the level the game opens after a win, leaving for the map when out of time), then N endless
// runs (3 by default) from the menu, each left for the map from its end screen; PASSES times.
// After each pass it prints the game time so far, the process's resident memory and the world's
// census at the map, and it exits 1 when, after the first pass, a level or run leaves the map
// holding anything other than the first pass left (objects, routines and who runs them, bodies,
// textures ...).
// --game-minutes ends the session after the pass in which that much game time was played.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/engine_hooks.h"
#include "content/letters/letter_shape.h"
#include "engine/census.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/game_state.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/laser_movable.h"
#include "game/gameplay/player.h"
#include "game/gameplay/ufo_script.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

#include <unistd.h>

namespace {

constexpr double FRAME = 1.0 / 60.0;
constexpr double INF = std::numeric_limits<double>::infinity();
// How long the menu, the map and a level get to show up before the run counts as broken.
constexpr int LOAD_FRAMES = 600;
// The planning grid: fine enough for the narrowest corridor (three rocket widths).
constexpr double CELL = 0.06;
// Room the rocket's centre keeps from every wall.
constexpr double WALL_ROOM = letters::ROCKET_RADIUS + 0.04;
// Replanning every few frames is plenty: the token and the comets move a few pixels meanwhile.
constexpr int REPLAN_FRAMES = 2;
// How far ahead of the rocket the finger's target point runs (world units): the steering pulls
// at ten times the gap per second, so this caps the rocket's speed.
constexpr double LEAD = 0.45;
// The speed the rocket makes along a bending way; it turns way lengths into arrival times.
constexpr double SPEED = 3.5;
// How far the rocket's hull reaches from its centre (the nose is a little longer, the sides
// shorter).
constexpr double HULL = 0.24;
// Clearance left between the hull and a hazard: below HIT_GAP a cell counts as a hit, and the
// cost of passing near fades out at AVOID_GAP.
constexpr double HIT_GAP = 0.1;
constexpr double AVOID_GAP = 0.9;
constexpr double AVOID_WEIGHT = 30;
constexpr double HIT_COST = 2000;
// Hazards are foreseen this far (seconds); beyond it their paths are too uncertain to plan on.
constexpr double HORIZON = 1.4;
// Uncertainty of a hazard's foreseen place: a timing error that grows with the look-ahead, and
// a spread for the bends it may take.
constexpr double TIME_SLACK = 0.12;
constexpr double TIME_SLACK_GROWTH = 0.2;
constexpr double SPREAD = 0.15;
// A shuttling beam keeps to its track, so its place is far surer than a comet's.
constexpr double SHUTTLE_SPREAD = 0.05;
// A measured acceleration (a curving comet's) is trusted this long and only up to this size.
constexpr double ACC_TIME = 1.0;
constexpr double ACC_MAX = 4.0;
// The token's flight is foreseen in steps this far ahead.
constexpr double TOKEN_HORIZON = 3.0;
constexpr double TOKEN_STEP = 0.05;
// The rocket catches the token when their centres come this close (with a safety margin).
constexpr double CATCH = 0.25;
// How a waiting spot is weighed against the token: its miss of the token's flight and the wait
// there.
constexpr double GAP_WEIGHT = 2;
constexpr double WAIT_WEIGHT = 1;
// The risk of waiting in a spot: judged at these moments after arriving, each standing for its
// share of the wait (as if moving at SPEED meanwhile), and weighed lightly, as the plan is made
// afresh every few frames and a wait that turns risky is left in time.
constexpr double STAY_WEIGHT = 0.03;
constexpr double STAY_TIMES[] = {0.15, 0.45, 0.8};
constexpr double STAY_SHARES[] = {0.3, 0.3, 0.35};
// A shuttling beam keeps to its track, so it is foreseen further: far enough to keep out of a
// dead end it is about to sweep.
constexpr double SHUTTLE_HORIZON = 3.0;
// A UFO's coming drops are foreseen this far, and a sure one would cost this much per unit of
// way: less than a hit, as the lane is only ever a chance.
constexpr double UFO_HORIZON = 2.5;
constexpr double UFO_WEIGHT = 800;
// Comets appear at the screen's edges; waiting right there leaves no time to react.
constexpr double EDGE_ROOM = 0.7;
constexpr double EDGE_WEIGHT = 2;
// A rising letter: a spot whose way out the spikes close within CLOSING_TIME seconds costs up to
// CLOSING_WEIGHT.
constexpr double CLOSING_TIME = 4;
constexpr double CLOSING_WEIGHT = 200;
// A rocket that moves farther than this in one frame went through a portal.
constexpr double JUMP = 0.5;
constexpr std::int64_t REGRIP_FRAMES = 90;
// A shuttling beam seen turning this close to where its end was worked out turned there.
constexpr double TURN_SNAP = 0.3;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double s) {
  return {a.x * s, a.y * s};
}
double len(Vec a) {
  return std::hypot(a.x, a.y);
}

double segmentDistance(Vec p, Vec a, Vec b) {
  Vec ab = b - a;
  double l2 = ab.x * ab.x + ab.y * ab.y;
  double t = l2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0;
  return len(p - (a + ab * t));
}

// Something that hurts: a round body (a == b) or a beam from a to b, with where it is heading
// and when it is switched on.
struct Hazard {
  Vec a, b;
  Vec v, acc;
  double accTime = ACC_TIME;  // how long `acc` holds (for ever under gravity)
  double radius = 0;          // its own half thickness plus the rocket's hull
  double from = 0;            // seconds from now until it turns on
  double until = INF;         // ... and until it turns off
  // A shuttle runs along `axis` (the way it goes now) at `speed` and turns back `ahead` units
  // on and `behind` units back (negative); one with `toggles` switches on or off at every turn.
  bool shuttle = false;
  Vec axis;
  double speed = 0, ahead = 0, behind = 0;
  bool toggles = false, on = true;
  std::string name;

  bool still() const { return v.x == 0 && v.y == 0 && acc.x == 0 && acc.y == 0; }
  Vec shift(double t) const {
    if (shuttle) return axis * shuttleAt(t, nullptr);
    double ta = std::min(t, accTime);
    return v * t + acc * (0.5 * ta * ta + ta * (t - ta));
  }
  Vec velocityAt(double t) const { return v + acc * std::min(t, accTime); }
  // Where the shuttle is along its axis t seconds from now, and how often it has turned.
  double shuttleAt(double t, int* turns) const {
    int n = 0;
    double s = 0;
    const double first = std::max(0.0, ahead) / speed;
    if (t <= first) {
      s = speed * t;
    } else {
      const double leg = std::max(1e-3, ahead - behind) / speed;
      const double after = t - first;
      const double legs = std::floor(after / leg);
      n = 1 + static_cast<int>(legs);
      const double into = (after - legs * leg) * speed;
      // Odd turns head back from the far end, even ones forward again from the near end.
      s = n % 2 == 1 ? ahead - into : behind + into;
    }
    if (turns) *turns = n;
    return s;
  }
  bool shuttleOn(double t) const {
    int n = 0;
    shuttleAt(std::max(0.0, t), &n);
    return n % 2 == 0 ? on : !on;
  }
  // The clearance the rocket's hull keeps from this hazard when its centre is at c, t seconds
  // from now (infinite when it is off or too far ahead to say).
  double gap(Vec c, double t) const {
    double w = TIME_SLACK + TIME_SLACK_GROWTH * t;
    if (t + w < from || t - w > until) return INF;
    if (shuttle) {
      if (t > SHUTTLE_HORIZON) return INF;
      if (toggles && !shuttleOn(t - w) && !shuttleOn(t) && !shuttleOn(t + w)) return INF;
      return sweptGap(c, t, w) - SHUTTLE_SPREAD * t;
    }
    if (still()) return segmentDistance(c, a, b) - radius;
    if (t > HORIZON) return INF;
    if (a.x == b.x && a.y == b.y)
      return segmentDistance(c, a + shift(std::max(0.0, t - w)), a + shift(t + w)) - radius -
             SPREAD * t;
    return sweptGap(c, t, w) - SPREAD * t;
  }
  // The clearance from everywhere the beam may be within w of t: a beam that runs along itself
  // (a falling laser) grows longer, one that moves across grows thicker.
  double sweptGap(Vec c, double t, double w) const {
    const Vec d0 = shift(std::max(0.0, t - w)), d1 = shift(t + w);
    const Vec mid = (d0 + d1) * 0.5, m = (d1 - d0) * 0.5;
    const Vec ab = b - a;
    const double l = len(ab);
    if (l <= 0) return segmentDistance(c, a + mid, b + mid) - radius - len(m);
    const Vec u = ab * (1 / l);
    const double along = std::abs(m.x * u.x + m.y * u.y);
    const double across = std::abs(m.x * u.y - m.y * u.x);
    return segmentDistance(c, a + mid - u * along, b + mid + u * along) - radius - across;
  }
};

double gapAt(const std::vector<Hazard>& hazards, Vec c, double t) {
  double g = INF;
  for (const Hazard& h : hazards) g = std::min(g, h.gap(c, t));
  return g;
}

// Where a UFO that has lasers left for this pass may drop one soon: nobody can tell the very
// spot, but its drops are spread evenly over the way it has left, so the lane it is about to fly
// over gets riskier the fewer places remain for them. A laser already dropped is a hazard of its
// own; this is only the one still to come.
struct UfoLane {
  double x = 0, vx = 0;  // the UFO now
  double dropY = 0;      // where a laser's centre starts
  double end = 0;        // the x where its drops for this pass run out
  double dir = -1;       // -1: its lasers fall, +1: they rise
  double acc = 1;        // how fast a laser gains speed
  double reachX = 0;     // a laser's half width plus the hull
  double reachY = 0;     // a laser's half length plus the hull
  int remaining = 0;     // drops left this pass

  double fallTime(double d) const { return std::sqrt(2 * std::max(0.0, d) / acc); }
  // The chance that a laser still to come is where the rocket's centre c is, t seconds from now.
  double risk(Vec c, double t) const {
    if (remaining <= 0 || t > UFO_HORIZON) return 0;
    const double lo = std::min(x, end) - reachX, hi = std::max(x, end) + reachX;
    if (c.x < lo || c.x > hi) return 0;
    // When the UFO is over the rocket's column ...
    double t0 = (c.x - reachX - x) / vx, t1 = (c.x + reachX - x) / vx;
    if (t0 > t1) std::swap(t0, t1);
    if (t1 < 0) return 0;
    t0 = std::max(0.0, t0);
    // ... and how long a laser dropped then takes to reach its height.
    const double d = (c.y - dropY) * dir;
    if (d < -reachY) return 0;
    const double w = TIME_SLACK + TIME_SLACK_GROWTH * t;
    if (t + w < t0 + fallTime(d - reachY) || t - w > t1 + fallTime(d + reachY)) return 0;
    const double left = std::max(2 * reachX, std::abs(end - x));
    return std::min(1.0, remaining * 2 * reachX / left);
  }
};

double laneRisk(const std::vector<UfoLane>& lanes, Vec c, double t) {
  double r = 0;
  for (const UfoLane& l : lanes) r = std::max(r, l.risk(c, t));
  return r;
}

double penaltyOf(double gap) {
  if (gap < HIT_GAP) return HIT_COST;
  if (gap >= AVOID_GAP) return 0;
  double k = (AVOID_GAP - gap) / (AVOID_GAP - HIT_GAP);
  return AVOID_WEIGHT * k * k;
}

// The free cells of the letter and a search over them, in space and (roughly) time, for the
// best spot to meet the token. The grid is in world units around the shape's origin (a shape
// carrying a scale is grown to it); a level letter stands still on the screen, so its grid also
// keeps the rocket off the screen's edges, where the comets come in. An endless letter rises,
// so its edges are not fixed to it (`screenEdges` false): the caller brings its hazards into the
// letter's frame instead.
class Grid {
 public:
  explicit Grid(const letters::LetterShape& shape, bool screenEdges = true) {
    const auto& b = shape.bounds;
    const double k = shape.scale;
    x0_ = b.minX * k;
    y0_ = b.minY * k;
    w_ = static_cast<int>(std::ceil(b.width() * k / CELL)) + 1;
    h_ = static_cast<int>(std::ceil(b.height() * k / CELL)) + 1;
    const auto n = static_cast<std::size_t>(w_ * h_);
    free_.assign(n, false);
    edge_.assign(n, 0);
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) {
        Vec c = centre(i, j);
        free_[idx(i, j)] = shape.clearance({c.x / k, c.y / k}) * k > WALL_ROOM;
        if (!screenEdges) continue;
        double toEdge = std::min(letters::SCB_X - std::abs(c.x), letters::SCB_Y - std::abs(c.y));
        if (toEdge < EDGE_ROOM) edge_[idx(i, j)] = EDGE_WEIGHT * (EDGE_ROOM - toEdge) / EDGE_ROOM;
      }
    cost_.resize(n);
    length_.resize(n);
    prev_.resize(n);
    penalty_.resize(n);
    penaltyTime_.resize(n);
  }

  // A letter that rises into the spikes: `up` is the screen's up in the grid's frame and `exits`
  // the places its way out (the exit portal) may open at. Each cell learns how high the way from
  // it has to climb to reach whichever of them the portal opens at (the worst of them: which one
  // it will be is only known once it opens), so that a pocket the spikes will close is left while
  // its ways out are still open. In an M the far foot is over the top: only the middle keeps both.
  void riseInto(Vec up, const std::vector<Vec>& exits) {
    up_ = up;
    std::vector<double> worst(free_.size(), -INF);
    for (const Vec& e : exits) {
      const int start = nearestFree(e);
      if (start < 0) continue;
      std::vector<double> h(free_.size(), INF);
      using Item = std::pair<double, int>;
      std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
      h[u(start)] = heightOf(start);
      open.push({h[u(start)], start});
      while (!open.empty()) {
        auto [d, k] = open.top();
        open.pop();
        if (d > h[u(k)]) continue;
        const int i = k % w_, j = k / w_;
        for (int n = 0; n < 8; ++n) {
          const int ni = i + DI[n], nj = j + DJ[n];
          if (ni < 0 || nj < 0 || ni >= w_ || nj >= h_ || !free_[idx(ni, nj)]) continue;
          const int nk = static_cast<int>(idx(ni, nj));
          const double nd = std::max(d, heightOf(nk));
          if (nd < h[u(nk)]) {
            h[u(nk)] = nd;
            open.push({nd, nk});
          }
        }
      }
      for (std::size_t k = 0; k < h.size(); ++k) worst[k] = std::max(worst[k], h[k]);
      climbTo_.push_back({e, std::move(h)});
    }
    for (double& w : worst)
      if (w == -INF) w = INF;
    climb_ = std::move(worst);
  }
  bool rises() const { return !climb_.empty(); }
  // How high the way from p to the exit at (or nearest to) `exit` climbs, along `up`.
  double climbFrom(Vec p, Vec exit) const {
    const std::vector<double>* best = nullptr;
    double bestD = INF;
    for (const auto& [e, h] : climbTo_)
      if (len(e - exit) < bestD) {
        bestD = len(e - exit);
        best = &h;
      }
    const int k = nearestFree(p);
    if (!best || k < 0) return INF;
    return (*best)[u(k)];
  }
  // The spot from which the farthest of `spots` is nearest along the corridors: where to wait
  // for a portal that may open at any of them.
  Vec hubOf(const std::vector<Vec>& spots) const {
    std::vector<double> worst(free_.size(), 0);
    for (const Vec& p : spots) {
      const int g = nearestFree(p);
      if (g < 0) continue;
      std::vector<double> d(free_.size(), INF);
      using Item = std::pair<double, int>;
      std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
      d[u(g)] = 0;
      open.push({0, g});
      while (!open.empty()) {
        auto [dk, k] = open.top();
        open.pop();
        if (dk > d[u(k)]) continue;
        const int i = k % w_, j = k / w_;
        for (int n = 0; n < 8; ++n) {
          const int ni = i + DI[n], nj = j + DJ[n];
          if (ni < 0 || nj < 0 || ni >= w_ || nj >= h_ || !free_[idx(ni, nj)]) continue;
          const int nk = static_cast<int>(idx(ni, nj));
          const double nd = dk + (n < 4 ? 1.0 : 1.4142) * CELL;
          if (nd < d[u(nk)]) {
            d[u(nk)] = nd;
            open.push({nd, nk});
          }
        }
      }
      for (std::size_t k = 0; k < d.size(); ++k) worst[k] = std::max(worst[k], d[k]);
    }
    int best = -1;
    for (int k = 0; k < static_cast<int>(free_.size()); ++k)
      if (free_[u(k)] && (best < 0 || worst[u(k)] < worst[u(best)])) best = k;
    return best < 0 ? Vec{} : centre(best % w_, best / w_);
  }
  // Whether p is in the letter's corridors t seconds from now with its way out still open.
  bool openAt(Vec p, double t) const {
    const int i = static_cast<int>(std::lround((p.x - x0_) / CELL));
    const int j = static_cast<int>(std::lround((p.y - y0_) / CELL));
    if (i < 0 || j < 0 || i >= w_ || j >= h_ || !free_[idx(i, j)]) return false;
    return closingCost(static_cast<int>(idx(i, j)), t) == 0;
  }
  // How much a comet's hit and near miss count against the goal (1: as much as in a level). In
  // an endless run with a heart to spare, a hit costs less than the spikes closing the way out.
  void hitScale(double k) { hitScale_ = k; }
  // Where the spikes' reach is now (height along `up` in the grid's frame) and how fast it comes
  // down the letter.
  void spikesAt(double height, double speed) {
    spikesHeight_ = height;
    spikesSpeed_ = speed;
  }

  // The point to steer at now. `token` is the token's foreseen flight, one place per
  // TOKEN_STEP from now (empty when there is none to catch); `gapWeight` what each unit of
  // missing it costs.
  Vec steer(Vec from, const std::vector<Hazard>& hazards, const std::vector<UfoLane>& lanes,
            const std::vector<Vec>& token, double gapWeight = GAP_WEIGHT) {
    lanes_ = &lanes;
    gapWeight_ = gapWeight;
    int s = nearestFree(from);
    if (s < 0) return from;
    std::fill(cost_.begin(), cost_.end(), INF);
    std::fill(prev_.begin(), prev_.end(), -1);
    std::fill(penaltyTime_.begin(), penaltyTime_.end(), -1.0);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    cost_[u(s)] = 0;
    length_[u(s)] = 0;
    open.push({0, s});
    int best = s;
    double bestScore = INF;
    while (!open.empty()) {
      auto [d, k] = open.top();
      open.pop();
      if (d > cost_[u(k)]) continue;
      // Every score is at least the cost of getting there, so nothing farther can win.
      if (d >= bestScore) break;
      const double t = length_[u(k)] / SPEED;
      const Vec c = centre(k % w_, k / w_);
      double score = d + stayCost(k, c, t, hazards);
      if (score < bestScore) score += tokenCost(c, t, token);
      if (score < bestScore) {
        bestScore = score;
        best = k;
      }
      const int i = k % w_, j = k / w_;
      for (int n = 0; n < 8; ++n) {
        const int ni = i + DI[n], nj = j + DJ[n];
        if (ni < 0 || nj < 0 || ni >= w_ || nj >= h_ || !free_[idx(ni, nj)]) continue;
        const int nk = static_cast<int>(idx(ni, nj));
        const double step = (n < 4 ? 1.0 : 1.4142) * CELL;
        const double tn = (length_[u(k)] + step) / SPEED;
        const double nd = d + step * (1 + penaltyAt(nk, tn, hazards));
        if (nd < cost_[u(nk)]) {
          cost_[u(nk)] = nd;
          length_[u(nk)] = length_[u(k)] + step;
          prev_[u(nk)] = k;
          open.push({nd, nk});
        }
      }
    }
    if (best == s) return from;
    // Walk back from the chosen spot and steer at the farthest cell of the way, up to LEAD away,
    // that the rocket sees in a straight line: pulled across a corner it would stick to the wall.
    std::vector<int> path;
    for (int k = best; k >= 0; k = prev_[u(k)]) path.push_back(k);
    std::reverse(path.begin(), path.end());
    Vec target = centre(path[std::min<std::size_t>(1, path.size() - 1)] % w_,
                        path[std::min<std::size_t>(1, path.size() - 1)] / w_);
    for (std::size_t i = 1; i < path.size(); ++i) {
      Vec c = centre(path[i] % w_, path[i] / w_);
      if (!inSight(from, c)) break;
      target = c;
      if (len(c - from) >= LEAD) break;
    }
    return target;
  }

 private:
  static std::size_t u(int k) { return static_cast<std::size_t>(k); }
  std::size_t idx(int i, int j) const { return static_cast<std::size_t>(j * w_ + i); }
  Vec centre(int i, int j) const { return {x0_ + i * CELL, y0_ + j * CELL}; }
  // Whether the straight way from a to b stays in free cells (the first stretch, where a rocket
  // pressed against a wall may stand, is let off).
  bool inSight(Vec a, Vec b) const {
    const double l = len(b - a);
    for (double d = 0.1; d < l; d += CELL / 2) {
      Vec p = a + (b - a) * (d / l);
      const int i = static_cast<int>(std::lround((p.x - x0_) / CELL));
      const int j = static_cast<int>(std::lround((p.y - y0_) / CELL));
      if (i < 0 || j < 0 || i >= w_ || j >= h_ || !free_[idx(i, j)]) return false;
    }
    return true;
  }
  int nearestFree(Vec p) const {
    int best = -1;
    double bestD = INF;
    for (int k = 0; k < static_cast<int>(free_.size()); ++k) {
      if (!free_[u(k)]) continue;
      double d = len(centre(k % w_, k / w_) - p);
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    return best;
  }

  // What passing through cell k about t seconds from now adds per unit of way. A cell is
  // judged once per plan unless it is reached at a clearly different time.
  double penaltyAt(int k, double t, const std::vector<Hazard>& hazards) {
    if (penaltyTime_[u(k)] < 0 || std::abs(penaltyTime_[u(k)] - t) > 0.1) {
      penaltyTime_[u(k)] = t;
      const Vec c = centre(k % w_, k / w_);
      penalty_[u(k)] =
          hitScale_ * penaltyOf(gapAt(hazards, c, t)) + UFO_WEIGHT * laneRisk(*lanes_, c, t);
    }
    return penalty_[u(k)];
  }

  // The risk of waiting in cell k for a moment after arriving there.
  double stayCost(int k, Vec c, double t, const std::vector<Hazard>& hazards) const {
    double risk = 0;
    for (std::size_t i = 0; i < std::size(STAY_TIMES); ++i)
      risk += STAY_SHARES[i] * SPEED *
              (hitScale_ * penaltyOf(gapAt(hazards, c, t + STAY_TIMES[i])) +
               UFO_WEIGHT * laneRisk(*lanes_, c, t + STAY_TIMES[i]));
    return STAY_WEIGHT * risk + edge_[u(k)] + closingCost(k, t);
  }
  // A rising letter: the cost of being in cell k t seconds from now, when its way out is about
  // to climb into the spikes.
  double closingCost(int k, double t) const {
    if (climb_.empty() || spikesSpeed_ <= 0) return 0;
    const double left = (spikesHeight_ - climb_[u(k)]) / spikesSpeed_ - t;
    if (left >= CLOSING_TIME) return 0;
    const double x = (CLOSING_TIME - std::max(0.0, left)) / CLOSING_TIME;
    return CLOSING_WEIGHT * x * x;
  }
  double heightOf(int k) const {
    const Vec c = centre(k % w_, k / w_);
    return c.x * up_.x + c.y * up_.y;
  }
  static constexpr int DI[] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int DJ[] = {0, 0, 1, -1, 1, -1, 1, -1};

  // How well a rocket that reaches c after t seconds meets the token: its closest miss of the
  // token's later flight, plus the wait for it.
  double tokenCost(Vec c, double t, const std::vector<Vec>& token) const {
    if (token.empty()) return 0;
    const auto first = static_cast<std::size_t>(std::ceil(t / TOKEN_STEP));
    if (first >= token.size())
      return gapWeight_ * std::max(0.0, len(c - token.back()) - CATCH) + WAIT_WEIGHT * t;
    double best = INF;
    for (std::size_t i = first; i < token.size(); ++i) {
      double miss = std::max(0.0, len(c - token[i]) - CATCH);
      best = std::min(best,
                      gapWeight_ * miss + WAIT_WEIGHT * (static_cast<double>(i) * TOKEN_STEP - t));
    }
    return best;
  }

  double x0_ = 0, y0_ = 0;
  int w_ = 0, h_ = 0;
  std::vector<bool> free_;
  std::vector<double> edge_;
  std::vector<double> cost_, length_, penalty_, penaltyTime_;
  std::vector<int> prev_;
  const std::vector<UfoLane>* lanes_ = nullptr;
  double gapWeight_ = GAP_WEIGHT;
  double hitScale_ = 1;
  // A rising letter's: how high each cell's way out climbs, and the spikes.
  Vec up_{0, 1};
  std::vector<double> climb_;
  std::vector<std::pair<Vec, std::vector<double>>> climbTo_;  // the same for each exit alone
  double spikesHeight_ = INF, spikesSpeed_ = 0;
};

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbra_bot_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

struct Result {
  int level = 0;
  bool won = false;
  double seconds = 0;  // game time from the level's first frame to its completion or the limit
  int deaths = 0;
  std::uint64_t hash = 0;
  std::string error;
};

// A hash of what a level's frames looked like (64-bit FNV-1a over their values' bytes).
class FrameHash {
 public:
  template <class T>
  void add(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    for (unsigned char b : bytes) value_ = (value_ ^ b) * 0x100000001b3ull;
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

letters::BuildOptions noPictures() {
  letters::BuildOptions o;
  o.pixelsPerUnit = 0;
  return o;
}

Vec toVec(eng::Vec3 v) {
  return {v.x, v.y};
}
Vec toVec(eng::Vec2 v) {
  return {v.x, v.y};
}

// What the bot remembers between frames to read the hazards better than one picture shows:
// how the comets' velocities change (curves) and when the timed beams last switched.
class HazardWatch {
 public:
  void restart(std::int64_t frame) {
    tracks_.clear();
    beams_.clear();
    start_ = frame;
  }

  std::vector<Hazard> read(eng::World& world, std::int64_t frame) {
    std::vector<Hazard> out;
    const Player* rocket = Player::instance.get();
    for (const char* tag : {"EnemyObj", "LaserUfoObj", "BlackHole"})
      for (eng::Object* o : world.findAllWithTag(tag)) {
        if (!o->activeInHierarchy()) continue;
        if (auto* box = o->getComponent<eng::BoxCollider2D>()) {
          if (auto h = beam(world, *o, *box, rocket, frame)) out.push_back(*h);
        } else if (auto* round = o->getComponent<eng::CircleCollider2D>()) {
          if (!round->enabled()) continue;
          out.push_back(body(*o, *round, frame));
        }
      }
    return out;
  }

  // The lanes of the UFOs that still have drops to make on this pass.
  static std::vector<UfoLane> ufoLanes(eng::World& world) {
    std::vector<UfoLane> out;
    if (!UfoScript::instances) return out;
    for (const auto& ref : *UfoScript::instances) {
      const UfoScript* ufo = ref.get();
      if (!ufo || !ufo->configured() || !ufo->spawn || !ufo->object().activeInHierarchy()) continue;
      UfoLane l;
      l.vx = ufo->rb->velocity().x;
      if (std::abs(l.vx) < 1e-3) continue;
      // A laser still on its way from an earlier pass sits its drop out.
      for (std::size_t i = static_cast<std::size_t>(std::max(0, ufo->brRem));
           i < ufo->pooledObjects.size(); ++i)
        if (ufo->pooledObjects[i] && !ufo->pooledObjects[i]->activeSelf()) ++l.remaining;
      if (l.remaining == 0) continue;
      l.x = ufo->transform().position().x;
      l.end = l.vx > 0 ? ufo->xLimitCord.y : ufo->xLimitCord.x;
      if ((l.end - l.x) * l.vx < 0) continue;  // past its range
      l.dir = ufo->upDown ? 1 : -1;
      l.dropY = toVec(ufo->transform().transformPoint(
                          {0, ufo->upDown ? -UfoScript::LASER_DROP_Y : UfoScript::LASER_DROP_Y, 0}))
                    .y;
      l.acc = std::max(0.1, std::abs(static_cast<double>(world.physics().gravity().y)) *
                                UfoScript::LASER_GRAVITY);
      l.reachX = l.reachY = HULL;
      if (eng::Object* laser = ufo->pooledObjects.front().get())
        if (auto* box = laser->getComponent<eng::BoxCollider2D>()) {
          const auto q = cornersOf(*laser, *box);
          const double sx = len(q[1] - q[0]), sy = len(q[3] - q[0]);
          l.reachX += std::min(sx, sy) * 0.5;  // it drops lying along its flight
          l.reachY += std::max(sx, sy) * 0.5;
        }
      out.push_back(l);
    }
    return out;
  }

 private:
  // What the bot remembers of one object is kept under its address but belongs to it alone: an
  // object made later at the same address starts afresh.
  template <class T>
  static T& memoryOf(std::map<const eng::Object*, T>& memory, eng::Object& o) {
    T& m = memory[&o];
    if (m.of.get() != &o) {
      m = T{};
      m.of = &o;
    }
    return m;
  }

  struct Track {
    eng::Ref<eng::Object> of;
    Vec v, acc;
    std::int64_t frame = -10;
  };
  struct BeamClock {
    eng::Ref<eng::Object> of;
    bool on = false;
    std::int64_t since = 0;
    bool known = false;  // whether `since` is a switch (or the start) the bot saw
  };

  static Vec velocityOf(eng::Object& o, const eng::Collider2D& c) {
    if (auto* rb = o.getComponent<eng::Rigidbody2D>()) return toVec(rb->velocity());
    if (auto* rb = c.attachedRigidbody()) return toVec(rb->velocity());
    return {};
  }

  Hazard body(eng::Object& o, const eng::CircleCollider2D& c, std::int64_t frame) {
    Hazard h;
    eng::Vec2 off = c.offset();
    h.a = h.b = toVec(o.transform().transformPoint({off.x, off.y, 0}));
    eng::Vec3 s = o.transform().lossyScale();
    h.radius = c.radius() * std::max(std::abs(s.x), std::abs(s.y)) + HULL;
    h.v = velocityOf(o, c);
    h.name = o.name;
    Track& t = memoryOf(tracks_, o);
    if (t.frame == frame - 1) {
      Vec a = (h.v - t.v) * (1 / FRAME);
      if (len(a) > ACC_MAX) a = a * (ACC_MAX / len(a));
      t.acc = t.acc * 0.5 + a * 0.5;
    } else {
      t.acc = {};
    }
    t.v = h.v;
    t.frame = frame;
    h.acc = t.acc;
    return h;
  }

  // The body that carries a collider: its object's own or the one it is attached to.
  static eng::Rigidbody2D* bodyOf(eng::Object& o, const eng::Collider2D& c) {
    if (auto* rb = o.getComponent<eng::Rigidbody2D>()) return rb;
    return c.attachedRigidbody();
  }

  // The corners of a box collider in the world, in order round it.
  static std::array<Vec, 4> cornersOf(eng::Object& o, const eng::BoxCollider2D& box) {
    const eng::Vec2 off = box.offset(), half = box.size() * 0.5f;
    auto at = [&](float x, float y) {
      return toVec(o.transform().transformPoint({off.x + x, off.y + y, 0}));
    };
    return {at(-half.x, -half.y), at(half.x, -half.y), at(half.x, half.y), at(-half.x, half.y)};
  }

  static double boxDistance(Vec p, const std::array<Vec, 4>& q) {
    bool inside = true;
    double d = INF;
    for (std::size_t i = 0; i < 4; ++i) {
      const Vec e = q[(i + 1) % 4] - q[i], r = p - q[i];
      const double cross = e.x * r.y - e.y * r.x;
      if (cross < 0) inside = false;
      d = std::min(d, segmentDistance(p, q[i], q[(i + 1) % 4]));
    }
    // Corners may run either way round (a mirrored box): inside means on one side of all edges.
    if (!inside) {
      inside = true;
      for (std::size_t i = 0; i < 4; ++i) {
        const Vec e = q[(i + 1) % 4] - q[i], r = p - q[i];
        if (e.x * r.y - e.y * r.x > 0) inside = false;
      }
    }
    return inside ? 0 : d;
  }

  // Where a shuttling mover's centre turns back: its feeler meets a limiter there. Worked out
  // from the limiters beside it (or its two limit markers), and corrected by the turns seen.
  struct Shuttle {
    eng::Ref<eng::Object> of;
    bool known = false;
    Vec ends[2];
    Vec lastV;
    std::int64_t frame = -10;
  };

  static void findEnds(eng::Object& mover, const LaserMovable& m, Shuttle& sh) {
    std::vector<std::array<Vec, 4>> limits;
    if (eng::Object* group = mover.parent())
      for (const auto& c : group->children())
        if (c->tag == "Limiter")
          if (auto* box = c->getComponent<eng::BoxCollider2D>())
            limits.push_back(cornersOf(*c, *box));
    double reach = 0;
    if (auto* feeler = mover.getComponent<eng::CircleCollider2D>()) {
      const eng::Vec3 sc = mover.transform().lossyScale();
      reach = feeler->radius() * std::max(std::abs(sc.x), std::abs(sc.y));
    }
    if (!m.t1 || !m.t2) return;
    const Vec p1 = toVec(m.t1->transform().position()), p2 = toVec(m.t2->transform().position());
    sh.ends[0] = p1;
    sh.ends[1] = p2;
    sh.known = true;
    if (limits.empty() || reach <= 0) return;
    // March from halfway toward each limit marker until the feeler touches a limiter.
    const Vec mid = (p1 + p2) * 0.5;
    for (Vec& end : sh.ends) {
      const double l = len(end - mid);
      if (l <= 0) continue;
      const Vec dir = (end - mid) * (1 / l);
      for (double s = 0; s <= l + reach; s += 0.005) {
        const Vec p = mid + dir * s;
        bool touch = false;
        for (const auto& q : limits)
          if (boxDistance(p, q) <= reach) touch = true;
        if (touch) {
          // The turn comes with the step after the touch.
          end = p + dir * 0.5 * 0.005;
          break;
        }
      }
    }
  }

  // Fills in the shuttle of a beam carried by a laser mover.
  void shuttleOf(eng::Object& mover, const LaserMovable& m, Hazard& h, std::int64_t frame) {
    Shuttle& sh = memoryOf(shuttles_, mover);
    if (!sh.known) findEnds(mover, m, sh);
    if (!sh.known) return;
    const Vec c = toVec(mover.transform().position());
    const double speed = len(h.v);
    // A turn since the last frame at a place near where it was foreseen teaches the end's true
    // place (a magic that turns the beam round anywhere else teaches nothing).
    if (sh.frame == frame - 1 && h.v.x * sh.lastV.x + h.v.y * sh.lastV.y < 0) {
      for (Vec& end : sh.ends)
        if (len(end - c) < TURN_SNAP) end = c;
    }
    sh.lastV = h.v;
    sh.frame = frame;
    if (speed < 1e-4) return;
    h.shuttle = true;
    h.axis = h.v * (1 / speed);
    h.speed = speed;
    const double d0 = (sh.ends[0].x - c.x) * h.axis.x + (sh.ends[0].y - c.y) * h.axis.y;
    const double d1 = (sh.ends[1].x - c.x) * h.axis.x + (sh.ends[1].y - c.y) * h.axis.y;
    h.ahead = std::max(0.0, std::max(d0, d1));
    h.behind = std::min(0.0, std::min(d0, d1));
  }

  std::optional<Hazard> beam(eng::World& world, eng::Object& o, const eng::BoxCollider2D& box,
                             const Player* rocket, std::int64_t frame) {
    bool timed = false;
    if (rocket)
      for (const auto& b : rocket->laserBeamClass.laserBeams)
        if (b.get() == &o) timed = true;
    eng::Rigidbody2D* rb = bodyOf(o, box);
    eng::Object* carrier = rb ? &rb->object() : nullptr;
    const LaserMovable* mover = carrier ? carrier->getComponent<LaserMovable>() : nullptr;
    const bool toggles = mover && mover->onTouchOnOff && mover->divide != LaserMovable::STILL;
    Hazard h;
    if (timed) {
      BeamClock& clock = memoryOf(beams_, o);
      if (clock.since == 0 && !clock.known) {
        // The timed beams start dark with each rocket.
        clock.on = box.enabled();
        clock.since = box.enabled() ? frame : start_;
        clock.known = !box.enabled();
      } else if (clock.on != box.enabled()) {
        clock.on = box.enabled();
        clock.since = frame;
        clock.known = true;
      }
      const double elapsed = static_cast<double>(frame - clock.since) * FRAME;
      const double show = rocket->laserBeamClass.showTime, hide = rocket->laserBeamClass.hideTime;
      // The rocket tries a switch every show and hide time after the last one, but the freeze
      // lets none through: a beam that missed its switch waits for the next try, a lit one stays
      // lit while the freeze holds.
      const double cycle = show + hide;
      auto nextTry = [&](double first) {
        return elapsed <= first ? first - elapsed
                                : first + std::ceil((elapsed - first) / cycle) * cycle - elapsed;
      };
      if (clock.on) {
        h.until = rocket->freezeActive ? INF : clock.known ? nextTry(show) : show;
        h.from = 0;
      } else {
        h.from = clock.known ? nextTry(hide) : 0;
        h.until = h.from + show;
      }
    } else if (!box.enabled() && !toggles) {
      return std::nullopt;
    }
    // The beam lies along the box's longer side.
    const auto q = cornersOf(o, box);
    const Vec centre = (q[0] + q[2]) * 0.5;
    const Vec along = (q[1] - q[0]) * 0.5, across = (q[3] - q[0]) * 0.5;
    const bool wide = len(along) >= len(across);
    const Vec half = wide ? along : across;
    h.a = centre - half;
    h.b = centre + half;
    h.radius = len(wide ? across : along) + HULL;
    h.name = o.name;
    if (rb) {
      h.v = toVec(rb->velocity());
      // A falling laser gains speed as it falls, and it always will.
      if (rb->bodyType() == eng::BodyType2D::Dynamic && rb->gravityScale() != 0) {
        h.acc = toVec(world.physics().gravity()) * rb->gravityScale();
        h.accTime = INF;
      }
    }
    if (mover && carrier) {
      h.toggles = toggles;
      h.on = box.enabled();
      shuttleOf(*carrier, *mover, h, frame);
      // A switched-off beam that will not turn back within sight is no danger.
      if (toggles && !h.on && !h.shuttle) return std::nullopt;
    }
    return h;
  }

  std::map<const eng::Object*, Track> tracks_;
  std::map<const eng::Object*, BeamClock> beams_;
  std::map<const eng::Object*, Shuttle> shuttles_;
  std::int64_t start_ = 0;
};

// The token's flight, one place per TOKEN_STEP: straight on, turned back by the screen's edges.
std::vector<Vec> tokenFlight(eng::World& world) {
  std::vector<Vec> out;
  eng::Object* token = world.find("LetterTokenMain");
  const Player* rocket = Player::instance.get();
  if (!token || !rocket || !rocket->collideToken) return out;
  auto* rb = token->getComponent<eng::Rigidbody2D>();
  if (!rb) return out;
  Vec p = toVec(token->transform().position()), v = toVec(rb->velocity());
  const double limX = letters::SCB_X - 0.1, limY = letters::SCB_Y - 0.1;
  const int steps = static_cast<int>(TOKEN_HORIZON / TOKEN_STEP);
  for (int i = 0; i <= steps; ++i) {
    out.push_back(p);
    p = p + v * TOKEN_STEP;
    // A token still outside the screen is let in before the sides turn it.
    if ((p.x > limX && v.x > 0 && p.x - v.x * TOKEN_STEP <= limX) ||
        (p.x < -limX && v.x < 0 && p.x - v.x * TOKEN_STEP >= -limX))
      v.x = -v.x;
    if ((p.y > limY && v.y > 0) || (p.y < -limY && v.y < 0)) v.y = -v.y;
  }
  return out;
}

template <class Done>
bool stepUntil(eng::World& world, int maxFrames, Done done) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    world.step(FRAME);
  }
  return done();
}

// A picture of the level in play, taken once at `seconds` of game time.
struct Shot {
  double seconds = 0;
  std::filesystem::path dir;
};

struct PlayOptions {
  double timeLimit = 60;
  std::optional<std::uint64_t> seed;
  bool trace = false;
  std::optional<Shot> shot;
  std::optional<double> restartAt;  // game seconds
};

// One running game as the bot holds it: its data folder, the app, the finger and, for
// pictures, a renderer (which goes before the app does).
struct Session {
  TempDir dir;
  std::unique_ptr<app::App> app;
  std::shared_ptr<eng::ScriptedInput> input;
  std::unique_ptr<eng::Renderer> renderer;
  eng::World& world() { return app->world(); }
};

// Starts a game whose player has opened `unlockedLevel` and has the sign-in questions behind
// them (everything else as on a new phone), up to its main menu. An error text, or empty.
std::string openSession(Session& s, int unlockedLevel, std::optional<std::uint64_t> seed) {
  app::Options options;
  options.headless = true;
  options.dataDir = s.dir.path;
  options.seed = seed;
  s.app = std::make_unique<app::App>(options);
  // The bot opens its level the way the first start does, which would also ask it to sign in:
  // it has no use for an account, so it plays without the sign-in packages.
  s.world().attachment<GameState>().googleSignIn = nullptr;
  s.world().attachment<GameState>().facebookSdk = nullptr;
  UserClass user;
  user.askToLogin = 1;
  user.unlockedLvl = unlockedLevel;
  s.app->prefs().setString(PrefsX::playerPrefKey, user.toUserString());
  eng::World& world = s.world();
  world.camera().setScreenSize(app::HEADLESS_SCREEN_WIDTH, app::HEADLESS_SCREEN_HEIGHT);
  s.input = std::make_shared<eng::ScriptedInput>();
  world.input().setBackend(s.input);
  s.app->requestFirstScene();
  if (!stepUntil(world, LOAD_FRAMES, [] { return static_cast<bool>(MainMenuScript::instance); }))
    return "the main menu did not start";
  world.step(FRAME);
  return {};
}

// From the main menu (PLAY) or the level map, starts `level` and waits until it plays.
std::string startLevel(Session& s, int level) {
  eng::World& world = s.world();
  if (!GameManager::instance) {
    if (auto c = eng::ui::click(world, "PlayBtn"); !c.ok) return "PlayBtn: " + c.error;
    if (!stepUntil(world, LOAD_FRAMES, [] { return static_cast<bool>(GameManager::instance); }))
      return "the level map did not open";
  }
  // A map that has just come back is still fading in and takes no choice until it is done.
  stepUntil(world, LOAD_FRAMES, [&] {
    const eng::Object* fade = world.find("WImgMenu");
    return GameManager::instance && GameManager::instance->allowLoadingScene &&
           !(fade && fade->activeInHierarchy());
  });
  GameManager::instance->ButtonClicked(level, true);
  auto playing = [&] {
    return world.sceneByBuildIndex(level) != nullptr && Player::instance &&
           world.find("Player") != nullptr;
  };
  if (!stepUntil(world, LOAD_FRAMES, playing)) return "the level did not start";
  return {};
}

// Plays `level`, which is playing already, until it is won or the time limit.
Result playOpenLevel(Session& session, int level, const PlayOptions& play) {
  const double timeLimit = play.timeLimit;
  const bool trace = play.trace;
  const std::optional<Shot>& shot = play.shot;
  Result r;
  r.level = level;
  eng::World& world = session.world();
  const std::shared_ptr<eng::ScriptedInput>& input = session.input;
  std::unique_ptr<eng::Renderer>& renderer = session.renderer;

  Grid grid(letters::buildLevelLetter(level, noPictures()));
  auto deaths = [&] {
    const UserClass& u = MainMenuScript::instance->userMain;
    return u.diedOnWhatLvl == level ? u.numOfDeathOnLvl : 0;
  };
  // A level opened before is not opened again by winning it: then winning is catching its last
  // token.
  const bool replay =
      MainMenuScript::instance && MainMenuScript::instance->userMain.unlockedLvl > level;
  auto won = [&] {
    if (replay)
      return Player::instance &&
             Player::instance->letterBr >= Player::instance->letterClass.tokenNumReq;
    return MainMenuScript::instance && MainMenuScript::instance->userMain.unlockedLvl > level;
  };

  const auto limitFrames = static_cast<std::int64_t>(std::ceil(timeLimit / FRAME));
  // The rocket being steered: a weak handle, so that a new rocket is told from the old one even
  // when it lands where the old one was in memory.
  eng::Ref<Player> rocket;
  Vec offset{0, -0.5};  // finger below the rocket, so it never hides what it steers
  Vec target{};
  Vec lastPos{1e9, 1e9};
  std::int64_t regripUntil = -1;
  bool wiggle = false;
  HazardWatch watch;
  std::vector<Hazard> hazards;
  int deathsSeen = deaths();
  int catchesSeen = 0;
  const std::int64_t shotFrame =
      shot ? static_cast<std::int64_t>(std::llround(shot->seconds / FRAME)) : -1;
  const std::int64_t restartFrame =
      play.restartAt ? static_cast<std::int64_t>(std::llround(*play.restartAt / FRAME)) : -1;
  FrameHash hash;
  for (std::int64_t f = 0; f < limitFrames; ++f) {
    hash.add(f);
    if (const Player* p = Player::instance.get()) {
      const eng::Vec3 at = p->transform().position();
      hash.add(at.x);
      hash.add(at.y);
      hash.add(p->letterBr);
    }
    hash.add(deaths());
    if (f == restartFrame) {
      // As a player does it: the pause button, then the pause menu's restart.
      if (input->fingerDown()) input->touchEnd();
      world.step(FRAME);
      for (const char* button : {"Settings", "RestartButton"}) {
        if (auto c = eng::ui::click(world, button); !c.ok) {
          r.error = std::string(button) + ": " + c.error;
          return r;
        }
        stepUntil(world, LOAD_FRAMES, [&] { return GameManager::instance->allowLoadingScene; });
      }
      rocket.reset();
      continue;
    }
    if (f == shotFrame) {
      char name[32];
      std::snprintf(name, sizeof name, "level_%03d_play.png", level);
      if (std::string e = app::saveOffscreenPicture(world, renderer, shot->dir / name); !e.empty())
        std::cerr << "autoplay: level " << level << ": no picture: " << e << '\n';
    }
    if (won()) {
      r.won = true;
      r.seconds = static_cast<double>(f) * FRAME;
      break;
    }
    eng::Object* rocketObj = Player::instance ? &Player::instance->object() : nullptr;
    if (!rocketObj || !rocketObj->activeInHierarchy()) {
      if (input->fingerDown()) input->touchEnd();
      // An advertisement between two tries: closed as soon as it lets a player close it.
      eng::ui::click(world, "AdCloseBtn");
      rocket.reset();
      world.step(FRAME);
      continue;
    }
    Vec pos = toVec(rocketObj->transform().position());
    // A portal drops the drag anchor at the exit, and the next move would re-anchor the finger at
    // a stale offset, so the finger lifts after any jump and lands again where it belongs.
    // The teleport ends (and drops the anchor) a while after the jump, so the finger keeps
    // landing afresh for a moment.
    if (Player::instance.get() == rocket.get() && len(pos - lastPos) > JUMP)
      regripUntil = f + REGRIP_FRAMES;
    const bool regrip = f < regripUntil && f % (REGRIP_FRAMES / 6) == 0;
    if (const int died = deaths(); died != deathsSeen) {
      deathsSeen = died;
      if (trace) {
        // Say what was closest just before the crash.
        const Hazard* near = nullptr;
        double g = INF;
        for (const Hazard& h : hazards)
          if (double hg = h.gap(lastPos, 0); hg < g) {
            g = hg;
            near = &h;
          }
        std::cerr << "level " << level << " t=" << std::fixed << std::setprecision(2)
                  << static_cast<double>(f) * FRAME << " crash at (" << lastPos.x << ","
                  << lastPos.y << ")";
        if (near)
          std::cerr << " nearest " << near->name << " gap " << g << " at (" << near->a.x << ","
                    << near->a.y << ") v (" << near->v.x << "," << near->v.y << ")";
        std::cerr << '\n';
      }
    }
    if (Player::instance.get() != rocket.get()) watch.restart(f);
    if (trace && Player::instance->letterBr != catchesSeen) {
      catchesSeen = Player::instance->letterBr;
      std::cerr << "level " << level << " t=" << std::fixed << std::setprecision(2)
                << static_cast<double>(f) * FRAME << " catch " << catchesSeen << '\n';
    }
    lastPos = pos;
    if (Player::instance.get() != rocket.get() || regrip) {
      // A new rocket (the start, or a restart after a crash), or a teleport: put the finger down
      // afresh.
      rocket = Player::instance.get();
      if (input->fingerDown()) input->touchEnd();
      world.step(FRAME);
      input->touchBegin(world.camera().worldToScreen(
          {static_cast<float>(pos.x + offset.x), static_cast<float>(pos.y + offset.y)}));
      world.step(FRAME);
      target = pos;
      continue;
    }
    hazards = watch.read(world, f);
    if (f % REPLAN_FRAMES == 0)
      target = grid.steer(pos, hazards, HazardWatch::ufoLanes(world), tokenFlight(world));
    // A finger that does not move stops the rocket, so it always shivers a hair.
    wiggle = !wiggle;
    Vec finger = target + offset + Vec{wiggle ? 0.002 : -0.002, 0};
    input->touchMove(
        world.camera().worldToScreen({static_cast<float>(finger.x), static_cast<float>(finger.y)}));
    world.step(FRAME);
    r.seconds = static_cast<double>(f + 1) * FRAME;
  }
  if (!r.won && won()) r.won = true;
  r.deaths = deaths();
  hash.add(r.won);
  r.hash = hash.value();
  if (input->fingerDown()) input->touchEnd();
  return r;
}

Result playLevel(int level, const PlayOptions& play) {
  Session session;
  const std::optional<std::uint64_t> seed =
      play.seed ? std::optional<std::uint64_t>(*play.seed + static_cast<std::uint64_t>(level))
                : std::nullopt;
  std::string error = openSession(session, level, seed);
  if (error.empty()) error = startLevel(session, level);
  if (!error.empty()) {
    Result r;
    r.level = level;
    r.error = error;
    return r;
  }
  return playOpenLevel(session, level, play);
}

// The process's resident memory in MB (Linux), or -1.
double residentMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1;
}

nlohmann::ordered_json censusJson(const eng::WorldCensus& c) {
  return {{"scenes", c.scenes},
          {"objects", c.objects},
          {"components", c.components},
          {"routines", c.routines},
          {"routineOwners", c.routineOwners},
          {"bodies", c.bodies},
          {"contacts", c.contacts},
          {"renderables", c.renderables},
          {"textures", c.textures},
          {"cachedTextures", c.cachedTextures},
          {"madeTextures", c.madeTextures}};
}

// Clicks `name` as soon as nothing covers it: a fade may, for a moment, and an advertisement
// until a player closes it (once its countdown lets them).
eng::ui::UiResult clickWhenFree(eng::World& world, const std::string& name) {
  auto c = eng::ui::click(world, name);
  for (int i = 0; i < 2 * LOAD_FRAMES && !c.ok; ++i) {
    world.step(FRAME);
    if (c.error.find("covered by") != std::string::npos) eng::ui::click(world, "AdCloseBtn");
    c = eng::ui::click(world, name);
  }
  return c;
}

bool anyLevelLoaded(const eng::World& world) {
  for (int level = letters::FIRST_LEVEL; level <= letters::LAST_LEVEL; ++level)
    if (world.sceneByBuildIndex(level)) return true;
  return false;
}

// The level map shows, with no level or run loaded.
bool onMap(const eng::World& world) {
  return GameManager::instance && !anyLevelLoaded(world) && !HeartScript::instance &&
         world.sceneByBuildIndex(3) != nullptr;
}

// Back on the level map with no level or run loaded: from a level by its pause menu, from an
// endless run's end screen by its button. `level` is the level just played (0: a run). An error
// text, or empty.
std::string leaveForMap(Session& s, int level) {
  eng::World& world = s.world();
  if (s.input->fingerDown()) s.input->touchEnd();
  const auto levelLoaded = [&] { return anyLevelLoaded(world); };
  const auto atMap = [&] { return onMap(world); };
  // A won level moves on by itself (the next level, or the map after a planet's last): wait
  // until it has gone and what comes next is up.
  if (level > 0) {
    stepUntil(world, 180, [&] { return !world.sceneByBuildIndex(level); });
    // The next level opens through the map, so the map showing is not the end of it (after a
    // planet's last level it is).
    if (!world.sceneByBuildIndex(level))
      stepUntil(world, 2 * LOAD_FRAMES, [&] {
        eng::ui::click(world, "AdCloseBtn");
        return levelLoaded() && Player::instance;
      });
  }
  for (int attempt = 0; attempt < 3 && !atMap(); ++attempt) {
    const bool endScreen = HeartScript::instance && HeartScript::instance->runEnded;
    // The pause menu may be open already (the game opens it after idle deaths).
    const bool paused = eng::ui::click(world, "All Levels").ok;
    if (paused) {
      stepUntil(world, LOAD_FRAMES, atMap);
      continue;
    }
    if (!endScreen) {
      // After a crash the level waits for the finger before its buttons come back.
      auto c = eng::ui::click(world, "Settings");
      if (!c.ok && Player::instance) {
        const eng::Vec3 at = Player::instance->transform().position();
        s.input->touchBegin(world.camera().worldToScreen({at.x, at.y - 0.5f}));
        for (int i = 0; i < 10; ++i) world.step(FRAME);
        s.input->touchEnd();
        world.step(FRAME);
      }
      if (!c.ok) c = clickWhenFree(world, "Settings");
      if (!c.ok) return "Settings: " + c.error;
      stepUntil(world, 60, [&] {
        return HeartScript::instance
                   ? HeartScript::instance->allowLoadingScene
                   : GameManager::instance && GameManager::instance->allowLoadingScene;
      });
      world.step(FRAME);
    }
    if (auto c = clickWhenFree(world, "All Levels"); !c.ok) return "All Levels: " + c.error;
    stepUntil(world, LOAD_FRAMES, atMap);
  }
  if (!atMap()) return "the level map did not come back";
  for (int i = 0; i < 30; ++i) world.step(FRAME);  // let what is fading out finish
  return {};
}

// Whether the world's census comes to `expected` within twenty seconds: a fade, a sound or a
// countdown that is still finishing as the map comes back is not left behind.
bool settlesAt(eng::World& world, const eng::WorldCensus& expected) {
  return stepUntil(world, 1200, [&] { return eng::census(world) == expected; });
}

}  // namespace

// The endless runs reuse the planner above; the sitting plays both.
#include "autoplay_endless.h"

namespace {

int playSession(int passes, double stopMinutes, int first, int last, int endlessRuns,
                const PlayOptions& play) {
  // Every level of the range is open from the start, so that one the bot cannot win does not
  // lock the ones after it.
  Session session;
  if (std::string e = openSession(session, last, play.seed); !e.empty()) {
    std::cerr << "autoplay: " << e << '\n';
    return 1;
  }
  eng::World& world = session.world();
  double gameSeconds = 0;
  int wins = 0, played = 0, failures = 0;
  std::optional<eng::WorldCensus> firstPass;
  bool wonLast = false;
  for (int pass = 1; pass <= passes; ++pass) {
    for (int level = first; level <= last; ++level) {
      Result r;
      std::string error;
      // A won level goes on to the next by itself, and the player plays on; after a planet's
      // last level, or when out of time, the next one is chosen on the map.
      const auto playing = [&] {
        return world.sceneByBuildIndex(level) && Player::instance && world.find("Player");
      };
      if (level > first && wonLast) {
        // The game opens the next level by itself, through the map (a planet's last level stays
        // on the map); an advertisement may come between, closed once it lets a player close it.
        // Meanwhile the game takes no other choice of a level.
        stepUntil(world, 2 * LOAD_FRAMES, [&] {
          eng::ui::click(world, "AdCloseBtn");
          return playing();
        });
        for (int i = 0; i < 30 && playing(); ++i) world.step(FRAME);  // its start settles
      }
      if (!(level > first && wonLast && playing())) error = startLevel(session, level);
      if (error.empty()) {
        r = playOpenLevel(session, level, play);
        error = r.error;
        wonLast = r.won;
        if (error.empty() && (!r.won || level == last)) error = leaveForMap(session, level);
      }
      r.level = level;
      ++played;
      wins += r.won;
      gameSeconds += r.seconds;
      nlohmann::ordered_json j{{"pass", pass},
                               {"level", level},
                               {"won", r.won},
                               {"seconds", std::round(r.seconds * 100) / 100},
                               {"deaths", r.deaths}};
      if (!error.empty()) {
        j["error"] = error;
        ++failures;
      }
      // After the first pass, every level that is left for the map must leave it as the whole
      // first pass did.
      if (error.empty() && onMap(world) && firstPass && !settlesAt(world, *firstPass)) {
        j["censusDiffers"] = censusJson(eng::census(world));
        ++failures;
      }
      std::cout << j.dump() << std::endl;
      if (!error.empty()) return 1;
    }
    // The endless runs start from the menu: the map's back key leads there.
    for (int run = 1; run <= endlessRuns; ++run) {
      // (From a later planet's map the back key goes to the planets first.)
      for (int back = 0; back < 3 && GameManager::instance; ++back) {
        session.input->pressBack();
        stepUntil(world, 120, [&] { return !GameManager::instance; });
      }
      world.step(FRAME);
      std::string error;
      endless_bot::RunResult r;
      // Whatever the menu shows over its buttons (a panel, a message) goes with the back key.
      auto endless = eng::ui::click(world, "EndlessBtn");
      for (int back = 0; back < 5 && !endless.ok; ++back) {
        eng::ui::click(world, "AdCloseBtn");
        if (endless.error.find("hidden") != std::string::npos) session.input->pressBack();
        for (int i = 0; i < 60; ++i) world.step(FRAME);
        endless = eng::ui::click(world, "EndlessBtn");
      }
      if (auto c = endless.ok ? endless : clickWhenFree(world, "EndlessBtn"); !c.ok) {
        error = "EndlessBtn: " + c.error;
      } else {
        r = endless_bot::playStartedRun(world, *session.input, run, play.timeLimit, std::nullopt,
                                        session.renderer);
        error = r.error;
        if (error.empty() && HeartScript::instance && !HeartScript::instance->runEnded) {
          // Out of time: the last heart goes, as the run would end anyway.
          HeartScript::instance->heartNum = 0;
          HeartScript::instance->decreaseHeart();
          for (int i = 0; i < 30; ++i) world.step(FRAME);
        }
        if (error.empty()) error = leaveForMap(session, 0);
      }
      gameSeconds += r.seconds;
      nlohmann::ordered_json j{{"pass", pass},
                               {"endlessRun", run},
                               {"score", r.score},
                               {"letters", r.letters},
                               {"seconds", std::round(r.seconds * 100) / 100},
                               {"ended", r.ended}};
      if (!error.empty()) j["error"] = error;
      if (error.empty() && firstPass && !settlesAt(world, *firstPass)) {
        j["censusDiffers"] = censusJson(eng::census(world));
        ++failures;
      }
      std::cout << j.dump() << std::endl;
      if (!error.empty()) return 1;
    }
    const eng::WorldCensus census = eng::census(world);
    nlohmann::ordered_json j{{"pass", pass},
                             {"gameMinutes", std::round(gameSeconds / 60 * 10) / 10},
                             {"rssMb", std::round(residentMb() * 10) / 10},
                             {"census", censusJson(census)}};
    // The first pass may fill caches with what it saw for the first time; every later pass must
    // leave the map exactly as the first did.
    if (!firstPass) {
      firstPass = census;
    } else if (census != *firstPass) {
      j["censusDiffers"] = true;
      ++failures;
    }
    std::cout << j.dump() << std::endl;
    if (stopMinutes > 0 && gameSeconds / 60 >= stopMinutes) break;
  }
  std::cout << "won " << wins << " of " << played << " levels; " << std::fixed
            << std::setprecision(1) << gameSeconds / 60 << " minutes of game time\n";
  return failures == 0 ? 0 : 1;
}

bool parseRange(const std::string& s, int& a, int& b) {
  std::istringstream in(s);
  char dash = 0;
  if (!(in >> a)) return false;
  if (in >> dash) {
    if (dash != '-' || !(in >> b)) return false;
  } else {
    b = a;
  }
  return in.eof() && a <= b;
}

int usage(const std::string& why) {
  std::cerr << "autoplay: " << why << "\nusage: autoplay [--levels A-B] [--time-limit SECONDS] "
            << "[--seed N] [--quiet] [--trace] [--shot SECONDS DIR] [--hash] "
            << "[--restart-at SECONDS]\n       autoplay --endless RUNS [--seed N] "
            << "[--time-limit SECONDS] [--word WORD] [--quiet]\n       autoplay --session PASSES "
            << "[--levels A-B] [--endless-runs N] [--game-minutes M] [--seed N] "
            << "[--time-limit SECONDS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = letters::FIRST_LEVEL, last = first;
  PlayOptions play;
  double& timeLimit = play.timeLimit;
  std::optional<std::uint64_t>& seed = play.seed;
  bool quiet = false, withHash = false;
  int endlessRuns = 0;
  int sessionPasses = 0;
  int sessionEndlessRuns = 3;
  double sessionMinutes = 0;
  std::string word;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--levels") {
      auto v = value();
      if (!v || !parseRange(*v, first, last) || first < letters::FIRST_LEVEL ||
          last > letters::LAST_LEVEL)
        return usage("--levels wants A-B within " + std::to_string(letters::FIRST_LEVEL) + "-" +
                     std::to_string(letters::LAST_LEVEL));
    } else if (a == "--time-limit") {
      auto v = value();
      char* end = nullptr;
      if (v) timeLimit = std::strtod(v->c_str(), &end);
      if (!v || end == v->c_str() || *end != '\0' || !(timeLimit > 0) || timeLimit > 3600)
        return usage("--time-limit wants seconds, more than 0 and at most 3600");
    } else if (a == "--seed") {
      auto v = value();
      char* end = nullptr;
      if (v) seed = std::strtoull(v->c_str(), &end, 10);
      if (!v || v->empty() || !std::isdigit(static_cast<unsigned char>((*v)[0])) || *end != '\0')
        return usage("--seed wants a number");
    } else if (a == "--endless") {
      auto v = value();
      char* end = nullptr;
      if (v) endlessRuns = static_cast<int>(std::strtol(v->c_str(), &end, 10));
      if (!v || end == v->c_str() || *end != '\0' || endlessRuns < 1 || endlessRuns > 1000)
        return usage("--endless wants a number of runs, 1 to 1000");
    } else if (a == "--session") {
      auto v = value();
      char* end = nullptr;
      if (v) sessionPasses = static_cast<int>(std::strtol(v->c_str(), &end, 10));
      if (!v || end == v->c_str() || *end != '\0' || sessionPasses < 1 || sessionPasses > 1000)
        return usage("--session wants a number of passes, 1 to 1000");
    } else if (a == "--game-minutes") {
      auto v = value();
      char* end = nullptr;
      if (v) sessionMinutes = std::strtod(v->c_str(), &end);
      if (!v || end == v->c_str() || *end != '\0' || !(sessionMinutes > 0))
        return usage("--game-minutes wants minutes, more than 0");
    } else if (a == "--endless-runs") {
      auto v = value();
      char* end = nullptr;
      if (v) sessionEndlessRuns = static_cast<int>(std::strtol(v->c_str(), &end, 10));
      if (!v || end == v->c_str() || *end != '\0' || sessionEndlessRuns < 0 ||
          sessionEndlessRuns > 1000)
        return usage("--endless-runs wants a number of runs, 0 to 1000");
    } else if (a == "--word") {
      auto v = value();
      if (!v || v->empty() || v->size() > 32 ||
          !std::all_of(v->begin(), v->end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return usage("--word wants 1 to 32 letters A to Z");
      word = *v;
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--trace") {
      play.trace = true;
    } else if (a == "--hash") {
      withHash = true;
    } else if (a == "--restart-at") {
      auto v = value();
      char* end = nullptr;
      double secs = 0;
      if (v) secs = std::strtod(v->c_str(), &end);
      if (!v || end == v->c_str() || *end != '\0' || !(secs >= 0))
        return usage("--restart-at wants seconds (0 or more)");
      play.restartAt = secs;
    } else if (a == "--shot") {
      auto secs = value();
      auto dir = value();
      char* end = nullptr;
      Shot sh;
      if (secs) sh.seconds = std::strtod(secs->c_str(), &end);
      if (!secs || !dir || end == secs->c_str() || *end != '\0' || !(sh.seconds >= 0))
        return usage("--shot wants seconds (0 or more) and a folder");
      sh.dir = *dir;
      std::error_code ec;
      if (!std::filesystem::is_directory(sh.dir, ec))
        return usage("--shot: " + *dir + " is not a folder");
      play.shot = sh;
    } else {
      return usage("unknown option " + a);
    }
  }
  if (quiet) eng::setLogLevel(eng::LogLevel::Error);
  if (sessionPasses > 0) {
    if (endlessRuns > 0 || !word.empty() || play.shot || play.restartAt)
      return usage(
          "--session goes with --levels, --endless-runs, --game-minutes, --seed and --time-limit");
    return playSession(sessionPasses, sessionMinutes, first, last, sessionEndlessRuns, play);
  }
  if (endlessRuns > 0) {
    std::optional<endless_bot::Pictures> pictures;
    if (play.shot) pictures = endless_bot::Pictures{play.shot->dir, play.shot->seconds};
    return endless_bot::playRuns(endlessRuns, seed, timeLimit, word, pictures);
  }
  if (!word.empty()) return usage("--word goes with --endless");

  std::vector<Result> results;
  std::cout << "level  won  seconds  deaths\n";
  for (int level = first; level <= last; ++level) {
    Result r;
    try {
      r = playLevel(level, play);
    } catch (const std::exception& e) {
      r.level = level;
      r.error = e.what();
    }
    nlohmann::ordered_json j{{"level", r.level},
                             {"won", r.won},
                             {"seconds", std::round(r.seconds * 100) / 100},
                             {"deaths", r.deaths}};
    if (withHash) {
      char text[17];
      std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(r.hash));
      j["hash"] = text;
    }
    if (!r.error.empty()) j["error"] = r.error;
    std::cout << std::setw(5) << r.level << "  " << (r.won ? "yes" : " no") << "  " << std::setw(7)
              << std::fixed << std::setprecision(2) << r.seconds << "  " << std::setw(6) << r.deaths
              << '\n'
              << j.dump() << std::endl;
    results.push_back(r);
  }
  int wins = static_cast<int>(
      std::count_if(results.begin(), results.end(), [](const Result& r) { return r.won; }));
  std::cout << "won " << wins << " of " << results.size() << '\n';
  return wins == static_cast<int>(results.size()) ? 0 : 1;
}
