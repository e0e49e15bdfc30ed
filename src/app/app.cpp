#include "app/app.h"

#include "game/core/deployment_settings.h"
#include "game/core/game_state.h"
#include "game/core/unit_class.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <system_error>
#include <tuple>

#include <CLI/CLI.hpp>

#include "app/desktop_player.h"
#include "app/driver.h"
#include "app/engine_hooks.h"
#include "app/game_hooks.h"
#include "app/house_ads_setup.h"
#include "app/signin_setup.h"
#include "content/assets.h"
#include "content/scenes.h"
#include "engine/audio_mixer.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/render/renderer.h"
#include "platform/gallery/desktop_gallery.h"
#include "platform/share/share_sheet.h"

namespace app {
namespace {

// How many frames the first scene may take to arrive before start-up gives up on it.
constexpr int FIRST_SCENE_FRAMES = 10;

void checkReadableFile(const std::string& what, const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    throw StartupError("the " + what + " '" + path.string() + "' does not exist");
  if (std::filesystem::is_directory(path, ec))
    throw StartupError("the " + what + " '" + path.string() + "' is a folder, not a file");
  std::ifstream probe(path);
  if (!probe) throw StartupError("the " + what + " '" + path.string() + "' cannot be read");
}

// Without its pictures, sounds and fonts the game would show empty screens and say nothing;
// better to stop at once, saying what is missing and how to get it.
void requireAssets() {
  if (const auto missing = content::missingAssets(); !missing.empty())
    throw StartupError(content::missingAssetsMessage(missing));
}

std::optional<std::uint64_t> parseWholeNumber(const std::string& s) {
  std::uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::filesystem::path defaultDataDir() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    std::filesystem::path p(xdg);
    if (p.is_absolute()) return p / "nimbra";
  }
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "nimbra";
  throw StartupError(
      "cannot tell where to keep the game's data (neither XDG_DATA_HOME nor HOME is set); "
      "pass --data-dir DIR");
}

ParsedOptions parseOptions(int argc, const char* const* argv, std::ostream& out,
                           std::ostream& err) {
  CLI::App cli{"Nimbra: steer a rocket through giant letters."};
  cli.set_help_flag("-h,--help", "Print this help and exit");
  Options o;
  std::string dataDir;
  std::string settings;
  std::string seedText;
  std::string framesText;
  std::string sceneText;

  cli.add_flag("--headless", o.headless, "Run without a window (tests, benchmarks, bots)");
  auto* script = cli.add_option("--script", o.script,
                                "Commands to play headless, one a line ('-' reads standard input)")
                     ->type_name("FILE|-");
  cli.add_option("--data-dir", dataDir,
                 "Where the preferences are kept (default $XDG_DATA_HOME/nimbra, else "
                 "~/.local/share/nimbra); created when missing")
      ->type_name("DIR");
  cli.add_option("--settings", settings, "Deployment settings file (TOML)")->type_name("FILE");
  cli.add_option("--seed", seedText, "Seed every random generator (replays, tests)")
      ->type_name("N");
  cli.add_option("--frames", framesText, "Headless without a script: run N frames and exit")
      ->type_name("N")
      ->excludes(script);
  cli.add_option("--scene", sceneText,
                 "Start with scene N instead of the main menu (development, tests)")
      ->type_name("N");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = cli.exit(e, out, err);
    return {std::nullopt, code == 0 ? 0 : EXIT_FAILED};
  }

