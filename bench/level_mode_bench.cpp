// What level mode costs to get into: a cold start up to the first drawn menu frame (a fresh user,
// null drawing), and playing a level from the map — loading it over the menu and the map, then
// unloading it again, as every start and every return to the map does.
//
//   build/release/bench/nimbra_bench --benchmark_filter=LevelMode
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "content/scenes.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "engine/render/renderer.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "game_services.h"
#include "ratio.h"

namespace {

constexpr int MAP_SCENE = 3;
constexpr int BUSY_LEVEL = 86;

void waitLoaded(eng::World& w, int scene) {
  auto op = w.loadSceneAsync(scene);
  while (!op->isDone) w.step();
}

void waitUnloaded(eng::World& w, int scene) {
  auto op = w.unloadSceneAsync(scene);
  while (!op->isDone) w.step();
}

void BM_LevelModeStartToFirstMenuFrame(benchmark::State& state) {
  for (auto _ : state) {
    bench::GameServices services;  // a fresh store each time: the first start of a new user
    eng::World w;
    content::registerScenes(w);
    eng::RendererOptions o;
    o.backend = eng::RenderBackend::Null;
    std::string err;
    auto renderer = eng::Renderer::create(w, o, &err);
    if (!renderer) {
      state.SkipWithError(("no null renderer: " + err).c_str());
      return;
    }
    auto op = w.loadSceneAsync(content::FIRST_SCENE);
    while (!op->isDone) w.step();
    w.step();  // the menu's first frame, drawn
    renderer->finish();
    benchmark::DoNotOptimize(w.sceneByBuildIndex(content::FIRST_SCENE));
  }
}
BENCHMARK(BM_LevelModeStartToFirstMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The menu and the map of a returning player; or, with `firstStart`, of a new one, whose first
// start opens the map and level 4 by itself, so that level 4 stays loaded beneath.
bool openMap(benchmark::State& state, eng::World& w, eng::Prefs& prefs, bool firstStart) {
  if (!firstStart) {
    UserClass user;
    user.askToLogin = 1;
    user.unlockedLvl = BUSY_LEVEL;
    prefs.setString(PrefsX::playerPrefKey, user.toUserString());
  }
  content::registerScenes(w);
  waitLoaded(w, content::FIRST_SCENE);
  if (firstStart) {
    for (int i = 0; i < 600 && !w.sceneByBuildIndex(4); ++i) w.step();
  } else {
    waitLoaded(w, MAP_SCENE);
  }
  if (w.loadedBuildIndices() != (firstStart ? std::vector<int>{0, 3, 4} : std::vector<int>{0, 3})) {
    state.SkipWithError("the menu did not open the map (and level 4) as expected");
    return false;
  }
  return true;
}

void loadUnload(benchmark::State& state, bool firstStart) {
  bench::GameServices services;
  eng::World w;
  if (!openMap(state, w, *services.prefs, firstStart)) return;
  const int level = static_cast<int>(state.range(0));
  // The first load paints the letter once; what is timed is every later play.
  waitLoaded(w, level);
  const eng::Scene* loaded = w.sceneByBuildIndex(level);
  if (!loaded || loaded->rootObjects().empty()) {
    state.SkipWithError("the level did not load");
    return;
  }
  state.counters["roots"] = static_cast<double>(loaded->rootObjects().size());
  waitUnloaded(w, level);
  const int bodies = w.physics().stats().bodies;
  for (auto _ : state) {
    waitLoaded(w, level);
    waitUnloaded(w, level);
  }
  // What a play leaves behind in the simulation, per play (0 when nothing outlives its level).
  state.counters["bodies_left"] = static_cast<double>(w.physics().stats().bodies - bodies) /
                                  static_cast<double>(state.iterations());
  if (!w.sceneByBuildIndex(MAP_SCENE)) state.SkipWithError("the map went away");
}

// A level played from the map: the menu and the map stay underneath, as in the game.
void BM_LevelModeLoadUnload(benchmark::State& state) {
  loadUnload(state, false);
}
BENCHMARK(BM_LevelModeLoadUnload)->Arg(4)->Arg(BUSY_LEVEL)->Unit(benchmark::kMillisecond);

// The same over another level, as at the first start, where level 4 opens by itself beneath the
// level the player goes to.
void BM_LevelModeLoadUnloadOverLevel4(benchmark::State& state) {
  loadUnload(state, true);
}
BENCHMARK(BM_LevelModeLoadUnloadOverLevel4)->Arg(BUSY_LEVEL)->Unit(benchmark::kMillisecond);

bench::RegisterRatio busyOverFirst("BM_LevelModeLoadUnload/86", "BM_LevelModeLoadUnload/4",
                                   "level 86 over level 4 (load + unload)");
bench::RegisterRatio overLevel4("BM_LevelModeLoadUnloadOverLevel4/86", "BM_LevelModeLoadUnload/86",
                                "level 86 over level 4 over level 86 alone (load + unload)");
bench::RegisterRatio startOverLevel("BM_LevelModeStartToFirstMenuFrame/real_time",
                                    "BM_LevelModeLoadUnload/4",
                                    "cold start over a level 4 play (load + unload)");

}  // namespace
