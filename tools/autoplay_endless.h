// The bot's endless runs: one finger, as a player plays them. It plans with the level bot's
// planner (autoplay.cpp includes this after it) in the frame of the letter the rocket is in, as
// the letters rise: the comets, the beams and the spikes along the top are brought into that
// frame, moving as they move against the letter, and the goal is the exit portal once it is set
// up, the astronaut before that (while it flies where the spikes will not close the way to any
// of the places the portal may open at), and otherwise the spot from which the letter's exits
// are nearest. Once the portal is up, the time left is the time until the spikes close the way
// there (which may climb above the portal), and as it runs out a comet counts for less than the
// spikes. It reads where things are and only touches the screen. A run ends by the spikes, the last
// heart, a black hole or the time limit.
#pragma once

#include <array>
#include <cctype>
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

// Beside the level bot, in its file-local namespace.
namespace {
namespace endless_bot {

constexpr double STEP = 1.0 / 60.0;
// The spikes hurt this close to the rocket's centre, plus a margin (world units).
constexpr double SPIKES_REACH = HULL + 0.1;
// Each unit short of the exit portal costs this much: the spikes are coming, so the way there
// is worth a closer pass by a comet than the astronaut is.
constexpr double PORTAL_WEIGHT = 8;
// ... and up to this much more in the last URGENT_TIME seconds before the spikes reach it.
constexpr double URGENT_WEIGHT = 600;
constexpr double URGENT_TIME = 4.5;
// This close to the exit portal the rocket heads straight for it.
constexpr double FINAL_APPROACH = 0.6;
// The least a comet counts for (against 1 in a level) when the spikes are about to close the way
// to the exit portal: with a heart left to lose, and with none.
constexpr double SPARE_HIT_SCALE = 0.1;
constexpr double LAST_HIT_SCALE = 0.3;

// The frame of a rising letter: its origin and turn, in world units (its scale is left out, so
// the planner's distances stay the world's). Things in the world are brought into it with the
// letter's own motion taken off theirs.
struct RideFrame {
  Vec origin, velocity;
  double c = 1, s = 0;  // the letter's turn

