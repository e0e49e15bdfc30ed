// The 83 levels as data. The rules this progression follows are in docs/levels.md; the comments
// here say what each level is for.
#include "content/levels_table.h"

namespace content {
namespace {

using eng::Vec2;

// The enemy lists mark the stages of the game: levels 4 to 7 use E1, 8 to 19 use E12, 20 to 29 use
// E123, 30 to 38 use E23, and from 39 on it is E123 again. These lists are built when the program
// starts, so buildLevelTable() must not be called from another source file's static initialiser,
// which may run before them.
const std::vector<std::string> E1 = {"Enemy1"};
const std::vector<std::string> E12 = {"Enemy1", "Enemy2"};
const std::vector<std::string> E23 = {"Enemy2", "Enemy3"};
const std::vector<std::string> E123 = {"Enemy1", "Enemy2", "Enemy3"};

// Letter points the pickups use: the rocket starts on point 0, portal entries never carry one.
const std::vector<int> ANY = {1, 2, 3};
// What matters here is that point 1, the entry, is left out. The list therefore also suits
// PAIR_A_TO_3 and PAIR_1_TO_0, which share that entry and differ only in the exit.
const std::vector<int> BESIDE_PORTAL = {2, 3};   // with the pair 1 -> 2
// With entries on 1 and 3, only points 0 and 2 are left for a pickup. This also holds when
// PAIR_1_TO_0 stands in for PAIR_A, as in levels 40 and 72.
const std::vector<int> BESIDE_PORTALS = {0, 2};  // with the pairs 1 -> 2 and 3 -> 0
// The first number is the entry and the second the exit. Swapping them moves the entry, and the
// pickup list used beside the pair must then change too.
const PortalDef PAIR_A{1, 2};
const PortalDef PAIR_B{3, 0};
// For letters where the pair 1 -> 2 would drop the rocket into a beam's or a spike's sweep: the
// exit moves to another point (0 is the start, which has the most room of all).
const PortalDef PAIR_A_TO_3{1, 3};
const PortalDef PAIR_1_TO_0{1, 0};
// The one pair that enters on 2. It needs BESIDE_PORTAL_FROM_2, since BESIDE_PORTAL would allow a
// pickup on its entry.
const PortalDef PAIR_2_TO_1{2, 1};
const std::vector<int> BESIDE_PORTAL_FROM_2 = {1, 3};  // with the pair 2 -> 1

// Appends one level and returns a reference to the stored element, so the caller fills in the
// hazards in place. Fields not set here or by the caller keep LevelDef's defaults. Use the
// reference before the next add(): a push_back that outgrows the reserved space would leave it
// dangling.
LevelDef& add(std::vector<LevelDef>& t, int level, const char* label, char32_t glyph, int tokens,
              const std::vector<std::string>& enemies, int pool, int spawns, float respawn) {
  LevelDef d;
  d.level = level;
  // Planet and darkness are worked out from the level number instead of being passed in, so
  // renumbering a level can change both without any other edit to its entry.
  d.planet = planetOf(level);
  d.dark = planets::isDarkLevel(level);
  d.darkAndLight = planets::isDarkAndLightLevel(level);
  // The label and the glyph are two separate spellings of the same letter, and nothing here
  // compares them. Change both together.
  d.label = label;
  d.glyph = glyph;
  // Throughout the table this is one more than the number of pickups: 1 token with none, 2 with
  // one, 3 with two. Keep that in mind when adding or removing a pickup.
  d.letterClass.tokenNumReq = tokens;
  // The values fill the members by position. Pool and spawns are neighbouring ints, so swapping
  // them still compiles and gives, for example, a pool of 2 with 8 spawns.
  d.enemyClass = {enemies, pool, spawns, respawn};
  t.push_back(d);
  return t.back();
}

// The name is a plain string, so a misspelt one compiles. The points are those of the letter where
// this pickup may sit, and leaving out the portal entries is up to the caller.
MagicDef magic(const char* name, const std::vector<int>& points) {
  return {name, points};
}

// The velocity is signed, and the table uses both signs. The offset defaults to 0, which suits a
// level's first UFO; upDown is left at its default, and ufoLow() is the one that sets it.
UfoDef ufo(float y, float velocity, int lasers, float offsetTime = 0) {
  UfoDef u;
  u.y = y;
  u.velocity = velocity;
  u.amountLaserToPool = lasers;
  u.offsetTime = offsetTime;
  return u;
}
// A low UFO whose lasers rise.
UfoDef ufoLow(float y, float velocity, int lasers, float offsetTime) {
  // The height is passed on unchanged and not mirrored, so the caller must give a negative y, such
  // as -4.4 in level 47. The offset has no default here: each low UFO shares its level with a high
  // one and gets its own offset, from 2 to 3.
  UfoDef u = ufo(y, velocity, lasers, offsetTime);
  u.upDown = true;
  return u;
}

// One pair of show and hide times covers every beam in the level. In the nested braces at the call
// sites, the outermost is the list, the next is one beam, and the innermost are its two end
// points.
LaserBeamClassDef beams(float showTime, float hideTime, std::vector<BeamPlacement> placements) {
  return {showTime, hideTime, std::move(placements)};
}

// The table pairs angle 0 with travel along y and angle 90 with travel along x. When turning a
// mover, change the angle and both end points together. onTouchOnOff is on for just two movers, in
// levels 49 and 82.
LaserMovableDef mover(float length, float angle, Vec2 t1, Vec2 t2, float divide,
                      bool onTouchOnOff = false) {
  LaserMovableDef m;
  m.length = length;
  m.angle = angle;
  m.t1 = t1;
  m.t2 = t2;
  m.divide = divide;
  m.onTouchOnOff = onTouchOnOff;
  return m;
}

// Callers think in a centre and two radii, while the definition wants the four outermost points of
// the path. The size of the ball is not part of the radii, so a spike reaches further out than the
// path itself.
EllipseMoverDef ellipse(Vec2 c, float rx, float ry, float velEllipse, float velRotation = 120,
                        float size = 0.45f) {
  EllipseMoverDef e;
  // For level 34, centre (0.2, 0) with radii 1.4 and 0.9 gives left (-1.2, 0), right (1.6, 0), top
  // (0.2, 0.9) and bottom (0.2, -0.9).
  e.tLeft = {c.x - rx, c.y};
  e.tRight = {c.x + rx, c.y};
  e.tTop = {c.x, c.y + ry};
  e.tBottom = {c.x, c.y - ry};
  e.velEllipse = velEllipse;
  e.velRotation = velRotation;
  e.size = size;
  return e;
}
// A beam end point riding a small circle.
EllipseMoverDef beamEnd(Vec2 c, float r, float velEllipse) {
  // Equal radii turn the ellipse into a circle, and the two zeros replace the default rotation of
  // 120 and size of 0.45. isSpike has to be cleared afterwards because ellipse() leaves it
  // untouched.
  EllipseMoverDef e = ellipse(c, r, r, velEllipse, 0, 0);
  e.isSpike = false;
  return e;
}

// One call makes one hole, however many points it is given. hole({a, b}) is a single definition
// with two points, as in level 17, while level 50 calls hole() twice to get two definitions.
BlackHoleDef hole(std::vector<Vec2> points, float size = 0.6f) {
  return {std::move(points), size};
}

// lvl is a text key and not the level number: level 80 gives its two balls different keys. The
// fields not set here keep their defaults.
SpikeBallDef spike(Vec2 position, const char* lvl) {
  SpikeBallDef s;
  s.position = position;
  s.lvl = lvl;
  return s;
}

// Writes the levels in ascending order, 4 to 86, which makes 83 entries. Short levels assign
// straight to the reference add() returns; longer ones use a block, so that d goes out of scope
// before the next level is added. Each assignment replaces a whole list, so a second one to the
// same field would drop the first.
std::vector<LevelDef> build() {
  std::vector<LevelDef> t;
  // Reserving first means no reallocation while up to LEVEL_COUNT levels are added, so the
  // references from add() stay valid.
  t.reserve(LEVEL_COUNT);

  // Planet 2, A to Z: one new thing at a time.
  add(t, 4, "A", U'A', 1, E1, 3, 1, 3.0f);  // first flight: slow comets falling from the top
  // The last three numbers are pool, spawns and respawn. Over A to D the respawn falls from 3.0 to
  // 2.4 while the pool grows from 3 to 4, so the pressure rises in small steps.
  add(t, 5, "B", U'B', 1, E1, 3, 1, 2.8f);
  add(t, 6, "C", U'C', 1, E1, 4, 1, 2.6f);
  add(t, 7, "D", U'D', 2, E1, 4, 1, 2.4f).magics = {magic("Magic_Freeze", ANY)};
  add(t, 8, "E", U'E', 2, E12, 5, 1, 2.2f).magics = {magic("Magic_SlowDown", ANY)};
  add(t, 9, "F", U'F', 2, E12, 5, 1, 2.2f).magics = {magic("Magic_Switch", ANY)};
  add(t, 10, "G", U'G', 2, E12, 5, 1, 2.1f).magics = {magic("Magic_Bomb", ANY)};
  {
    auto& d = add(t, 11, "H", U'H', 2, E12, 5, 1, 2.0f);  // first portal: one stroke to the other
    d.magics = {magic("mHeart", BESIDE_PORTAL)};
    d.portals = {PAIR_A};
  }
  add(t, 12, "I", U'I', 2, E12, 6, 1, 2.0f).magics = {magic("Magic_Shield", ANY)};
  {
    auto& d = add(t, 13, "J", U'J', 2, E12, 6, 1, 1.9f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTAL)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 14, "K", U'K', 2, E12, 6, 1, 1.9f);  // first timed beam, across the upper arm
    d.magics = {magic("Magic_SlowDown", ANY)};
    // A single beam, 1.8 long, from x -0.15 to 1.65 at height 1.3. It shows for 2 and hides for 3,
    // so it is out of the way for 60 percent of each cycle.
    d.laserBeamClass = beams(2.0f, 3.0f, {{{-0.15f, 1.3f}, {1.65f, 1.3f}}});
  }
  add(t, 15, "L", U'L', 2, E12, 5, 1, 2.0f).magics = {magic("mHeart", ANY)};  // fast comets only
  {
    auto& d = add(t, 16, "M", U'M', 3, E12, 6, 1, 2.0f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTAL), magic("Magic_Bomb", BESIDE_PORTAL)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 17, "N", U'N', 3, E12, 6, 1, 1.9f);  // first black hole, in the open corners
    d.magics = {magic("Magic_Shield", ANY), magic("Magic_Switch", ANY)};
    // A size of 0.7 replaces the default 0.6. The two points belong to one hole definition.
    d.blackHoles = {hole({{1.25f, 2.05f}, {-1.25f, -2.4f}}, 0.7f)};
  }
  {
    auto& d = add(t, 18, "O", U'O', 3, E12, 6, 1, 1.8f);  // first mix: beams and a portal
    d.magics = {magic("Magic_SlowDown", BESIDE_PORTAL), magic("mHeart", BESIDE_PORTAL)};
    // The beams come in from both sides and end at x -1 and 1, which leaves a gap 2 wide in the
    // middle.
    d.laserBeamClass =
        beams(2.0f, 2.5f, {{{-2.5f, 0.0f}, {-1.0f, 0.0f}}, {{1.0f, 0.0f}, {2.5f, 0.0f}}});
    // The exit moves from 2 to 3 but the entry is still 1, so BESIDE_PORTAL remains the right list
    // for the pickups.
    d.portals = {PAIR_A_TO_3};
  }
  {
    auto& d = add(t, 19, "P", U'P', 3, E12, 6, 1, 1.8f);  // first UFO
    d.magics = {magic("Magic_Bomb", ANY), magic("Magic_Shield", ANY)};
    d.ufos = {ufo(4.3f, 1.2f, 2)};
  }
  {
    auto& d = add(t, 20, "Q", U'Q', 3, E123, 7, 1, 1.8f);
    d.magics = {magic("Magic_Switch", ANY), magic("Magic_Freeze", ANY)};
    d.blackHoles = {hole({{1.0f, -0.9f}}, 0.7f)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{0.0f, 1.6f}, {0.0f, 3.4f}}});
  }
  {
    auto& d = add(t, 21, "R", U'R', 3, E123, 7, 1, 1.7f);
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("Magic_SlowDown", BESIDE_PORTAL)};
    d.ufos = {ufo(4.3f, -1.4f, 2)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 22, "S", U'S', 3, E123, 7, 1, 1.8f);  // first moving beam, up and down
    d.magics = {magic("mHeart", ANY), magic("Magic_Freeze", ANY)};
    // The final 3 is divide and not the distance, although the beam also happens to travel 3
    // units, from y 1.5 to -1.5. Level 24 shows the difference: it travels 3.2 with a divide of
    // 2.4.
    d.laserMovers = {mover(1.6f, 0, {0.0f, 1.5f}, {0.0f, -1.5f}, 3)};
  }
  {
    auto& d = add(t, 23, "T", U'T', 3, E123, 7, 1, 1.7f);
    d.magics = {magic("Magic_Freeze", ANY), magic("Magic_Bomb", ANY)};
    d.ufos = {ufo(4.5f, 1.5f, 2)};
    d.laserBeamClass = beams(2.2f, 2.5f, {{{-0.9f, -1.0f}, {0.9f, -1.0f}}});
  }
  {
    auto& d = add(t, 24, "U", U'U', 3, E123, 7, 1, 1.7f);
    d.magics = {magic("Magic_Shield", ANY), magic("Magic_Switch", ANY)};
    d.laserMovers = {mover(1.6f, 90, {1.6f, 0.3f}, {-1.6f, 0.3f}, 2.4f)};
    d.blackHoles = {hole({{1.1f, 1.4f}}, 0.7f)};
    d.liquid = true;
  }
  {
    auto& d = add(t, 25, "V", U'V', 3, E123, 7, 1, 1.8f);
    d.magics = {magic("Magic_SlowDown", ANY), magic("mHeart", ANY)};
    d.ufos = {ufo(4.4f, 1.6f, 2)};
    d.laserMovers = {mover(1.4f, 0, {-1.5f, 2.0f}, {-1.5f, -0.5f}, 3)};
  }
  {
    // Spawns go from 1 to 2, and the respawn is raised from 1.8 to 2.6 to balance it. The rate
    // still climbs, from 1 / 1.8 = 0.56 to 2 / 2.6 = 0.77. Raising spawns alone would have doubled
    // the rate.
    auto& d = add(t, 26, "W", U'W', 3, E123, 8, 2, 2.6f);  // two portal pairs
    d.magics = {magic("Magic_Freeze", BESIDE_PORTALS), magic("Magic_Shield", BESIDE_PORTALS)};
    // The entries are 1 and 3 and the exits 2 and 0, so neither exit is itself an entry.
    d.portals = {PAIR_A, PAIR_B};
    d.blackHoles = {hole({{0.0f, 0.95f}})};
  }
  {
    auto& d = add(t, 27, "X", U'X', 3, E123, 8, 1, 1.6f);  // see-through comets: one beam only
    d.magics = {magic("mHeart", ANY), magic("Magic_Bomb", ANY)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-0.9f, 0.0f}, {0.9f, 0.0f}}});
  }
  {
    auto& d = add(t, 28, "Y", U'Y', 3, E123, 8, 2, 2.5f);
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("Magic_Freeze", BESIDE_PORTAL)};
    d.ufos = {ufo(4.4f, -1.6f, 2)};
    d.blackHoles = {hole({{1.1f, 1.7f}}, 0.7f)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 29, "Z", U'Z', 3, E123, 8, 2, 2.4f);  // planet finale in the dark
    d.magics = {magic("Magic_Light", ANY), magic("Magic_Shield", ANY)};
    d.ufos = {ufo(4.6f, 1.5f, 2)};
    // A slanted beam: it drops 0.9 over a width of 1.8.
    d.laserBeamClass = beams(2.0f, 3.0f, {{{-0.9f, 0.45f}, {0.9f, -0.45f}}});
    d.blackHoles = {hole({{-1.4f, 1.6f}, {1.4f, -2.2f}}, 0.7f)};
  }

  // Planet 3, the Greek letters: moving hazards and the moon.
  add(t, 30, "α", U'α', 2, E23, 6, 1, 1.9f).magics = {magic("Magic_Freeze", ANY)};
  {
    auto& d = add(t, 31, "β", U'β', 2, E23, 6, 1, 1.9f);
    d.magics = {magic("Magic_SlowDown", BESIDE_PORTAL)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 32, "γ", U'γ', 3, E23, 6, 1, 1.8f);  // the moon darkens, the sun lights
    d.magics = {magic("Magic_Moon", ANY), magic("Magic_Sun", ANY)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-1.8f, 1.2f}, {-0.4f, 1.2f}}});
  }
  {
    auto& d = add(t, 33, "δ", U'δ', 3, E23, 7, 1, 1.8f);
    d.magics = {magic("Magic_Moon", BESIDE_PORTAL), magic("Magic_Light", BESIDE_PORTAL)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 34, "ε", U'ε', 3, E23, 7, 1, 1.8f);  // first spiked ball on an ellipse
    d.magics = {magic("Magic_Bomb", ANY), magic("Magic_Shield", ANY)};
    d.ellipseMovers = {ellipse({0.2f, 0.0f}, 1.4f, 0.9f, 1.2f)};
  }
  {
    auto& d = add(t, 35, "ζ", U'ζ', 3, E23, 7, 1, 1.7f);
    d.magics = {magic("Magic_Shield", ANY), magic("Magic_Freeze", ANY)};
    d.ellipseMovers = {ellipse({0.0f, 0.5f}, 1.2f, 1.2f, 1.2f)};
    d.ufos = {ufo(4.4f, 1.4f, 2)};
  }
  {
    auto& d = add(t, 36, "η", U'η', 3, E23, 7, 1, 1.7f);
    d.magics = {magic("mHeart", BESIDE_PORTAL), magic("Magic_Switch", BESIDE_PORTAL)};
    d.laserMovers = {mover(1.4f, 90, {1.6f, 1.0f}, {-1.6f, 1.0f}, 3.2f)};
    d.portals = {PAIR_1_TO_0};
  }
  {
    auto& d = add(t, 37, "θ", U'θ', 3, E23, 7, 1, 1.8f);
    d.magics = {magic("Magic_Shield", ANY), magic("Magic_SlowDown", ANY)};
    d.blackHoles = {hole({{0.0f, 2.0f}, {-0.6f, -2.35f}})};
    d.ellipseMovers = {ellipse({0.0f, 0.0f}, 1.6f, 0.6f, 1.0f)};
  }
  {
    auto& d = add(t, 38, "ι", U'ι', 3, E23, 7, 1, 1.7f);  // first beam between two moving ends
    d.magics = {magic("Magic_Freeze", ANY), magic("mHeart", ANY)};
    // Each entry in the list is a pair of ends. Both circle at radius 0.4 around height 1.5, so
    // each end stays between y 1.1 and 1.9, and their velocities have opposite signs.
    d.rotatingBeams = {{beamEnd({-1.6f, 1.5f}, 0.4f, 1.5f), beamEnd({1.6f, 1.5f}, 0.4f, -1.5f)}};
  }
  {
    auto& d = add(t, 39, "κ", U'κ', 3, E123, 8, 1, 1.6f);
    d.magics = {magic("Magic_Switch", ANY), magic("Magic_Bomb", ANY)};
    d.ufos = {ufo(4.4f, -1.5f, 2)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-1.6f, -1.0f}, {-0.4f, -1.0f}}});
  }
  {
    auto& d = add(t, 40, "λ", U'λ', 3, E123, 8, 1, 1.6f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTALS), magic("mHeart", BESIDE_PORTALS)};
    // Both pairs lead to point 0. Points 1 and 3 are still the entries, so the pickups keep to 0
    // and 2.
    d.portals = {PAIR_1_TO_0, PAIR_B};
    d.laserMovers = {mover(1.4f, 0, {0.8f, 2.5f}, {0.8f, -1.0f}, 3.5f)};
  }
  {
    auto& d = add(t, 41, "μ", U'μ', 3, E123, 8, 1, 1.6f);
    d.magics = {magic("Magic_Moon", ANY), magic("Magic_Sun", ANY)};
    d.blackHoles = {hole({{0.7f, 2.3f}}, 0.7f)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-2.2f, -1.5f}, {-1.0f, -1.5f}}});
  }
  {
    auto& d = add(t, 42, "ν", U'ν', 3, E123, 8, 2, 2.5f);
    d.magics = {magic("Magic_Light", ANY), magic("Magic_Shield", ANY)};
    d.ufos = {ufo(4.5f, 1.3f, 2)};
    d.ellipseMovers = {ellipse({0.0f, 0.3f}, 1.3f, 0.8f, 1.0f)};
  }
  {
    auto& d = add(t, 43, "Ξ", U'Ξ', 3, E123, 8, 1, 1.5f);
    d.magics = {magic("Magic_SlowDown", BESIDE_PORTAL), magic("Magic_Bomb", BESIDE_PORTAL)};
    d.rotatingBeams = {{beamEnd({-1.9f, -2.9f}, 0.4f, 1.2f), beamEnd({-0.1f, -2.9f}, 0.5f, -1.0f)}};
    d.portals = {PAIR_A_TO_3};
  }
  {
    auto& d = add(t, 44, "ξ", U'ξ', 3, E123, 8, 2, 2.4f);
    d.magics = {magic("Magic_Freeze", ANY), magic("Magic_Shield", ANY)};
    // The two paths stay apart: the first covers x -1.6 to 0 and y 1.4 to 2.6, the second x 0.1 to
    // 1.5 and y -1.6 to -0.8. Leave room for the ball size when moving either.
    d.ellipseMovers = {ellipse({-0.8f, 2.0f}, 0.8f, 0.6f, 1.4f),
                       ellipse({0.8f, -1.2f}, 0.7f, 0.4f, -1.4f)};
    d.blackHoles = {hole({{0.85f, 0.55f}})};
  }
  {
    auto& d = add(t, 45, "ο", U'ο', 3, E123, 8, 2, 2.4f);
    d.magics = {magic("mHeart", ANY), magic("Magic_Switch", ANY)};
    // The second mover has its end points the other way round, left to right, so the two beams do
    // not run through their points in the same order.
    d.laserMovers = {mover(1.3f, 90, {1.6f, 1.2f}, {-1.6f, 1.2f}, 3.2f),
                     mover(1.3f, 90, {-1.6f, -0.7f}, {1.6f, -0.7f}, 3.2f)};
    d.ufos = {ufo(4.5f, 1.4f, 2)};
    d.liquid = true;
  }
  {
    auto& d = add(t, 46, "π", U'π', 3, E123, 8, 1, 1.5f);
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("Magic_Freeze", BESIDE_PORTAL)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-2.4f, 1.3f}, {-1.0f, 1.3f}}});
    d.portals = {PAIR_A};
    d.blackHoles = {hole({{-0.75f, -1.0f}})};
  }
  {
    auto& d = add(t, 47, "ρ", U'ρ', 3, E123, 8, 1, 1.6f);  // a UFO above and one below
    d.magics = {magic("Magic_Bomb", ANY), magic("mHeart", ANY)};
    d.ufos = {ufo(4.4f, 1.4f, 2), ufoLow(-4.4f, -1.2f, 2, 3.0f)};
  }
  {
    auto& d = add(t, 48, "Σ", U'Σ', 3, E123, 9, 2, 2.3f);
    d.magics = {magic("Magic_SlowDown", ANY), magic("Magic_Shield", ANY)};
    d.rotatingBeams = {{beamEnd({-1.0f, 1.2f}, 0.4f, 1.0f), beamEnd({1.4f, 1.2f}, 0.5f, -1.2f)}};
    d.ellipseMovers = {ellipse({-0.35f, -2.2f}, 1.2f, 0.6f, 1.2f)};
  }
  {
    auto& d = add(t, 49, "σ", U'σ', 3, E123, 9, 2, 2.3f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTAL_FROM_2),
                magic("Magic_Switch", BESIDE_PORTAL_FROM_2)};
    // The trailing true is onTouchOnOff, which is off by default.
    d.laserMovers = {mover(1.4f, 90, {1.8f, 0.5f}, {-1.8f, 0.5f}, 3.6f, true)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-0.6f, -2.0f}, {0.6f, -2.0f}}});
    d.portals = {PAIR_2_TO_1};
  }
  {
    auto& d = add(t, 50, "ς", U'ς', 3, E123, 8, 1, 1.6f);
    d.magics = {magic("Magic_Shield", ANY), magic("mHeart", ANY)};
    d.blackHoles = {hole({{-1.1f, 1.9f}}), hole({{0.0f, -1.2f}})};
    d.ufos = {ufo(4.5f, -1.3f, 2)};
  }
  {
    auto& d = add(t, 51, "τ", U'τ', 3, E123, 8, 1, 1.6f);
    d.magics = {magic("Magic_Bomb", BESIDE_PORTAL), magic("Magic_Freeze", BESIDE_PORTAL)};
    d.ellipseMovers = {ellipse({0.0f, 2.25f}, 1.5f, 0.7f, 1.2f)};
    d.laserMovers = {mover(1.4f, 0, {0.0f, 1.4f}, {0.0f, -0.6f}, 3)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 52, "υ", U'υ', 3, E123, 8, 1, 1.6f);  // see-through comets: beams only
    d.magics = {magic("mHeart", ANY), magic("Magic_Shield", ANY)};
    d.laserBeamClass =
        beams(2.2f, 2.5f, {{{-2.0f, 0.5f}, {-0.8f, 0.5f}}, {{0.8f, 0.5f}, {2.0f, 0.5f}}});
    d.liquid = true;
  }
  {
    auto& d = add(t, 53, "φ", U'φ', 3, E123, 9, 2, 2.2f);
    d.magics = {magic("Magic_Moon", ANY), magic("Magic_Light", ANY)};
    d.ufos = {ufo(4.5f, 1.4f, 2)};
    d.blackHoles = {hole({{-0.3f, -2.75f}})};
    d.rotatingBeams = {{beamEnd({-1.6f, 0.5f}, 0.4f, 1.0f), beamEnd({1.6f, 0.5f}, 0.4f, 1.3f)}};
  }
  {
    auto& d = add(t, 54, "χ", U'χ', 3, E123, 9, 2, 2.1f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTALS), magic("Magic_Bomb", BESIDE_PORTALS)};
    d.portals = {PAIR_A, PAIR_B};
    d.ellipseMovers = {ellipse({0.0f, 2.2f}, 1.2f, 0.8f, 1.3f)};
    d.laserMovers = {mover(1.4f, 90, {1.5f, -1.0f}, {-1.5f, -1.0f}, 3)};
  }
  {
    auto& d = add(t, 55, "ψ", U'ψ', 3, E123, 9, 2, 2.2f);
    d.magics = {magic("Magic_Shield", ANY), magic("Magic_SlowDown", ANY)};
    d.ufos = {ufo(4.5f, -1.5f, 3)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-0.8f, -2.0f}, {0.8f, -2.0f}}});
    d.blackHoles = {hole({{-0.3f, -2.75f}, {0.3f, -2.75f}})};
  }
  {
    auto& d = add(t, 56, "ω", U'ω', 3, E123, 10, 2, 2.0f);  // planet finale in the dark
    d.magics = {magic("Magic_Light", BESIDE_PORTAL), magic("Magic_Shield", BESIDE_PORTAL)};
    d.ufos = {ufo(4.5f, 1.5f, 3)};
    d.ellipseMovers = {ellipse({-0.4f, 1.25f}, 1.0f, 0.8f, 1.3f)};
    // Two upright beams at x -1.45 and 1.45, each 1.8 long. Their tops at y -0.4 stay below the
    // spiked ball's path, whose lowest point is 1.25 - 0.8 = 0.45.
    d.laserBeamClass =
        beams(2.0f, 2.5f, {{{-1.45f, -2.2f}, {-1.45f, -0.4f}}, {{1.45f, -2.2f}, {1.45f, -0.4f}}});
    d.portals = {PAIR_A};
  }

  // Planet 4, the Serbian Cyrillic letters: everything together, and the spike balls.
  {
    // A new planet eases off: after level 56 the pool drops from 10 to 8, spawns from 2 to 1 and
    // tokens from 3 to 2. Several Cyrillic letters look like Latin ones but have other code
    // points, so copy them and do not retype them on a Latin keyboard.
    auto& d = add(t, 57, "а", U'а', 2, E123, 8, 1, 1.7f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTAL)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 58, "б", U'б', 2, E123, 8, 1, 1.7f);
    d.magics = {magic("Magic_SlowDown", ANY)};
    d.blackHoles = {hole({{0.25f, 1.9f}}, 0.7f)};
  }
  {
    auto& d = add(t, 59, "в", U'в', 3, E123, 8, 1, 1.6f);
    d.magics = {magic("Magic_Shield", ANY), magic("Magic_Bomb", ANY)};
    d.ufos = {ufo(4.5f, 1.4f, 2)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-0.3f, 0.0f}, {1.3f, 0.0f}}});
  }
  {
    auto& d = add(t, 60, "г", U'г', 3, E123, 9, 1, 1.6f);
    d.magics = {magic("mHeart", ANY), magic("Magic_Switch", ANY)};
    d.laserMovers = {mover(1.4f, 90, {1.8f, 2.6f}, {-0.4f, 2.6f}, 3)};
    d.ellipseMovers = {ellipse({0.3f, -1.2f}, 1.0f, 1.2f, 1.2f)};
  }
  {
    auto& d = add(t, 61, "д", U'д', 3, E123, 9, 2, 2.3f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTAL_FROM_2),
                magic("Magic_Shield", BESIDE_PORTAL_FROM_2)};
    d.rotatingBeams = {{beamEnd({-1.6f, 1.5f}, 0.4f, 1.2f), beamEnd({1.6f, 1.5f}, 0.5f, -1.4f)}};
    d.portals = {PAIR_2_TO_1};
  }
  {
    // One comet a wave: the hole, the UFO and the sweeping beam already crowd the hook.
    auto& d = add(t, 62, "ђ", U'ђ', 3, E123, 9, 1, 2.3f);
    d.magics = {magic("Magic_Bomb", ANY), magic("Magic_SlowDown", ANY)};
    d.ufos = {ufo(4.5f, -1.5f, 2)};
    d.blackHoles = {hole({{1.2f, -1.5f}})};
    d.laserMovers = {mover(1.3f, 0, {-0.9f, 1.5f}, {-0.9f, -2.2f}, 4)};
  }
  {
    auto& d = add(t, 63, "е", U'е', 3, E123, 9, 2, 2.2f);
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("mHeart", BESIDE_PORTAL)};
    d.laserBeamClass = beams(2.0f, 2.2f, {{{-1.8f, -0.9f}, {-0.6f, -0.9f}}});
    d.ellipseMovers = {ellipse({0.0f, 1.4f}, 1.0f, 0.6f, 1.4f)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 64, "ж", U'ж', 3, E123, 9, 2, 2.3f);
    d.magics = {magic("Magic_Freeze", ANY), magic("Magic_Bomb", ANY)};
    d.ufos = {ufo(4.5f, 1.4f, 2), ufoLow(-4.5f, -1.3f, 2, 2.0f)};
    d.laserMovers = {mover(1.4f, 0, {0.0f, 2.5f}, {0.0f, -2.5f}, 4)};
  }
  {
    auto& d = add(t, 65, "з", U'з', 3, E123, 9, 2, 2.4f);
    d.magics = {magic("Magic_Switch", BESIDE_PORTALS), magic("Magic_Shield", BESIDE_PORTALS)};
    d.portals = {PAIR_A, PAIR_B};
    d.blackHoles = {hole({{-1.1f, 0.05f}})};
    d.rotatingBeams = {{beamEnd({-1.6f, -1.0f}, 0.4f, 1.1f), beamEnd({1.6f, -1.0f}, 0.4f, -1.2f)}};
  }
  {
    auto& d = add(t, 66, "и", U'и', 3, E123, 10, 2, 2.1f);
    d.magics = {magic("Magic_SlowDown", ANY), magic("mHeart", ANY)};
    d.ellipseMovers = {ellipse({-0.9f, 1.6f}, 0.7f, 1.0f, 1.4f),
                       ellipse({0.9f, -1.6f}, 0.7f, 1.0f, 1.4f)};
    d.laserBeamClass = beams(2.0f, 2.2f, {{{-0.6f, 0.0f}, {0.6f, 0.0f}}});
  }
  {
    // First spike ball: dropped onto the top of the stem, it rolls into the hook.
    auto& d = add(t, 67, "ј", U'ј', 3, E123, 9, 2, 2.3f);
    // The ball rests in the hook, so the rocket starts up the stem (the dot is out of reach).
    d.startPoint = 2;
    // The list is written out because the start has moved to point 2, which ANY would include. The
    // pickups keep off the starting point this way.
    d.magics = {magic("Magic_Shield", {0, 1}), magic("Magic_Freeze", {0, 1})};
    d.spikeBalls = {spike({-0.3f, -3.0f}, "sr11")};
  }
  {
    auto& d = add(t, 68, "к", U'к', 3, E123, 10, 2, 2.1f);
    d.magics = {magic("Magic_Bomb", BESIDE_PORTAL), magic("mHeart", BESIDE_PORTAL)};
    d.ufos = {ufo(4.5f, -1.6f, 2)};
    d.laserMovers = {mover(1.3f, 90, {1.8f, -2.2f}, {-0.2f, -2.2f}, 2.5f)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 69, "л", U'л', 3, E123, 9, 1, 1.5f);  // see-through comets: two hazards
    d.magics = {magic("Magic_Shield", ANY), magic("mHeart", ANY)};
    d.blackHoles = {hole({{-0.4f, -1.1f}})};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-1.8f, 1.2f}, {-0.6f, 1.2f}}});
  }
  {
    auto& d = add(t, 70, "љ", U'љ', 3, E123, 9, 1, 1.5f);
    d.magics = {magic("Magic_Freeze", BESIDE_PORTAL), magic("Magic_Switch", BESIDE_PORTAL)};
    d.ellipseMovers = {ellipse({0.9f, 0.3f}, 0.7f, 0.6f, 1.5f)};
    d.rotatingBeams = {{beamEnd({0.4f, -1.2f}, 0.3f, 1.0f), beamEnd({2.2f, -1.2f}, 0.3f, -1.2f)}};
    d.portals = {PAIR_A_TO_3};
  }
  {
    auto& d = add(t, 71, "м", U'м', 3, E123, 10, 2, 2.1f);
    d.magics = {magic("Magic_SlowDown", ANY), magic("Magic_Shield", ANY)};
    d.ufos = {ufo(4.5f, 1.6f, 3)};
    // Showing and hiding both last 2.0, so this beam is on for half of the time. Elsewhere in the
    // table the hide time is the longer one.
    d.laserBeamClass = beams(2.0f, 2.0f, {{{-1.15f, 0.95f}, {-0.15f, 0.95f}}});
    d.laserMovers = {mover(1.4f, 90, {1.6f, -0.6f}, {-1.2f, -0.6f}, 3.2f)};
  }
  {
    auto& d = add(t, 72, "н", U'н', 3, E123, 10, 2, 2.0f);
    d.magics = {magic("Magic_Bomb", BESIDE_PORTALS), magic("Magic_Freeze", BESIDE_PORTALS)};
    d.portals = {PAIR_1_TO_0, PAIR_B};
    d.blackHoles = {hole({{-1.0f, 1.8f}, {-1.0f, -2.4f}})};
    d.ellipseMovers = {ellipse({0.0f, 0.0f}, 1.4f, 0.5f, 1.5f)};
  }
  {
    auto& d = add(t, 73, "њ", U'њ', 3, E123, 10, 2, 2.0f);
    d.magics = {magic("mHeart", ANY), magic("Magic_Shield", ANY)};
    // One mover lists its upper point first and the other its lower one, over the same heights,
    // 1.3 and -1.9.
    d.laserMovers = {mover(1.3f, 0, {-0.3f, 1.3f}, {-0.3f, -1.9f}, 4),
                     mover(1.3f, 0, {1.3f, -1.9f}, {1.3f, 1.3f}, 4)};
    d.ufos = {ufo(4.5f, -1.5f, 2)};
  }
  {
    auto& d = add(t, 74, "о", U'о', 3, E123, 10, 2, 2.0f);
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("Magic_Freeze", BESIDE_PORTAL)};
    d.laserBeamClass =
        beams(2.0f, 2.2f, {{{-2.4f, 0.0f}, {-1.0f, 0.0f}}, {{1.0f, 0.0f}, {2.4f, 0.0f}}});
    d.portals = {PAIR_A_TO_3};
    d.liquid = true;
  }
  {
    auto& d = add(t, 75, "п", U'п', 3, E123, 10, 2, 2.0f);
    d.magics = {magic("Magic_Light", ANY), magic("Magic_Shield", ANY)};
    d.ufos = {ufo(4.5f, 1.4f, 2)};
    d.blackHoles = {hole({{-0.95f, -1.2f}}, 0.7f)};
    d.ellipseMovers = {ellipse({0.0f, 2.35f}, 1.4f, 0.6f, 1.3f)};
  }
  {
    auto& d = add(t, 76, "р", U'р', 3, E123, 10, 2, 2.0f);
    d.magics = {magic("Magic_Freeze", ANY), magic("mHeart", ANY)};
    d.rotatingBeams = {{beamEnd({-1.8f, 2.0f}, 0.4f, 1.3f), beamEnd({0.4f, 2.0f}, 0.4f, -1.1f)}};
    d.laserMovers = {mover(1.3f, 0, {-1.0f, -0.5f}, {-1.0f, -3.5f}, 3)};
  }
  {
    auto& d = add(t, 77, "с", U'с', 3, E123, 10, 2, 1.9f);
    d.magics = {magic("Magic_Moon", BESIDE_PORTAL), magic("Magic_Light", BESIDE_PORTAL)};
    d.ufos = {ufo(4.5f, -1.5f, 2)};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{0.95f, 2.0f}, {2.35f, 2.8f}}});
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 78, "т", U'т', 3, E123, 10, 2, 1.9f);
    d.magics = {magic("Magic_Bomb", BESIDE_PORTALS), magic("Magic_Shield", BESIDE_PORTALS)};
    d.portals = {PAIR_A, PAIR_B};
    d.ellipseMovers = {ellipse({0.0f, 0.6f}, 1.2f, 0.9f, 1.4f)};
    d.blackHoles = {hole({{-0.4f, -0.8f}, {0.4f, -1.0f}})};
  }
  {
    auto& d = add(t, 79, "ћ", U'ћ', 3, E123, 11, 2, 1.9f);
    d.magics = {magic("Magic_SlowDown", ANY), magic("Magic_Switch", ANY)};
    d.laserMovers = {mover(1.3f, 90, {1.8f, -1.0f}, {-0.2f, -1.0f}, 2.5f)};
    d.ufos = {ufo(4.6f, 1.6f, 3)};
    d.rotatingBeams = {{beamEnd({-2.0f, 2.5f}, 0.3f, 1.1f), beamEnd({0.6f, 2.5f}, 0.4f, -1.3f)}};
  }
  {
    // Two spike balls on the arms; their spins roll both through the fork and down the tail into
    // the hook, so the rocket starts on an arm.
    auto& d = add(t, 80, "у", U'у', 3, E123, 11, 2, 1.9f);
    // Starting on 3 while PAIR_A enters on 1 rules out both points for pickups, so both name point
    // 2 alone. Moving the start or the portal means choosing these lists again.
    d.startPoint = 3;
    d.magics = {magic("Magic_Shield", {2}), magic("mHeart", {2})};
    d.spikeBalls = {spike({-1.3f, 1.3f}, "sr24a"), spike({0.8f, 0.6f}, "sr24b")};
    d.laserBeamClass = beams(2.0f, 2.5f, {{{-0.7f, -2.0f}, {0.7f, -2.0f}}});
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 81, "ф", U'ф', 3, E123, 11, 2, 2.0f);
    d.magics = {magic("Magic_Freeze", ANY), magic("Magic_Bomb", ANY)};
    d.ufos = {ufo(4.6f, 1.5f, 2), ufoLow(-4.6f, -1.4f, 2, 2.5f)};
    d.blackHoles = {hole({{-1.3f, -1.6f}, {1.3f, -1.6f}})};
    d.ellipseMovers = {ellipse({0.0f, 0.8f}, 1.3f, 1.0f, 1.4f)};
  }
  {
    auto& d = add(t, 82, "х", U'х', 3, E123, 11, 2, 1.9f);
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("Magic_SlowDown", BESIDE_PORTAL)};
    // Just the first of the two movers has onTouchOnOff set. The second also lists its points from
    // bottom to top.
    d.laserMovers = {mover(1.3f, 0, {-0.6f, 1.5f}, {-0.6f, -1.2f}, 4, true),
                     mover(1.3f, 0, {1.6f, -2.2f}, {1.6f, 1.5f}, 4)};
    d.rotatingBeams = {{beamEnd({-1.4f, 0.0f}, 0.3f, 1.2f), beamEnd({1.4f, 0.0f}, 0.3f, 1.5f)}};
    d.portals = {PAIR_1_TO_0};
  }
  {
    auto& d = add(t, 83, "ц", U'ц', 3, E123, 12, 2, 2.0f);
    d.magics = {magic("mHeart", ANY), magic("Magic_Freeze", ANY)};
    d.laserBeamClass = beams(2.0f, 2.2f, {{{-2.4f, -1.65f}, {-1.0f, -1.65f}}});
    d.ellipseMovers = {ellipse({0.3f, 1.0f}, 0.9f, 1.4f, 1.5f)};
    d.blackHoles = {hole({{0.6f, 2.0f}})};
    d.liquid = true;
  }
  {
    auto& d = add(t, 84, "ч", U'ч', 3, E123, 11, 2, 2.0f);  // see-through comets: two hazards
    d.magics = {magic("Magic_Shield", BESIDE_PORTAL), magic("mHeart", BESIDE_PORTAL)};
    d.ufos = {ufo(4.6f, -1.5f, 2)};
    d.portals = {PAIR_A};
  }
  {
    auto& d = add(t, 85, "џ", U'џ', 3, E123, 12, 2, 2.0f);
    d.magics = {magic("Magic_Bomb", BESIDE_PORTALS), magic("Magic_Shield", BESIDE_PORTALS)};
    d.ufos = {ufo(4.6f, 1.6f, 3)};
    d.laserMovers = {mover(1.3f, 90, {1.6f, 0.5f}, {-1.6f, 0.5f}, 3)};
    d.ellipseMovers = {ellipse({0.3f, -2.6f}, 0.7f, 0.4f, 1.5f)};
    d.portals = {PAIR_A, PAIR_B};
  }
  {
    // The one level with 3 spawns. Against level 85 the rate goes from 2 / 2.0 = 1.0 to 3 / 2.3 =
    // 1.3, even though the respawn is longer.
    auto& d = add(t, 86, "ш", U'ш', 3, E123, 12, 3, 2.3f);  // the last level, in the dark
    d.magics = {magic("Magic_Light", ANY), magic("Magic_Shield", ANY)};
    d.ufos = {ufo(4.6f, 1.5f, 3), ufoLow(-4.6f, -1.5f, 2, 3.0f)};
    d.laserBeamClass =
        beams(2.0f, 2.2f, {{{-2.4f, 0.0f}, {-1.0f, 0.0f}}, {{1.0f, 0.0f}, {2.4f, 0.0f}}});
    d.blackHoles = {hole({{0.0f, 0.85f}})};
    d.ellipseMovers = {ellipse({0.0f, 0.6f}, 1.4f, 0.6f, 1.6f)};
  }
  return t;
}

}  // namespace

// The only function here visible outside this source file. Every call builds the whole table again
// and hands over a new vector, so a caller that needs it often should keep the result.
std::vector<LevelDef> buildLevelTable() {
  return build();
}

}  // namespace content
