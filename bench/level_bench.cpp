// What a level scene costs: painting a giant letter (paid once per letter, then kept), loading a
// level whose letter is ready (a restart), and a headless frame of the busiest level in full
// flight, and of the menu, each next to the Box2D step of the very same bodies on their own (the
// floor: what the frame would cost if the game did nothing but simulate). Frames are counted, not
// timed to a budget, so that two builds compare over the same stretch of play.
//
//   build/release/bench/nimbra_bench --benchmark_filter=Level
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <memory>

#include "box2d_floor.h"
#include "content/kit/level_letters.h"
#include "content/scenes.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/random.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "game_services.h"
#include "playing_scene.h"
#include "ratio.h"

namespace {

constexpr int BUSY_LEVEL =
    bench::LAST_LEVEL;  // dark, two UFOs, timed beams, holes, an ellipse mover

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
// Level 24 holds the liquid: its reload copies the settled pool.
BENCHMARK(BM_LevelReload)->Arg(4)->Arg(24)->Arg(BUSY_LEVEL)->Unit(benchmark::kMillisecond);

// Ten seconds in, the waves are up to strength and the timed beams have cycled.
constexpr int WARM_UP_FRAMES = 600;
// Twenty seconds of play a repetition, on both sides.
constexpr benchmark::IterationCount FRAMES = 1200;

// Nobody steers, so the rocket is kept out of harm as a shield would keep it: a hit would
// restart the level and leave it waiting for a finger, and those frames measure nothing.
void playFrame(eng::World& w) {
  if (Player* rocket = Player::instance.get()) rocket->collideEnemy = false;
  w.step();
}

// The busiest level alone, as a returning player who picks it gets it, ten seconds in.
struct PlayingLevel {
  PlayingLevel() {
    eng::seedAll(1);  // the same waves every run, so the frame and its floor see one scene
    bench::returningPlayer(*services.prefs);
    bench::loadScenes(w, {BUSY_LEVEL});
    for (int i = 0; i < WARM_UP_FRAMES; ++i) playFrame(w);
  }
  bench::GameServices services;  // before the world, which goes first
  eng::World w;
};

void BM_LevelFrame(benchmark::State& state) {
  PlayingLevel level;
  eng::World& w = level.w;
  if (!bench::checkScenes(state, w, {BUSY_LEVEL})) return;
  // Shows that the rocket was kept out of harm: a restart would make the frames meaningless.
  int restarts = 0;
  const Player* rocket = Player::instance.get();
  for (auto _ : state) {
    playFrame(w);
    if (Player::instance.get() != rocket) {
      rocket = Player::instance.get();
      ++restarts;
    }
  }
  state.counters["restarts"] = restarts;
  state.counters["hazards"] = static_cast<double>(w.findAllWithTag("EnemyObj").size());
  bench::countBodies(state, w);
}
BENCHMARK(BM_LevelFrame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

void BM_LevelBox2dFloor(benchmark::State& state) {
  PlayingLevel level;
  if (!bench::checkScenes(state, level.w, {BUSY_LEVEL})) return;
  bench::runFloor(state, level.w, playFrame);
}
BENCHMARK(BM_LevelBox2dFloor)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

bench::RegisterRatio levelFrameRatio("BM_LevelFrame/iterations:1200",
                                     "BM_LevelBox2dFloor/iterations:1200",
                                     "level 86 alone, frame over its Box2D step");

// The main menu of a returning player, a few seconds after it opened (its rockets in flight).
struct OnMenu {
  OnMenu() {
    eng::seedAll(1);
    bench::returningPlayer(*services.prefs);
    bench::loadScenes(w, {content::FIRST_SCENE});
    for (int i = 0; i < 300; ++i) w.step();
  }
  bench::GameServices services;
  eng::World w;
};

void BM_MenuFrame(benchmark::State& state) {
  OnMenu menu;
  if (!bench::checkScenes(state, menu.w, {content::FIRST_SCENE})) return;
  for (auto _ : state) menu.w.step();
  bench::countBodies(state, menu.w);
}
BENCHMARK(BM_MenuFrame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

void BM_MenuBox2dFloor(benchmark::State& state) {
  OnMenu menu;
  if (!bench::checkScenes(state, menu.w, {content::FIRST_SCENE})) return;
  bench::runFloor(state, menu.w, [](eng::World& w) { w.step(); });
}
BENCHMARK(BM_MenuBox2dFloor)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

bench::RegisterRatio menuFrameRatio("BM_MenuFrame/iterations:1200",
                                    "BM_MenuBox2dFloor/iterations:1200",
                                    "menu alone, frame over its Box2D step");

}  // namespace