  // Parsed here rather than by CLI11, which lets "-1" wrap round into a huge unsigned number.
  for (auto [name, text, target] :
       {std::tuple{"--seed", &seedText, &o.seed}, std::tuple{"--frames", &framesText, &o.frames}}) {
    if (text->empty()) continue;
    *target = parseWholeNumber(*text);
    if (!*target) {
      err << "nimbra: " << name << " needs a whole number from 0 up (got '" << *text << "')\n";
      return {std::nullopt, EXIT_FAILED};
    }
  }
  if (!sceneText.empty()) {
    auto n = parseWholeNumber(sceneText);
    if (!n || *n > 1000) {
      err << "nimbra: --scene needs a scene build number from 0 to 1000 (got '" << sceneText
          << "')\n";
      return {std::nullopt, EXIT_FAILED};
    }
    o.firstScene = static_cast<int>(*n);
  }
  o.settingsFile = settings;
  if (o.headless && o.script.empty() && !o.frames) {
    err << "nimbra: --headless needs something to play: --script FILE (or --script - for "
           "standard input), or --frames N\n";
    return {std::nullopt, EXIT_FAILED};
  }
  try {
    o.dataDir = dataDir.empty() ? defaultDataDir() : std::filesystem::path(dataDir);
  } catch (const StartupError& e) {
    err << "nimbra: " << e.what() << '\n';
    return {std::nullopt, EXIT_FAILED};
  }
  return {std::move(o), 0};
}

App::App(Options options) : options_(std::move(options)) {
  requireAssets();
  // A data folder that cannot take the store (read-only, full, not a folder) does not stop the
  // game: it plays from memory, and the menu tells the player that nothing is being saved.
  prefs_ = eng::Prefs::openOrKeepInMemory(options_.dataDir);
  eng::Prefs::setCurrent(prefs_.get());
  // Deployment settings are fixed for the whole run; a broken file leaves the safe defaults
  // (its problems are already in the log). Set every time: a game never runs on the settings
  // of a game before it in the same process.
  const DeploymentSettings settings = options_.settingsFile.empty()
                                          ? DeploymentSettings{}
                                          : loadDeploymentSettings(options_.settingsFile).settings;
  UnitClass::applySettings(settings);
  // Before the world exists, so that whatever the scenes draw at creation is seeded too. An
  // unseeded game draws afresh even after a seeded one.
  if (options_.seed)
    eng::seedAll(*options_.seed);
  else
    eng::unseedAll();
  // Headless runs keep time with a simulated mixer: same clocks, no device, same answers on CI.
  mixer_ = eng::createAudioMixer(options_.headless ? eng::AudioBackend::Simulated
                                                   : eng::AudioBackend::Auto);
  eng::AudioMixer::setCurrent(mixer_);
  world_ = std::make_unique<eng::World>();
  // The game's class-wide state is this world's: made here, dropped with the world.
  GameState::current();
  eng::Http::of(*world_).setOptions(httpOptions(settings));
  // On the desktop and headless the ads SDK is the game's own house advertisements.
  ads_ = makeHouseAds(*world_, settings);
  world_->attachment<GameState>().adsSdk = ads_.get();
  signin::DesktopSignIn signIn = makeDesktopSignIn(*world_, settings);
  google_ = std::move(signIn.google);
  facebook_ = std::move(signIn.facebook);
  world_->attachment<GameState>().googleSignIn = google_.get();
  world_->attachment<GameState>().facebookSdk = facebook_.get();
  // Pictures come from the desktop's file chooser or a file dropped on the window; a headless run
  // opens no windows of its own (the driver's `drop` stands in for the player). A shared picture
  // stays in the cache folder, which the desktop player opens.
  gallery_ = options_.headless
                 ? std::make_unique<gallery::DesktopGallery>(std::vector<std::string>{})
                 : std::make_unique<gallery::DesktopGallery>();
  share_ = std::make_unique<share::DesktopShare>(!options_.headless);
  world_->attachment<GameState>().gallery = gallery_.get();
  world_->attachment<GameState>().shareSheet = share_.get();
  content::registerScenes(*world_);
}

App::~App() {
  world_->attachment<GameState>().adsSdk = nullptr;
  world_->attachment<GameState>().googleSignIn = nullptr;
  world_->attachment<GameState>().facebookSdk = nullptr;
  google_.reset();
  facebook_.reset();
  ads_.reset();
  world_.reset();
  gallery_.reset();
  share_.reset();
  if (eng::AudioMixer::currentShared() == mixer_) eng::AudioMixer::setCurrent(nullptr);
  mixer_.reset();
  if (eng::Prefs::current() == prefs_.get()) eng::Prefs::setCurrent(nullptr);
}

