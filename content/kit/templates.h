// The template store of a world: the play objects the scenes and the game's code copy — the token,
// the comets, the magic pickups, the shield, the light mask, the rainbow, the screen frame, the
// portals, black holes, spike balls, UFOs and their lasers, laser beams and the particle effects —
// with their sprites, colliders, tags, layers and animations. The game's behaviours are added to
// the copies by the scenes that use them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace content::kit {

// Template names the game's code and the scenes ask for.
namespace tpl {
inline constexpr const char* TOKEN = "LetterTokenMain";
inline constexpr const char* SHIELD = "RocketShield";
inline constexpr const char* LIGHT_MASK = "maskPlayer";
inline constexpr const char* RAINBOW = "Rainbow";
inline constexpr const char* FRAME = "ParentObj";
inline constexpr const char* DUST = "particleDust";
inline constexpr const char* CONFETTI = "Confetti";
inline constexpr const char* PORTAL_IN = "tFromObj";
inline constexpr const char* PORTAL_OUT = "tToObj";
inline constexpr const char* PORTAL_IN_2 = "tFromObj2";
inline constexpr const char* PORTAL_OUT_2 = "tToObj2";
inline constexpr const char* BLACK_HOLE = "blackHole";
inline constexpr const char* SPIKE_BALL = "SpikeBall";
inline constexpr const char* ELLIPSE_SPIKE = "EllipseSpike";
inline constexpr const char* UFO = "Ufo";
inline constexpr const char* UFO_LASER = "LaserUfo";
inline constexpr const char* LASER_BEAM = "LaserBeam";
inline constexpr const char* LASER_EMITTER = "LaserEmitter";
}  // namespace tpl

// Every template the store holds (the comets and magic pickups by their own names).
const std::vector<std::string>& templateNames();

// Makes every template the world does not have yet; calling it again changes nothing. Throws
// std::runtime_error naming a picture the art does not have.
void ensureTemplates(eng::World& world);

// The template of that name (made first when missing). Throws std::runtime_error for a name
// that is not a template of the store.
eng::Object& templateOf(eng::World& world, std::string_view name);

// A copy of a template in a scene (under `parent` when given), renamed when `name` is given.
eng::Object& spawn(eng::Scene& scene, std::string_view templateName, eng::Object* parent = nullptr,
                   std::string name = {});

// A new child of `parent`, whether `parent` is a template or lives in a scene.
eng::Object& addChild(eng::Object& parent, std::string name);

// The screen-edge colliders under `frame`: "LeftColParent", "RightColParent", "TopColParent",
// "DownColParent" one unit thick just outside the screen (top and bottom are triggers in the
// endless run) and the "EnemyLimitCol" frame 2 to 3 units outside, where comets and UFO lasers
// are retired.
void addScreenEdges(eng::Object& frame, bool endless);

}  // namespace content::kit
