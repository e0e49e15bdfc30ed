// What level mode costs to get into: a cold start up to the first drawn menu frame (a fresh user,
// null drawing), and playing a level from the map — loading it over the menu and the map, then
// unloading it again, as every start and every return to the map does.
//
//   build/release/bench/nimbra_bench --benchmark_filter=LevelMode
#include <benchmark/benchmark.h>

#include <memory>

#include "content/scenes.h"
#include "engine/render/renderer.h"
#include "engine/world.h"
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

// A level played from the map: the menu and the map stay underneath, as in the game.
void BM_LevelModeLoadUnload(benchmark::State& state) {
  bench::GameServices services;
  eng::World w;
  content::registerScenes(w);
  waitLoaded(w, content::FIRST_SCENE);
  waitLoaded(w, MAP_SCENE);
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
  for (auto _ : state) {
    waitLoaded(w, level);
    waitUnloaded(w, level);
  }
  if (!w.sceneByBuildIndex(MAP_SCENE)) state.SkipWithError("the map went away");
}
BENCHMARK(BM_LevelModeLoadUnload)->Arg(4)->Arg(BUSY_LEVEL)->Unit(benchmark::kMillisecond);

bench::RegisterRatio busyOverFirst("BM_LevelModeLoadUnload/86", "BM_LevelModeLoadUnload/4",
                                   "level 86 over level 4 (load + unload)");
bench::RegisterRatio startOverLevel("BM_LevelModeStartToFirstMenuFrame/real_time",
                                    "BM_LevelModeLoadUnload/4",
                                    "cold start over a level 4 play (load + unload)");

}  // namespace
