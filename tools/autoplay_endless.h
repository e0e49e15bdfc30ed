// The bot's endless runs: one finger, as a player plays them. In the letter the rocket is in it
// plans a way through the corridors (in the letter's own frame, since the letters rise) to the
// exit portal once it is set up, to the astronaut before that, and otherwise holds its place;
// it reads where things are and only touches the screen. Comets are not avoided: a run ends by
// the spikes, the last heart, or the time limit.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "app/engine_hooks.h"
#include "content/letters/endless_shapes.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"

namespace endless_bot {

constexpr double STEP = 1.0 / 60.0;
constexpr double CELL = 0.1;  // the planning grid, in the shape's frame
// Room the rocket's centre keeps from the walls, in world units.
constexpr double ROOM = letters::ROCKET_RADIUS + 0.08;
// How far along the way the finger's target runs (cells).
constexpr int LEAD = 5;

// The free cells of one letter shape in its own frame, and the way between two of them.
class LetterGrid {
 public:
  explicit LetterGrid(char c) {
    letters::BuildOptions o;
    o.pixelsPerUnit = 0;
    shape_ = letters::buildEndlessShape(c, o);
    const auto& b = shape_.bounds;
    x0_ = b.minX;
    y0_ = b.minY;
    w_ = static_cast<int>(std::ceil(b.width() / CELL)) + 1;
    h_ = static_cast<int>(std::ceil(b.height() / CELL)) + 1;
    free_.assign(static_cast<std::size_t>(w_ * h_), false);
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i)
        free_[idx(i, j)] =
            shape_.clearance({x0_ + i * CELL, y0_ + j * CELL}) * shape_.scale >= ROOM;
  }

