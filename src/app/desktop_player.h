// The desktop player: the game in a resizable portrait window at 60 frames a second, the mouse
// as the finger, Escape as the back key and F12 for a screenshot into the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/render/renderer.h"

namespace eng {
class World;
}

namespace app {

inline constexpr int DESKTOP_EXIT_OK = 0;
inline constexpr int DESKTOP_EXIT_RENDERER_FAILED = 1;
inline constexpr int DESKTOP_EXIT_NO_DISPLAY = 2;

struct DesktopPlayerOptions {
  std::filesystem::path dataDir;  // F12 screenshots are written here
  int windowWidth = 540;
  int windowHeight = 960;
  eng::RenderBackend backend = eng::RenderBackend::Auto;
  // Stops after this many frames (0: until the window is closed or the game quits).
  std::uint64_t maxFrames = 0;
  // Asked after every frame; true ends the run (the game's own quit).
  std::function<bool()> quitRequested;
};

// Runs the world until the window closes. Returns DESKTOP_EXIT_OK, or DESKTOP_EXIT_NO_DISPLAY
// (after a message pointing at the headless runner) when there is no display, or
// DESKTOP_EXIT_RENDERER_FAILED when no drawing backend opens.
int runDesktopPlayer(eng::World& world, const DesktopPlayerOptions& options = {});

// Where F12 puts the next screenshot: a new file named after the date and time.
std::filesystem::path nextScreenshotPath(const std::filesystem::path& dataDir);

}  // namespace app