  explicit RideFrame(const eng::Object& letter, Vec containerVelocity) {
    origin = toVec(letter.transform().position());
    velocity = containerVelocity;
    const eng::Vec3 x = letter.transform().transformDirection({1, 0, 0});
    const double l = std::hypot(x.x, x.y);
    if (l > 0) {
      c = x.x / l;
      s = x.y / l;
    }
  }
  Vec dir(Vec w) const { return {c * w.x + s * w.y, -s * w.x + c * w.y}; }
  Vec worldDir(Vec r) const { return {c * r.x - s * r.y, s * r.x + c * r.y}; }
  // Where world point w is in the frame now, and t seconds from now for a point standing still.
  Vec in(Vec w, double t = 0) const { return dir(w - origin - velocity * t); }
  Vec out(Vec r) const { return origin + worldDir(r); }
  Hazard in(Hazard h) const {
    h.a = in(h.a);
    h.b = in(h.b);
    h.v = dir(h.v - velocity);
    h.acc = dir(h.acc);
    h.axis = dir(h.axis);
    return h;
  }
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

// Pictures of the first run: one `runAt` seconds in, and one in the middle of each of its first
// JUMP_PICTURES jumps (endless_portal.png, endless_portal_2.png, ...).
constexpr int JUMP_PICTURES = 3;
struct Pictures {
  std::filesystem::path dir;
  double runAt = 3;
};

// How fast the letters rise.
inline Vec rise(const HeartScript& hs) {
  return hs.rbObj ? toVec(hs.rbObj->velocity()) : Vec{0, hs.velocityUp};
}

// Plays the run that has just been asked for (ENDLESS pressed, or a custom word's run from the
// words panel) in `world` until it ends or the time limit; with `word`, it checks the run spells
// it.
inline RunResult playStartedRun(eng::World& world, eng::ScriptedInput& inputRef, int run,
                                double timeLimit, const std::optional<Pictures>& pictures,
                                std::unique_ptr<eng::Renderer>& renderer,
                                const std::string& word = {}) {
  // What the bot works out once per letter shape, for every run it plays.
  struct Letter {
    std::unique_ptr<Grid> grid;
    std::vector<Vec> exits;  // where the exit portal may open, in the grid's frame
    Vec hub;                 // where to wait for it
  };
  static std::array<Letter, 26> known;
  RunResult r;
  r.run = run;
  eng::ScriptedInput* input = &inputRef;
  {
    bool runShot = false;
    int jumpShots = 0;
    auto picture = [&](const std::string& name) {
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
    if (!word.empty()) {
      std::string spelled = word;
      for (char& c : spelled) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!hs->isCustomInf || hs->wordBank.empty() || hs->wordBank.front() != spelled) {
        r.error = "the run does not spell " + spelled;
        return r;
      }
    }
    const eng::Vec2 offset{0, -0.5f};  // the finger below the rocket, off what it steers
    eng::Vec2 lastPos{1e9f, 1e9f};
    bool down = false, wiggle = false;
    const auto limit = static_cast<std::int64_t>(std::ceil(timeLimit / STEP));
    std::int64_t f = 0;
    int passedSeen = 0;
    HazardWatch watch;
    eng::Ref<eng::Object> planned;  // the letter of the plan
    Vec target{};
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
        if (jumpShots < JUMP_PICTURES && hs->lettersPassed == jumpShots && p->scaleUpDownActive &&
            p->scaleUpDonwInt == 0 && p->transform().localScale().x < 0.5f * p->pscaleOG) {
          ++jumpShots;
          picture(jumpShots == 1 ? std::string("endless_portal.png")
                                 : "endless_portal_" + std::to_string(jumpShots) + ".png");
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
      const std::vector<Hazard> seen = watch.read(world, f);
      if (letter && !letter->name.empty() && letter->name[0] >= 'A' && letter->name[0] <= 'Z') {
        if (letter != planned.get() || f % REPLAN_FRAMES == 0) {
          planned = letter;
          const auto k = static_cast<std::size_t>(letter->name[0] - 'A');
          Letter& l = known[k];
          if (!l.grid) {
            const letters::LetterShape shape =
                letters::buildEndlessShape(letter->name[0], noPictures());
            l.grid = std::make_unique<Grid>(shape, false);
            for (const auto& spot : letters::endlessExitSpots(letter->name[0]))
              l.exits.push_back(Vec{spot.from.x + spot.to.x, spot.from.y + spot.to.y} *
                                (0.5 * shape.scale));
            l.hub = l.grid->hubOf(l.exits);
          }
          Grid* g = l.grid.get();
          const RideFrame ride(*letter, rise(*hs));
          const Vec up = ride.dir({0, 1});
          if (!g->rises()) g->riseInto(up, l.exits);
          std::vector<Hazard> hazards;
          for (const Hazard& h : seen) hazards.push_back(ride.in(h));
          // The spikes: a line along the top that comes down the letter as it rises.
          Hazard spikes;
          spikes.a = {-4 * letters::SCB_X, hs->spikesY};
          spikes.b = {4 * letters::SCB_X, hs->spikesY};
          spikes.radius = SPIKES_REACH;
          spikes.name = "Spikes";
          hazards.push_back(ride.in(spikes));
          // The goal as a token that stands still in the letter (the exit portal) or flies
          // through it (the astronaut).
          std::vector<Vec> goal;
          bool waiting = false;  // for the exit portal, at the letter's hub
          const bool portal =
              hs->portal1 && hs->portal1->activeInHierarchy() && hs->portal1->parent() == letter;
          // Until the exit portal is up the rocket keeps to where it can still get down from
          // once the spikes come; then the portal is the way out.
          const Vec spikesNow = ride.in(Vec{0, hs->spikesY - SPIKES_REACH});
          g->spikesAt(spikesNow.x * up.x + spikesNow.y * up.y, portal ? 0 : len(rise(*hs)));
          if (portal) {
            goal.assign(static_cast<std::size_t>(TOKEN_HORIZON / TOKEN_STEP) + 1,
                        ride.in(toVec(hs->portal1->transform().position())));
          } else {
            // The astronaut only as long as it flies where the rocket may safely be.
            const std::vector<Vec> flight = tokenFlight(world);
            for (std::size_t i = 0; i < flight.size(); ++i) {
              const double t = static_cast<double>(i) * TOKEN_STEP;
              const Vec at = ride.in(flight[i], t);
              if (!g->openAt(at, t)) break;
              goal.push_back(at);
            }
            // Otherwise the rocket waits where it can reach any of the letter's exits soonest.
            waiting = goal.empty();
            if (waiting)
              goal.assign(static_cast<std::size_t>(TOKEN_HORIZON / TOKEN_STEP) + 1, l.hub);
          }
          // The exit portal's worth grows as the spikes come down to it: a comet costs a heart,
          // the spikes the run.
          // Waiting for the portal, the place to wait counts as much as the portal itself: in an
          // M or an A only the middle keeps the way to either foot open.
          double weight = waiting ? PORTAL_WEIGHT : GAP_WEIGHT;
          double hitScale = 1;
          if (portal) {
            const Vec at = ride.in(toVec(hs->portal1->transform().position()));
            const double spikesH = spikesNow.x * up.x + spikesNow.y * up.y;
            // The time left is the way's: it may climb higher than the portal (an A's bar).
            const double climb =
                std::max(at.x * up.x + at.y * up.y, g->climbFrom(ride.in(toVec(pos)), at));
            const double left = (spikesH - climb) / len(rise(*hs));
            weight = PORTAL_WEIGHT + URGENT_WEIGHT * std::max(0.0, 1 - left / URGENT_TIME);
            // As the spikes come down to the way there, a comet that may hit is worth braving
            // against the spikes that surely end the run; more so with a heart to spare.
            hitScale = std::clamp(left / URGENT_TIME,
                                  hs->heartNum > 0 ? SPARE_HIT_SCALE : LAST_HIT_SCALE, 1.0);
          }
          g->hitScale(hitScale);
          target = ride.out(g->steer(ride.in(toVec(pos)), hazards, {}, goal, weight));
          // The last stretch straight into the portal: it may sit closer to a wall than the
          // planner's cells go.
          if (portal) {
            const Vec at = toVec(hs->portal1->transform().position());
            if (len(at - toVec(pos)) < FINAL_APPROACH) target = at;
          }
        }
      } else {
        target = toVec(pos);
      }
      wiggle = !wiggle;
      const eng::Vec2 finger{static_cast<float>(target.x + (wiggle ? 0.002 : -0.002)),
                             static_cast<float>(target.y) + offset.y};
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
      return r;
    }
    world.step(STEP);
    if (word.empty()) {
      if (auto c = eng::ui::click(world, "EndlessBtn"); !c.ok) {
        r.error = "EndlessBtn: " + c.error;
        return r;
      }
    } else {
      // The custom words panel: the word typed into its first field and played from there.
      for (const char* button : {"CustomWordsBtn", "CustomWordField0"}) {
        if (auto c = eng::ui::click(world, button); !c.ok) {
          r.error = std::string(button) + ": " + c.error;
          return r;
        }
        for (int i = 0; i < 20; ++i) world.step(STEP);
      }
      // Whatever the field held goes first, a letter at a time.
      if (auto c = eng::ui::type(world, std::string(32, '\b') + word); !c.ok) {
        r.error = "typing " + word + ": " + c.error;
        return r;
      }
      if (auto c = eng::ui::click(world, "CustomPlayBtn0"); !c.ok) {
        r.error = "CustomPlayBtn0: " + c.error;
        return r;
      }
    }
    r = playStartedRun(world, *input, run, timeLimit, pictures, renderer, word);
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
}  // namespace
