// The level scenes, build numbers 4 to 86, built from the level table: the giant letter with its
// mask and walls, the rocket at the level's start point, the magic pickups in reveal order, the
// hazards at their placements, the overlay with the next-letter hints, and the dark look.
#pragma once

#include <vector>

#include "content/levels.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace content {

// What a built level scene holds, for the game's behaviours to be put on.
struct LevelSceneParts {
  eng::Object* rocket = nullptr;            // "Player"
  eng::Object* letter = nullptr;            // tagged "Letter", named by its label
  eng::Object* letterVector = nullptr;      // the letter's mask, tagged "LetterVector"
  eng::Object* glow = nullptr;              // the letter's pulsing glow behind it
  eng::Object* frame = nullptr;             // "ParentObj"
  eng::Object* rainbow = nullptr;           // "rainbow_0"
  eng::Object* canvas = nullptr;            // "LevelCanvas"
  eng::Object* liquid = nullptr;            // "Liquid", in the levels that hold the liquid effect
  std::vector<eng::Object*> magics;         // `magic_0Objects`, in reveal order
  std::vector<eng::Object*> timedBeams;     // `laserBeamClass.laserBeams`
  std::vector<eng::Object*> laserMovers;    // the moving beams ("LaserMover", under the letter)
  std::vector<eng::Object*> rotatingBeams;  // "Beam" objects spanning two moving ends
  std::vector<eng::Object*> beamEnds;       // their ends, two per beam ("g1", "g2")
  std::vector<eng::Object*> ellipseMovers;  // spiked hazards going round ellipses
  std::vector<eng::Object*> ufos;
  std::vector<eng::Object*> portalEntries;  // "tFromObj", "tFromObj2"
  std::vector<eng::Object*> portalExits;    // "tToObj", "tToObj2"
  std::vector<eng::Object*> blackHoles;
  std::vector<eng::Object*> spikeBalls;
};

// Fills `scene` with level `def`. Throws std::runtime_error when its letter cannot be built or
// the table places something on a point the letter does not have.
LevelSceneParts buildLevelScene(eng::Scene& scene, const LevelDef& def);

// The builder registered for every level: the level of the scene's build number.
void buildLevelSceneFor(eng::Scene& scene);

}  // namespace content
