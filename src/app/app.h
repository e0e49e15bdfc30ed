// Start-up shared by the desktop player and the headless runner: the command line, the data
// folder and its preferences store, the seed, the world with every scene registered.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace eng {
class AudioMixer;
}
namespace gallery {
class GalleryPlugin;
}
namespace share {
class ShareSheet;
}
namespace ads {
class HouseAds;
}
namespace signin {
class DesktopGoogle;
class DesktopFacebook;
}  // namespace signin

namespace app {

// What the command line asked for.
struct Options {
  bool headless = false;
  std::string script;                  // a file, "-" for standard input, empty for none
  std::filesystem::path dataDir;       // always set: --data-dir or the default folder
  std::filesystem::path settingsFile;  // empty when not given
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> frames;  // headless without a script: run this many frames
  // The scene to start with instead of the main menu (the driver's own tests, development).
  std::optional<int> firstScene;
};

// A start-up failure with a message meant for the person who started the program.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The headless screen is the portrait reference screen.
inline constexpr int HEADLESS_SCREEN_WIDTH = 1080;
inline constexpr int HEADLESS_SCREEN_HEIGHT = 1920;

// Exit codes besides 0.
inline constexpr int EXIT_FAILED = 1;     // bad option, unreadable script, no data folder ...
inline constexpr int EXIT_NO_WINDOW = 2;  // the desktop window was asked for; it is not built yet

// The folder the game keeps its data in when --data-dir is not given: $XDG_DATA_HOME/nimbra,
// else ~/.local/share/nimbra. Throws StartupError when neither can be worked out.
std::filesystem::path defaultDataDir();

// Parses the command line. Help goes to `out` and errors to `err`; then `exitCode` says how the
// program should end and `options` is empty.
struct ParsedOptions {
  std::optional<Options> options;
  int exitCode = 0;
};
ParsedOptions parseOptions(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// One run of the game. Members are torn down advertisements first (a card on screen goes with
// them), then the world, then the preferences store, so the game can still save while its scenes
// unload. The world carries the game's class-wide state
// (game/core/game_state.h): a new App starts with none of the last one's.
class App {
 public:
  // Checks that the assets are all there, creates the data folder when missing, opens the
  // preferences store there (or a stand-in that keeps progress in memory when the folder cannot
  // take it) and makes it the current one, seeds every generator when asked, makes the world and
  // registers the scenes. Throws StartupError, naming what is missing when assets are.
  explicit App(Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const Options& options() const { return options_; }
  eng::World& world() { return *world_; }
  eng::Prefs& prefs() { return *prefs_; }
  // The game's ads SDK: house advertisements drawn by the game itself.
  ads::HouseAds& ads() { return *ads_; }

  // Asks for the first scene; it is there after the next frame. Throws StartupError when the
  // scene cannot be loaded at all.
  std::shared_ptr<eng::AsyncOperation> requestFirstScene();
  // When this run began (before the assets were checked and the store opened).
  std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }

 private:
  std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
  Options options_;
  std::unique_ptr<eng::Prefs> prefs_;
  std::shared_ptr<eng::AudioMixer> mixer_;
  std::unique_ptr<eng::World> world_;
  std::unique_ptr<ads::HouseAds> ads_;
  std::unique_ptr<gallery::GalleryPlugin> gallery_;
  std::unique_ptr<share::ShareSheet> share_;
  std::unique_ptr<signin::DesktopGoogle> google_;
  std::unique_ptr<signin::DesktopFacebook> facebook_;
};

// Plays headless: the first scene is loaded before the first command (so scripts start at
// frame 1 with it in place), then the script runs; without a script, `--frames` frames run.
int runHeadless(App& app, std::istream* script, std::ostream& out, std::ostream& err);

// The whole program with the given streams; main() passes the process's own.
int runApp(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err);

}  // namespace app
