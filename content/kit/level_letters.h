// The giant letters of the levels as their scenes use them: the outline, the walls and the letter
// points from the letters module, with the art and the mask painted from the same outline and
// made into sprites. Shapes (geometry only, the same for every game) are built once per process;
// each game keeps the pictures of the few letters it used last (a restart or a replay loads the
// same letter again at once), and drops them with its world.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/letters/letter_shape.h"
#include "content/levels.h"
#include "engine/math.h"
#include "engine/render/texture.h"

namespace content::kit {

// How a letter is painted: a light rim along the walls fading into a see-through body (the
// rainbow turning behind shows through), and the game's indigo outline just outside the walls.
struct LetterLook {
  letters::Rgba fill;
  letters::Rgba rim;
  letters::Rgba outline{30, 26, 77, 255};
  double rimWidth = 0.16;      // world units
  int rimSteps = 6;            // bands from the rim into the body
  double outlineWidth = 0.05;  // world units, outside the walls
};
// The day look and the night look of the dark levels.
LetterLook dayLook();
LetterLook nightLook();

struct LevelLetterShape {
  int level = 0;
  letters::LetterShape shape;                 // in world units, no pictures
  std::vector<std::vector<eng::Vec2>> walls;  // the polygon collider's outline paths
  std::vector<eng::Vec2> points;              // letter points 0 .. LETTER_POINTS - 1 (or fewer)
};

struct LevelLetter {
  std::shared_ptr<const LevelLetterShape> geometry;
  // Both cover the same rectangle; their pivot is the world origin, where the letter object sits.
  std::shared_ptr<const eng::Sprite> art;
  std::shared_ptr<const eng::Sprite> mask;  // white, alpha = the corridors
  bool night = false;
};

// Pixels per world unit of the letter pictures: the reference screen's density.
inline constexpr double LETTER_PIXELS_PER_UNIT = 192;
// How many letters keep their pictures.
inline constexpr int LETTER_PICTURES_KEPT = 4;

// Throws std::out_of_range for a number that is not a level, std::runtime_error when the letter
// cannot be built.
std::shared_ptr<const LevelLetterShape> levelLetterShape(int level);
std::shared_ptr<const LevelLetter> levelLetter(int level);

// Point k of a level's letter, as the level table's placement check asks for it.
std::optional<eng::Vec2> letterPoint(const LevelDef& def, int k);

// Room for the rocket's centre at a point of a level's letter, as the level table's reach check
// asks for it: the clearance of the corridors shrunk by the rocket's radius, counting only the
// parts the rocket gets into (where it starts and where the portals drop it).
RoomFn rocketRoom(const LevelDef& def);

// The art of a region: what levelLetter paints, for any outline (endless shapes too).
letters::LetterArt paintLetter(const letters::Paths& region, const LetterLook& look,
                               double pixelsPerUnit);
// A picture as an engine texture with a sprite whose pivot is the plane's origin.
std::shared_ptr<const eng::Sprite> spriteOf(const letters::RgbaImage& image,
                                            const letters::PixelFrame& frame,
                                            const std::string& name);

}  // namespace content::kit
