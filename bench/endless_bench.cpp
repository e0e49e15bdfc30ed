// A headless frame of an endless run a minute in (the waves at their densest so far, letters,
// portals and rainbows cycling), next to the Box2D step of the very same bodies on their own. The
// run is played over the (hidden) menu, as the game opens it.
//
//   build/release/bench/nimbra_bench --benchmark_filter=Endless
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "box2d_floor.h"
#include "content/scenes.h"
#include "engine/random.h"
#include "engine/world.h"
#include "game/endless/heart_script.h"
#include "game/gameplay/player.h"
#include "game/menu/main_menu_script.h"
#include "game_services.h"
#include "playing_scene.h"
#include "ratio.h"

namespace {

constexpr int WARM_UP_FRAMES = 60 * 60;
constexpr benchmark::IterationCount FRAMES = 1200;

// Nobody steers: the rocket is held low in the screen with hearts to spare, so the run goes on
// as long as the benchmark does instead of ending at the spikes.
void runFrame(eng::World& w) {
  if (HeartScript* hs = HeartScript::instance.get()) hs->heartNum = 1000;
  if (Player* p = Player::instance.get()) p->transform().setPosition({0, -3, 0});
  w.step();
}

const std::vector<int> SCENES = {content::FIRST_SCENE, MainMenuScript::infIndex};

struct PlayingRun {
  PlayingRun() {
    eng::seedAll(1);
    bench::returningPlayer(*services.prefs);
    bench::loadScenes(w, {content::FIRST_SCENE, MainMenuScript::infIndex});
    for (int i = 0; i < WARM_UP_FRAMES; ++i) runFrame(w);
  }
  bench::GameServices services;  // before the world, which goes first
  eng::World w;
};

void BM_EndlessFrame(benchmark::State& state) {
  PlayingRun run;
  if (!bench::checkScenes(state, run.w, SCENES)) return;
  for (auto _ : state) runFrame(run.w);
  state.counters["comets"] = static_cast<double>(run.w.findAllWithTag("EnemyObj").size());
  state.counters["over"] = HeartScript::instance && HeartScript::instance->runEnded ? 1 : 0;
  bench::countBodies(state, run.w);
}
BENCHMARK(BM_EndlessFrame)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

void BM_EndlessBox2dFloor(benchmark::State& state) {
  PlayingRun run;
  if (!bench::checkScenes(state, run.w, SCENES)) return;
  bench::runFloor(state, run.w, runFrame);
}
BENCHMARK(BM_EndlessBox2dFloor)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

bench::RegisterRatio endlessFrameRatio("BM_EndlessFrame/iterations:1200",
                                       "BM_EndlessBox2dFloor/iterations:1200",
                                       "endless frame a minute in over its Box2D step alone");

}  // namespace
