// The real screens drawn at the reference 1080x1920 through GLES2 offscreen (Mesa's software
// rasteriser on a machine without a GPU): the menu, the level map, the busiest level in flight and
// an endless run a minute in. Every screen is reached as a player reaches it and stepped between
// frames; only the drawing is timed. Printed per screen: the median frame (draw and wait for the
// picture), the median of the renderer's own work outside the drawing backend, the draw calls of
// a frame and the scenes loaded.
//
//   build/release/bench/nimbra_bench --benchmark_filter=screenFrame
//
// With NIMBRA_SCREEN_SHOTS=DIR each screen's first timed frame is also written to DIR/<screen>.png,
// so that two builds' pictures can be compared pixel by pixel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes.h"
#include "engine/random.h"
#include "engine/render/renderer.h"
#include "engine/scene.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"
#include "game/levels/game_manager.h"
#include "game_services.h"

namespace {

constexpr int BUSY_LEVEL = 86;
constexpr int ENDLESS_SCENE = 2;
// Drawn, untimed, before the timed frames: every texture is up and every text is rasterised.
constexpr int DRAWN_WARM_UP = 30;

void stepUntilLoaded(eng::World& w, const std::shared_ptr<eng::AsyncOperation>& op) {
  while (!op->isDone) w.step();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The game as a returning player has it: a store with a user who has already been asked to sign
// in, so the menu opens on itself.
struct Game {
  Game() {
    eng::seedAll(1);
    UserClass user;
    user.askToLogin = 1;
    user.unlockedLvl = BUSY_LEVEL;  // every level open, so the map can start the busiest one
    services.prefs->setString(PrefsX::playerPrefKey, user.toUserString());
    content::registerScenes(w);
    stepUntilLoaded(w, w.loadSceneAsync(content::FIRST_SCENE));
  }
  void steps(int n, const std::function<void()>& before = {}) {
    for (int i = 0; i < n; ++i) {
      if (before) before();
      w.step();
    }
  }
  bench::GameServices services;  // before the world, which goes first
  eng::World w;
};

struct Screen {
  // Brings the game to the screen and warms it up.
  std::function<void(Game&)> reach;
  // Runs before each frame's step (keeps a run going with nobody steering).
  std::function<void()> beforeStep;
};

void shieldRocket() {
  if (Player* rocket = Player::instance.get()) rocket->collideEnemy = false;
}

void holdEndlessRun() {
  if (HeartScript* hs = HeartScript::instance.get()) hs->heartNum = 1000;
  if (Player* p = Player::instance.get()) p->transform().setPosition({0, -3, 0});
}

Screen menuScreen() {
  return {[](Game& g) { g.steps(120); }, {}};
}

Screen mapScreen() {
  return {[](Game& g) {
            g.steps(60);
            eng::ui::click(g.w, "PlayBtn");
            g.steps(180);
          },
          {}};
}

Screen levelScreen() {
  return {[](Game& g) {
            g.steps(60);
            eng::ui::click(g.w, "PlayBtn");
            g.steps(180);
            // As the map's button for the level starts it.
            if (GameManager* gm = GameManager::instance.get()) gm->ButtonClicked(BUSY_LEVEL, true);
            for (int i = 0; i < 600 && !g.w.sceneByBuildIndex(BUSY_LEVEL); ++i) g.w.step();
            // Ten seconds in: the waves are up to strength and the timed beams have cycled.
            g.steps(600, shieldRocket);
          },
          shieldRocket};
}

Screen endlessScreen() {
  return {[](Game& g) {
            g.steps(60);
            eng::ui::click(g.w, "EndlessBtn");
            for (int i = 0; i < 600 && !g.w.sceneByBuildIndex(ENDLESS_SCENE); ++i) g.w.step();
            // A minute in: the waves at their densest so far, letters and portals cycling.
            g.steps(60 * 60, holdEndlessRun);
          },
          holdEndlessRun};
}

std::string loadedScenes(eng::World& w) {
  std::string s;
  for (int i = 0; i < w.sceneCount(); ++i)
    s += (s.empty() ? "" : ",") + std::to_string(w.sceneAt(i)->buildIndex());
  return s;
}

void screenFrame(benchmark::State& state, const char* name, Screen (*make)(), bool join) {
  Screen screen = make();
  Game game;
  eng::RendererOptions options;
  options.backend = eng::RenderBackend::OpenGLES2;
  options.joinDrawCalls = join;
  options.drawEveryFrame = false;
  std::string err;
  auto renderer = eng::Renderer::create(game.w, options, &err);
  if (!renderer) {
    state.SkipWithError(("no opengles2: " + err).c_str());
    return;
  }
  screen.reach(game);
  for (int i = 0; i < DRAWN_WARM_UP; ++i) {
    game.steps(1, screen.beforeStep);
    renderer->render();
    renderer->finish();
  }
  if (const char* dir = std::getenv("NIMBRA_SCREEN_SHOTS"); dir && *dir) {
    std::filesystem::create_directories(dir);
    renderer->screenshot(std::filesystem::path(dir) /
                         (std::string(name) + (join ? "" : "_unjoined") + ".png"));
  }
  std::vector<double> frames, own;
  for (auto _ : state) {
    game.steps(1, screen.beforeStep);
    auto start = std::chrono::steady_clock::now();
    renderer->render();
    renderer->finish();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(t);
    frames.push_back(t);
    own.push_back(renderer->stats().seconds - renderer->stats().backendSeconds);
  }
  const eng::RenderStats& st = renderer->stats();
  state.counters["median_ms"] = median(frames) * 1e3;
  state.counters["own_ms"] = median(own) * 1e3;
  state.counters["drawCalls"] = st.drawCalls;
  state.counters["sprites"] = st.renderables;
  state.counters["uiItems"] = st.uiItems;
  state.counters["maskGroups"] = st.maskGroups;
  state.SetLabel("scenes " + loadedScenes(game.w));
}

// Each screen also with draw calls joined only between neighbours in drawing order (`_unjoined`),
// side by side in one run.
#define SCREEN_BENCH(name, make)                                      \
  BENCHMARK_CAPTURE(screenFrame, name, #name, make, true)             \
      ->Unit(benchmark::kMillisecond)                                 \
      ->UseManualTime();                                              \
  BENCHMARK_CAPTURE(screenFrame, name##_unjoined, #name, make, false) \
      ->Unit(benchmark::kMillisecond)                                 \
      ->UseManualTime()

SCREEN_BENCH(menu, menuScreen);
SCREEN_BENCH(map, mapScreen);
SCREEN_BENCH(level86, levelScreen);
SCREEN_BENCH(endless, endlessScreen);

}  // namespace

namespace {

// A level opened for the first time in the process (its letter not painted yet) from the map, as
// its button opens it: the frame that builds the level (and paints its letter) against the frames
// before and after it. The frame after the build is the first one played.
void BM_LevelFirstOpen(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool drawn = state.range(1) != 0;
  for (auto _ : state) {
    Game game;
    eng::RendererOptions options;
    options.backend = drawn ? eng::RenderBackend::OpenGLES2 : eng::RenderBackend::Null;
    std::string err;
    auto renderer = eng::Renderer::create(game.w, options, &err);
    if (!renderer) {
      state.SkipWithError(("no opengles2: " + err).c_str());
      return;
    }
    mapScreen().reach(game);
    renderer->finish();  // the map's frames are drawn before the first timed one
    if (GameManager* gm = GameManager::instance.get()) gm->ButtonClicked(level, true);
    std::vector<double> before, after;
    double build = 0;
    for (int i = 0; i < 240; ++i) {
      auto levelUp = [&] {
        eng::Scene* s = game.w.sceneByBuildIndex(level);
        return s && s->isLoaded();
      };
      const bool shown = levelUp();
      auto start = std::chrono::steady_clock::now();
      shieldRocket();
      game.w.step();
      renderer->finish();
      double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (!shown && levelUp())
        build = t;
      else
        (shown ? after : before).push_back(t);
    }
    state.SetIterationTime(build);
    state.counters["build_ms"] = build * 1e3;
    state.counters["beforeMax_ms"] =
        before.empty() ? 0 : *std::max_element(before.begin(), before.end()) * 1e3;
    state.counters["afterMax_ms"] =
        after.empty() ? 0 : *std::max_element(after.begin(), after.end()) * 1e3;
    state.counters["after_ms"] = median(after) * 1e3;
    state.counters["before_ms"] = median(before) * 1e3;
  }
}
// Levels no other bench opens, so their letters are painted here for the first time: a day
// letter and a dark one, each with the null renderer (the game's own work) and drawn through
// GLES2 (Mesa's first uses of what a level draws included).
BENCHMARK(BM_LevelFirstOpen)
    ->ArgNames({"level", "drawn"})
    ->Args({33, 0})
    ->Args({61, 0})
    ->Args({32, 1})
    ->Args({60, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