std::shared_ptr<eng::AsyncOperation> App::requestFirstScene() {
  auto op = world_->loadSceneAsync(options_.firstScene.value_or(content::FIRST_SCENE));
  if (op->failed) throw StartupError("cannot load the first scene: " + op->error);
  return op;
}

int runHeadless(App& app, std::istream* script, std::ostream& out, std::ostream& err) {
  eng::World& world = app.world();
  world.camera().setScreenSize(HEADLESS_SCREEN_WIDTH, HEADLESS_SCREEN_HEIGHT);
  ScriptDriver driver(world, out);
  installEngineHooks(driver, world);
  installGameHooks(driver);
  world.attachment<GameState>().readScreen = driver.pictureNow;

  try {
    auto op = app.requestFirstScene();
    for (int i = 0; i < FIRST_SCENE_FRAMES && !op->isDone; ++i)
      world.step(ScriptDriver::FRAME_SECONDS);
    if (!op->isDone)
      throw StartupError("the first scene did not load within " +
                         std::to_string(FIRST_SCENE_FRAMES) + " frames");
  } catch (const StartupError& e) {
    err << "nimbra: " << e.what() << '\n';
    return EXIT_FAILED;
  }

  if (script) {
    driver.run(*script);
    if (script->bad()) {
      err << "nimbra: reading the script failed\n";
      return EXIT_FAILED;
    }
    return 0;
  }
  const std::uint64_t frames = app.options().frames.value_or(0);
  for (std::uint64_t i = 0; i < frames; ++i) world.step(ScriptDriver::FRAME_SECONDS);
  eng::logInfo("headless: ran " + std::to_string(frames) + " frames, ending at frame " +
               std::to_string(world.time().frameCount));
  return 0;
}

int runApp(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err) {
  ParsedOptions parsed = parseOptions(argc, argv, out, err);
  if (!parsed.options) return parsed.exitCode;
  Options& o = *parsed.options;

  if (!o.headless) {
    try {
      if (!o.settingsFile.empty()) checkReadableFile("settings file", o.settingsFile);
      requireAssets();
      // Say "no display" before anything else starts (the sound device, the store).
      if (std::string why; !eng::Renderer::displayAvailable(&why)) {
        err << "nimbra: there is no display to open the game window on (" << why
            << ").\nTo run the game without a window use the headless runner:\n"
               "  nimbra --headless --script FILE   (--script - reads the commands from "
               "standard input)\n";
        return EXIT_NO_WINDOW;
      }
      DesktopPlayerOptions desktop;
      desktop.dataDir = o.dataDir;
      App app(std::move(o));
      auto op = app.requestFirstScene();
      (void)op;  // the first frames of the window finish the load
      int code = runDesktopPlayer(app.world(), desktop);
      if (code == DESKTOP_EXIT_NO_DISPLAY) return EXIT_NO_WINDOW;
      return code == DESKTOP_EXIT_OK ? 0 : EXIT_FAILED;
    } catch (const StartupError& e) {
      err << "nimbra: " << e.what() << '\n';
      return EXIT_FAILED;
    }
  }

  std::ifstream file;
  std::istream* script = nullptr;
  try {
    if (o.script == "-") {
      script = &in;
    } else if (!o.script.empty()) {
      checkReadableFile("script", o.script);
      file.open(o.script);
      script = &file;
    }
    if (!o.settingsFile.empty()) checkReadableFile("settings file", o.settingsFile);
    App app(std::move(o));
    return runHeadless(app, script, out, err);
  } catch (const StartupError& e) {
    err << "nimbra: " << e.what() << '\n';
    return EXIT_FAILED;
  }
}

}  // namespace app
