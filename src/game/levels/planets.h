// The planets of level mode with their first and last levels, and the levels with a look of their
// own. The level controller, the map and the level table all read them here.
#pragma once

#include <algorithm>
#include <iterator>

namespace planets {

inline constexpr int FIRST_LEVEL = 4;
inline constexpr int LAST_LEVEL = 86;

struct Planet {
  int number;  // as the map's strip knows it
  int firstLevel;
  int lastLevel;
};
// The planets that hold levels, in their order on the map (planet 5 is still to come).
inline constexpr Planet PLANETS[] = {{2, FIRST_LEVEL, 29}, {3, 30, 56}, {4, 57, LAST_LEVEL}};

// Levels played in the dark look.
inline constexpr int DARK_LVLS[] = {29, 42, 56, 75, 86};
// Levels whose next-letter hints are tinted with the look: the moon can darken them.
inline constexpr int DARK_AND_LIGHT_LVLS[] = {32, 33, 41, 53, 77};

// The planet with this number, or none.
constexpr const Planet* planet(int number) {
  for (const Planet& p : PLANETS)
    if (p.number == number) return &p;
  return nullptr;
}
// The planet a level lies on; 0 for a number that is no level.
constexpr int planetOf(int level) {
  for (const Planet& p : PLANETS)
    if (level >= p.firstLevel && level <= p.lastLevel) return p.number;
  return 0;
}
// The first level of a planet; 0 for a planet without levels.
constexpr int firstLevelOf(int number) {
  const Planet* p = planet(number);
  return p ? p->firstLevel : 0;
}
// Whether the level ends its planet (level mode then goes back to the map).
constexpr bool isPlanetLastLevel(int level) {
  return std::any_of(std::begin(PLANETS), std::end(PLANETS),
                     [level](const Planet& p) { return p.lastLevel == level; });
}

constexpr bool isDarkLevel(int level) {
  return std::find(std::begin(DARK_LVLS), std::end(DARK_LVLS), level) != std::end(DARK_LVLS);
}
constexpr bool isDarkAndLightLevel(int level) {
  return std::find(std::begin(DARK_AND_LIGHT_LVLS), std::end(DARK_AND_LIGHT_LVLS), level) !=
         std::end(DARK_AND_LIGHT_LVLS);
}

}  // namespace planets
