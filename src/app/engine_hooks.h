// What the script driver learns from the engine's own modules: clicks through the user interface
// and the text an object shows.
#pragma once

namespace eng {
class World;
}

namespace app {

class ScriptDriver;

void installEngineHooks(ScriptDriver& driver, eng::World& world);

}  // namespace app
