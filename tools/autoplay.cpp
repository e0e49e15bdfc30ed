// A bot that plays level scenes headless the way a player would: one finger on the screen and
// nothing else. It reads where the rocket, the token and the hazards are, plans a way through the
// letter's corridors and drags the finger along it; it never moves anything itself. It answers
// "can these levels be won, and how hard are they" for tuning and for the test suite.
//
//   autoplay [--levels A-B] [--time-limit SECONDS] [--seed N] [--quiet]
//
// Prints a table and one JSON line per level; exits 1 when a level was not won.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "content/letters/letter_shape.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game/menu/main_menu_script.h"

#include <unistd.h>

namespace {

constexpr double FRAME = 1.0 / 60.0;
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
// Hazard avoidance: cells closer than BLOCK to a hazard are off limits, and the cost falls off
// to nothing at AVOID.
constexpr double BLOCK = 0.42;
constexpr double AVOID = 1.1;
constexpr double AVOID_WEIGHT = 40;
// A rocket that moves farther than this in one frame went through a portal.
constexpr double JUMP = 0.5;
constexpr std::int64_t REGRIP_FRAMES = 90;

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

// A hazard as a swept segment (a comet is a point, a beam a line) with its own radius.
struct Hazard {
  Vec a, b;
  double radius = 0;
};

// The free cells of the letter and a shortest-way search over them.
class Grid {
 public:
  explicit Grid(const letters::LetterShape& shape) {
    const auto& b = shape.bounds;
    x0_ = b.minX;
    y0_ = b.minY;
    w_ = static_cast<int>(std::ceil(b.width() / CELL)) + 1;
    h_ = static_cast<int>(std::ceil(b.height() / CELL)) + 1;
    free_.assign(static_cast<std::size_t>(w_ * h_), false);
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) {
        Vec c = centre(i, j);
        free_[idx(i, j)] = shape.clearance({c.x, c.y}) > WALL_ROOM;
      }
  }

  // The next point to steer at on the cheapest way from `from` to `to`, or `to` itself when the
  // way is clear or there is none.
  Vec waypoint(Vec from, Vec to, const std::vector<Hazard>& hazards) {
    int s = nearestFree(from), g = nearestFree(to);
    if (s < 0 || g < 0) return to;
    std::vector<double> extra(free_.size(), 0);
    for (int k = 0; k < static_cast<int>(free_.size()); ++k) {
      if (!free_[static_cast<std::size_t>(k)]) continue;
      Vec c = centre(k % w_, k / w_);
      for (const Hazard& hz : hazards) {
        double d = segmentDistance(c, hz.a, hz.b) - hz.radius;
        if (d < BLOCK)
          extra[static_cast<std::size_t>(k)] = std::numeric_limits<double>::infinity();
        else if (d < AVOID)
          extra[static_cast<std::size_t>(k)] += AVOID_WEIGHT * (AVOID - d) / AVOID;
      }
    }
    // The rocket's own cell and the goal stay usable: being near a comet must not freeze the plan.
    extra[static_cast<std::size_t>(s)] = std::min(extra[static_cast<std::size_t>(s)], 1e3);
    if (std::isinf(extra[static_cast<std::size_t>(g)])) extra[static_cast<std::size_t>(g)] = 1e3;

    std::vector<double> dist(free_.size(), std::numeric_limits<double>::infinity());
    std::vector<int> prev(free_.size(), -1);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[static_cast<std::size_t>(s)] = 0;
    open.push({0, s});
    static constexpr int DI[] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int DJ[] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!open.empty()) {
      auto [d, k] = open.top();
      open.pop();
      if (d > dist[static_cast<std::size_t>(k)]) continue;
      if (k == g) break;
      int i = k % w_, j = k / w_;
      for (int n = 0; n < 8; ++n) {
        int ni = i + DI[n], nj = j + DJ[n];
        if (ni < 0 || nj < 0 || ni >= w_ || nj >= h_ || !free_[idx(ni, nj)]) continue;
        int nk = static_cast<int>(idx(ni, nj));
        double step = (n < 4 ? 1.0 : 1.4142) * (1 + extra[static_cast<std::size_t>(nk)]);
        if (std::isinf(step)) continue;
        if (d + step < dist[static_cast<std::size_t>(nk)]) {
          dist[static_cast<std::size_t>(nk)] = d + step;
          prev[static_cast<std::size_t>(nk)] = k;
          open.push({d + step, nk});
        }
      }
    }
    if (prev[static_cast<std::size_t>(g)] < 0 && g != s) return from;  // boxed in: hold still
    // Walk back from the goal to the first cell LEAD away from the rocket.
    std::vector<int> path;
    for (int k = g; k >= 0; k = prev[static_cast<std::size_t>(k)]) path.push_back(k);
    std::reverse(path.begin(), path.end());
    Vec target = g == s ? to : centre(path.back() % w_, path.back() / w_);
    for (int k : path) {
      Vec c = centre(k % w_, k / w_);
      if (len(c - from) >= LEAD) {
        target = c;
        break;
      }
    }
    return target;
  }

 private:
  std::size_t idx(int i, int j) const { return static_cast<std::size_t>(j * w_ + i); }
  Vec centre(int i, int j) const { return {x0_ + i * CELL, y0_ + j * CELL}; }
  int nearestFree(Vec p) const {
    int best = -1;
    double bestD = std::numeric_limits<double>::infinity();
    for (int k = 0; k < static_cast<int>(free_.size()); ++k) {
      if (!free_[static_cast<std::size_t>(k)]) continue;
      double d = len(centre(k % w_, k / w_) - p);
      if (d < bestD) {
        bestD = d;
        best = k;
      }
    }
    return best;
  }

  double x0_ = 0, y0_ = 0;
  int w_ = 0, h_ = 0;
  std::vector<bool> free_;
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
  std::string error;
};

