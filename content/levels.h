// The level table: what each of the 83 level scenes (build numbers 4 to 86) holds — its letter,
// the tokens it asks for, its comets and waves, its magics in reveal order, its look and its
// hazards with their placement. The level scene builder reads it; `checkLevels` refuses a bad
// table at start-up with the level and the field named.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/math.h"
#include "game/levels/planets.h"

namespace content {

using planets::FIRST_LEVEL;
using planets::LAST_LEVEL;
inline constexpr int LEVEL_COUNT = LAST_LEVEL - FIRST_LEVEL + 1;

// The visible screen in world units (camera size 5 on the portrait reference screen): every
// placement of the table lies inside x in [-SCREEN_X, SCREEN_X], y in [-SCREEN_Y, SCREEN_Y].
inline constexpr float SCREEN_X = 2.8125f;
inline constexpr float SCREEN_Y = 5.0f;

// Every giant letter offers at least this many points inside its corridors, each with room for
// the rocket (the letter shapes own where they are). The table places the rocket, the magic
// pickups and the portals on these points by index, so they are always inside a stroke.
inline constexpr int LETTER_POINTS = 4;

// Levels whose comet profile (by level number) is hard: comets at speed 2 or more, or see-through
// ones. Their waves are no denser than the level before, so the table eases where the comets
// do not.
inline constexpr int HARD_COMET_LEVELS[] = {15, 16, 25, 27, 31, 47, 50, 51, 52, 65,
                                            67, 69, 70, 74, 76, 78, 83, 84, 85};

// Comet templates a level may pool (they differ in look only; the profile sets the flight).
inline constexpr const char* ENEMY_TEMPLATES[] = {"Enemy1", "Enemy2", "Enemy3"};

// Names of the magic pickup objects, as the rocket's contacts know them.
inline constexpr const char* MAGIC_NAMES[] = {"Magic_Freeze", "Magic_Bomb",     "Magic_Sun",
                                              "Magic_Moon",   "Magic_Shield",   "Magic_Light",
                                              "Magic_Switch", "Magic_SlowDown", "mHeart"};

// Scripted spins of the spike balls, by `lvl`, and the one level each belongs to.
struct SpikeCode {
  const char* lvl;
  int level;
};
inline constexpr SpikeCode SPIKE_CODES[] = {{"sr11", 67}, {"sr24a", 80}, {"sr24b", 80}};

// `LetterClass` values of the scene.
struct LetterClassDef {
  int tokenNumReq = 1;          // tokens to catch, 1 to 3
  float reuseTokenTime = 1.0f;  // seconds before a caught token flies again
};

// `EnemyClass` values of the scene.
struct EnemyClassDef {
  std::vector<std::string> enemies;  // comet template names, used in turn by the pool
  int amountToPool = 10;
  int numOfSpawns = 1;       // comets per wave
  float respawnTime = 0.5f;  // seconds between waves
};

// One magic pickup of the level's `magic_0Objects`.
struct MagicDef {
  std::string name;               // one of MAGIC_NAMES
  std::vector<int> whereToSpawn;  // letter points; one is drawn each time it is revealed
};

// A beam lying from one end to the other, in world units. The builder gives it the placement
// a `RotateLaserBeam` would: centred between the ends, turned along them, as long as they are
// apart.
struct BeamPlacement {
  eng::Vec2 end1, end2;
};

// `LaserBeamClass`: the timed beams the rocket switches on and off together.
struct LaserBeamClassDef {
  float showTime = 0;  // 0: the level has no timed beams
  float hideTime = 0;
  std::vector<BeamPlacement> laserBeams;
};

// A `LaserMovable` beam. It starts halfway between `t2` and `t1` and shuttles between them:
// the builder puts a "Limiter" at each of the two points, so it travels (t1 - t2) / divide per
// second. `divide` -1 is a beam that stands still at the midpoint.
struct LaserMovableDef {
  float length = 1.5f;
  float angle = 0;  // degrees, counter-clockwise from +x
  eng::Vec2 t1, t2;
  float divide = 3;
  bool onTouchOnOff = false;  // toggles at every reversal
  bool startsOn = true;       // with onTouchOnOff: on until the first reversal
};

// A `MoveEllipsePath`: carries a spiked hazard (or, with isSpike false, a beam's end point)
// around the ellipse through its four markers.
struct EllipseMoverDef {
  eng::Vec2 tLeft, tRight, tTop, tBottom;
  float a = 1, b = 1;  // multipliers of the half-axes the markers give
  float velEllipse = 1;
  float velRotation = 10;
  bool isSpike = true;
  float size = 0.45f;  // diameter of the carried spiked ball, world units

