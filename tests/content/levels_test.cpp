/*
 * Holds the level table to its rules and proves that each checker speaks up when a rule is broken.
 * Most tests copy a sound table or a plain level, spoil one thing in the copy, run a checker and
 * search its messages, which joined() turns into one text. validateLevels looks at entries and
 * their order, progressionErrors compares levels with one another, and validatePlacements and
 * reachErrors measure hazards against a made-up letter that the test hands in as a callback. The
 * cases lean on the real table being sound, which the first test checks. The last test compares
 * the generated part of the level docs with the table and can rewrite it.
 */
#include "content/levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "content/levels_table.h"

namespace {

using content::LevelDef;
using eng::Vec2;

// Turns a level number into its index, so level 12 is entry 12 - 4 = 8. That holds only while the
// table runs without gaps: after an erase, later numbers reach the wrong entry. A number outside
// the table makes at() throw, since a negative difference becomes a huge index. The reference dies
// if the vector is resized.
LevelDef& entry(std::vector<LevelDef>& t, int level) {
  return t.at(static_cast<std::size_t>(level - content::FIRST_LEVEL));
}

// Each message ends in a newline, the last one too, so an empty result means no faults and the
// number of newlines is the number of faults.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Levels 4 to 86 make 86 - 4 + 1 = 83 entries. The fault lists are compared with an empty text
// rather than tested for emptiness, so that a failure prints the faults themselves.
TEST(LevelTable, TheGameTableHasNoFaults) {
  const std::vector<LevelDef> t = content::buildLevelTable();
  EXPECT_EQ(t.size(), 83u);
  EXPECT_EQ(joined(content::validateLevels(t)), "");
  EXPECT_EQ(joined(content::progressionErrors(t)), "");
  EXPECT_NO_THROW(content::levels());
  // An assertion, because the next line dereferences the pointer.
  ASSERT_NE(content::findLevel(86), nullptr);
  EXPECT_EQ(content::findLevel(86)->label, "ш");
  EXPECT_EQ(content::findLevel(3), nullptr);
  EXPECT_EQ(content::findLevel(87), nullptr);
}

// The lists are compared in table order, so a swapped pair of letters fails as surely as a missing
// one. Their sizes fix the planets' ranges: 26 letters for levels 4 to 29, 27 for 30 to 56 and 30
// for 57 to 86.
TEST(LevelTable, LabelsAndGlyphsFollowThePlanetsLists) {
  const std::map<int, std::vector<std::string>> labels = {
      {2, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"}},
      {3, {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ", "ν", "Ξ",
           "ξ", "ο", "π", "ρ", "Σ", "σ", "ς", "τ", "υ", "φ", "χ", "ψ", "ω"}},
      {4, {"а", "б", "в", "г", "д", "ђ", "е", "ж", "з", "и", "ј", "к", "л", "љ", "м",
           "н", "њ", "о", "п", "р", "с", "т", "ћ", "у", "ф", "х", "ц", "ч", "џ", "ш"}},
  };
  // The same letters as 32-bit characters, one element to a letter, whereas a Greek or Cyrillic
  // label takes several bytes.
  const std::map<int, std::u32string> glyphs = {
      {2, U"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {3, U"αβγδεζηθικλμνΞξοπρΣσςτυφχψω"},
      {4, U"абвгдђежзијклљмнњопрстћуфхцчџш"},
  };
  std::map<int, std::vector<std::string>> gotLabels;
  std::map<int, std::u32string> gotGlyphs;
  for (const LevelDef& d : content::levels()) {
    gotLabels[d.planet].push_back(d.label);
    gotGlyphs[d.planet].push_back(d.glyph);
  }
  // Comparing whole maps also catches a level filed under a planet that is not listed at all.
  EXPECT_EQ(gotLabels, labels);
  EXPECT_EQ(gotGlyphs, glyphs);
  // The last and first level on either side of each change of planet.
  EXPECT_EQ(content::findLevel(29)->planet, 2);
  EXPECT_EQ(content::findLevel(30)->planet, 3);
  EXPECT_EQ(content::findLevel(56)->planet, 3);
  EXPECT_EQ(content::findLevel(57)->planet, 4);
}

// Exact sets, so a flag set on one level too many fails just like a flag that was lost.
TEST(LevelTable, DarkLevelsAndTintedHintsAreExactlyTheNamedOnes) {
  std::set<int> dark, darkAndLight, liquid;
  for (const LevelDef& d : content::levels()) {
    if (d.dark) dark.insert(d.level);
    if (d.darkAndLight) darkAndLight.insert(d.level);
  }
  EXPECT_EQ(dark, (std::set<int>{29, 42, 56, 75, 86}));
  EXPECT_EQ(darkAndLight, (std::set<int>{32, 33, 41, 53, 77}));
}

// Balls without a code are passed over. The order of balls within a level counts, because the
// codes are compared as vectors.
TEST(LevelTable, ScriptedSpikeBallsSitOnTheirSerbianLetters) {
  std::map<int, std::vector<std::string>> codes;
  for (const LevelDef& d : content::levels()) {
    for (const auto& s : d.spikeBalls) {
      if (!s.lvl.empty()) codes[d.level].push_back(s.lvl);
    }
  }
  // The number in a code is the letter's place on planet 4, which opens at level 57: level 67 is
  // letter 67 - 57 + 1 = 11, and level 80 is letter 24, with two balls told apart by a and b.
  const std::map<int, std::vector<std::string>> want = {{67, {"sr11"}}, {80, {"sr24a", "sr24b"}}};
  EXPECT_EQ(codes, want);
  EXPECT_EQ(content::findLevel(67)->label, "ј");
  EXPECT_EQ(content::findLevel(80)->label, "у");
}

// Each case breaks one level of the real table; the check must name that level and the field,
// and nothing else may be reported.
struct BrokenCase {
  const char* what;
  int level;
  // Receives the entry of a throwaway copy, so it may change it freely.
  std::function<void(LevelDef&)> breakIt;
  // Text that at least one message must contain. It is usually a field path, but may run on into
  // the wording to pin down the numbers reported.
  const char* field;
};

// A new rule in validateLevels should get a case here. A case must break its own level only,
// because a message about another level fails the test.
TEST(LevelTable, EachBrokenEntryIsReportedWithItsLevelAndField) {
  using content::MagicDef;
  const std::vector<BrokenCase> cases = {
      {"planet", 29, [](LevelDef& d) { d.planet = 3; }, "planet"},
      {"label from another planet", 4, [](LevelDef& d) { d.label = "α"; }, "label"},
      {"label of the neighbour", 44, [](LevelDef& d) { d.label = "Ξ", d.glyph = U'Ξ'; }, "label"},
      {"glyph", 30, [](LevelDef& d) { d.glyph = U'a'; }, "glyph"},
      {"two letters in a label", 5, [](LevelDef& d) { d.label = "BB"; }, "glyph"},
      {"start point", 9, [](LevelDef& d) { d.startPoint = 4; }, "startPoint"},
      {"no tokens", 10, [](LevelDef& d) { d.letterClass.tokenNumReq = 0; },
       "letterClass.tokenNumReq"},
      {"four tokens", 10, [](LevelDef& d) { d.letterClass.tokenNumReq = 4; },
       "letterClass.tokenNumReq"},
      {"token reuse", 11, [](LevelDef& d) { d.letterClass.reuseTokenTime = 0; },
       "letterClass.reuseTokenTime"},
      {"no templates", 12, [](LevelDef& d) { d.enemyClass.enemies.clear(); }, "enemyClass.enemies"},
      {"unknown template", 12, [](LevelDef& d) { d.enemyClass.enemies = {"Enemy9"}; },
       "enemyClass.enemies[0]"},
      {"waves larger than the pool", 12,
       [](LevelDef& d) { d.enemyClass.amountToPool = 2, d.enemyClass.numOfSpawns = 3; },
       "enemyClass.numOfSpawns 3 is more than enemyClass.amountToPool 2"},
      {"empty pool", 12, [](LevelDef& d) { d.enemyClass.amountToPool = 0; },
       "enemyClass.amountToPool"},
      {"no respawn time", 13, [](LevelDef& d) { d.enemyClass.respawnTime = 0; },
       "enemyClass.respawnTime"},
      {"negative respawn time", 13, [](LevelDef& d) { d.enemyClass.respawnTime = -1; },
       "enemyClass.respawnTime"},
      {"unknown magic", 7, [](LevelDef& d) { d.magics[0].name = "Magic_Teleport"; },
       "magics[0].name"},
      {"more magics than reveals", 7,
       [](LevelDef& d) {
         // One magic more than the level's tokens can reveal.
         d.magics.push_back({"Magic_Bomb", {1}});
       },
       "magics"},
      {"magic twice", 16, [](LevelDef& d) { d.magics[1].name = d.magics[0].name; },
       "magics[1].name"},
      {"sun in a normal level", 8, [](LevelDef& d) { d.magics[0].name = "Magic_Sun"; },
       "magics[0].name"},
      {"light before the moon", 33, [](LevelDef& d) { std::swap(d.magics[0], d.magics[1]); },
       "magics[0].name"},
      {"moon in a level without tinted hints", 20,
       [](LevelDef& d) { d.magics[0].name = "Magic_Moon"; }, "magics[0].name"},
      {"tinted hints without a moon", 32,
       [](LevelDef& d) {
         // Level 32 is one of those with tinted hints, so replacing the whole list leaves it
         // without the moon it needs.
         d.magics = {MagicDef{"Magic_Freeze", {1}}};
       },
       "magics"},
      {"magic nowhere", 8, [](LevelDef& d) { d.magics[0].whereToSpawn.clear(); },
       "magics[0].whereToSpawn"},
      {"magic on a portal entry", 11, [](LevelDef& d) { d.magics[0].whereToSpawn = {1}; },
       "magics[0].whereToSpawn[0]"},
      {"dark where it should not be", 30, [](LevelDef& d) { d.dark = true; }, "dark"},
      {"a dark level made light", 42, [](LevelDef& d) { d.dark = false; }, "dark"},
      {"tinted hints flag", 34, [](LevelDef& d) { d.darkAndLight = true; }, "darkAndLight"},
      {"beams that never show", 14, [](LevelDef& d) { d.laserBeamClass.showTime = 0; },
       "laserBeamClass.showTime"},
      {"show time without beams", 15, [](LevelDef& d) { d.laserBeamClass.showTime = 2; },
       "laserBeamClass.showTime"},
      {"beam off the screen", 14,
       [](LevelDef& d) {
         d.laserBeamClass.laserBeams[0].end2 = {3.0f, 2.6f};
       },
       "laserBeamClass.laserBeams[0].end2"},
      {"mover too fast", 22, [](LevelDef& d) { d.laserMovers[0].divide = 0.5f; },
       "laserMovers[0].divide"},
      {"mover sweeping off the screen", 22,
       [](LevelDef& d) {
         // Only one end of the sweep is moved, and the fault is reported for the sweep as a whole
         // rather than for that end.
         d.laserMovers[0].t1 = {2.5f, 1.5f};
       },
       "laserMovers[0] sweeps"},
      {"mover going nowhere", 22, [](LevelDef& d) { d.laserMovers[0].t1 = d.laserMovers[0].t2; },
       "laserMovers[0].t1"},
      {"swinging beam end spiked", 38, [](LevelDef& d) { d.rotatingBeams[0].g1.isSpike = true; },
       "rotatingBeams[0].g1.isSpike"},
      {"ellipse off the screen", 34, [](LevelDef& d) { d.ellipseMovers[0].tRight.x = 3.0f; },
       "ellipseMovers[0] path"},
      {"ellipse standing still", 34, [](LevelDef& d) { d.ellipseMovers[0].velEllipse = 0; },
       "ellipseMovers[0].velEllipse"},
      {"ellipse markers crossed", 34,
       [](LevelDef& d) { std::swap(d.ellipseMovers[0].tLeft, d.ellipseMovers[0].tRight); },
       "ellipseMovers[0].tRight"},
      {"UFO standing still", 19, [](LevelDef& d) { d.ufos[0].velocity = 0; }, "ufos[0].velocity"},
      {"UFO too fast", 19, [](LevelDef& d) { d.ufos[0].velocity = -9; }, "ufos[0].velocity"},
      {"UFO too low for falling lasers", 19, [](LevelDef& d) { d.ufos[0].y = 0.5f; }, "ufos[0].y"},
      {"UFO drop range reversed", 19,
       [](LevelDef& d) {
         d.ufos[0].xLimitCord = {2, -2};
       },
       "ufos[0].xLimitCord"},
      {"UFO without lasers", 19, [](LevelDef& d) { d.ufos[0].amountLaserToPool = 0; },
       "ufos[0].amountLaserToPool"},
      {"portal from the start point", 11, [](LevelDef& d) { d.portals[0].from = d.startPoint; },
       "portals[0].from"},
      {"portal into itself", 11, [](LevelDef& d) { d.portals[0].to = d.portals[0].from; },
       "portals[0].to"},
      {"three portal pairs", 26,
       [](LevelDef& d) {
         d.portals.push_back({2, 3});
       },
       "portals"},
      {"black hole off the screen", 17,
       [](LevelDef& d) {
         d.blackHoles[0].whereToSpawn[0] = {2.7f, 0};
       },
       "blackHoles[0].whereToSpawn[0]"},
      {"black hole too big", 17, [](LevelDef& d) { d.blackHoles[0].size = 2; },
       "blackHoles[0].size"},
      {"black hole nowhere", 17, [](LevelDef& d) { d.blackHoles[0].whereToSpawn.clear(); },
       "blackHoles[0].whereToSpawn"},
      {"spin code missing on its letter", 67, [](LevelDef& d) { d.spikeBalls[0].lvl = ""; },
       "spikeBalls"},
      {"unknown spin code", 67, [](LevelDef& d) { d.spikeBalls[0].lvl = "sr99"; },
       "spikeBalls[0].lvl"},
      {"second ball of the same code", 80,
       [](LevelDef& d) { d.spikeBalls[1].lvl = d.spikeBalls[0].lvl; }, "spikeBalls"},
      {"spin code on another letter", 70,
       [](LevelDef& d) {
         // The code itself is a known one, so only its place is wrong: it belongs to level 67. The
         // message says index 0 because level 70 has no other ball.
         content::SpikeBallDef s;
         s.position = {0, 4};
         s.lvl = "sr11";
         d.spikeBalls.push_back(s);
       },
       "spikeBalls[0].lvl \"sr11\" belongs to level 67"},
  };
  const std::vector<LevelDef> good = content::buildLevelTable();
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one case's damage out of the next.
    std::vector<LevelDef> t = good;
    c.breakIt(entry(t, c.level));
    const std::vector<std::string> errors = content::validateLevels(t);
    // An assertion leaves the whole test, so the cases after a silent one are not run.
    ASSERT_FALSE(errors.empty());
    // The opening bracket ends the number, and the label is left out because some cases change it.
    const std::string prefix = "level " + std::to_string(c.level) + " (";
    bool named = false;
    for (const std::string& e : errors) {
      // rfind with position 0 matches at the very start or not at all, so this means the message
      // begins with the prefix.
      EXPECT_EQ(e.rfind(prefix, 0), 0u) << e;
      // One broken value may set off several messages. They must all be about this level, but only
      // one has to name the field.
      named = named || e.find(c.field) != std::string::npos;
    }
    EXPECT_TRUE(named) << "no error names " << c.field << ":\n" << joined(errors);
  }
}

TEST(LevelTable, LevelNumbersMustRunWithoutGaps) {
  const std::vector<LevelDef> good = content::buildLevelTable();
  {
    std::vector<LevelDef> t = good;
    // Level 50 sits at index 50 - 4 = 46. Once it is gone level 51 slides into that place, which
    // is why the expected text says entry 46 should be level 50.
    t.erase(t.begin() + (50 - content::FIRST_LEVEL));
    const std::string errors = joined(content::validateLevels(t));
    EXPECT_NE(errors.find("the table has 82 levels, not 83"), std::string::npos) << errors;
    EXPECT_NE(errors.find("level 50: level is missing"), std::string::npos) << errors;
    EXPECT_NE(errors.find("level 51 (τ): level is out of order: entry 46 should be level 50"),
              std::string::npos)
        << errors;
  }
  {
    std::vector<LevelDef> t = good;
    // The table keeps its 83 entries, so the size check cannot notice this. Number 59 now comes
    // twice and 60 is missing; the letter in the message shows that the renumbered entry is the
    // one blamed.
    entry(t, 60).level = 59;
    const std::string errors = joined(content::validateLevels(t));
    EXPECT_NE(errors.find("level 59 (г): level comes twice"), std::string::npos) << errors;
    EXPECT_NE(errors.find("level 60: level is missing"), std::string::npos) << errors;
  }
  {
    std::vector<LevelDef> t = good;
    // One below the first level. The entry keeps its label, so the message still says A.
    entry(t, 4).level = 3;
    const std::string errors = joined(content::validateLevels(t));
    EXPECT_NE(errors.find("level 3 (A): level is outside 4 to 86"), std::string::npos) << errors;
  }
}

// The check must gather the faults of different levels into one exception instead of stopping at
// the first.
TEST(LevelTable, StartUpCheckThrowsWithEveryFault) {
  std::vector<LevelDef> t = content::buildLevelTable();
  EXPECT_NO_THROW(content::checkLevels(t));
  entry(t, 12).enemyClass.respawnTime = 0;
  // Label and glyph change together so that they still agree with each other. Level 40 then counts
  // as one fault, and with level 12 that makes the 2 expected below.
  entry(t, 40).label = "x";
  entry(t, 40).glyph = U'x';
  try {
    content::checkLevels(t);
    // Reached only if checkLevels returns without throwing.
    FAIL() << "a broken table passed";
  } catch (const content::LevelTableError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("2 faults"), std::string::npos) << what;
    EXPECT_NE(what.find("level 12 (I): enemyClass.respawnTime"), std::string::npos) << what;
    EXPECT_NE(what.find("level 40 (x): label \"x\" should be \"λ\""), std::string::npos) << what;
  }
}

struct ProgressionCase {
  const char* what;
  // Takes the whole table, not one entry, because these rules compare levels with each other.
  std::function<void(std::vector<LevelDef>&)> breakIt;
  const char* expected;
};

// Unlike the test of single entries, this one lets other faults stand beside the expected one,
// since a change to one level can upset its comparison with several others.
TEST(LevelProgression, EachBrokenRuleIsReported) {
  const std::vector<ProgressionCase> cases = {
      {"first UFO shares its level",
       [](auto& t) {
         // Level 19 is where UFOs first appear, so giving it a portal as well means the new hazard
         // no longer comes alone.
         entry(t, 19).portals = {content::PortalDef{1, 2}};
       },
       "level 19 (P): ufos first appear here together with portals"},
      {"first black hole moved to a busy level",
       [](auto& t) {
         // With the black holes of levels 17, 20, 24 and 26 gone, the first ones left are on level
         // 28, which has other hazards too.
         entry(t, 20).blackHoles.clear();
         entry(t, 17).blackHoles.clear();
         entry(t, 24).blackHoles.clear();
         entry(t, 26).blackHoles.clear();
       },
       "level 28 (Y): blackHoles first appear here"},
      {"tokens fall on a planet",
       [](auto& t) {
         // Level 39 is on the same planet and asks for three tokens, so two here is a step back.
         entry(t, 40).letterClass.tokenNumReq = 2;
         entry(t, 40).magics.pop_back();
       },
       "level 40 (λ): letterClass.tokenNumReq 2 is fewer than level 39's 3"},
      {"a busy opening level", [](auto& t) { entry(t, 5).enemyClass.numOfSpawns = 2; },
       "level 5 (B): enemyClass is too busy"},
      {"two tokens on the first level", [](auto& t) { entry(t, 4).letterClass.tokenNumReq = 2; },
       "level 4 (A): letterClass.tokenNumReq must be 1"},
      {"a hazard on an opening level",
       [](auto& t) { entry(t, 6).blackHoles = entry(t, 17).blackHoles; },
       "level 6 (C): blackHoles has no place on an opening level"},
      {"a hazard never used",
       [](auto& t) {
         for (auto& d : t) d.rotatingBeams.clear();
       },
       "no level has rotatingBeams"},
      {"a quiet finale",
       [](auto& t) {
         // Leaves the last level with two kinds of hazard, against three on level 62.
         entry(t, 86).ufos.clear();
         entry(t, 86).blackHoles.clear();
       },
       "level 86 (ш): hazards are fewer kinds (2) than level 62's 3"},
      {"a thin finale", [](auto& t) { entry(t, 56).enemyClass.respawnTime = 9; },
       "level 56 (ω): enemyClass sends fewer comets a second"},
      {"a finale without the light first",
       [](auto& t) { std::swap(entry(t, 29).magics[0], entry(t, 29).magics[1]); },
       "level 29 (Z): magics must reveal \"Magic_Light\" first"},
      {"a planet opening at full pace",
       [](auto& t) { entry(t, 57).enemyClass = entry(t, 56).enemyClass; },
       "level 57 (а): enemyClass is as dense as level 56"},
      {"hard comets in denser waves", [](auto& t) { entry(t, 50).enemyClass.numOfSpawns = 3; },
       "level 50 (ς): enemyClass sends more comets a second (1.875) than level 49"},
  };
  const std::vector<LevelDef> good = content::buildLevelTable();
  for (const ProgressionCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LevelDef> t = good;
    c.breakIt(t);
    const std::string errors = joined(content::progressionErrors(t));
    EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
  }
}

TEST(LevelProgression, EveryHazardFirstAppearsAloneAndEarlyLevelsAreGentle) {
  std::set<content::Hazard> seen;
  for (const LevelDef& d : content::levels()) {
    const auto hz = content::hazardsOf(d);
    // True if the level brings at least one hazard not met before. If UFOs are known and a level
    // has UFOs and portals, the portals are new, the size is 2 and the check fails.
    const bool newKind =
        std::any_of(hz.begin(), hz.end(), [&](content::Hazard h) { return !seen.count(h); });
    if (newKind) {
      EXPECT_EQ(hz.size(), 1u) << "level " << d.level;
    }
    // Must come after the check, or no hazard would ever count as new.
    seen.insert(hz.begin(), hz.end());
  }
  // Without this, a hazard that no level uses would pass unnoticed.
  EXPECT_EQ(seen.size(), std::size(content::ALL_HAZARDS));
  const LevelDef& first = *content::findLevel(4);
  EXPECT_EQ(first.letterClass.tokenNumReq, 1);
  EXPECT_TRUE(first.magics.empty());
  EXPECT_TRUE(content::hazardsOf(first).empty());
}

// validatePlacements against a made-up letter whose points are given per case.
struct PlacementCase {
  const char* what;
  std::function<void(LevelDef&)> place;
  std::vector<Vec2> points;  // the letter's points 0, 1, 2, 3
  const char* expected;      // empty: no fault
};

TEST(LevelPlacements, HazardsKeepClearOfTheStartAndPointsMustExist) {
  // Point 0 is the rocket's start on the level used here, so distances are measured from (-2, -4).
  // The other points lie far enough off to cause no fault.
  const std::vector<Vec2> far = {{-2, -4}, {2, 4}, {-2, 4}, {2, -4}};
  const std::vector<PlacementCase> cases = {
      {"nothing near the start", [](LevelDef&) {}, far, ""},
      {"black hole on the start",
       [](LevelDef& d) {
         // The second position is 0.5 away on both axes, and the root of 0.25 + 0.25 is 0.707107.
         // The distance runs to the hole's centre, so its size of 0.6 does not enter. The first
         // position is far off, hence index 1 in the message.
         d.blackHoles = {content::BlackHoleDef{{{2, 2}, {-1.5f, -3.5f}}, 0.6f}};
       },
       far, "blackHoles[0].whereToSpawn[1] is 0.707107 from the rocket's start; it needs 1.5"},
      {"spike ball above the start",
       [](LevelDef& d) {
         content::SpikeBallDef s;
         s.position = {-2, -3};
         d.spikeBalls = {s};
       },
       far, "spikeBalls[0] is 1 from"},
      {"ellipse through the start",
       [](LevelDef& d) {
         content::EllipseMoverDef e;
         // A circle through these four markers has its centre at (-1.5, -3) and radius 1. The
         // start is 1.118 from that centre, so about 0.12 from the path.
         e.tLeft = {-2.5f, -3}, e.tRight = {-0.5f, -3}, e.tTop = {-1.5f, -2},
         e.tBottom = {-1.5f, -4};
         d.ellipseMovers = {e};
       },
       far, "ellipseMovers[0] is"},
      {"timed beam beside the start",
       [](LevelDef& d) {
         // The nearest point is (-1.5, -4), partway along the beam and 0.5 from the start.
         // Measuring to the ends alone would give 0.707.
         d.laserBeamClass = {2, 2, {{{-1.5f, -4.5f}, {-1.5f, -3.0f}}}};
       },
       far, "laserBeamClass.laserBeams[0] is 0.5 from"},
      {"moving beam sweeping over the start",
       [](LevelDef& d) {
         content::LaserMovableDef m;
         // This first sweep stays at height -1 and must not be the one blamed.
         m.angle = 90, m.t1 = {-2, -1}, m.t2 = {1, -1}, m.divide = 3;
         m.length = 1.5f;
         d.laserMovers = {m};
         // The second sweep runs along height -4 from x -2.5 to 1.5 and so passes right over the
         // start at x -2, which gives the distance 0.
         m.t1 = {-2.5f, -4}, m.t2 = {1.5f, -4};
         d.laserMovers.push_back(m);
       },
       far, "laserMovers[1] is 0 from"},
      {"swinging beam across the start",
       [](LevelDef& d) {
         content::EllipseMoverDef a, b;
         a.tLeft = {-2.5f, -2}, a.tRight = {-1.5f, -2}, a.tTop = {-2, -1.5f};
         a.tBottom = {-2, -2.5f};
         // Copied once a is complete, then moved down. The ends circle round (-2, -2) and (-2,
         // -6), so the beam between them swings across the start at (-2, -4).
         b = a;
         b.tLeft.y = b.tRight.y = -6;  // only the x of these and the y of top and bottom count
         b.tTop = {-2, -5.5f}, b.tBottom = {-2, -6.5f};
         a.isSpike = b.isSpike = false;
         d.rotatingBeams = {{a, b}};
       },
       far, "rotatingBeams[0] is"},
      {"portal entry at the start's side",
       [](LevelDef& d) {
         // The entry is point 1, which this case puts at (-2, -3.5), 0.5 above the start.
         d.portals = {content::PortalDef{1, 2}};
       },
       {{-2, -4}, {-2, -3.5f}, {2, 4}, {2, -4}},
       "portals[0].from is 0.5 from"},
      {"portal that hardly moves the rocket",
       [](LevelDef& d) {
         // Here the distance that counts is from entry to exit: (2, 4) to (1.5, 3.5) is 0.707107.
         d.portals = {content::PortalDef{1, 2}};
       },
       {{-2, -4}, {2, 4}, {1.5f, 3.5f}, {2, -4}},
       "portals[0].to is 0.707107 from its entry"},
      {"letter with too few points",
       [](LevelDef& d) {
         // Three points are numbered 0 to 2, so 3 is the first that does not exist.
         d.magics = {{"Magic_Bomb", {3}}};
       },
       {{-2, -4}, {2, 4}, {-2, 4}},
       "magics[0].whereToSpawn[0] 3: the letter has no such point"},
      {"no start point", [](LevelDef&) {}, {}, "startPoint 0: the letter has no such point"},
  };
  // A level without hazards of its own, so that a fault can only come from what the case adds.
  LevelDef base = *content::findLevel(5);  // comets only
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.what);
    LevelDef d = base;
    c.place(d);
    const std::vector<Vec2> points = c.points;
    // Stands in for the letter's real shape. An empty optional tells the checker that the point
    // does not exist, which the last two cases rely on.
    const auto letterPoint = [&](const LevelDef&, int k) -> std::optional<Vec2> {
      if (k < 0 || k >= static_cast<int>(points.size())) return std::nullopt;
      return points[static_cast<std::size_t>(k)];
    };
    const std::string errors = joined(content::validatePlacements({d}, letterPoint));
    // An empty expectation demands that nothing at all is reported, while the others only need
    // their fault to be among the messages.
    if (std::string(c.expected).empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find("level 5 (B): " + std::string(c.expected)), std::string::npos)
          << errors;
    }
  }
}

