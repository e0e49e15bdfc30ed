// Checks of the level table: the data rules (validateLevels), the design rules of the
// progression, the placements against the letters, and the overview of docs/levels.md.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

#include "content/levels.h"
#include "game/gameplay/move_ellipse_path.h"

namespace content {
namespace {

using eng::Vec2;

// Slack for float comparisons. A size of 0.8f widens to about 0.80000001 as a double, so without
// the slack a value exactly on its limit of 0.8 would be refused.
constexpr float EPS = 1e-4f;

// Limits of the scene values. They keep every hazard on the screen and fair at 60 frames a
// second (a UFO faster than 6 units a second could skip its drop positions; we stay well below).
constexpr float MAX_REUSE_TOKEN_TIME = 5;
constexpr int MAX_POOL = 30;
constexpr int MAX_SPAWNS = 6;
constexpr float MAX_RESPAWN_TIME = 10;
constexpr float MAX_BEAM_TIME = 10;
// The two beam lengths bound timed beams and moving beams alike; beams between moving ends have
// MAX_ROTATING_SPAN instead.
constexpr float MIN_BEAM_LENGTH = 0.3f;
constexpr float MAX_BEAM_LENGTH = 3.0f;
constexpr float MAX_MOVER_SPEED = 3.0f;
// World units between t1 and t2. A beam that stands still (divide -1) is exempt.
constexpr float MIN_MOVER_TRAVEL = 0.5f;
constexpr float MAX_DIVIDE = 20;
constexpr float MAX_ROTATING_SPAN = 5.0f;
constexpr float MAX_VEL_ELLIPSE = 6;
constexpr float MAX_VEL_ROTATION = 720;
constexpr float MAX_AXIS_MULTIPLIER = 2;
constexpr int MAX_UFOS = 3;
constexpr float MAX_UFO_SPEED = 3;
constexpr float MAX_UFO_OFFSET_TIME = 20;
constexpr int MAX_UFO_LASERS = 5;
constexpr float UFO_MIN_HEIGHT = 1;  // above it (or below minus it, rising lasers)
constexpr int MAX_PORTALS = 2;
constexpr int MAX_BLACK_HOLES = 3;

// Design rules of the progression.
constexpr int OPENING_LEVELS = 3;  // 4, 5, 6
constexpr int OPENING_MAX_POOL = 4;
constexpr float OPENING_MIN_RESPAWN = 2.5f;

// Room the rocket keeps at its start, world units.
constexpr float START_CLEAR_BLACK_HOLE = 1.2f;  // plus the hole's radius
constexpr float START_CLEAR_SPIKE = 1.2f;       // plus the ball's radius
constexpr float START_CLEAR_ELLIPSE = 1.0f;     // plus the carried ball's radius
// Measured to the beam's centre line, as segmentDistance knows no thickness, so this figure has to
// cover the beam's half height as well.
constexpr float START_CLEAR_BEAM = 0.9f;
constexpr float START_CLEAR_PORTAL = 1.2f;
// Straight-line distance between a pair's entry and its exit, whatever walls lie between them.
constexpr float PORTAL_MIN_JUMP = 1.5f;
// A portal exit needs half the start's room: the rocket comes out steering and cannot be hurt
// until it has grown back, but it must not come out inside a beam's or a spike's sweep.
constexpr float EXIT_CLEAR_SHARE = 0.5f;

// Stream formatting drops trailing zeros and keeps six significant digits, so 1.5 reads "1.5" in a
// message where std::to_string would give "1.500000".
std::string num(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}
std::string point(Vec2 p) {
  return "(" + num(p.x) + ", " + num(p.y) + ")";
}

// The label is left out when it is empty, so an entry that was never filled in still gets a
// readable name from its number.
std::string levelName(const LevelDef& d) {
  return "level " + std::to_string(d.level) + (d.label.empty() ? "" : " (" + d.label + ")");
}

// std::begin and std::end let this take plain arrays such as HARD_COMET_LEVELS as well as
// containers.
template <typename Range, typename T>
bool contains(const Range& r, const T& v) {
  return std::find(std::begin(r), std::end(r), v) != std::end(r);
}
using planets::isDarkAndLightLevel;
using planets::isDarkLevel;
bool knownMagic(const std::string& name) {
  return std::any_of(std::begin(MAGIC_NAMES), std::end(MAGIC_NAMES),
                     [&](const char* m) { return name == m; });
}
bool knownEnemy(const std::string& name) {
  return std::any_of(std::begin(ENEMY_TEMPLATES), std::end(ENEMY_TEMPLATES),
                     [&](const char* m) { return name == m; });
}
// Returns a pointer into the constant SPIKE_CODES, or null for an unknown code; callers must test
// it before reading the level.
const SpikeCode* spikeCode(const std::string& lvl) {
  for (const SpikeCode& c : SPIKE_CODES) {
    if (lvl == c.lvl) return &c;
  }
  return nullptr;
}

// The one code point of a UTF-8 text, or none.
std::optional<char32_t> singleCodePoint(std::string_view s) {
  // The first byte tells how many bytes the character takes and gives its top bits; each following
  // byte adds six more. For the Greek capital omega, bytes CE A9, the first leaves 0x0E, which
  // shifted by six is 0x380, and A9 adds 0x29, giving U+03A9.
  if (s.empty()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    len = 1;
    cp = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  // The text must be exactly as long as its first byte says. This refuses a cut-off character as
  // well as a label of two letters, and it keeps the loop below inside the text.
  if (s.size() != len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by byte length: the smallest code point that really needs that many bytes. A smaller
  // value is an overlong form, which UTF-8 forbids, as it does surrogates (D800 to DFFF) and
  // values past 10FFFF.
  static constexpr char32_t MIN_OF_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < MIN_OF_LENGTH[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    return std::nullopt;
  }
  return cp;
}

std::string codePointText(char32_t c) {
  // The longest text a 32-bit value can give is "U+" with eight digits and the terminator, 11
  // bytes, so the buffer cannot cut it off.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// The margin is half the size of the thing at p. A ball of radius 0.3 must keep its centre within
// 2.5125 of the middle in x, which is 2.8125 less 0.3, so that its rim stays on the screen too.
bool onScreen(Vec2 p, float margin = 0) {
  return std::fabs(p.x) <= SCREEN_X - margin + EPS && std::fabs(p.y) <= SCREEN_Y - margin + EPS;
}

// Callers pass half a beam's length and add and subtract the result from the beam's centre to get
// its two ends. At 90 degrees and length 0.75 it is about (0, 0.75).
Vec2 alongAngle(float degrees, float length) {
  const float r = degrees * eng::DEG2RAD;
  return {std::cos(r) * length, std::sin(r) * length};
}

// Projects p onto the line through a and b, then clamps to the segment, so a point past an end is
// measured to that end. From (5, 4) to the segment (0, 0)-(2, 0), t is 10 / 4 = 2.5, clamped to 1,
// and the distance is 5.
float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float l2 = ab.sqrLength();
  // With both ends on the same spot there is no direction to project on; t stays 0 and the
  // distance is the one to a, without a division by zero.
  float t = l2 > 0 ? Vec2::dot(p - a, ab) / l2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return Vec2::distance(p, a + ab * t);
}

// One sample every 5 degrees. Callers run i from 0 to 71, as 72 would repeat the first point; i =
// 18 is a quarter turn, the point at the centre's y plus halfHeight.
constexpr int ELLIPSE_SAMPLES = 72;
Vec2 ellipsePoint(const EllipseMoverDef& e, int i) {
  const float t = 2 * eng::PI * static_cast<float>(i) / ELLIPSE_SAMPLES;
  const Vec2 c = e.centre();
  return {c.x + e.halfWidth() * std::cos(t), c.y + e.halfHeight() * std::sin(t)};
}

// Collects the faults of one table.
class Report {
 public:
  // Faults are gathered instead of thrown, so one run lists all the faults the checks come across
  // and the caller decides what to do with them.
  void add(const LevelDef& d, const std::string& field, const std::string& what) {
    errors.push_back(levelName(d) + ": " + field + " " + what);
  }
  void add(const std::string& line) { errors.push_back(line); }
  // A value inside [lo, hi].
  void range(const LevelDef& d, const std::string& field, double v, double lo, double hi) {
    // Limits and value come in as doubles while the table holds floats, hence the slack at both
    // ends.
    if (v < lo - EPS || v > hi + EPS) {
      add(d, field, num(v) + " is outside " + num(lo) + " to " + num(hi));
    }
  }
  // A value inside (0, hi].
  void positive(const LevelDef& d, const std::string& field, double v, double hi) {
    // Zero has no slack, since some of these values are divided by or used as times. Writing the
    // test as "not above 0" also refuses a NaN, for which a plain "v <= 0" would be false.
    if (!(v > 0) || v > hi + EPS) add(d, field, num(v) + " must be above 0 and at most " + num(hi));
  }
  // The margin is half the thing's size, so the message doubles it to show the full size the table
  // gives.
  void screen(const LevelDef& d, const std::string& field, Vec2 p, float margin = 0) {
    if (!onScreen(p, margin)) {
      add(d, field,
          point(p) + (margin > 0 ? " with its size of " + num(2 * margin) : std::string()) +
              " is off the screen");
    }
  }
  void letterPoint(const LevelDef& d, const std::string& field, int p) {
    // Tests against the number of points that every letter promises, without looking at the real
    // letter. validatePlacements later asks the letter itself whether the point exists.
    if (p < 0 || p >= LETTER_POINTS) {
      add(d, field,
          std::to_string(p) + " is not a letter point (0 to " + std::to_string(LETTER_POINTS - 1) +
              ")");
    }
  }
  std::vector<std::string> errors;
};

std::string idx(const std::string& field, std::size_t i) {
  return field + "[" + std::to_string(i) + "]";
}

void checkEllipse(Report& r, const LevelDef& d, const std::string& f, const EllipseMoverDef& e,
                  float margin) {
  // Equal or swapped markers would give a half-axis of zero or less, so the path would collapse to
  // a line or run mirrored.
  if (!(e.tRight.x > e.tLeft.x + EPS)) {
    r.add(d, f + ".tRight", "must lie right of " + f + ".tLeft");
  }
  if (!(e.tTop.y > e.tBottom.y + EPS)) r.add(d, f + ".tTop", "must lie above " + f + ".tBottom");
  r.positive(d, f + ".a", e.a, MAX_AXIS_MULTIPLIER);
  r.positive(d, f + ".b", e.b, MAX_AXIS_MULTIPLIER);
  // Zero would leave the hazard standing at one spot. The sign is free, as it only picks the
  // direction round the ellipse.
  if (e.velEllipse == 0 || std::fabs(e.velEllipse) > MAX_VEL_ELLIPSE) {
    r.add(d, f + ".velEllipse",
          num(e.velEllipse) + " must be non-zero and at most " + num(MAX_VEL_ELLIPSE) +
              " either way");
  }
  r.range(d, f + ".velRotation", e.velRotation, -MAX_VEL_ROTATION, MAX_VEL_ROTATION);
  const Vec2 c = e.centre();
  // The corner of the path's bounding box furthest from the screen's middle. Folding the signs
  // away lets one test stand for four corners: a centre at (-1, 2) with half-axes 0.5 and 1 gives
  // (1.5, 3). The margin is the carried ball's radius, or 0 for a beam's end.
  const Vec2 corner{std::fabs(c.x) + std::fabs(e.halfWidth()),
                    std::fabs(c.y) + std::fabs(e.halfHeight())};
  if (!onScreen(corner, margin)) r.add(d, f, "path leaves the screen");
}

// Holds one entry against the data rules and never returns early, so one bad field does not hide
// the next. The caller passes only levels between FIRST_LEVEL and LAST_LEVEL, because the planet
// and its labels are looked up from the number.
void checkLevel(Report& r, const LevelDef& d) {
  const int planet = planetOf(d.level);
  if (d.planet != planet) {
    r.add(d, "planet", std::to_string(d.planet) + " should be " + std::to_string(planet));
  }
  const std::vector<std::string>& labels = planetLabels(planet);
  const int pos = d.level - firstLevelOf(planet);
  // A position beyond the planet's list of labels is passed over here instead of being read out of
  // bounds; the glyph test below still applies to it.
  if (pos >= 0 && pos < static_cast<int>(labels.size())) {
    const std::string& want = labels[static_cast<std::size_t>(pos)];
    if (d.label != want) r.add(d, "label", "\"" + d.label + "\" should be \"" + want + "\"");
  }
  // The glyph repeats the label as a number, and the two are written by hand in the table, so they
  // must be held together. A label that is empty, malformed or longer than one character has no
  // code point and fails as well.
  const std::optional<char32_t> cp = singleCodePoint(d.label);
  if (!cp || *cp != d.glyph) {
    r.add(d, "glyph", codePointText(d.glyph) + " is not the letter of the label");
  }
  r.letterPoint(d, "startPoint", d.startPoint);

  // Tokens and comets.
  r.range(d, "letterClass.tokenNumReq", d.letterClass.tokenNumReq, 1, 3);
  r.positive(d, "letterClass.reuseTokenTime", d.letterClass.reuseTokenTime, MAX_REUSE_TOKEN_TIME);
  const EnemyClassDef& ec = d.enemyClass;
  if (ec.enemies.empty()) r.add(d, "enemyClass.enemies", "is empty");
  for (std::size_t i = 0; i < ec.enemies.size(); ++i) {
    if (!knownEnemy(ec.enemies[i])) {
      r.add(d, idx("enemyClass.enemies", i), "\"" + ec.enemies[i] + "\" is not a comet template");
    }
  }
  r.range(d, "enemyClass.amountToPool", ec.amountToPool, 1, MAX_POOL);
  r.range(d, "enemyClass.numOfSpawns", ec.numOfSpawns, 1, MAX_SPAWNS);
  // A single wave may not ask for more comets than the pool holds, even when both numbers are
  // inside their own ranges: 5 a wave from a pool of 4 is refused.
  if (ec.numOfSpawns > ec.amountToPool) {
    r.add(d, "enemyClass.numOfSpawns",
          std::to_string(ec.numOfSpawns) + " is more than enemyClass.amountToPool " +
              std::to_string(ec.amountToPool));
  }
  r.positive(d, "enemyClass.respawnTime", ec.respawnTime, MAX_RESPAWN_TIME);

  // Look.
  if (d.dark != isDarkLevel(d.level)) {
    r.add(d, "dark", d.dark ? "is set on a level that is not dark" : "is missing on a dark level");
  }
  if (d.darkAndLight != isDarkAndLightLevel(d.level)) {
    r.add(d, "darkAndLight",
          d.darkAndLight ? "is set on a level whose hints are not tinted"
                         : "is missing on a level whose hints follow the look");
  }

  // Portals first: the pickups keep off their entries.
  if (static_cast<int>(d.portals.size()) > MAX_PORTALS) {
    r.add(d, "portals", std::to_string(d.portals.size()) + " pairs; a level has at most 2");
  }
  // The entries of all pairs are gathered before any pair is checked, so that an exit can be
  // compared with the entry of a later pair too. The set swallows duplicates, which is why shared
  // entries are looked for separately below.
  std::set<int> entries;
  for (const PortalDef& p : d.portals) entries.insert(p.from);
  for (std::size_t i = 0; i < d.portals.size(); ++i) {
    const PortalDef& p = d.portals[i];
    const std::string f = idx("portals", i);
    r.letterPoint(d, f + ".from", p.from);
    r.letterPoint(d, f + ".to", p.to);
    if (p.from == p.to) r.add(d, f + ".to", "is the pair's own entry");
    if (p.from == d.startPoint) r.add(d, f + ".from", "is the rocket's start point");
    if (entries.count(p.to)) r.add(d, f + ".to", "is a portal entry: the rocket would bounce on");
    // Looks only at earlier pairs, so two pairs sharing an entry give one fault, on the later of
    // them.
    for (std::size_t j = 0; j < i; ++j) {
      if (d.portals[j].from == p.from) r.add(d, f + ".from", "is the entry of an earlier pair");
    }
  }

  // Magics: one is revealed per catch that does not complete the level.
  const std::size_t reveals = static_cast<std::size_t>(std::max(0, d.letterClass.tokenNumReq - 1));
  if (d.magics.size() > reveals) {
    r.add(d, "magics",
          "has " + std::to_string(d.magics.size()) + " but only " + std::to_string(reveals) +
              " catch" + (reveals == 1 ? "" : "es") + " reveal one (letterClass.tokenNumReq " +
              std::to_string(d.letterClass.tokenNumReq) + ")");
  }
  // The magics stand in reveal order, so this tells whether the moon has already come by the entry
  // being checked. On a level whose hints follow the look, moon then sun passes, while sun then
  // moon is refused unless the level is dark anyway.
  bool moonBefore = false;
  bool hasMoon = false;
  for (std::size_t i = 0; i < d.magics.size(); ++i) {
    const MagicDef& m = d.magics[i];
    const std::string f = idx("magics", i);
    if (!knownMagic(m.name)) {
      r.add(d, f + ".name", "\"" + m.name + "\" is not a magic");
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (d.magics[j].name == m.name) r.add(d, f + ".name", "\"" + m.name + "\" comes twice");
    }
    if (m.name == "Magic_Moon") {
      hasMoon = true;
      if (!d.darkAndLight) {
        r.add(d, f + ".name", "\"Magic_Moon\" belongs only to levels whose hints follow the look");
      }
    }
    if ((m.name == "Magic_Sun" || m.name == "Magic_Light") && !d.dark &&
        !(d.darkAndLight && moonBefore)) {
      r.add(
          d, f + ".name",
          "\"" + m.name + "\" is revealed only in the dark look: a dark level, or after the moon");
    }
    if (m.name == "Magic_Moon") moonBefore = true;
    if (m.whereToSpawn.empty()) r.add(d, f + ".whereToSpawn", "is empty");
    for (std::size_t k = 0; k < m.whereToSpawn.size(); ++k) {
      const int p = m.whereToSpawn[k];
      r.letterPoint(d, idx(f + ".whereToSpawn", k), p);
      if (entries.count(p)) {
        r.add(d, idx(f + ".whereToSpawn", k), std::to_string(p) + " is a portal entry");
      }
    }
  }
  if (d.darkAndLight && !hasMoon) {
    r.add(d, "magics", "has no \"Magic_Moon\" though the level's hints follow the look");
  }

  // Timed beams.
  const LaserBeamClassDef& lb = d.laserBeamClass;
  if (lb.laserBeams.empty()) {
    // Zero is the table's sign for no timed beams. hazardsOf goes by the show time as well, so a
    // leftover value would make the level count as having a hazard it lacks.
    if (lb.showTime != 0) {
      r.add(d, "laserBeamClass.showTime", num(lb.showTime) + " must be 0 without beams");
    }
  } else {
    r.positive(d, "laserBeamClass.showTime", lb.showTime, MAX_BEAM_TIME);
    r.positive(d, "laserBeamClass.hideTime", lb.hideTime, MAX_BEAM_TIME);
  }
  for (std::size_t i = 0; i < lb.laserBeams.size(); ++i) {
    const BeamPlacement& b = lb.laserBeams[i];
    const std::string f = idx("laserBeamClass.laserBeams", i);
    r.screen(d, f + ".end1", b.end1);
    r.screen(d, f + ".end2", b.end2);
    // The lower limit also catches two ends given the same position, which would leave the beam
    // without a length or a direction.
    r.range(d, f + " length", Vec2::distance(b.end1, b.end2), MIN_BEAM_LENGTH, MAX_BEAM_LENGTH);
  }

  // Moving beams.
  for (std::size_t i = 0; i < d.laserMovers.size(); ++i) {
    const LaserMovableDef& m = d.laserMovers[i];
    const std::string f = idx("laserMovers", i);
    r.range(d, f + ".length", m.length, MIN_BEAM_LENGTH, MAX_BEAM_LENGTH);
    // The value -1 is a marker and not a quantity, so it is compared exactly and skips the rules
    // for range, travel and speed.
    const bool still = m.divide == -1;
    if (!still) {
      r.range(d, f + ".divide", m.divide, 0.5, MAX_DIVIDE);
      const float travel = Vec2::distance(m.t1, m.t2);
      if (travel < MIN_MOVER_TRAVEL) {
        r.add(d, f + ".t1",
              "is " + num(travel) + " from t2; a moving beam travels at least " +
                  num(MIN_MOVER_TRAVEL));
      } else if (m.divide >= 0.5f && travel / m.divide > MAX_MOVER_SPEED + EPS) {
        // Speed is the travel over divide: limits 4 apart with divide 2 give 2 units a second,
        // while divide 1 gives 4 and is refused. The test for 0.5 in the condition keeps out a
        // zero or negative divide, which range() has already reported.
        r.add(d, f + ".divide",
              num(m.divide) + " gives " + num(travel / m.divide) + " units a second, above " +
                  num(MAX_MOVER_SPEED));
      }
    }
    const Vec2 half = alongAngle(m.angle, m.length / 2);
    const Vec2 mid = (m.t1 + m.t2) * 0.5f;
    // The beam keeps its angle and moves in a straight line, so if both of its ends are on the
    // screen at the two limits they are on it everywhere between. A still beam never leaves the
    // midpoint, and its limits may lie anywhere.
    for (Vec2 c : still ? std::vector<Vec2>{mid} : std::vector<Vec2>{m.t1, m.t2}) {
      if (!onScreen(c + half) || !onScreen(c - half)) {
        r.add(d, f, "sweeps off the screen");
        // One fault per beam is enough, even when it leaves the screen at both limits.
        break;
      }
    }
  }

  // Beams between moving ends.
  for (std::size_t i = 0; i < d.rotatingBeams.size(); ++i) {
    const RotateLaserBeamDef& rb = d.rotatingBeams[i];
    const std::string f = idx("rotatingBeams", i);
    for (const auto& [e, name] : {std::pair{&rb.g1, "g1"}, std::pair{&rb.g2, "g2"}}) {
      // The margin is 0 because what rides this ellipse is the end of a beam and not a ball with a
      // size.
      checkEllipse(r, d, f + "." + name, *e, 0);
      if (e->isSpike) r.add(d, f + "." + name + ".isSpike", "must be false on a beam's end");
    }
    // An upper bound on the beam's length wherever the two ends are: the distance of the centres
    // plus the longer half-axis of each ellipse. Centres 3 apart with longer half-axes 0.5 and 0.6
    // give 4.1. The true maximum may be smaller, so the rule errs on the strict side.
    const float span = Vec2::distance(rb.g1.centre(), rb.g2.centre()) +
                       std::max(std::fabs(rb.g1.halfWidth()), std::fabs(rb.g1.halfHeight())) +
                       std::max(std::fabs(rb.g2.halfWidth()), std::fabs(rb.g2.halfHeight()));
    if (span > MAX_ROTATING_SPAN + EPS) {
      r.add(d, f, "can stretch to " + num(span) + ", above " + num(MAX_ROTATING_SPAN));
    }
  }

  // Spiked balls on ellipses.
  for (std::size_t i = 0; i < d.ellipseMovers.size(); ++i) {
    const EllipseMoverDef& e = d.ellipseMovers[i];
    const std::string f = idx("ellipseMovers", i);
    if (!e.isSpike) r.add(d, f + ".isSpike", "must be true: a mover here carries a spiked ball");
    r.range(d, f + ".size", e.size, 0.2, 0.8);
    // Half the size is the ball's radius, so the whole ball has to stay on the screen and not just
    // its centre.
    checkEllipse(r, d, f, e, e.size / 2);
  }

  // UFOs.
  if (static_cast<int>(d.ufos.size()) > MAX_UFOS) {
    r.add(d, "ufos", std::to_string(d.ufos.size()) + " UFOs; a level has at most 3");
  }
  for (std::size_t i = 0; i < d.ufos.size(); ++i) {
    const UfoDef& u = d.ufos[i];
    const std::string f = idx("ufos", i);
    if (u.velocity == 0 || std::fabs(u.velocity) > MAX_UFO_SPEED) {
      r.add(
          d, f + ".velocity",
          num(u.velocity) + " must be non-zero and at most " + num(MAX_UFO_SPEED) + " either way");
    }
    r.range(d, f + ".offsetTime", u.offsetTime, 0, MAX_UFO_OFFSET_TIME);
    r.range(d, f + ".amountLaserToPool", u.amountLaserToPool, 1, MAX_UFO_LASERS);
    r.range(d, f + ".xLimitCord.x", u.xLimitCord.x, -SCREEN_X, SCREEN_X);
    // Despite its name, the y of xLimitCord is the highest x of the drop range, so it is held
    // against the screen's width.
    r.range(d, f + ".xLimitCord.y", u.xLimitCord.y, -SCREEN_X, SCREEN_X);
    if (u.xLimitCord.x > u.xLimitCord.y) {
      r.add(d, f + ".xLimitCord",
            "lowest x " + num(u.xLimitCord.x) + " is above highest x " + num(u.xLimitCord.y));
    }
    r.range(d, f + ".y", u.y, -SCREEN_Y, SCREEN_Y);
    if (!u.upDown && u.y < UFO_MIN_HEIGHT) {
      r.add(d, f + ".y",
            num(u.y) + " is too low for falling lasers (at least " + num(UFO_MIN_HEIGHT) + ")");
    }
    if (u.upDown && u.y > -UFO_MIN_HEIGHT) {
      r.add(d, f + ".y",
            num(u.y) + " is too high for rising lasers (at most " + num(-UFO_MIN_HEIGHT) + ")");
    }
  }

  // Black holes.
  if (static_cast<int>(d.blackHoles.size()) > MAX_BLACK_HOLES) {
    r.add(d, "blackHoles", std::to_string(d.blackHoles.size()) + " holes; a level has at most 3");
  }
  for (std::size_t i = 0; i < d.blackHoles.size(); ++i) {
    const BlackHoleDef& h = d.blackHoles[i];
    const std::string f = idx("blackHoles", i);
    r.range(d, f + ".size", h.size, 0.3, 1.2);
    if (h.whereToSpawn.empty()) r.add(d, f + ".whereToSpawn", "is empty");
    for (std::size_t k = 0; k < h.whereToSpawn.size(); ++k) {
      // Each spawn point is tested, as the hole may be put on any of them when the level starts.
      r.screen(d, idx(f + ".whereToSpawn", k), h.whereToSpawn[k], h.size / 2);
    }
  }

  // Spike balls.
  for (std::size_t i = 0; i < d.spikeBalls.size(); ++i) {
    const SpikeBallDef& s = d.spikeBalls[i];
    const std::string f = idx("spikeBalls", i);
    r.range(d, f + ".radius", s.radius, 0.15, 0.8);
    r.range(d, f + ".gravityScale", s.gravityScale, 0, 2);
    r.screen(d, f + ".position", s.position, s.radius);
    if (!s.lvl.empty()) {
      const SpikeCode* c = spikeCode(s.lvl);
      if (!c) {
        r.add(d, f + ".lvl", "\"" + s.lvl + "\" has no scripted spins");
      } else if (c->level != d.level) {
        r.add(d, f + ".lvl", "\"" + s.lvl + "\" belongs to level " + std::to_string(c->level));
      }
    }
  }
  // The other direction of the rule above: a level that owns a scripted code must hold exactly one
  // ball with it. Level 80 owns two codes and so needs two balls, one for each; a missing ball and
  // a doubled one are both faults.
  for (const SpikeCode& c : SPIKE_CODES) {
    if (c.level != d.level) continue;
    const auto n = std::count_if(d.spikeBalls.begin(), d.spikeBalls.end(),
                                 [&](const SpikeBallDef& s) { return s.lvl == c.lvl; });
    if (n != 1) {
      r.add(d, "spikeBalls",
            "needs exactly one spike ball with lvl \"" + std::string(c.lvl) + "\" (has " +
                std::to_string(n) + ")");
    }
  }
}

// Comets a second the waves send.
float density(const LevelDef& d) {
  // Two comets every 4 seconds give 0.5. The progression checks take any table, also one that has
  // not been validated, so the floor under the time keeps a zero from being divided by.
  return static_cast<float>(d.enemyClass.numOfSpawns) / std::max(d.enemyClass.respawnTime, EPS);
}

}  // namespace

// Checks the table as a whole (size, order, duplicates, gaps) and hands each entry to checkLevel.
// The order is more than tidiness: findLevel turns a level number straight into an index. An empty
// result means that the table passed.
std::vector<std::string> validateLevels(const std::vector<LevelDef>& table) {
  Report r;
  if (table.size() != static_cast<std::size_t>(LEVEL_COUNT)) {
    r.add("the table has " + std::to_string(table.size()) + " levels, not " +
          std::to_string(LEVEL_COUNT));
  }
  std::set<int> seen;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LevelDef& d = table[i];
    // The level this position must hold. One forgotten entry shifts the rest: without level 6,
    // entry 2 holds level 7 and is reported as out of order, and so are those after it, while the
    // loop at the end names 6 as missing.
    const int want = FIRST_LEVEL + static_cast<int>(i);
    if (d.level < FIRST_LEVEL || d.level > LAST_LEVEL) {
      r.add(levelName(d) + ": level is outside " + std::to_string(FIRST_LEVEL) + " to " +
            std::to_string(LAST_LEVEL) + " (entry " + std::to_string(i) + ")");
      // A level outside the game has no planet or labels to be checked against, so its other
      // fields are skipped. It is not put in the set either.
      continue;
    }
    // insert() reports whether the number was new, so one call both records the level and finds a
    // repeat. A repeated entry still has its own fields checked below.
    if (!seen.insert(d.level).second) {
      r.add(levelName(d) + ": level comes twice (entry " + std::to_string(i) + ")");
    } else if (d.level != want) {
      r.add(levelName(d) + ": level is out of order: entry " + std::to_string(i) +
            " should be level " + std::to_string(want));
    }
    checkLevel(r, d);
  }
  for (int level = FIRST_LEVEL; level <= LAST_LEVEL; ++level) {
    if (!seen.count(level)) r.add("level " + std::to_string(level) + ": level is missing");
  }
  return r.errors;
}

// Judges levels against each other, so it reads the table in order and remembers what came before.
// These rules are about difficulty and are kept apart from validateLevels, which checkLevels uses;
// a table can be valid and still be listed here.
std::vector<std::string> progressionErrors(const std::vector<LevelDef>& table) {
  Report r;
  std::set<Hazard> seenHazards;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LevelDef& d = table[i];
    const std::vector<Hazard> hz = hazardsOf(d);
    for (Hazard h : hz) {
      if (seenHazards.count(h)) continue;
      // A hazard seen for the first time must be the level's only kind, so company from long-known
      // kinds counts against it too.
      if (hz.size() > 1) {
        std::string others;
        for (Hazard o : hz) {
          if (o != h) others += std::string(others.empty() ? "" : ", ") + hazardName(o);
        }
        r.add(
            d, hazardName(h),
            "first appear here together with " + others + "; a hazard comes alone the first time");
      }
    }
    // Added only after the loop, so that two kinds which both appear for the first time on this
    // level are each reported. Adding them one by one would hide the second.
    seenHazards.insert(hz.begin(), hz.end());

    // The count may drop where a new planet begins, so only neighbours on the same planet are
    // compared. The test for i > 0 comes first because entry 0 has nothing before it.
    if (i > 0 && table[i - 1].planet == d.planet &&
        d.letterClass.tokenNumReq < table[i - 1].letterClass.tokenNumReq) {
      r.add(d, "letterClass.tokenNumReq",
            std::to_string(d.letterClass.tokenNumReq) + " is fewer than level " +
                std::to_string(table[i - 1].level) + "'s " +
                std::to_string(table[i - 1].letterClass.tokenNumReq) + " on the same planet");
    }
    if (i > 0 && contains(HARD_COMET_LEVELS, d.level) && density(d) > density(table[i - 1]) + EPS) {
      r.add(d, "enemyClass",
            "sends more comets a second (" + num(density(d)) + ") than level " +
                std::to_string(table[i - 1].level) + " (" + num(density(table[i - 1])) +
                ") though its comets are hard");
    }
    if (d.level < FIRST_LEVEL + OPENING_LEVELS) {
      const EnemyClassDef& ec = d.enemyClass;
      if (d.letterClass.tokenNumReq != 1) {
        r.add(d, "letterClass.tokenNumReq", "must be 1 on an opening level");
      }
      if (ec.amountToPool > OPENING_MAX_POOL || ec.numOfSpawns != 1 ||
          ec.respawnTime < OPENING_MIN_RESPAWN) {
        r.add(d, "enemyClass",
              "is too busy for an opening level (at most " + std::to_string(OPENING_MAX_POOL) +
                  " comets, one a wave, waves " + num(OPENING_MIN_RESPAWN) + " s apart or more)");
      }
      // Names only the first hazard found; any hazard at all breaks the rule.
      if (!hz.empty()) r.add(d, hazardName(hz.front()), "has no place on an opening level");
    }
  }
  for (Hazard h : ALL_HAZARDS) {
    if (!seenHazards.count(h)) r.add(std::string("no level has ") + hazardName(h));
  }

