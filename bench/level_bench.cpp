// What a level scene costs: painting a giant letter (paid once per letter, then kept), loading a
// level whose letter is ready (a restart), and a headless frame of the busiest level.
//
//   build/release/bench/nimbra_bench --benchmark_filter=Level
#include <benchmark/benchmark.h>

#include "content/kit/level_letters.h"
#include "content/scenes.h"
#include "engine/log.h"
#include "engine/world.h"

namespace {

constexpr int BUSY_LEVEL = 86;  // dark, two UFOs, timed beams, holes, an ellipse mover

void quiet() {
  eng::setLogSink([](eng::LogLevel, std::string_view) {});
}

void load(eng::World& w, int level) {
  auto op = w.loadSceneAsync(level);
  while (!op->isDone) w.step();
}

void unload(eng::World& w, int level) {
  auto op = w.unloadSceneAsync(level);
  while (!op->isDone) w.step();
}

void BM_LevelLetterPaint(benchmark::State& state) {
  const auto shape = content::kit::levelLetterShape(static_cast<int>(state.range(0)));
  const auto walls = shape->shape.walls();
  for (auto _ : state) {
    auto art = content::kit::paintLetter(walls, content::kit::dayLook(),
                                         content::kit::LETTER_PIXELS_PER_UNIT);
    benchmark::DoNotOptimize(art.image.pixels.data());
  }
}
BENCHMARK(BM_LevelLetterPaint)->Arg(4)->Arg(17)->Unit(benchmark::kMillisecond);

// Load and unload, as a restart does: the letter's pictures are already kept.
void BM_LevelReload(benchmark::State& state) {
  quiet();
  eng::World w;
  content::registerScenes(w);
  const int level = static_cast<int>(state.range(0));
  load(w, level);
  unload(w, level);
  for (auto _ : state) {
    load(w, level);
    unload(w, level);
  }
}
BENCHMARK(BM_LevelReload)->Arg(4)->Arg(BUSY_LEVEL)->Unit(benchmark::kMillisecond);

void BM_LevelFrame(benchmark::State& state) {
  quiet();
  eng::World w;
  content::registerScenes(w);
  load(w, BUSY_LEVEL);
  for (auto _ : state) w.step();
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
