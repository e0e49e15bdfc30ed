// How much a world holds right now: objects, routines, bodies, drawables and textures. A scene
// that was opened and closed again must leave every figure where it found it, so long sessions
// cannot creep up in memory; tests and the soak run compare these between scenes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace eng {

class World;

struct WorldCensus {
  std::size_t scenes = 0;
  std::size_t objects = 0;     // in loaded scenes, hidden ones included
  std::size_t components = 0;  // on those objects
  std::size_t routines = 0;    // running
  // Who runs them: "Type on object-path" each, sorted ("Type on (destroyed)" for a gone owner).
  std::vector<std::string> routineOwners;
  int bodies = 0;  // in the physics simulation
  int contacts = 0;
  std::size_t renderables = 0;     // live drawing components
  std::size_t textures = 0;        // distinct textures the loaded scenes' sprites use
  std::size_t cachedTextures = 0;  // picture files kept by the texture cache
  // Pictures made in code that are alive anywhere in the process (letters, texts, downloaded
  // pictures), whether a scene shows them or something else holds them.
  std::size_t madeTextures = 0;

  bool operator==(const WorldCensus&) const = default;
};

WorldCensus census(World& world);
// One line: "scenes 2, objects 310, components 900, routines 2 (Fader on Canvas/Fade, ...), ..."
std::string describe(const WorldCensus& c);

}  // namespace eng