// reachErrors against a made-up letter: one level corridor whose rocket room is the band
// |y| < 0.5 for |x| < 2 (room 0.5 on its middle line).
struct ReachCase {
  const char* what;
  std::function<void(LevelDef&)> place;
  const char* expected;  // empty: no fault
};

TEST(LevelReach, EveryHazardMustCrossTheCorridorsTheRocketFliesIn) {
  // Gives the room at a point: positive inside the band, negative outside, growing towards the
  // middle. At (0, 0) it is 0.5, at (1.9, 0) it is 0.1 and at (0, 1.2) it is -0.7, the miss
  // reported for the beam above the corridor.
  const content::RoomFn band = [](Vec2 p) {
    return std::min(0.5f - std::fabs(p.y), 2.0f - std::fabs(p.x));
  };
  content::EllipseMoverDef small;  // an ellipse of half-axes 0.5 round (0, 2)
  small.tLeft = {-0.5f, 2}, small.tRight = {0.5f, 2}, small.tTop = {0, 2.5f};
  small.tBottom = {0, 1.5f};
  const std::vector<ReachCase> cases = {
      {"beam across the corridor",
       [](LevelDef& d) {
         d.laserBeamClass = {2, 2, {{{0, -1}, {0, 1}}}};
       },
       ""},
      {"beam above the corridor",
       [](LevelDef& d) {
         d.laserBeamClass = {2, 2, {{{-1, 1.2f}, {1, 1.2f}}}};
       },
       "laserBeamClass.laserBeams[0] from (-1, 1.2) to (1, 1.2) misses the letter's corridors by "
       "0.7: the rocket can never touch it"},
      {"beam grazing the corridor's end",
       [](LevelDef& d) {
         // Touching is not enough: only the stretch from x 1.9 to 2 lies in the band, and 0.1 is
         // too short to count.
         d.laserBeamClass = {2, 2, {{{1.9f, 0}, {3, 0}}}};
       },
       "laserBeamClass.laserBeams[0] from (1.9, 0) to (3, 0) crosses only 0.1"},
      {"moving beam that sweeps into the corridor",
       [](LevelDef& d) {
         // An upright beam that starts in the band and moves up out of it. Meeting the corridor
         // during part of the sweep is enough.
         d.laserMovers = {content::LaserMovableDef{1, 90, {0, 0}, {0, 3}, 3}};
       },
       ""},
      {"moving beam that sweeps beside it",
       [](LevelDef& d) {
         d.laserMovers = {content::LaserMovableDef{1, 0, {-1, 2}, {1, 2}, 3}};
       },
       "laserMovers[0] sweeping from (1, 2) to (-1, 2) misses the letter's corridors by 1.5"},
      {"swinging beam whose ends stay above",
       [&](LevelDef& d) {
         // Both ends circle the same ellipse, whose lowest point is 2 - 0.5 = 1.5. A line between
         // two points on it cannot dip lower, so the beam stays 1 above the band's edge at 0.5.
         content::EllipseMoverDef a = small, b = small;
         a.isSpike = b.isSpike = false;
         b.velEllipse = 2;
         d.rotatingBeams = {{a, b}};
       },
       "rotatingBeams[0] swinging between (0, 2) and (0, 2) misses the letter's corridors by 1"},
      {"spiked ellipse reaching down into it",
       [&](LevelDef& d) {
         content::EllipseMoverDef e = small;
         // b stretches the half-height: 2 - 3.5 * 0.5 = 0.25, which is below the band's edge at
         // 0.5.
         e.b = 3.5f;  // reaches down to y 0.25
         d.ellipseMovers = {e};
       },
       ""},
      {"spiked ellipse whose ball only brushes it",
       [&](LevelDef& d) {
         content::EllipseMoverDef e = small;
         // The path ends at 2 - 2 * 0.5 = 1. The ball's radius of 0.225 brings it down to 0.775,
         // still 0.275 short of the band.
         e.b = 2;  // reaches down to y 1, the ball to 0.775
         d.ellipseMovers = {e};
       },
       "ellipseMovers[0] round (0, 2) misses the letter's corridors by 0.275"},
      {"spike ball above the letter",
       [](LevelDef& d) {
         content::SpikeBallDef s;
         // The centre is 3.5 above the band, and the ball's own radius takes off 0.3, leaving 3.2.
         s.position = {0, 4};
         d.spikeBalls = {s};
       },
       "spikeBalls[0] at (0, 4) misses the letter's corridors by 3.2"},
      {"black hole whose rim only reaches the edge",
       [](LevelDef& d) {
         // Each position is judged by itself, so the good one at the origin does not excuse the
         // second. That one is 0.5 from the band, and half the size, 0.4, still leaves 0.1.
         d.blackHoles = {content::BlackHoleDef{{{0, 0}, {0, 1}}, 0.8f}};
       },
       "blackHoles[0].whereToSpawn[1] at (0, 1) misses the letter's corridors by 0.1"},
      {"UFO dropping across the corridor", [](LevelDef& d) { d.ufos = {content::UfoDef{}}; }, ""},
      {"UFO dropping mostly beside the letter",
       [](LevelDef& d) {
         content::UfoDef u;
         // Only x 1.5 to 2 of the range lies over the corridor, 0.5 out of 1.3, so most lasers
         // would fall beside it.
         u.xLimitCord = {1.5f, 2.8f};
         d.ufos = {u};
       },
       "ufos[0].xLimitCord drops only"},
      {"UFO dropping only beside it",
       [](LevelDef& d) {
         content::UfoDef u;
         // The whole range lies beyond the band's end at x 2, and its near end misses by 0.2.
         u.xLimitCord = {2.2f, 2.8f};
         d.ufos = {u};
       },
       "ufos[0].xLimitCord the drop range x 2.2 to 2.8 misses the letter's corridors by 0.2"},
  };
  const LevelDef base = *content::findLevel(5);  // comets only
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.what);
    LevelDef d = base;
    c.place(d);
    const std::string errors =
        joined(content::reachErrors({d}, [&](const LevelDef&) { return band; }));
    if (std::string(c.expected).empty()) {
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_NE(errors.find("level 5 (B): " + std::string(c.expected)), std::string::npos)
          << errors;
      // Newlines count messages, so the expected fault must be the only one.
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
  }
}