  // The point LEAD cells along the way from `from` to `to` (both in the shape's frame), or `to`
  // when no way is found.
  eng::Vec2 toward(eng::Vec2 from, eng::Vec2 to) const {
    const int s = nearestFree(from), g = nearestFree(to);
    if (s < 0 || g < 0) return to;
    std::vector<int> prev(free_.size(), -1);
    std::queue<int> q;
    q.push(g);
    prev[static_cast<std::size_t>(g)] = g;
    while (!q.empty()) {
      const int k = q.front();
      q.pop();
      if (k == s) break;
      const int i = k % w_, j = k / w_;
      for (auto [di, dj] :
           {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
        const int ni = i + di, nj = j + dj;
        if (ni < 0 || nj < 0 || ni >= w_ || nj >= h_) continue;
        const int n = nj * w_ + ni;
        if (!free_[static_cast<std::size_t>(n)] || prev[static_cast<std::size_t>(n)] >= 0) continue;
        prev[static_cast<std::size_t>(n)] = k;
        q.push(n);
      }
    }
    if (prev[static_cast<std::size_t>(s)] < 0) return to;
    int k = s;
    for (int step = 0; step < LEAD && k != g; ++step) k = prev[static_cast<std::size_t>(k)];
    if (k == g) return to;
    return {static_cast<float>(x0_ + (k % w_) * CELL), static_cast<float>(y0_ + (k / w_) * CELL)};
  }

  bool contains(eng::Vec2 p) const { return shape_.clearance({p.x, p.y}) > 0; }

 private:
  std::size_t idx(int i, int j) const { return static_cast<std::size_t>(j * w_ + i); }
  int nearestFree(eng::Vec2 p) const {
    const int ci = static_cast<int>(std::lround((p.x - x0_) / CELL));
    const int cj = static_cast<int>(std::lround((p.y - y0_) / CELL));
    for (int r = 0; r < 12; ++r)
      for (int dj = -r; dj <= r; ++dj)
        for (int di = -r; di <= r; ++di) {
          if (std::max(std::abs(di), std::abs(dj)) != r) continue;
          const int i = ci + di, j = cj + dj;
          if (i >= 0 && j >= 0 && i < w_ && j < h_ && free_[idx(i, j)]) return j * w_ + i;
        }
    return -1;
  }

  letters::LetterShape shape_;
  double x0_ = 0, y0_ = 0;
  int w_ = 0, h_ = 0;
  std::vector<bool> free_;
};

struct RunResult {
  int run = 0;
  int score = 0;
  int letters = 0;
  double seconds = 0;
  std::string ended;
  std::string error;
};

inline eng::Vec2 xy(eng::Vec3 v) {
  return {v.x, v.y};
}

// Pictures of the first run: one `runAt` seconds in, one in the middle of the first jump.
struct Pictures {
  std::filesystem::path dir;
  double runAt = 3;
};

// Plays the run that has just been asked for (ENDLESS pressed, or a custom word's run) in
// `world` until it ends or the time limit.
inline RunResult playStartedRun(eng::World& world, eng::ScriptedInput& inputRef, int run,
                                double timeLimit, const std::optional<Pictures>& pictures,
                                std::unique_ptr<eng::Renderer>& renderer) {
  static std::array<std::unique_ptr<LetterGrid>, 26> grids;
  RunResult r;
  r.run = run;
  eng::ScriptedInput* input = &inputRef;
  {
    bool runShot = false, jumpShot = false;
    auto picture = [&](const char* name) {
      if (std::string e = app::saveOffscreenPicture(world, renderer, pictures->dir / name);
          !e.empty())
        std::cerr << "autoplay: no picture " << name << ": " << e << '\n';
    };
    for (int i = 0; i < 600 && !(HeartScript::instance && HeartScript::instance->curLetter); ++i)
      world.step(STEP);
    HeartScript* hs = HeartScript::instance.get();
    if (!hs || !Player::instance) {
      r.error = "the run did not start";
      return r;
    }
    const eng::Vec2 offset{0, -0.5f};  // the finger below the rocket, off what it steers
    eng::Vec2 lastPos{1e9f, 1e9f};
    bool down = false, wiggle = false;
    const auto limit = static_cast<std::int64_t>(std::ceil(timeLimit / STEP));
    std::int64_t f = 0;
    int passedSeen = 0;
    for (; f < limit; ++f) {
      hs = HeartScript::instance.get();
      Player* p = Player::instance.get();
      if (!hs || !p || hs->runEnded) break;
      const eng::Vec2 pos = xy(p->transform().position());
      if (pictures && run == 1) {
        if (!runShot && static_cast<double>(f) * STEP >= pictures->runAt) {
          picture("endless_run.png");
          runShot = true;
        }
        if (!jumpShot && p->scaleUpDownActive && p->scaleUpDonwInt == 0 &&
            p->transform().localScale().x < 0.5f * p->pscaleOG) {
          picture("endless_portal.png");
          jumpShot = true;
        }
      }
      // After a jump the drag anchor is gone: the finger lands afresh.
      const bool jumped = (pos - lastPos).length() > 1.0f || hs->lettersPassed != passedSeen;
      passedSeen = hs->lettersPassed;
      lastPos = pos;
      if (!down || jumped || !p->allowMovePlayer) {
        if (down) input->touchEnd();
        down = false;
        world.step(STEP);
        if (!p->allowMovePlayer) continue;  // mid-teleport
        input->touchBegin(world.camera().worldToScreen(pos + offset));
        down = true;
        world.step(STEP);
        continue;
      }
      eng::Object* letter = hs->curLetter.get();
      eng::Vec2 target = pos;
      if (letter && !letter->name.empty() && letter->name[0] >= 'A' && letter->name[0] <= 'Z') {
        auto& g = grids[static_cast<std::size_t>(letter->name[0] - 'A')];
        if (!g) g = std::make_unique<LetterGrid>(letter->name[0]);
        auto toLocal = [&](eng::Vec2 w) {
          return xy(letter->transform().inverseTransformPoint({w.x, w.y, 0}));
        };
        std::optional<eng::Vec2> goal;
        if (hs->portal1 && hs->portal1->activeInHierarchy() && hs->portal1->parent() == letter) {
          goal = xy(hs->portal1->transform().position());
        } else if (p->letterObj && p->letterObj->activeInHierarchy() && p->collideToken) {
          const eng::Vec2 t = xy(p->letterObj->transform().position());
          if (g->contains(toLocal(t))) goal = t;
        }
        if (goal) {
          const eng::Vec2 local = g->toward(toLocal(pos), toLocal(*goal));
          target = xy(letter->transform().transformPoint({local.x, local.y, 0}));
        }
      }
      wiggle = !wiggle;
      const eng::Vec2 finger = target + offset + eng::Vec2{wiggle ? 0.002f : -0.002f, 0};
      input->touchMove(world.camera().worldToScreen(finger));
      world.step(STEP);
    }
    hs = HeartScript::instance.get();
    Player* p = Player::instance.get();
    r.seconds = static_cast<double>(f) * STEP;
    if (hs && p) {
      r.score = p->score;
      r.letters = hs->lettersPassed;
      if (!hs->runEnded)
        r.ended = "time limit";
      else if (hs->heartNum < 0)
        r.ended = "hearts";
      else if (p->transform().position().y > hs->spikesY - 1)
        r.ended = "spikes";
      else
        r.ended = "black hole";
    }
    if (down) input->touchEnd();
  }
  return r;
}

inline RunResult playRun(int run, std::optional<std::uint64_t> seed, double timeLimit,
                         const std::string& word, const std::optional<Pictures>& pictures = {}) {
  RunResult r;
  r.run = run;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("nimbra-endless-" + std::to_string(::getpid()) + "-" + std::to_string(run));
  std::filesystem::create_directories(dir);
  {
    app::Options options;
    options.headless = true;
    options.dataDir = dir;
    options.seed =
        seed ? std::optional<std::uint64_t>(*seed * 1000 + static_cast<std::uint64_t>(run))
             : std::nullopt;
    app::App app(options);
    std::unique_ptr<eng::Renderer> renderer;  // only for pictures; goes before the app does
    UserClass user;
    user.askToLogin = 1;
    app.prefs().setString(PrefsX::playerPrefKey, user.toUserString());
    eng::World& world = app.world();
    world.camera().setScreenSize(app::HEADLESS_SCREEN_WIDTH, app::HEADLESS_SCREEN_HEIGHT);
    auto input = std::make_shared<eng::ScriptedInput>();
    world.input().setBackend(input);
    app.requestFirstScene();
    for (int i = 0; i < 600 && !MainMenuScript::instance; ++i) world.step(STEP);
    if (!MainMenuScript::instance) {
      r.error = "the main menu did not start";
    } else {
      world.step(STEP);
      if (word.empty()) {
        if (auto c = eng::ui::click(world, "EndlessBtn"); !c.ok) r.error = "EndlessBtn: " + c.error;
      } else {
        // What the custom words panel does before it starts a run with its word.
        PrefsX::SetBool("custom", true);
        app.prefs().setString("customWord", word);
        world.loadSceneAsync(MainMenuScript::infIndex);
      }
      if (r.error.empty()) r = playStartedRun(world, *input, run, timeLimit, pictures, renderer);
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

inline int playRuns(int runs, std::optional<std::uint64_t> seed, double timeLimit,
                    const std::string& word, const std::optional<Pictures>& pictures = {}) {
  double score = 0, letters = 0, seconds = 0;
  int failed = 0;
  for (int i = 1; i <= runs; ++i) {
    RunResult r;
    try {
      r = playRun(i, seed, timeLimit, word, pictures);
    } catch (const std::exception& e) {
      r.run = i;
      r.error = e.what();
    }
    nlohmann::ordered_json j{{"run", r.run},
                             {"score", r.score},
                             {"letters", r.letters},
                             {"seconds", std::round(r.seconds * 100) / 100},
                             {"ended", r.ended}};
    if (!word.empty()) j["word"] = word;
    if (!r.error.empty()) {
      j["error"] = r.error;
      ++failed;
    }
    std::cout << j.dump() << std::endl;
    score += r.score;
    letters += r.letters;
    seconds += r.seconds;
  }
  const double n = runs > 0 ? runs : 1;
  nlohmann::ordered_json summary{{"runs", runs},
                                 {"averageScore", std::round(score / n * 100) / 100},
                                 {"averageLetters", std::round(letters / n * 100) / 100},
                                 {"averageSeconds", std::round(seconds / n * 100) / 100}};
  std::cout << summary.dump() << std::endl;
  return failed == 0 ? 0 : 1;
}

}  // namespace endless_bot
