#include "content/levels.h"

#include "content/levels_table.h"

namespace content {

const std::vector<std::string>& planetLabels(int planet) {
  static const std::vector<std::string> latin = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                                 "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                                 "S", "T", "U", "V", "W", "X", "Y", "Z"};
  static const std::vector<std::string> greek = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι",
                                                 "κ", "λ", "μ", "ν", "Ξ", "ξ", "ο", "π", "ρ",
                                                 "Σ", "σ", "ς", "τ", "υ", "φ", "χ", "ψ", "ω"};
  static const std::vector<std::string> serbian = {
      "а", "б", "в", "г", "д", "ђ", "е", "ж", "з", "и", "ј", "к", "л", "љ", "м",
      "н", "њ", "о", "п", "р", "с", "т", "ћ", "у", "ф", "х", "ц", "ч", "џ", "ш"};
  static const std::vector<std::string> none;
  switch (planet) {
    case 2:
      return latin;
    case 3:
      return greek;
    case 4:
      return serbian;
    default:
      return none;
  }
}

int planetOf(int level) {
  if (level >= FIRST_LEVEL && level <= 29) return 2;
  if (level >= 30 && level <= 56) return 3;
  if (level >= 57 && level <= LAST_LEVEL) return 4;
  return 0;
}

int firstLevelOf(int planet) {
  switch (planet) {
    case 2:
      return FIRST_LEVEL;
    case 3:
      return 30;
    case 4:
      return 57;
    default:
      return 0;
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
  const int i = level - FIRST_LEVEL;
  if (i < 0 || i >= static_cast<int>(t.size())) return nullptr;
  return &t[static_cast<std::size_t>(i)];
}

}  // namespace content