// Fails when the table changes and the docs are not regenerated. The text around the two markers
// is written by hand and left alone.
TEST(LevelDocs, OverviewInTheDocsMatchesTheTable) {
  const std::string path = std::string(NIMBRA_SOURCE_DIR) + "/docs/levels.md";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream buf;
  buf << in.rdbuf();
  std::string doc = buf.str();
  // The newline belongs to the marker, so the compared text starts on the line below it. Both
  // markers must match the document to the letter.
  const std::string begin = "<!-- overview: generated from content/levels_table.cpp -->\n";
  const std::string endMark = "<!-- /overview -->";
  const std::size_t b = doc.find(begin);
  const std::size_t e = doc.find(endMark);
  // Both positions are asserted before use, because the arithmetic below would make no sense with
  // npos.
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  const std::string want = content::levelsOverview(content::levels());
  const std::string have = doc.substr(b + begin.size(), e - b - begin.size());
  // Setting the variable to anything, even to nothing, turns the update on. Without it the test
  // leaves the file untouched.
  if (have != want && std::getenv("NIMBRA_UPDATE_DOCS")) {
    doc.replace(b + begin.size(), e - b - begin.size(), want);
    // Opening the file for writing empties it, which does no harm as its whole text is already in
    // doc. The temporary stream closes at the end of the statement and so flushes the text.
    std::ofstream(path) << doc;
    return;
  }
  EXPECT_EQ(have, want) << "run the test with NIMBRA_UPDATE_DOCS=1 to rewrite docs/levels.md";
}

}  // namespace
