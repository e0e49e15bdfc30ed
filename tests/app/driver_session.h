// The game played through the script driver the way bots and tools play it: commands in, one JSON
// answer a line out. `DriverSession` is the whole game as `nimbra --headless` starts it (a
// settings file, a stored user record, the App's first scene); `readAnswers` is the part a test
// of the driver over a world of its own shares with it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/driver.h"
#include "app/engine_hooks.h"
#include "app/game_hooks.h"
#include "engine/reachability.h"
#include "engine/render/image.h"
#include "game/core/prefs_x.h"
#include "game/core/user_class.h"
#include "temp_dir.h"

namespace drivertest {

using Json = nlohmann::ordered_json;

// Runs `script` on `driver` and returns every answer it wrote into `out` since the last call.
inline std::vector<Json> readAnswers(app::ScriptDriver& driver, std::ostringstream& out,
                                     const std::string& script) {
  std::istringstream in(script);
  driver.run(in);
  std::vector<Json> answers;
  std::istringstream lines(out.str());
  out.str("");
  for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
  return answers;
}

// Writes a PNG of one colour, as a player's picture to drop onto the window.
inline void writePng(const std::filesystem::path& path, int width, int height, eng::Color color) {
  const std::vector<std::uint8_t> png = eng::encodePng(eng::Image(width, height, color));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

class DriverSession : public ::testing::Test {
 protected:
  DriverSession() {
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~DriverSession() override {
    stop();
    eng::setReachabilityOverride(std::nullopt);
  }

  // Starts the game with `settings` as its settings file and `user` as the stored record, and
  // loads its first scene.
  void start(const std::string& settings, const UserClass& user) {
    const auto file = dir.path / "settings.toml";
    std::ofstream(file) << settings;
    app::Options o;
    o.headless = true;
    o.dataDir = dir.path / "data";
    o.settingsFile = file;
    o.seed = 1;
    game = std::make_unique<app::App>(o);
    game->prefs().setString(PrefsX::playerPrefKey, user.toUserString());
    driver = std::make_unique<app::ScriptDriver>(game->world(), out);
    app::installEngineHooks(*driver, game->world());
    app::installGameHooks(*driver);
    auto op = game->requestFirstScene();
    for (int i = 0; i < 10 && !op->isDone; ++i)
      game->world().step(app::ScriptDriver::FRAME_SECONDS);
    ASSERT_TRUE(op->isDone);
  }
  // Ends the game and its driver.
  void stop() {
    driver.reset();
    game.reset();
  }

  std::vector<Json> run(const std::string& script) { return readAnswers(*driver, out, script); }
  Json state() { return run("state\n").at(0); }
  Json get(const std::string& name) { return run("get " + name + "\n").at(0); }
  // The object is found and active in its hierarchy.
  bool shown(const std::string& name) {
    const Json a = get(name);
    return a["ok"].get<bool>() && a["active"].get<bool>();
  }
  // Runs one command that must succeed.
  void ok(const std::string& line) {
    const Json a = run(line + "\n").at(0);
    EXPECT_TRUE(a["ok"].get<bool>()) << line << ": " << a.dump();
  }
  // Steps until `done` holds on the state, giving a server's threads real time between rounds.
  bool stepUntil(const std::function<bool(const Json&)>& done, int rounds = 600) {
    for (int i = 0; i < rounds; ++i) {
      if (done(state())) return true;
      ok("step 2");
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return done(state());
  }
  bool stepUntilShown(const std::string& name) {
    return stepUntil([&](const Json&) { return shown(name); });
  }
  // The error dialog's text, empty while it is hidden.
  std::string errorText() {
    const Json e = state()["errorDialog"];
    return e.is_string() ? e.get<std::string>() : std::string();
  }

  TempDir dir;
  std::unique_ptr<app::App> game;
  std::ostringstream out;
  std::unique_ptr<app::ScriptDriver> driver;
};

}  // namespace drivertest
