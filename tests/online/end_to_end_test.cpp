// The game's requests through the real menu against the reference nimbra-server (SQLite) on
// 127.0.0.1: sign-in keeping progress, a silent update, a nickname change and "Name taken", the
// leaderboard and the sign-out.
#include "game/online/server_requests.h"
#include "menu_server_fixture.h"

namespace {

using M = MainMenuScript;
using EndToEnd = testnet::MenuWithServer;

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
  EXPECT_EQ(menu().errorMsg->text, "Name taken");
  EXPECT_EQ(menu().userMain.toUserString(), second.toUserString());

  menu().turnOffErrorMsgDialog();
  menu().userMain = first;
  run(online::signInUserSet(online::PURPOSE_SIGN_OUT));
  EXPECT_FALSE(errorShown()) << menu().errorMsg->text;
  EXPECT_EQ(menu().userMain.isLoggedIn, 0);
  EXPECT_EQ(menu().userMain.askToLogin, 2);
}

}  // namespace
