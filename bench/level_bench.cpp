// What a level scene costs: painting a giant letter (paid once per letter, then kept), loading a
// level whose letter is ready (a restart), and a headless frame of the busiest level in full
// flight next to the Box2D step of the very same bodies on their own (the floor: what the frame
// would cost if the game did nothing but simulate); and the menu's frame, on its own. Frames are
// counted, not timed to a budget, so that two builds compare over the same stretch of play.
//
//   build/release/bench/nimbra_bench --benchmark_filter=Level
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "box2d_floor.h"
#include "content/kit/level_letters.h"
#include "content/scenes.h"
#include "engine/census.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/random.h"
#include "engine/reachability.h"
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
// It has no body that moves, so there is no Box2D floor to hold it against: a world of static
// bodies makes no Box2D step at all, and any ratio would be the frame over nothing. What the menu
// shows instead is its own frame, and where that goes.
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

void menuCounters(benchmark::State& state, eng::World& w) {
  bench::countBodies(state, w);
  const eng::WorldCensus c = eng::census(w);
  state.counters["objects"] = static_cast<double>(c.objects);
  state.counters["components"] = static_cast<double>(c.components);
  state.counters["routines"] = static_cast<double>(c.routines);
}

void BM_MenuFrame(benchmark::State& state) {
  OnMenu menu;
  if (!bench::checkScenes(state, menu.w, {content::FIRST_SCENE})) return;
  const std::uint64_t steps = menu.w.physics().stats().steps;
  for (auto _ : state) menu.w.step();
  state.counters["physics_steps"] = static_cast<double>(menu.w.physics().stats().steps - steps);
  menuCounters(state, menu.w);
}
BENCHMARK(BM_MenuFrame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

// The same frames with the network check answered without asking the system: the menu asks every
// two seconds whether any network is up (on the desktop a walk of every interface's addresses,
// mostly in the kernel); the difference is what that costs a frame on average.
void BM_MenuFrameNetworkPinned(benchmark::State& state) {
  OnMenu menu;
  if (!bench::checkScenes(state, menu.w, {content::FIRST_SCENE})) return;
  eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  for (auto _ : state) menu.w.step();
  eng::setReachabilityOverride(std::nullopt);
  menuCounters(state, menu.w);
}
BENCHMARK(BM_MenuFrameNetworkPinned)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

// Where a menu frame goes, in microseconds a frame: everything up to the behaviours' updates
// (input, scene changes, physics, the updates themselves), the routines, the animation stage
// (animators, sounds, particles), the drawing stage (nothing headless) and the rest (late routines,
// objects destroyed). A clock read between each costs a little, so the parts add up to a bit more
// than BM_MenuFrame.
void BM_MenuFrameParts(benchmark::State& state) {
  OnMenu menu;
  if (!bench::checkScenes(state, menu.w, {content::FIRST_SCENE})) return;
  using Clock = std::chrono::steady_clock;
  Clock::time_point mark;
  double parts[5] = {};
  auto lap = [&](int part) {
    const Clock::time_point now = Clock::now();
    parts[part] += std::chrono::duration<double, std::micro>(now - mark).count();
    mark = now;
  };
  // Last in each stage's list, after every hook the menu put there.
  menu.w.addFrameHook(eng::FrameStage::BeforeRoutines, [&] { lap(0); });
  menu.w.addFrameHook(eng::FrameStage::AfterRoutines, [&] { lap(1); });
  menu.w.addFrameHook(eng::FrameStage::Animate, [&] { lap(2); });
  menu.w.addFrameHook(eng::FrameStage::Draw, [&] { lap(3); });
  for (auto _ : state) {
    mark = Clock::now();
    menu.w.step();
    lap(4);
  }
  const char* names[5] = {"to_updates_us", "routines_us", "animate_us", "draw_us", "rest_us"};
  for (int i = 0; i < 5; ++i)
    state.counters[names[i]] = parts[i] / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MenuFrameParts)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

bench::RegisterFigure menuFrameFigure("BM_MenuFrame/iterations:1200",
                                      "menu alone, frame (no moving body: no Box2D floor)");
bench::RegisterFigure menuPartsFigure("BM_MenuFrameParts/iterations:1200",
                                      "menu alone, frame timed in parts");
bench::RegisterFigure menuPinnedFigure("BM_MenuFrameNetworkPinned/iterations:1200",
                                       "menu alone, frame with the network check pinned");

}  // namespace
