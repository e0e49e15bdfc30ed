// The game's requests through the real menu against the reference nimbra-server (SQLite) on
// 127.0.0.1: sign-in keeping progress, a silent update, a nickname change and "Name taken", the
// leaderboard and the sign-out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "content/scenes.h"
#include "engine/audio_mixer.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "game/online/server_requests.h"
#include "http_server.h"
#include "storage.h"

namespace {

namespace srv = nimbra::server;
using M = MainMenuScript;

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd()
      : dir_(std::filesystem::temp_directory_path() / ("nimbra_e2e_" + std::to_string(::getpid()))),
        log_(nullptr, nullptr) {
    std::filesystem::create_directories(dir_);
    storage_ = srv::openSqliteStorage(dir_.string());
    srv::ServerOptions options;
    options.ratePerSecond = 0;
    options.threads = 4;
    server_ = std::make_unique<srv::HttpServer>(options, *storage_, log_);
    port_ = server_->bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_->serve(); });
    eng::Prefs::setCurrent(prefs_.get());
    previousMixer_ = eng::AudioMixer::setCurrent(mixer_);
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    UnitClass::urlServer = "http://127.0.0.1:" + std::to_string(port_) + "/android/kesh/";
  }
  ~EndToEnd() override {
    world_.reset();
    UnitClass::urlServer = DeploymentSettings{}.urlServer;
    eng::setReachabilityOverride(std::nullopt);
    eng::AudioMixer::setCurrent(previousMixer_);
    eng::Prefs::setCurrent(nullptr);
    server_->stop();
    thread_.join();
    server_.reset();
    storage_.reset();
    std::filesystem::remove_all(dir_);
  }

  void start(const UserClass& user) {
    prefs_->setString(PrefsX::playerPrefKey, user.toUserString());
    world_ = std::make_unique<eng::World>();
    content::registerScenes(*world_);
    world_->loadSceneAsync(content::FIRST_SCENE);
    for (int i = 0; i < 2; ++i) world_->step();
    ASSERT_TRUE(M::instance);
  }
  M& menu() { return *M::instance; }
  void run(eng::Routine routine) {
    const eng::RoutineHandle h = menu().startRoutine(std::move(routine));
    for (int i = 0; i < 3000 && menu().isRunning(h); ++i) {
      world_->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(menu().isRunning(h));
  }
  bool errorShown() { return menu().errorMsgDialog->activeInHierarchy(); }

  std::filesystem::path dir_;
  srv::Log log_;
  std::unique_ptr<srv::Storage> storage_;
  std::unique_ptr<srv::HttpServer> server_;
  std::thread thread_;
  int port_ = -1;
  std::unique_ptr<eng::Prefs> prefs_ = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> mixer_ = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer_;
  std::unique_ptr<eng::World> world_;
};

TEST_F(EndToEnd, SignInUpdateRenameLeaderboardAndSignOut) {
  ASSERT_GT(port_, 0);
  UserClass local;
  local.askToLogin = 1;
  local.loginMethod = UnitClass::LMETHOD_GOOGLE;
  local.mail = "pilot@example.rs";
  local.nickname = "pilot";
  local.astroNum = 40;
  local.highScore = 7;
  start(local);

  run(online::signInUserSet(online::PURPOSE_SIGN_IN));
  ASSERT_FALSE(errorShown()) << menu().errorMsg->text;
  const UserClass& u = menu().userMain;
  EXPECT_GT(u.id, 0);
  EXPECT_EQ(u.isLoggedIn, 1);
  EXPECT_EQ(u.mail, "pilot@example.rs");
  EXPECT_EQ(u.astroNum, 40);  // the progress was kept
  EXPECT_EQ(prefs_->getString(PrefsX::playerPrefKey), u.toUserString());

  menu().userMain.highScore = 95;
  run(online::signInUserSet(online::PURPOSE_SILENT_UPDATE));
  EXPECT_FALSE(errorShown());

  run(online::updateNickname("skipper"));
  EXPECT_FALSE(errorShown()) << menu().errorMsg->text;
  EXPECT_EQ(menu().userMain.nickname, "skipper");

  std::optional<UserClassList> rows;
  online::ServerScreenHooks hooks;
  hooks.rebuildLeaderboard = [&](const UserClassList& l) { rows = l; };
  run(online::getBestUsers(hooks));
  ASSERT_TRUE(rows);
  ASSERT_FALSE(rows->users.empty());
  EXPECT_EQ(rows->users[0].nickname, "skipper");
  EXPECT_EQ(rows->users[0].highScore, 95);  // the silent update arrived

  // A second player may not take the name.
  const UserClass first = menu().userMain;
  UserClass other;
  other.loginMethod = UnitClass::LMETHOD_FACEBOOK;
  other.mail = "other@example.rs";
  other.nickname = "other";
  menu().userMain = other;
  run(online::signInUserSet(online::PURPOSE_SIGN_IN));
  ASSERT_EQ(menu().userMain.isLoggedIn, 1);
  const UserClass second = menu().userMain;
  run(online::updateNickname("skipper"));
  EXPECT_TRUE(errorShown());
  EXPECT_EQ(menu().errorMsg->text, "\"Name taken\"");
  EXPECT_EQ(menu().userMain.toUserString(), second.toUserString());

  menu().turnOffErrorMsgDialog();
  menu().userMain = first;
  run(online::signInUserSet(online::PURPOSE_SIGN_OUT));
  EXPECT_FALSE(errorShown()) << menu().errorMsg->text;
  EXPECT_EQ(menu().userMain.isLoggedIn, 0);
  EXPECT_EQ(menu().userMain.askToLogin, 2);
}

}  // namespace
