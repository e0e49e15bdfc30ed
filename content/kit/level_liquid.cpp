/*
 * Turns a letter's walls into a container for the liquid simulation and hands out the filled
 * result as a shared, read-only pool. A pool is looked up by level number in the current world
 * first; with no current world, each call fills a new one.
 */
#include "content/kit/level_liquid.h"

#include <algorithm>
#include <map>

#include "content/levels.h"
#include "engine/world.h"

namespace content::kit {

liquid::Container liquidBasin(const LevelLetterShape& letter) {
  liquid::Container c;
  c.walls = letter.walls;
  c.min = {1e30f, 1e30f};
  c.max = {-1e30f, -1e30f};
  for (const auto& path : c.walls)
    for (eng::Vec2 p : path) {
      c.min = {std::min(c.min.x, p.x), std::min(c.min.y, p.y)};
      c.max = {std::max(c.max.x, p.x), std::max(c.max.y, p.y)};
    }
  // Only the top of the box is lowered, the wall paths stay whole: a letter from y = -4 to 5 gets
  // a box from -4 to -1, and one lower than the basin height keeps its own top.
  c.max.y = std::min(c.max.y, c.min.y + LIQUID_BASIN_HEIGHT);
  return c;
}

namespace {

// The settled pools of the liquid levels this game has opened, kept by its world.
struct LiquidPools {
  std::map<int, std::shared_ptr<const liquid::LiquidSim>> filled;
};

}  // namespace

std::shared_ptr<const liquid::LiquidSim> levelLiquid(int level) {
  LiquidPools* pools =
      eng::World::hasCurrent() ? &eng::World::current().attachment<LiquidPools>() : nullptr;
  if (pools)
    if (auto it = pools->filled.find(level); it != pools->filled.end()) return it->second;
  const LevelDef* def = findLevel(level);
  if (!def || !def->liquid) return nullptr;
  liquid::Settings s;
  s.count = LIQUID_PARTICLES;
  s.seed = static_cast<std::uint64_t>(level);
  auto sim = std::make_shared<liquid::LiquidSim>();
  sim->fill(liquidBasin(*levelLetterShape(level)), s);
  if (pools) pools->filled.emplace(level, sim);
  return sim;
}

}  // namespace content::kit
