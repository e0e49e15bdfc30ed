// What the script driver learns from the game itself: the live menu's state and the advertisement
// on screen for `state`.
#pragma once

namespace app {

class ScriptDriver;

void installGameHooks(ScriptDriver& driver);

}  // namespace app