  // A planet's finale is at least as busy as anything before it, and denser than its start.
  for (const planets::Planet& p : planets::PLANETS) {
    const int last = p.lastLevel;
    const auto finale = std::find_if(table.begin(), table.end(),
                                     [&](const LevelDef& d) { return d.level == last; });
    // A table without this finale gives nothing to compare with; the missing level itself is a
    // fault for validateLevels.
    if (finale == table.end()) continue;
    // Counts kinds and not pieces: three UFOs and a portal are two kinds, just like one UFO and
    // one portal.
    const std::size_t kinds = hazardsOf(*finale).size();
    const LevelDef* first = nullptr;
    for (const LevelDef& d : table) {
      if (d.planet != finale->planet || d.level == last) continue;
      // Picks the lowest level number and not the first entry met, so the comparison does not
      // depend on the table's order.
      if (!first || d.level < first->level) first = &d;
      if (hazardsOf(d).size() > kinds) {
        r.add(*finale, "hazards",
              "are fewer kinds (" + std::to_string(kinds) + ") than level " +
                  std::to_string(d.level) + "'s " + std::to_string(hazardsOf(d).size()) +
                  "; a planet ends on its busiest level");
        // The first busier level settles it. Going on would repeat the same fault against the
        // finale, but leaving early also means that `first` is the lowest level only among those
        // seen so far.
        break;
      }
    }
    if (first && density(*finale) < density(*first)) {
      r.add(*finale, "enemyClass", "sends fewer comets a second than the planet's first level");
    }
    // The test for an empty list has to stand first, as front() on an empty vector is undefined.
    if (finale->magics.empty() || finale->magics.front().name != "Magic_Light") {
      r.add(*finale, "magics", "must reveal \"Magic_Light\" first in a planet's dark finale");
    }
    // The entry after the finale opens the next planet; after the last planet there is none, and
    // the rule falls away. Equal density is a fault too, as the opening has to be strictly
    // gentler.
    const auto next = std::next(finale);
    if (next != table.end() && next->planet != finale->planet &&
        density(*next) >= density(*finale)) {
      r.add(*next, "enemyClass",
            "is as dense as level " + std::to_string(last) +
                "; a planet opens gentler than the last one ended");
    }
  }
  return r.errors;
}

std::vector<std::string> validatePlacements(const std::vector<LevelDef>& table,
                                            const LetterPointFn& letterPoint) {
  Report r;
  for (const LevelDef& d : table) {
    // Reports a point the letter lacks and returns none, and the distance checks that depend on it
    // are then skipped instead of running on a made-up position.
    const auto resolve = [&](const std::string& field, int p) -> std::optional<Vec2> {
      std::optional<Vec2> v = letterPoint(d, p);
      if (!v) r.add(d, field, std::to_string(p) + ": the letter has no such point");
      return v;
    };
    for (std::size_t i = 0; i < d.magics.size(); ++i) {
      for (std::size_t k = 0; k < d.magics[i].whereToSpawn.size(); ++k) {
        // The position itself is not needed here; the call is made for the fault it adds when the
        // point does not exist.
        resolve(idx(idx("magics", i) + ".whereToSpawn", k), d.magics[i].whereToSpawn[k]);
      }
    }
    const std::optional<Vec2> start = resolve("startPoint", d.startPoint);
    // The rocket appears at its start and at every portal exit: neither may sit in a hazard.
    std::string where = "the rocket's start";
    // The part of the needed distance that applies to the current arrival. Both this and `where`
    // are captured by reference in keepClear, so changing them switches its limit and its wording;
    // they must be set before it is called.
    float share = 1;
    const auto keepClear = [&](const std::string& field, float distance, float needed) {
      needed *= share;
      if (distance < needed - EPS) {
        r.add(d, field, "is " + num(distance) + " from " + where + "; it needs " + num(needed));
      }
    };
    std::vector<std::pair<std::string, Vec2>> arrivals;
    if (start) arrivals.push_back({"the rocket's start", *start});
    for (std::size_t i = 0; i < d.portals.size(); ++i) {
      const std::string f = idx("portals", i);
      const std::optional<Vec2> from = resolve(f + ".from", d.portals[i].from);
      const std::optional<Vec2> to = resolve(f + ".to", d.portals[i].to);
      // Runs before the loop over arrivals, while `share` is still 1 and `where` still names the
      // start, so the entry gets the full distance.
      if (start && from) keepClear(f + ".from", Vec2::distance(*start, *from), START_CLEAR_PORTAL);
      if (to) arrivals.push_back({"the exit of " + f, *to});
      if (from && to && Vec2::distance(*from, *to) < PORTAL_MIN_JUMP) {
        r.add(d, f + ".to",
              "is " + num(Vec2::distance(*from, *to)) + " from its entry; a portal jumps " +
                  num(PORTAL_MIN_JUMP) + " or more");
      }
    }
    for (std::size_t a = 0; a < arrivals.size(); ++a) {
      where = arrivals[a].first;
      const Vec2 s = arrivals[a].second;
      // Index 0 is the start only if the start could be resolved; otherwise the first arrival is
      // already a portal exit and gets half. A black hole 0.7 wide must stay 1.2 + 0.35 = 1.55
      // from the start, but only 0.775 from an exit.
      share = a == 0 && start ? 1 : EXIT_CLEAR_SHARE;
      for (std::size_t i = 0; i < d.blackHoles.size(); ++i) {
        const BlackHoleDef& h = d.blackHoles[i];
        for (std::size_t k = 0; k < h.whereToSpawn.size(); ++k) {
          keepClear(idx(idx("blackHoles", i) + ".whereToSpawn", k),
                    Vec2::distance(s, h.whereToSpawn[k]), START_CLEAR_BLACK_HOLE + h.size / 2);
        }
      }
      for (std::size_t i = 0; i < d.spikeBalls.size(); ++i) {
        // Measured at the place where the ball begins; where it rolls later is not looked at.
        keepClear(idx("spikeBalls", i), Vec2::distance(s, d.spikeBalls[i].position),
                  START_CLEAR_SPIKE + d.spikeBalls[i].radius);
      }
      for (std::size_t i = 0; i < d.ellipseMovers.size(); ++i) {
        const EllipseMoverDef& e = d.ellipseMovers[i];
        float nearest = 1e9f;
        for (int k = 0; k < ELLIPSE_SAMPLES; ++k) {
          // The ball's centre is sampled along its path and the closest sample counts, since it
          // passes them all in time. Its radius is added to the needed distance below.
          nearest = std::min(nearest, Vec2::distance(s, ellipsePoint(e, k)));
        }
        keepClear(idx("ellipseMovers", i), nearest, START_CLEAR_ELLIPSE + e.size / 2);
      }
      for (std::size_t i = 0; i < d.laserBeamClass.laserBeams.size(); ++i) {
        const BeamPlacement& b = d.laserBeamClass.laserBeams[i];
        keepClear(idx("laserBeamClass.laserBeams", i), segmentDistance(s, b.end1, b.end2),
                  START_CLEAR_BEAM);
      }
      for (std::size_t i = 0; i < d.laserMovers.size(); ++i) {
        const LaserMovableDef& m = d.laserMovers[i];
        const Vec2 half = alongAngle(m.angle, m.length / 2);
        float nearest = 1e9f;
        constexpr int STEPS = 24;
        for (int k = 0; k <= STEPS; ++k) {
          // Walks from t2 to t1 in 25 positions with both limits included. For a beam that stands
          // still t is 0.5 each time, so all the positions are its midpoint.
          const float t = m.divide == -1 ? 0.5f : static_cast<float>(k) / STEPS;
          const Vec2 c = m.t2 + (m.t1 - m.t2) * t;
          nearest = std::min(nearest, segmentDistance(s, c - half, c + half));
        }
        keepClear(idx("laserMovers", i), nearest, START_CLEAR_BEAM);
      }
      for (std::size_t i = 0; i < d.rotatingBeams.size(); ++i) {
        const RotateLaserBeamDef& rb = d.rotatingBeams[i];
        float nearest = 1e9f;
        // Tries 18 places of one end against 18 of the other, a step of 20 degrees, whether or not
        // both ends are ever there at the same moment. The clearance therefore does not depend on
        // the two speeds; reachErrors, in contrast, follows the ends in time.
        for (int a = 0; a < ELLIPSE_SAMPLES; a += 4) {
          for (int b = 0; b < ELLIPSE_SAMPLES; b += 4) {
            nearest = std::min(nearest,
                               segmentDistance(s, ellipsePoint(rb.g1, a), ellipsePoint(rb.g2, b)));
          }
        }
        keepClear(idx("rotatingBeams", i), nearest, START_CLEAR_BEAM);
      }
    }
  }
  return r.errors;
}

namespace {

// Samples along a beam, world units: well under the rocket's radius.
constexpr float REACH_STEP = 0.02f;
// Frames of swinging beams looked at: both ends ride their ellipses from the same start, each at
// its own pace, so the beam's reach is where they are at the same moment.
constexpr int SWING_FRAMES = 3600;
// Together with the frame count this gives 720 poses for each beam.
constexpr int SWING_FRAME_STEP = 5;
// Drop positions of a UFO's lasers looked at, the samples down each fall, and the share of them
// that must fall across the corridors (they drop at random x in the range, so a few may miss).
constexpr float DROP_STEP = 0.05f;
constexpr float FALL_STEP = 0.05f;
constexpr float DROPS_ACROSS_SHARE = 0.5f;

// What part of the letter's rocket room a hazard reaches: the length of a beam inside it, or the
// depth a disc reaches into it, and the most room any point of the hazard lies in (negative: it
// misses by that much).
struct Reach {
  // Below MIN_REACH the hazard is reported; `best` then only chooses between "misses" and "too
  // little" in the message. It starts far below any real room value, so the first sample replaces
  // it.
  float amount = 0;
  float best = -1e9f;
  void take(const Reach& o) {
    // The two maxima are kept apart and may come from different poses of the same hazard.
    amount = std::max(amount, o.amount);
    best = std::max(best, o.best);
  }
};

// Samples the room at even steps, both ends included, and takes the share of samples inside as the
// share of the length. A beam 1.49 long makes 75 steps and 76 samples; with 38 of them inside, the
// amount is 0.745. Separate stretches add up, so a beam crossing two strokes is credited with
// both.
Reach segmentReach(const RoomFn& room, Vec2 a, Vec2 b, float step = REACH_STEP) {
  const float len = Vec2::distance(a, b);
  // At least one step, so that a beam without length does not divide by zero in the loop.
  const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
  Reach r;
  int inside = 0;
  for (int k = 0; k <= n; ++k) {
    const float v = room(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
    r.best = std::max(r.best, v);
    // Room 0 is the very edge of where the rocket's centre can be, and it counts as inside.
    if (v >= 0) ++inside;
  }
  r.amount = len * static_cast<float>(inside) / static_cast<float>(n + 1);
  return r;
}

Reach discReach(const RoomFn& room, Vec2 c, float radius) {
  // The room at the centre is negative outside, so adding the radius gives how deep the rim gets
  // in. With radius 0.3, a centre 0.1 outside reaches 0.2 deep; a centre 0.4 outside gives -0.1, a
  // miss by 0.1 with an amount of 0.
  const float v = room(c);
  return {std::max(0.0f, v + radius), v + radius};
}

// The same ellipse as ellipsePoint, but placed by how far the motion has advanced and not by a
// sample index. The angle factor is taken from MoveEllipsePath, so a change to it there carries
// over to this check.
Vec2 ellipseAt(const EllipseMoverDef& e, float alpha) {
  const float t = alpha * MoveEllipsePath::ANGLE_PER_ALPHA;
  const Vec2 c = e.centre();
  return {c.x + e.halfWidth() * std::cos(t), c.y + e.halfHeight() * std::sin(t)};
}

// Adds the fault of a hazard that does not reach far enough into the rocket's room.
void needReach(Report& r, const LevelDef& d, const std::string& field, const std::string& what,
               const Reach& reach, const std::string& measure) {
  // Stays silent when the hazard reaches far enough. Otherwise a negative `best` means that no
  // sampled point touches the rocket's room and the message gives the gap; if some point does, the
  // message gives the amount that falls short.
  if (reach.amount >= MIN_REACH - EPS) return;
  if (reach.best < 0) {
    r.add(d, field,
          what + " misses the letter's corridors by " + num(-reach.best) +
              ": the rocket can never touch it");
  } else {
    r.add(d, field,
          what + " " + measure + " only " + num(reach.amount) +
              " into the corridors the rocket flies in; it needs " + num(MIN_REACH));
  }
}

}  // namespace

std::vector<std::string> reachErrors(const std::vector<LevelDef>& table,
                                     const LetterRoomFn& letterRoom) {
  Report r;
  for (const LevelDef& d : table) {
    // Nothing to measure without hazards, so the letter's room is not asked for on such levels.
    if (hazardsOf(d).empty()) continue;
    const RoomFn room = letterRoom(d);
    for (std::size_t i = 0; i < d.laserBeamClass.laserBeams.size(); ++i) {
      const BeamPlacement& b = d.laserBeamClass.laserBeams[i];
      needReach(r, d, idx("laserBeamClass.laserBeams", i),
                "from " + point(b.end1) + " to " + point(b.end2),
                segmentReach(room, b.end1, b.end2), "crosses");
    }
    for (std::size_t i = 0; i < d.laserMovers.size(); ++i) {
      const LaserMovableDef& m = d.laserMovers[i];
      const Vec2 half = alongAngle(m.angle, m.length / 2);
      Reach best;
      constexpr int STEPS = 24;
      for (int k = 0; k <= STEPS; ++k) {
        const float t = m.divide == -1 ? 0.5f : static_cast<float>(k) / STEPS;
        const Vec2 c = m.t2 + (m.t1 - m.t2) * t;
        // The deepest pose of the whole sweep decides: it is enough that the beam crosses the
        // corridors properly somewhere on its way.
        best.take(segmentReach(room, c - half, c + half));
      }
      needReach(r, d, idx("laserMovers", i), "sweeping from " + point(m.t2) + " to " + point(m.t1),
                best, "crosses");
    }
    for (std::size_t i = 0; i < d.rotatingBeams.size(); ++i) {
      const RotateLaserBeamDef& rb = d.rotatingBeams[i];
      Reach best;
      for (int f = 0; f < SWING_FRAMES; f += SWING_FRAME_STEP) {
        const auto frames = static_cast<float>(f);
        // Both ends get the same frame number, each times its own speed, so these are poses the
        // beam takes up together and not free pairings.
        best.take(segmentReach(room, ellipseAt(rb.g1, frames * rb.g1.velEllipse),
                               ellipseAt(rb.g2, frames * rb.g2.velEllipse)));
      }
      needReach(r, d, idx("rotatingBeams", i),
                "swinging between " + point(rb.g1.centre()) + " and " + point(rb.g2.centre()), best,
                "crosses");
    }
    for (std::size_t i = 0; i < d.ellipseMovers.size(); ++i) {
      const EllipseMoverDef& e = d.ellipseMovers[i];
      Reach best;
      for (int k = 0; k < ELLIPSE_SAMPLES; ++k) {
        best.take(discReach(room, ellipsePoint(e, k), e.size / 2));
      }
      needReach(r, d, idx("ellipseMovers", i), "round " + point(e.centre()), best, "reaches");
    }
    for (std::size_t i = 0; i < d.spikeBalls.size(); ++i) {
      const SpikeBallDef& s = d.spikeBalls[i];
      // Only the starting place is judged, not where the ball gets to afterwards.
      needReach(r, d, idx("spikeBalls", i), "at " + point(s.position),
                discReach(room, s.position, s.radius), "reaches");
    }
    for (std::size_t i = 0; i < d.blackHoles.size(); ++i) {
      const BlackHoleDef& h = d.blackHoles[i];
      for (std::size_t k = 0; k < h.whereToSpawn.size(); ++k) {
        // Unlike the moving hazards, each spawn point is judged by itself: the hole stays where it
        // is put, so a good point elsewhere does not make up for one out of the rocket's reach.
        needReach(r, d, idx(idx("blackHoles", i) + ".whereToSpawn", k),
                  "at " + point(h.whereToSpawn[k]), discReach(room, h.whereToSpawn[k], h.size / 2),
                  "reaches");
      }
    }
    for (std::size_t i = 0; i < d.ufos.size(); ++i) {
      const UfoDef& u = d.ufos[i];
      // Lasers travel away from the UFO to the far edge of the screen, up from one that flies low
      // and down from one that flies high.
      const float edge = u.upDown ? SCREEN_Y : -SCREEN_Y;
      int drops = 0, across = 0;
      Reach best;
      // The slack lets the highest x count in spite of rounding in the repeated additions. The
      // default range of -2.2 to 2.2 gives 89 drops, of which at least 45 must cross.
      for (float x = u.xLimitCord.x; x <= u.xLimitCord.y + EPS; x += DROP_STEP) {
        const Reach fall = segmentReach(room, {x, u.y}, {x, edge}, FALL_STEP);
        best.take(fall);
        ++drops;
        if (fall.amount >= MIN_REACH - EPS) ++across;
      }
      // A range that is the wrong way round runs the loop zero times; the share is then 0 instead
      // of a division by zero.
      const float share = drops ? static_cast<float>(across) / static_cast<float>(drops) : 0;
      // Two different faults: either no drop in the range crosses far enough, which needReach
      // words as a miss or a shortfall, or some do but too few of them.
      if (best.amount < MIN_REACH - EPS) {
        needReach(r, d, idx("ufos", i) + ".xLimitCord",
                  "the drop range x " + num(u.xLimitCord.x) + " to " + num(u.xLimitCord.y), best,
                  "crosses");
      } else if (share < DROPS_ACROSS_SHARE - EPS) {
        r.add(d, idx("ufos", i) + ".xLimitCord",
              "drops only " + num(std::round(share * 100)) +
                  " % of its lasers across the corridors the rocket flies in; it needs " +
                  num(DROPS_ACROSS_SHARE * 100) + " %");
      }
    }
  }
  return r.errors;
}

namespace {

std::string magicShort(const std::string& name) {
  constexpr std::string_view prefix = "Magic_";
  // rfind with position 0 looks for the prefix at the start only: "Magic_Freeze" becomes "Freeze".
  // A name without the prefix is passed on as it is, apart from the heart.
  if (name.rfind(prefix, 0) == 0) return name.substr(prefix.size());
  return name == "mHeart" ? "Heart" : name;
}

std::string counted(const char* what, std::size_t n) {
  // One is written without a number, "UFO", and two as "UFO ×2". Callers leave out kinds with
  // none, so 0 does not come up.
  return n == 1 ? std::string(what) : std::string(what) + " ×" + std::to_string(n);
}

}  // namespace

// Writes one table row per entry in the order given and checks nothing, so it can also print a
// table that has faults.
std::string levelsOverview(const std::vector<LevelDef>& table) {
  std::string out =
      "| level | label | tokens | comets (templates: pool, per wave, every) | magics | hazards "
      "| look |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const LevelDef& d : table) {
    const EnemyClassDef& ec = d.enemyClass;
    // Reads like "3: 10, 2, 1.5 s": three templates, a pool of ten, two comets a wave, a wave
    // every 1.5 seconds. Only the number of templates is shown, not their names.
    std::string comets = std::to_string(ec.enemies.size()) + ": " +
                         std::to_string(ec.amountToPool) + ", " + std::to_string(ec.numOfSpawns) +
                         ", " + num(ec.respawnTime) + " s";
    std::string magics;
    for (const MagicDef& m : d.magics) {
      magics += (magics.empty() ? "" : ", ") + magicShort(m.name);
    }
    std::vector<std::string> hz;
    if (!d.portals.empty()) hz.push_back(counted("portal", d.portals.size()));
    // Goes by the beams themselves, where hazardsOf would also accept a show time alone.
    if (!d.laserBeamClass.laserBeams.empty()) {
      hz.push_back(counted("timed beam", d.laserBeamClass.laserBeams.size()));
    }
    if (!d.laserMovers.empty()) hz.push_back(counted("moving beam", d.laserMovers.size()));
    if (!d.rotatingBeams.empty()) hz.push_back(counted("swinging beam", d.rotatingBeams.size()));
    if (!d.ufos.empty()) hz.push_back(counted("UFO", d.ufos.size()));
    if (!d.blackHoles.empty()) hz.push_back(counted("black hole", d.blackHoles.size()));
    if (!d.ellipseMovers.empty()) hz.push_back(counted("spiked ellipse", d.ellipseMovers.size()));
    // Spike balls are listed one by one and not counted, because each may carry its own code for
    // scripted spins.
    for (const SpikeBallDef& s : d.spikeBalls) {
      hz.push_back("spike ball" + (s.lvl.empty() ? "" : " " + s.lvl));
    }
    std::string hazards;
    for (const std::string& h : hz) hazards += (hazards.empty() ? "" : ", ") + h;
    // Dark wins when both flags are set, as the moon has nothing left to darken on such a level.
    std::string look = d.dark ? "dark" : d.darkAndLight ? "moon can darken" : "";
    if (d.liquid) look += std::string(look.empty() ? "" : ", ") + "liquid";
    out += "| " + std::to_string(d.level) + " | " + d.label + " | " +
           std::to_string(d.letterClass.tokenNumReq) + " | " + comets + " | " + magics + " | " +
           hazards + " | " + look + " |\n";
  }
  return out;
}

}  // namespace content