  eng::Vec2 centre() const { return {(tLeft.x + tRight.x) / 2, (tTop.y + tBottom.y) / 2}; }
  float halfWidth() const { return (tRight.x - centre().x) * a; }
  float halfHeight() const { return (tTop.y - centre().y) * b; }
};

// A `RotateLaserBeam` spanning two moving end points.
struct RotateLaserBeamDef {
  EllipseMoverDef g1, g2;
};

// A `UfoScript` and the height it flies at.
struct UfoDef {
  float y = 4.2f;
  float velocity = 1.5f;  // sign: direction of the first pass (positive: from the left)
  float offsetTime = 0;
  bool upDown = false;  // lasers rise: the UFO flies low
  int amountLaserToPool = 1;
  eng::Vec2 xLimitCord{-2.2f, 2.2f};  // drop range: x lowest, y highest world x
};

// A portal pair: entry ("tFromObj", then "tFromObj2") and exit ("tToObj", "tToObj2").
struct PortalDef {
  int from = 1;  // letter point of the entry
  int to = 2;    // letter point of the exit
};

// A black hole: `Magic_0Script` puts it on one of its spawn points when the level starts.
struct BlackHoleDef {
  std::vector<eng::Vec2> whereToSpawn;  // world units
  float size = 0.7f;                    // diameter
};

// A `SpikeBall`: a physics ball that tumbles down the stroke of the letter it starts in.
struct SpikeBallDef {
  eng::Vec2 position;
  float radius = 0.3f;
  float gravityScale = 1;
  std::string lvl;  // scripted spins: one of SPIKE_CODES, or empty for none
};

struct LevelDef {
  int level = 0;       // scene build number, 4 to 86
  int planet = 0;      // 2, 3 or 4
  std::string label;   // map label, UTF-8: the letter the level shows
  char32_t glyph = 0;  // the same letter as a code point
  int startPoint = 0;  // the rocket starts at this letter point
  LetterClassDef letterClass;
  EnemyClassDef enemyClass;
  std::vector<MagicDef> magics;  // `magic_0Objects`, in reveal order
  // The look, from the game's own level sets (planets::isDarkLevel, isDarkAndLightLevel).
  bool dark = false;
  bool darkAndLight = false;
  bool liquid = false;  // the level holds the liquid-particle effect
  std::vector<UfoDef> ufos;
  LaserBeamClassDef laserBeamClass;
  std::vector<LaserMovableDef> laserMovers;
  std::vector<RotateLaserBeamDef> rotatingBeams;
  std::vector<PortalDef> portals;  // at most two pairs
  std::vector<BlackHoleDef> blackHoles;
  std::vector<SpikeBallDef> spikeBalls;
  std::vector<EllipseMoverDef> ellipseMovers;
};

// Kinds of hazard besides the comets every level has.
enum class Hazard {
  Portal,
  TimedBeams,
  BlackHole,
  Ufo,
  LaserMover,
  EllipseMover,
  RotatingBeam,
  SpikeBall,
};
inline constexpr Hazard ALL_HAZARDS[] = {
    Hazard::Portal,     Hazard::TimedBeams,   Hazard::BlackHole,    Hazard::Ufo,
    Hazard::LaserMover, Hazard::EllipseMover, Hazard::RotatingBeam, Hazard::SpikeBall};
const char* hazardName(Hazard h);
std::vector<Hazard> hazardsOf(const LevelDef& def);

// The map labels of planets 2, 3 and 4, in button order.
const std::vector<std::string>& planetLabels(int planet);
using planets::firstLevelOf;
using planets::planetOf;

// The game's table, checked on first use (throws LevelTableError when it is broken).
const std::vector<LevelDef>& levels();
// Entry of a level number, or none.
const LevelDef* findLevel(int level);

// Every fault of a table, one line each, naming the level and the field.
std::vector<std::string> validateLevels(const std::vector<LevelDef>& table);

// The design rules of the progression: each hazard alone on its first level, tokens never fewer
// later on a planet, gentle opening levels, planet finales at least as busy as anything before
// and lit by the light first, each planet opening gentler than the last one ended, lighter waves
// where the comets are hard.
std::vector<std::string> progressionErrors(const std::vector<LevelDef>& table);

// Where the letter of a level has its point k, in world units; none when it has no such point.
using LetterPointFn = std::function<std::optional<eng::Vec2>(const LevelDef&, int point)>;
// Checks what the table places against the letter geometry: every point exists, and the rocket
// does not start on top of a hazard or a portal entry.
std::vector<std::string> validatePlacements(const std::vector<LevelDef>& table,
                                            const LetterPointFn& letterPoint);

// How far a point lies inside the part of a letter the rocket's centre can reach: the letter's
// corridors shrunk by the rocket's radius (world units; negative outside, by that much).
using RoomFn = std::function<float(eng::Vec2)>;
using LetterRoomFn = std::function<RoomFn(const LevelDef&)>;
// The rocket cannot leave its letter, so a hazard that never crosses the corridors never reaches
// it. Checks that every hazard's reach (a beam along its sweep, a spiked ball along its path with
// its radius, a black hole with its radius, a UFO's falling lasers) crosses the part of the letter
// the rocket flies in by at least MIN_REACH, naming the level, the hazard and how far it misses.
inline constexpr float MIN_REACH = 0.3f;  // a rocket's width
std::vector<std::string> reachErrors(const std::vector<LevelDef>& table,
                                     const LetterRoomFn& letterRoom);

class LevelTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Throws LevelTableError listing every fault when the table does not validate.
void checkLevels(const std::vector<LevelDef>& table);

// The overview table of docs/levels.md (Markdown rows with a header).
std::string levelsOverview(const std::vector<LevelDef>& table);

}  // namespace content
