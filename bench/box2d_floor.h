// The floor of a frame benchmark, timed: a plain Box2D world holding a copy of every body and
// fixture of a game world, stepped on its own through a recording of the same stretch of play
// (floor_recording.h) — what a frame would cost if the game only simulated.
#pragma once

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>
#include <string>

#include "engine/physics.h"
#include "engine/physics_impl.h"
#include "engine/world.h"
#include "floor_recording.h"

namespace bench {

// Bodies that are not static, how many of them are awake, and the shape of Box2D's broad-phase
// tree: both sides of a frame bench report these, so that a floor whose bodies fell asleep, or
// whose tree grew another way (its queries cost more or less), shows.
inline void countBodies(benchmark::State& state, b2World& w) {
  int moving = 0, awake = 0;
  for (b2Body* b = w.GetBodyList(); b; b = b->GetNext()) {
    if (b->GetType() == b2_staticBody) continue;
    ++moving;
    if (b->IsAwake()) ++awake;
  }
  state.counters["moving"] = moving;
  state.counters["awake"] = awake;
  state.counters["contacts"] = w.GetContactCount();
  state.counters["tree_height"] = w.GetTreeHeight();
  state.counters["tree_quality"] = w.GetTreeQuality();
}

inline void countBodies(benchmark::State& state, eng::World& w) {
  countBodies(state, w.physics().impl().world);
}

// Records `lead + state.max_iterations` frames of `w` played with `frame`, then steps the floor
// through them, timing all but the first `lead` (which bring it to where the timed frames of the
// engine's side begin).
template <class Frame>
void runFloor(benchmark::State& state, eng::World& w, Frame frame, std::int64_t lead = 0) {
  FloorRecording recording(w, lead + state.max_iterations, frame);
  if (!recording.ok() ||
      static_cast<std::int64_t>(recording.frames()) < lead + state.max_iterations) {
    state.SkipWithError("no recording of that many frames (a layer above 15?)");
    return;
  }
  std::size_t i = 0;
  for (; i < static_cast<std::size_t>(lead); ++i) recording.replayFrame(i);
  const std::int64_t leadSteps = recording.floorSteps();
  for (auto _ : state)
    recording.replayFrame(i++, [&](auto&& work) {
      state.PauseTiming();
      work();
      state.ResumeTiming();
    });
  state.counters["bodies"] = recording.bodies();
  state.counters["fixtures"] = recording.fixtures();
  state.counters["copies"] = static_cast<double>(recording.copies());
  state.counters["rebuilds"] = static_cast<double>(recording.rebuilds());
  // How much the game reached into the simulation between steps.
  state.counters["sets_per_step"] =
      static_cast<double>(recording.sets()) / static_cast<double>(recording.frames());
  if (b2World* floor = recording.floor()) countBodies(state, *floor);
  // The physics steps of the timed frames: the game's own count (none at time scale 0).
  state.counters["physics_steps"] = static_cast<double>(recording.floorSteps() - leadSteps);
}

}  // namespace bench
