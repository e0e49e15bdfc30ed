// A desktop player's profile screen as the headless runner plays it through the script driver,
// against the reference server on 127.0.0.1: signing in from the profile tab with the local
// identity, a new nickname (and one already taken), a picture dropped onto the window, the
// leaderboard showing both, and signing out.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../app/temp_dir.h"
#include "app/app.h"
#include "app/driver.h"
#include "app/engine_hooks.h"
#include "app/game_hooks.h"
#include "engine/reachability.h"
#include "engine/render/image.h"
#include "game/core/prefs_x.h"
#include "menu_server_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Plays one player's journey by feeding text commands to the script driver and reading its JSON
// answers. start() writes a settings file that points a headless app at the test's server, stores
// the player's record and loads the first scene. After that everything goes through run(), which
// ok(), get() and state() wrap for single commands. Server replies arrive on real time, so
// stepUntil() mixes frames with short sleeps until the state shows the outcome.
class ProfileJourney : public ::testing::Test {
 protected:
  ProfileJourney() {
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  ~ProfileJourney() override {
    // The driver works on the game's world, so it goes first. The server and the folder are
    // members declared before both and outlive them.
    driver.reset();
    game.reset();
    eng::setReachabilityOverride(std::nullopt);
  }

  void start(const UserClass& user) {
    const auto file = dir.path / "settings.toml";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before App reads it.
    std::ofstream(file) << "platform = \"desktop\"\n[server]\nurl = \"" << server.base()
                        << "/android/kesh/\"\nimages_url = \"" << server.base()
                        << "/images/users/kesh/\"\n[signin]\nlocal_name = \"Desk Pilot\"\n"
                        << "local_email = \"desk@example.org\"\n";
    app::Options o;
    o.headless = true;
    o.dataDir = dir.path / "data";
    o.settingsFile = file;
    o.seed = 1;
    game = std::make_unique<app::App>(o);
    // The record must be in the preferences before the first scene is requested, because the menu
    // starts from it.
    game->prefs().setString(PrefsX::playerPrefKey, user.toUserString());
    driver = std::make_unique<app::ScriptDriver>(game->world(), out);
    app::installEngineHooks(*driver, game->world());
    app::installGameHooks(*driver);
    auto op = game->requestFirstScene();
    for (int i = 0; i < 10 && !op->isDone; ++i)
      game->world().step(app::ScriptDriver::FRAME_SECONDS);
    ASSERT_TRUE(op->isDone);
  }
  std::vector<Json> run(const std::string& script) {
    std::istringstream in(script);
    driver->run(in);
    std::vector<Json> answers;
    std::istringstream lines(out.str());
    // `lines` already has its own copy of the text. Emptying `out` keeps these answers from being
    // read again by the next run().
    out.str("");
    for (std::string line; std::getline(lines, line);) answers.push_back(Json::parse(line));
    return answers;
  }
  Json state() { return run("state\n").at(0); }
  Json get(const std::string& name) { return run("get " + name + "\n").at(0); }
  void ok(const std::string& line) {
    Json a = run(line + "\n").at(0);
    EXPECT_TRUE(a["ok"].get<bool>()) << line << ": " << a.dump();
  }
  bool stepUntil(const std::function<bool(const Json&)>& done, int rounds = 400) {
    // At most 400 rounds of two frames and 5 ms, so at least 2 seconds of real time. Conditions
    // that need more than the state ignore the argument and call get() themselves.
    for (int i = 0; i < rounds; ++i) {
      if (done(state())) return true;
      ok("step 2");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done(state());
  }
  void rename(const std::string& name) {
    ok("click editBtn");
    ok("step 2");
    ok("click nickEditText");
    ok("step 1");
    // Thirty backspaces empty the field before typing, which is enough for a name of up to 30
    // characters. The save is clicked without waiting for the server; that is left to the caller.
    ok("type " + std::string(30, '\b') + name);
    ok("step 1");
    ok("click NickSaveBtn");
  }

  testnet::ReferenceServer server;
  TempDir dir;
  std::unique_ptr<app::App> game;
  // Declared before the driver, which writes into it and so has to be destroyed first.
  std::ostringstream out;
  std::unique_ptr<app::ScriptDriver> driver;
};

TEST_F(ProfileJourney, SignInRenameDropAPictureSeeTheLeaderboardAndSignOut) {
  UserClass u;
  u.askToLogin = 2;
  u.astroNum = 12;
  // The score the leaderboard row has to show further down.
  u.highScore = 64;
  start(u);
  ok("click ProfileBtn");
  ok("step 10");
  ok("click menuProfileBtn");
  ok("step 2");
  EXPECT_EQ(get("nicknameTxt")["text"], "Log in");
  ok("click LogInBtn");
  ok("step 2");
  ok("click LogInGoogleBtn");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["isLoggedIn"] == 1; }));
  EXPECT_EQ(state()["user"]["astroNum"], 12) << "the progress of this computer was kept";
  // The open screen follows the sign-in: the server's nickname for the player.
  const std::string given = state()["user"]["nickname"].get<std::string>();
  EXPECT_FALSE(given.empty());
  // The record and the text on the screen are awaited separately, since the text may follow some
  // frames later.
  ASSERT_TRUE(stepUntil([&](const Json&) { return get("nicknameTxt")["text"] == given; }));
  EXPECT_EQ(get("editBtn")["active"], true);
  EXPECT_EQ(get("LogOutBtn")["active"], true);

  // A blank is refused at once; the lower-cased name is the server's.
  rename("Desk Pilot");
  ok("step 2");
  EXPECT_EQ(get("descTxtNick")["active"], true);
  // The refused name leaves the dialog open; it is closed here because rename() starts from the
  // edit button.
  ok("click NickCancelBtn");
  rename("Desk.Pilot_1");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["nickname"] == "desk.pilot_1"; }));
  EXPECT_EQ(get("nicknameTxt")["text"], "desk.pilot_1");

  // A picture dropped onto the window becomes the player's.
  const auto png = dir.path / "me.png";
  {
    const std::vector<std::uint8_t> bytes =
        eng::encodePng(eng::Image(40, 40, eng::Color{0.9f, 0.3f, 0.3f, 1}));
    // Another temporary stream: the picture is fully written before the drop command makes the
    // game read it.
    std::ofstream(png, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ok("drop " + png.string());
  // Waits for the picture's name in the record and for the loading dialog to go, so the next
  // clicks do not meet the dialog.
  ASSERT_TRUE(stepUntil([](const Json& s) {
    const std::string img = s["user"]["customImg"].get<std::string>();
    return img.size() >= 11 && s["loadingDialog"] == false;
  }));
  EXPECT_EQ(state()["errorDialog"], nullptr);
  EXPECT_EQ(get("ProfileFrame")["active"], false) << "the menu is hidden under the screen";

  ok("click leaderboardBtn");
  ASSERT_TRUE(
      stepUntil([&](const Json&) { return get("nicknameRowTxt")["text"] == "desk.pilot_1"; }));
  EXPECT_EQ(get("highScoreRowTxt")["text"], "64");

  // Signing out: the record is a new one, the tab says "Log in" again.
  ok("click menuProfileBtn");
  ok("step 2");
  ok("click LogOutBtn");
  ok("step 2");
  ok("click LogOutConfirmBtn");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["isLoggedIn"] == 0; }));
  // The new record keeps the value with which the profile screen does not ask for a sign-in by
  // itself.
  EXPECT_EQ(state()["user"]["askToLogin"], 2);
  ASSERT_TRUE(stepUntil([&](const Json&) { return get("nicknameTxt")["text"] == "Log in"; }));
  ok("click backBtn");
  ok("step 10");
  // Just scene 0 is left, so the profile scene has really been unloaded and not merely hidden.
  EXPECT_EQ(state()["scenes"], Json::parse("[0]"));
}

}  // namespace
