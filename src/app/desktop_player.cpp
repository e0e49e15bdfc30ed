#include "app/desktop_player.h"

#include "game/core/game_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/sdl_input.h"
#include "engine/world.h"

namespace app {

namespace {
constexpr double FRAME_SECONDS = 1.0 / 60.0;
// A stall (a dragged window, a debugger) must not become one giant step.
constexpr double MAX_FRAME_SECONDS = 0.1;
}  // namespace

std::filesystem::path nextScreenshotPath(const std::filesystem::path& dataDir) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path base = dataDir / (std::string("screenshot-") + stamp);
  std::filesystem::path p = base;
  p += ".png";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(p, ec); ++n) {
    p = base;
    p += "-";
    p += std::to_string(n);
    p += ".png";
  }
  return p;
}

int runDesktopPlayer(eng::World& world, const DesktopPlayerOptions& options) {
  std::string why;
  if (!eng::Renderer::displayAvailable(&why)) {
    std::fprintf(stderr,
                 "nimbra: there is no display to open the game window on (%s).\n"
                 "To run the game without a window use the headless runner:\n"
                 "  nimbra --headless --script FILE\n",
                 why.c_str());
    return DESKTOP_EXIT_NO_DISPLAY;
  }
  eng::RendererOptions ro;
  ro.window = true;
  ro.backend = options.backend;
  ro.windowWidth = options.windowWidth;
  ro.windowHeight = options.windowHeight;
  auto renderer = eng::Renderer::create(world, ro, &why);
  if (!renderer) {
    std::fprintf(stderr, "nimbra: cannot draw the game window: %s\n", why.c_str());
    return DESKTOP_EXIT_RENDERER_FAILED;
  }

  bool screenshotWanted = false;
  auto input = std::make_shared<eng::SdlInput>(
      [r = renderer.get()](eng::Vec2 p) { return r->windowToScreen(p); });
  input->setFunctionKeyHandler([&](int key) {
    if (key == 12) screenshotWanted = true;
  });
  world.input().setBackend(input);
  // Sharing reads back the frame just drawn.
  world.attachment<GameState>().readScreen = [r = renderer.get()] { return r->readPixels(); };

  using Clock = std::chrono::steady_clock;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(FRAME_SECONDS));
  auto last = Clock::now();
  auto next = last + period;
  double dt = FRAME_SECONDS;
  std::vector<int> scenes;
  for (std::uint64_t frame = 0; options.maxFrames == 0 || frame < options.maxFrames; ++frame) {
    scenes = world.loadedBuildIndices();
    world.step(dt);
    // A frame that brought a scene in or took one out is as long as the scene's building made it
    // (a level's letter is painted then): that wait is no game time, or the first frames played
    // would jump ahead by it.
    const bool scenesChanged = world.loadedBuildIndices() != scenes;
    renderer->present();
    if (screenshotWanted) {
      screenshotWanted = false;
      std::error_code ec;
      std::filesystem::create_directories(options.dataDir, ec);
      auto path = nextScreenshotPath(options.dataDir);
      std::string err;
      if (renderer->screenshot(path, &err))
        eng::logInfo("screenshot written to " + path.string());
      else
        eng::logError("screenshot failed: " + err);
    }
    if (world.input().quitRequested() || (options.quitRequested && options.quitRequested())) break;

    // The game's changes are per frame, so frames come at a steady 60 a second.
    auto now = Clock::now();
    if (now < next) {
      std::this_thread::sleep_until(next);
      next += period;
    } else {
      next = now + period;  // running late: start the cadence again rather than rush
    }
    auto stepStart = Clock::now();
    dt = scenesChanged ? FRAME_SECONDS
                       : std::clamp(std::chrono::duration<double>(stepStart - last).count(), 0.0,
                                    MAX_FRAME_SECONDS);
    last = stepStart;
  }
  // The input reads the window through the renderer, which goes now.
  world.input().setBackend(nullptr);
  world.attachment<GameState>().readScreen = nullptr;
  return DESKTOP_EXIT_OK;
}

}  // namespace app
