// What the liquid costs: one fixed step of the pool in the bottom of level 24's letter while a
// disc sweeps through it (the stirred pool is the dear case), for a few pool sizes, and the
// set-up a liquid level pays the first time it loads (the walls' distance field and the settling;
// later loads copy the settled pool).
//
//   build/release/bench/nimbra_bench --benchmark_filter=Liquid
#include <benchmark/benchmark.h>

#include "content/kit/level_letters.h"
#include "content/kit/level_liquid.h"
#include "platform/liquid/liquid_sim.h"

namespace {

constexpr int LIQUID_LEVEL = 24;

liquid::Container basin() {
  return content::kit::liquidBasin(*content::kit::levelLetterShape(LIQUID_LEVEL));
}

void BM_LiquidStep(benchmark::State& state) {
  const liquid::Container c = basin();
  liquid::Settings s;
  s.count = static_cast<int>(state.range(0));
  s.seed = LIQUID_LEVEL;
  liquid::LiquidSim sim;
  sim.fill(c, s);
  int frame = 0;
  for (auto _ : state) {
    // Across the pool and back every two seconds, like a rocket flying through.
    const float t = static_cast<float>(frame++ % 120) / 120.0f;
    const float x = c.min.x + (c.max.x - c.min.x) * (t < 0.5f ? 2 * t : 2 - 2 * t);
    const liquid::Pusher rocket{{x, c.min.y + 0.5f}, {t < 0.5f ? 4.0f : -4.0f, 0}, 0.22f};
    sim.step({&rocket, 1});
    benchmark::DoNotOptimize(sim.positions().data());
  }
  state.counters["particles"] = sim.count();
}
BENCHMARK(BM_LiquidStep)->Arg(150)->Arg(300)->Arg(600)->Unit(benchmark::kMicrosecond);

void BM_LiquidSetUp(benchmark::State& state) {
  const liquid::Container c = basin();
  for (auto _ : state) {
    liquid::Settings s;
    s.count = content::kit::LIQUID_PARTICLES;
    liquid::LiquidSim sim;
    sim.fill(c, s);
    benchmark::DoNotOptimize(sim.positions().data());
  }
}
BENCHMARK(BM_LiquidSetUp)->Unit(benchmark::kMillisecond);

}  // namespace
