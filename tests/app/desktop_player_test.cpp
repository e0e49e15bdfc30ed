// The desktop player's loop: it refuses clearly without a display, and with one (SDL's
// offscreen driver, asked for explicitly) it steps the world, takes F12 screenshots and quits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "app/desktop_player.h"
#include "engine/behaviour.h"
#include "engine/render/image.h"
#include "engine/sdl_input.h"
#include "engine/world.h"
#include "scoped_env.h"

namespace fs = std::filesystem;

namespace {

// Presses keys through the player's own input backend, as SDL's key events would.
class KeyPresser : public eng::Behaviour {
  NIMBRA_COMPONENT(KeyPresser)
 public:
  int frames = 0;
  void update() override {
    auto* in = dynamic_cast<eng::SdlInput*>(world().input().backend());
    if (!in) return;
    ++frames;
    if (frames == 2) in->functionKey(12);
    if (frames == 4) in->quit();
  }
};

// Asks for a scene that takes a while to build on its third frame and keeps every frame's real
// time and whether that scene was there at the frame's start.
class SlowLoader : public eng::Behaviour {
  NIMBRA_COMPONENT(SlowLoader)
 public:
  std::vector<std::pair<double, bool>>* frames = nullptr;
  void update() override {
    frames->emplace_back(world().time().unscaledDeltaTime, world().sceneByBuildIndex(1) != nullptr);
    if (frames->size() == 3) world().loadSceneAsync(1);
  }
};

TEST(DesktopPlayer, WithoutADisplayItPointsAtTheHeadlessRunner) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER"))
    GTEST_SKIP() << "a display is there";
  eng::World world;
  testing::internal::CaptureStderr();
  int rc = app::runDesktopPlayer(world, {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, app::DESKTOP_EXIT_NO_DISPLAY);
  EXPECT_NE(err.find("nimbra --headless --script FILE"), std::string::npos) << err;
  EXPECT_EQ(world.time().frameCount, 0u);
}

TEST(DesktopPlayer, StepsAtSixtyAFrameTakesF12ScreenshotsAndQuits) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  fs::path data = fs::temp_directory_path() / ("nimbra_player_" + std::to_string(::getpid()));
  fs::remove_all(data);
  eng::World world;
  world.registerScene(0, "s",
                      [](eng::Scene& s) { s.createObject("keys").addComponent<KeyPresser>(); });
  world.loadSceneAsync(0);

  app::DesktopPlayerOptions o;
  o.dataDir = data;
  o.maxFrames = 100;
  int rc = app::runDesktopPlayer(world, o);
  ASSERT_EQ(rc, app::DESKTOP_EXIT_OK);
  // The scene arrives in the first frame, so the presser's fourth update (the close request)
  // is the fifth frame, and the run ends with it.
  EXPECT_EQ(world.time().frameCount, 5u);
  // Real frame times, held to the 60 a second cadence and clamped.
  EXPECT_GE(world.time().unscaledDeltaTime, 0.5 / 60);
  EXPECT_LE(world.time().unscaledDeltaTime, 0.1);

  int shots = 0;
  for (auto& e : fs::directory_iterator(data)) {
    ++shots;
    EXPECT_EQ(e.path().extension(), ".png");
    eng::Image img = eng::loadImage(e.path());
    EXPECT_EQ(img.width, 1080);
    EXPECT_EQ(img.height, 1920);
  }
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(world.input().backend(), nullptr) << "the window's input goes with the window";

  // The next name never overwrites an earlier picture.
  auto next = app::nextScreenshotPath(data);
  EXPECT_FALSE(fs::exists(next));
  fs::remove_all(data);
}

TEST(DesktopPlayer, TheFrameThatBuildsASceneIsNotPlayedAgainAsGameTimeInTheNext) {
  ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
  std::vector<std::pair<double, bool>> frames;
  eng::World world;
  world.registerScene(0, "menu", [&](eng::Scene& s) {
    s.createObject("loader").addComponent<SlowLoader>().frames = &frames;
  });
  // As long as painting a big letter takes on a slow machine, and longer than a frame may be.
  world.registerScene(1, "level", [](eng::Scene& s) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    s.createObject("letter");
  });
  world.loadSceneAsync(0);
  app::DesktopPlayerOptions o;
  o.maxFrames = 10;
  ASSERT_EQ(app::runDesktopPlayer(world, o), app::DESKTOP_EXIT_OK);
  // Scenes come in before the frame's updates: the first frame that sees the scene built it.
  auto built = std::find_if(frames.begin(), frames.end(), [](auto& f) { return f.second; });
  ASSERT_NE(built, frames.end()) << "the slow scene came in";
  ASSERT_NE(std::next(built), frames.end());
  EXPECT_LT(std::next(built)->first, 0.05) << "the frame after the build steps one frame's time";
}

}  // namespace
