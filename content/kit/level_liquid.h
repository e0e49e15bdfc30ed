// The liquid of the levels that hold it: a pool in the bottom of the letter's strokes, held by
// the letter's walls. Filling and settling it takes a while, so each game makes a level's pool
// once (kept by its world) and every load of the level (a restart, a replay) starts from a copy.
#pragma once

#include <memory>

#include "content/kit/level_letters.h"
#include "platform/liquid/liquid_sim.h"

namespace content::kit {

// The liquid may rise this far above the letter's lowest point (world units).
inline constexpr float LIQUID_BASIN_HEIGHT = 3.0f;
inline constexpr int LIQUID_PARTICLES = 300;

// The bottom of the letter as the liquid's container.
liquid::Container liquidBasin(const LevelLetterShape& letter);

// The settled pool of a level, or none when the level table gives it no liquid.
std::shared_ptr<const liquid::LiquidSim> levelLiquid(int level);

}  // namespace content::kit
