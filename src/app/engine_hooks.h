// What the script driver learns from the engine's own modules: clicks through the user interface
// and the text an object shows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace eng {
class Renderer;
class World;
}  // namespace eng

namespace app {

class ScriptDriver;

void installEngineHooks(ScriptDriver& driver, eng::World& world);

// Draws the world once into `path` on an offscreen renderer that only draws the frames it is
// asked for, opening it into `renderer` on the first picture. Empty, or what went wrong.
std::string saveOffscreenPicture(eng::World& world, std::unique_ptr<eng::Renderer>& renderer,
                                 const std::filesystem::path& path);

}  // namespace app