letters::BuildOptions noPictures() {
  letters::BuildOptions o;
  o.pixelsPerUnit = 0;
  return o;
}

Vec toVec(eng::Vec3 v) {
  return {v.x, v.y};
}

std::vector<Hazard> hazardsOf(eng::World& world) {
  std::vector<Hazard> out;
  for (eng::Object* o : world.findAllWithTag("EnemyObj")) {
    Vec p = toVec(o->transform().position());
    eng::Vec3 s = o->transform().lossyScale();
    if (o->name.find("Laser") != std::string::npos) {
      // A beam lies along its x axis, as long as its x scale.
      double a = o->transform().eulerAngles().z * eng::DEG2RAD;
      Vec half{std::cos(a) * s.x / 2, std::sin(a) * s.x / 2};
      out.push_back({p - half, p + half, 0.05});
      continue;
    }
    Vec v{};
    if (auto* rb = o->getComponent<eng::Rigidbody2D>()) v = {rb->velocity().x, rb->velocity().y};
    // Where the comet will be in a moment counts as much as where it is.
    double r = std::max(0.15, 0.25 * std::max(std::abs(s.x), std::abs(s.y)));
    out.push_back({p, p + v * 0.45, r});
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

Result playLevel(int level, double timeLimit, std::optional<std::uint64_t> seed) {
  Result r;
  r.level = level;
  TempDir dir;
  app::Options options;
  options.headless = true;
  options.dataDir = dir.path;
  options.seed =
      seed ? std::optional<std::uint64_t>(*seed + static_cast<std::uint64_t>(level)) : std::nullopt;
  app::App app(options);
  // The saved progress of a player who has opened this level and has signed-in questions behind
  // them; everything else starts as on a new phone.
  UserClass user;
  user.askToLogin = 1;
  user.unlockedLvl = level;
  app.prefs().setString(PrefsX::playerPrefKey, user.toUserString());

  eng::World& world = app.world();
  world.camera().setScreenSize(app::HEADLESS_SCREEN_WIDTH, app::HEADLESS_SCREEN_HEIGHT);
  auto input = std::make_shared<eng::ScriptedInput>();
  world.input().setBackend(input);
  app.requestFirstScene();
  if (!stepUntil(world, LOAD_FRAMES, [] { return static_cast<bool>(MainMenuScript::instance); })) {
    r.error = "the main menu did not start";
    return r;
  }
  world.step(FRAME);
  if (auto c = eng::ui::click(world, "PlayBtn"); !c.ok) {
    r.error = "PlayBtn: " + c.error;
    return r;
  }
  if (!stepUntil(world, LOAD_FRAMES, [] { return static_cast<bool>(GameManager::instance); })) {
    r.error = "the level map did not open";
    return r;
  }
  GameManager::instance->ButtonClicked(level, true);
  auto playing = [&] {
    return world.sceneByBuildIndex(level) != nullptr && Player::instance &&
           world.find("Player") != nullptr;
  };
  if (!stepUntil(world, LOAD_FRAMES, playing)) {
    r.error = "the level did not start";
    return r;
  }

  Grid grid(letters::buildLevelLetter(level, noPictures()));
  auto deaths = [&] {
    const UserClass& u = MainMenuScript::instance->userMain;
    return u.diedOnWhatLvl == level ? u.numOfDeathOnLvl : 0;
  };
  auto won = [&] {
    return MainMenuScript::instance && MainMenuScript::instance->userMain.unlockedLvl > level;
  };

  const auto limitFrames = static_cast<std::int64_t>(std::ceil(timeLimit / FRAME));
  Player* rocket = nullptr;
  Vec offset{0, -0.5};  // finger below the rocket, so it never hides what it steers
  Vec target{};
  Vec lastPos{1e9, 1e9};
  std::int64_t regripUntil = -1;
  bool wiggle = false;
  for (std::int64_t f = 0; f < limitFrames; ++f) {
    if (won()) {
      r.won = true;
      r.seconds = static_cast<double>(f) * FRAME;
      break;
    }
    eng::Object* rocketObj = Player::instance ? &Player::instance->object() : nullptr;
    if (!rocketObj || !rocketObj->activeInHierarchy()) {
      if (input->fingerDown()) input->touchEnd();
      rocket = nullptr;
      world.step(FRAME);
      continue;
    }
    Vec pos = toVec(rocketObj->transform().position());
    // A portal drops the drag anchor at the exit, and the next move would re-anchor the finger at
    // a stale offset, so the finger lifts after any jump and lands again where it belongs.
    // The teleport ends (and drops the anchor) a while after the jump, so the finger keeps
    // landing afresh for a moment.
    if (len(pos - lastPos) > JUMP) regripUntil = f + REGRIP_FRAMES;
    lastPos = pos;
    const bool regrip = f < regripUntil && f % (REGRIP_FRAMES / 6) == 0;
    if (Player::instance.get() != rocket || regrip) {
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
    if (f % REPLAN_FRAMES == 0) {
      Vec goal = pos;
      if (eng::Object* token = world.find("LetterTokenMain")) {
        Vec tp = toVec(token->transform().position());
        Vec tv{};
        if (auto* rb = token->getComponent<eng::Rigidbody2D>())
          tv = {rb->velocity().x, rb->velocity().y};
        // Meet the token where it will be by the time the rocket gets there.
        double lead = std::min(0.8, len(tp - pos) / 5.0);
        goal = tp + tv * lead;
      }
      target = grid.waypoint(pos, goal, hazardsOf(world));
    }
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
  if (input->fingerDown()) input->touchEnd();
  return r;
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
            << "[--seed N] [--quiet]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = letters::FIRST_LEVEL, last = first;
  double timeLimit = 60;
  std::optional<std::uint64_t> seed;
  bool quiet = false;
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
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      return usage("unknown option " + a);
    }
  }
  if (quiet) eng::setLogLevel(eng::LogLevel::Error);

  std::vector<Result> results;
  std::cout << "level  won  seconds  deaths\n";
  for (int level = first; level <= last; ++level) {
    Result r;
    try {
      r = playLevel(level, timeLimit, seed);
    } catch (const std::exception& e) {
      r.level = level;
      r.error = e.what();
    }
    nlohmann::ordered_json j{{"level", r.level},
                             {"won", r.won},
                             {"seconds", std::round(r.seconds * 100) / 100},
                             {"deaths", r.deaths}};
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
