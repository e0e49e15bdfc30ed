/*
 * Builds the level table once and answers lookups on it. The first call of levels() makes the
 * table, passes it through checkLevels and keeps it; if the check throws, nothing is kept and the
 * next call tries again. findLevel goes through levels(), so it can throw too, and hazardsOf gives
 * one common reading of which kinds of hazard an entry holds.
 */
#include "content/levels.h"

#include "content/levels_table.h"
#include "game/levels/game_manager.h"

namespace content {

const std::vector<std::string>& planetLabels(int planet) {
  static const std::vector<std::string> none;
  switch (planet) {
    case 2:
      return GameManager::allLetters();
    case 3:
      return GameManager::allLettersGreek();
    case 4:
      return GameManager::allLettersSrb();
    default:
      return none;
  }
}

const char* hazardName(Hazard h) {
  switch (h) {
    case Hazard::Portal:
      return "portals";
    case Hazard::TimedBeams:
      return "laserBeamClass";
    case Hazard::BlackHole:
      return "blackHoles";
    case Hazard::Ufo:
      return "ufos";
    case Hazard::LaserMover:
      return "laserMovers";
    case Hazard::EllipseMover:
      return "ellipseMovers";
    case Hazard::RotatingBeam:
      return "rotatingBeams";
    case Hazard::SpikeBall:
      return "spikeBalls";
  }
  return "?";
}

std::vector<Hazard> hazardsOf(const LevelDef& d) {
  std::vector<Hazard> out;
  if (!d.portals.empty()) out.push_back(Hazard::Portal);
  // A show time without beams still counts as timed beams here, though validateLevels refuses such
  // an entry.
  if (!d.laserBeamClass.laserBeams.empty() || d.laserBeamClass.showTime != 0) {
    out.push_back(Hazard::TimedBeams);
  }
  if (!d.blackHoles.empty()) out.push_back(Hazard::BlackHole);
  if (!d.ufos.empty()) out.push_back(Hazard::Ufo);
  if (!d.laserMovers.empty()) out.push_back(Hazard::LaserMover);
  if (!d.ellipseMovers.empty()) out.push_back(Hazard::EllipseMover);
  if (!d.rotatingBeams.empty()) out.push_back(Hazard::RotatingBeam);
  if (!d.spikeBalls.empty()) out.push_back(Hazard::SpikeBall);
  return out;
}

void checkLevels(const std::vector<LevelDef>& table) {
  const std::vector<std::string> errors = validateLevels(table);
  if (errors.empty()) return;
  std::string text = "the level table has " + std::to_string(errors.size()) + " fault" +
                     (errors.size() == 1 ? "" : "s") + ":";
  for (const std::string& e : errors) text += "\n  " + e;
  throw LevelTableError(text);
}

const std::vector<LevelDef>& levels() {
  static const std::vector<LevelDef> table = [] {
    std::vector<LevelDef> t = buildLevelTable();
    checkLevels(t);
    return t;
  }();
  return table;
}

const LevelDef* findLevel(int level) {
  const std::vector<LevelDef>& t = levels();
  // Entries are found by position, level 6 at index 2, which holds only because validateLevels
  // refuses a table that is out of order or has gaps.
  const int i = level - FIRST_LEVEL;
  if (i < 0 || i >= static_cast<int>(t.size())) return nullptr;
  return &t[static_cast<std::size_t>(i)];
}

}  // namespace content
