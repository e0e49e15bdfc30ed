// A player's whole online evening, headless through the script driver against the reference
// server on 127.0.0.1: the first visit of the profile screen asks to sign in, the local identity
// keeps this computer's progress, a completed level reaches the server, the nickname changes (and
// meets a name another pilot holds), a dropped picture shows in the menu and in the leaderboard,
// the wheel turns twice (the second time for a house advertisement), and signing out leaves a
// fresh record that is not asked to sign in again.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "content/profile_gifts_ui.h"
#include "driver_session.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"
#include "game/gameplay/player.h"
#include "online/menu_server_fixture.h"

namespace {

using drivertest::Json;

class OnlineJourney : public testnet::WithReferenceServer, public drivertest::DriverSession {
 protected:
  // The settings file: `topLevel` keys first, then this server and short house advertisements.
  std::string settings(const std::string& topLevel = "") const {
    return topLevel + server.settings() +
           "[ads]\nhouse_rewarded_seconds = 3\nhouse_interstitial_seconds = 2\n";
  }
  // Steps until no loading dialog shows (a request has had its answer).
  void settle() {
    ok("step 2");
    ASSERT_TRUE(stepUntil([](const Json& s) { return s["loadingDialog"] == false; }));
    ok("step 2");
  }
  // GOOGLE on the open sign-in dialog, then the identity typed into the game's own dialog.
  void signInAs(const std::string& name, const std::string& email) {
    ok("click LogInGoogleBtn");
    ASSERT_TRUE(stepUntil([](const Json& s) { return s["localIdentityDialog"] == true; }));
    ok("click LocalNameField");
    ok("type " + name);
    ok("step 1");
    ok("click LocalEmailField");
    ok("type " + email);
    ok("step 1");
    ok("click LocalIdentityOkBtn");
    ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["isLoggedIn"] == 1; }))
        << state().dump();
  }
  // The width of the picture an image draws (0 when it draws none of its own).
  int pictureWidth(eng::Object* o) {
    if (!o) return 0;
    auto* image = o->getComponent<eng::ui::Image>();
    return image && image->texture ? image->texture->width() : 0;
  }
  // Into the nickname field the way a player does: tap it, clear it, type.
  void typeNickname(const std::string& text) {
    ok("click nickEditText");
    ok("step 1");
    ok("type " + std::string(40, '\b') + text);
    ok("step 1");
  }
  // An interstitial card between scenes: watched to its end and closed.
  void closeAnyAdvertisement() {
    ok("step 40");
    if (!state()["ad"].is_object()) return;
    ASSERT_TRUE(stepUntil([](const Json& s) { return s["ad"]["secondsLeft"] == 0; }));
    ASSERT_TRUE(stepUntilShown("AdCloseBtn"));
    ok("click AdCloseBtn");
    ok("step 2");
  }
  std::optional<nimbra::server::UserRecord> record(int id) { return server.storage().user(id); }
};

TEST_F(OnlineJourney, SignInPlayRenamePictureWheelAndSignOut) {
  // Another pilot already flies under the name this player will want.
  nimbra::server::NewUser other;
  other.loginMethod = UnitClass::LMETHOD_GOOGLE;
  other.mail = "skipper@example.org";
  other.nicknameCandidates = {"skipper"};
  other.rockets = "1_0";
  ASSERT_TRUE(server.storage().registerUser(other));

  // A computer where the game was played before: the first start is behind it.
  UserClass local;
  local.askToLogin = 1;
  local.astroNum = 44;
  local.highScore = 17;
  local.unlockedLvl = 6;
  start(settings(), local);
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["whatIsShowing"] == 0; }));

  // The profile screen's first visit asks to sign in; the local identity signs in.
  ok("click ProfileBtn");
  ASSERT_TRUE(stepUntilShown("logInParent"));
  ASSERT_NO_FATAL_FAILURE(signInAs("Ana Kovac", "ana@example.org"));
  settle();
  Json s = state();
  ASSERT_TRUE(s["errorDialog"].is_null()) << s.dump();
  EXPECT_EQ(s["user"]["askToLogin"], 2);
  EXPECT_EQ(s["user"]["astroNum"], 44) << "this computer's progress kept";
  const int id = s["user"]["id"].get<int>();
  ASSERT_GT(id, 0);
  ASSERT_TRUE(record(id));
  EXPECT_EQ(record(id)->mail, "ana@example.org");
  EXPECT_EQ(record(id)->unlockedLvl, 6);
  EXPECT_EQ(record(id)->astroNum, 44);
  const std::string firstNickname = s["user"]["nickname"].get<std::string>();
  ok("click menuProfileBtn");
  ok("step 2");
  EXPECT_EQ(get("nicknameTxt")["text"], firstNickname);

  // Back to the menu, then a level completed: the server's record follows.
  ok("click backBtn");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["scenes"] == Json::array({0}); }));
  ok("click PlayBtn");
  ASSERT_TRUE(stepUntilShown("LevelBtn2"));
  ok("click LevelBtn2");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["currentLevel"] == 6; }));
  ok("step 60");
  Player::instance->nextLevel();
  ASSERT_TRUE(stepUntil([&](const Json&) { return record(id) && record(id)->unlockedLvl == 7; }));
  EXPECT_EQ(state()["user"]["unlockedLvl"], 7);
  EXPECT_TRUE(state()["errorDialog"].is_null());
  // Back to the menu from the next level's pause menu.
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["currentLevel"] == 7; }));
  closeAnyAdvertisement();
  ok("step 60");
  ok("back");
  ASSERT_TRUE(stepUntilShown("MainMenuButton"));
  ok("click MainMenuButton");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["scenes"] == Json::array({0}); }));
  closeAnyAdvertisement();
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["loadingDialog"] == false; }));

  // The nickname: a name another pilot holds is refused, a new one goes in lower case.
  ok("click ProfileBtn");
  ASSERT_TRUE(stepUntilShown("giftsContent"));
  EXPECT_FALSE(shown("logInParent")) << "asked once only";
  ok("click menuProfileBtn");
  ok("click editBtn");
  ok("step 1");
  ASSERT_TRUE(shown("newNicknameParent"));
  // A blank is refused at once, with the hint under the field.
  typeNickname("Ana Kovac");
  ok("click NickSaveBtn");
  ok("step 2");
  EXPECT_EQ(get("descTxtNick")["active"], true);
  EXPECT_TRUE(shown("newNicknameParent"));
  typeNickname("Skipper");
  ok("click NickSaveBtn");
  settle();
  EXPECT_NE(errorText().find("Name taken"), std::string::npos) << state().dump();
  ok("click ErrorDialogOkBtn");
  ok("step 30");
  EXPECT_TRUE(state()["errorDialog"].is_null());
  EXPECT_EQ(get("nicknameTxt")["text"], firstNickname);
  EXPECT_EQ(record(id)->nickname, firstNickname);
  ok("click editBtn");
  ok("step 1");
  typeNickname("Ab.c_9");
  ok("click NickSaveBtn");
  settle();
  EXPECT_EQ(errorText(), "");
  EXPECT_EQ(get("nicknameTxt")["text"], "ab.c_9");
  EXPECT_EQ(state()["user"]["nickname"], "ab.c_9");
  EXPECT_EQ(record(id)->nickname, "ab.c_9");

  // A picture dropped on the window while the picture options are open.
  const auto picturePath = dir.path / "me.png";
  drivertest::writePng(picturePath, 64, 48, eng::Color{0.9f, 0.5f, 0.2f, 1});
  ok("click ProfImgBtn");
  ok("step 1");
  ASSERT_TRUE(shown("profOptionsParent2")) << "signed in without a picture";
  ok("click PicGalleryBtn2");
  ok("step 2");
  // No file chooser on this computer: the game says so, and a dropped file will do.
  EXPECT_EQ(errorText(), "No file chooser here:\ndrop a picture onto the window");
  ok("click ErrorDialogOkBtn");
  ok("step 30");
  ok("drop " + picturePath.string());
  ok("step 2");
  settle();
  ASSERT_EQ(errorText(), "");
  ASSERT_TRUE(stepUntil([&](const Json&) {
    // The 64 x 48 picture is shown cut to its middle square.
    return pictureWidth(game->world().findIncludingHidden("profImg")) == 48;
  }));
  EXPECT_NE(record(id)->customImg, "none");
  EXPECT_FALSE(record(id)->customImg.empty());
  EXPECT_EQ(record(id)->customImg, state()["user"]["customImg"]);
  eng::Object* menuFrame = game->world().findIncludingHidden("ProfileFrame");
  ASSERT_TRUE(menuFrame);
  EXPECT_TRUE(menuFrame->activeSelf()) << "the menu shows the new picture";
  EXPECT_EQ(get("ProfileFrame")["active"], false) << "the menu is hidden under the screen";
  EXPECT_EQ(pictureWidth(game->world().findIncludingHidden("ProfileImg")), 48);
  // Drawn inside the frame's round rim (centred 500 above the middle, 320 wide): the picture's
  // orange at the centre, the rim's own colour near its left edge.
  ok("step 30");
  const auto shot = dir.path / "profile.png";
  const Json taken = run("screenshot " + shot.string() + "\n").at(0);
  if (taken["ok"] == true) {
    const eng::Image picture = eng::loadImage(shot);
    ASSERT_EQ(picture.width, 1080);
    auto orange = [](eng::Color c) {
      return c.r > 0.8f && c.g > 0.35f && c.g < 0.65f && c.b < 0.35f;
    };
    EXPECT_TRUE(orange(picture.pixel(540, 460)));
    EXPECT_FALSE(orange(picture.pixel(540 - 150, 460))) << "the picture covers its frame";
    EXPECT_FALSE(orange(picture.pixel(540 - 95, 460 + 70))) << "round, not square";
  } else {
    ADD_FAILURE() << "no picture of the screen here: " << taken.dump();
  }

  // The leaderboard: both pilots, this one with the picture.
  ok("click leaderboardBtn");
  settle();
  eng::Object* list = game->world().findIncludingHidden("contentListUsers");
  ASSERT_TRUE(list);
  ASSERT_TRUE(stepUntil([&](const Json&) { return list->children().size() == 2; }));
  ok("step 10");
  bool seenSelf = false, seenOther = false;
  for (const auto& row : list->children()) {
    const std::string name = row->findChild("nicknameRowTxt")->getComponent<eng::ui::Text>()->text;
    eng::Object* picture = row->findChild("profImgRow");
    if (name == "ab.c_9") {
      seenSelf = true;
      EXPECT_EQ(row->findChild("highScoreRowTxt")->getComponent<eng::ui::Text>()->text, "17");
      ASSERT_TRUE(stepUntil([&](const Json&) { return pictureWidth(picture) == 48; }));
      EXPECT_TRUE(picture->activeInHierarchy());
    }
    if (name == "skipper") seenOther = true;
  }
  EXPECT_TRUE(seenSelf);
  EXPECT_TRUE(seenOther);

  // The wheel: the free spin, then the second one for a house advertisement.
  const auto& prizes = content::wheelPrizes();
  auto isPrize = [&](int n) { return std::find(prizes.begin(), prizes.end(), n) != prizes.end(); };
  ok("click giftsBtn");
  ok("step 2");
  EXPECT_EQ(get("statusDesc")["text"], "Tap to spin");
  int before = state()["user"]["astroNum"].get<int>();
  ok("click wheelBtn");
  ok("step 1");
  s = state();
  EXPECT_EQ(s["user"]["wheelStatus"], 1);
  const int firstPrize = s["user"]["astroNum"].get<int>() - before;
  EXPECT_TRUE(isPrize(firstPrize)) << firstPrize;
  ok("click wheelBtn");  // a tap while it turns does nothing
  ok("step 1");
  EXPECT_EQ(state()["user"]["astroNum"].get<int>(), before + firstPrize);
  ASSERT_TRUE(stepUntilShown("spinAgain"));
  EXPECT_EQ(get("astroNum")["active"], false);
  ASSERT_TRUE(stepUntil([&](const Json&) {
    return record(id)->astroNum == before + firstPrize && record(id)->wheelStatus == 1;
  }));
  before += firstPrize;
  ok("click spinAgain");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["ad"].is_object(); }));
  EXPECT_EQ(state()["ad"]["kind"], "rewarded");
  EXPECT_EQ(state()["user"]["wheelStatus"], 1) << "nothing before the card is watched";
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["ad"]["secondsLeft"] == 0; }));
  ASSERT_TRUE(stepUntilShown("AdCloseBtn"));
  ok("click AdCloseBtn");
  ok("step 2");
  s = state();
  EXPECT_TRUE(s["ad"].is_null());
  EXPECT_EQ(s["user"]["wheelStatus"], 2);
  const int secondPrize = s["user"]["astroNum"].get<int>() - before;
  EXPECT_TRUE(isPrize(secondPrize)) << secondPrize;
  ASSERT_TRUE(stepUntil([&](const Json&) {
    return get("statusDesc")["active"] == true &&
           get("statusDesc")["text"].get<std::string>().rfind("Available in\n", 0) == 0;
  }));
  EXPECT_FALSE(shown("spinAgain"));
  ASSERT_TRUE(stepUntil([&](const Json&) {
    return record(id)->astroNum == before + secondPrize && record(id)->wheelStatus == 2;
  }));

  // Signing out: a fresh record on this computer, not asked to sign in again.
  ok("click menuProfileBtn");
  ok("step 1");
  ok("click LogOutBtn");
  ok("step 1");
  ASSERT_TRUE(shown("logOutParent"));
  ok("click LogOutConfirmBtn");
  settle();
  s = state();
  EXPECT_TRUE(s["errorDialog"].is_null()) << s.dump();
  EXPECT_EQ(s["user"]["isLoggedIn"], 0);
  EXPECT_EQ(s["user"]["askToLogin"], 2);
  EXPECT_EQ(s["user"]["id"], UserClass{}.id);
  EXPECT_EQ(s["user"]["astroNum"], UserClass{}.astroNum);
  EXPECT_EQ(s["user"]["unlockedLvl"], UserClass{}.unlockedLvl);
  EXPECT_EQ(get("nicknameTxt")["text"], "Log in");
  EXPECT_FALSE(menuFrame->activeSelf()) << "the menu's picture goes with the account";
  EXPECT_EQ(record(id)->astroNum, before + secondPrize) << "the server keeps the account";
  // Out and in again: the screen does not ask, the wheel is this record's.
  ok("click backBtn");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["scenes"] == Json::array({0}); }));
  ok("click ProfileBtn");
  ASSERT_TRUE(stepUntilShown("giftsContent"));
  ok("step 5");
  EXPECT_FALSE(shown("logInParent"));
  EXPECT_EQ(get("statusDesc")["text"], "Tap to spin");
}

// A file dropped on the window reaches the profile screen whatever it shows: a player who is
// not signed in is offered the sign-in, and a second picture while one is on its way is refused.
TEST_F(OnlineJourney, DroppedPicturesNeedASignedInPlayerAndGoOneAtATime) {
  const auto picturePath = dir.path / "me.png";
  drivertest::writePng(picturePath, 40, 40, eng::Color{0.2f, 0.6f, 0.9f, 1});
  UserClass local;
  local.askToLogin = 2;
  local.unlockedLvl = 6;
  start(settings("platform = \"desktop\"\n"), local);
  ok("step 30");
  ok("click ProfileBtn");
  ASSERT_TRUE(stepUntilShown("giftsContent"));
  ok("drop " + picturePath.string());
  ok("step 30");
  Json s = state();
  EXPECT_TRUE(s["errorDialog"].is_null()) << s.dump();
  EXPECT_EQ(s["loadingDialog"], false);
  EXPECT_TRUE(shown("logInParent"));
  EXPECT_EQ(server.requestsTo("uploadNewProfImg.php"), 0);

  // Signed in: two files dropped one after the other make one upload. The server's database is
  // held meanwhile, so the first is surely still on its way when the second comes.
  ASSERT_NO_FATAL_FAILURE(signInAs("Desk Pilot", "desk@example.org"));
  settle();
  {
    const auto hold = server.holdWrites();
    ok("drop " + picturePath.string());
    ok("step 1");
    ok("drop " + picturePath.string());
    ok("step 10");
    EXPECT_EQ(state()["loadingDialog"], true) << "the first picture is on its way";
  }
  settle();
  EXPECT_EQ(errorText(), "");
  EXPECT_EQ(server.requestsTo("uploadNewProfImg.php"), 1);
  EXPECT_FALSE(state()["user"]["customImg"].get<std::string>().empty());
}

// On the desktop nothing asks on the first visit: the profile tab's LOG IN offers the sign-in,
// the identity in the settings signs in at once and the open screen follows.
TEST_F(OnlineJourney, OnTheDesktopTheProfileTabsLogInSignsInAndTheOpenScreenFollows) {
  UserClass u;
  u.askToLogin = 2;
  u.astroNum = 12;
  start(settings("platform = \"desktop\"\n") +
            "[signin]\nlocal_name = \"Desk Pilot\"\nlocal_email = \"desk@example.org\"\n",
        u);
  ok("click ProfileBtn");
  ok("step 10");
  ok("click menuProfileBtn");
  ok("step 2");
  EXPECT_EQ(get("nicknameTxt")["text"], "Log in");
  ok("click LogInBtn");
  ok("step 2");
  ok("click LogInGoogleBtn");
  ASSERT_TRUE(stepUntil([](const Json& s) { return s["user"]["isLoggedIn"] == 1; }));
  EXPECT_EQ(state()["localIdentityDialog"], false);
  EXPECT_EQ(state()["user"]["astroNum"], 12) << "the progress of this computer was kept";
  // The server's nickname for the player, on the screen that stayed open.
  const std::string given = state()["user"]["nickname"].get<std::string>();
  EXPECT_FALSE(given.empty());
  ASSERT_TRUE(stepUntil([&](const Json&) { return get("nicknameTxt")["text"] == given; }));
  EXPECT_EQ(get("editBtn")["active"], true);
  EXPECT_EQ(get("LogOutBtn")["active"], true);
}

}  // namespace
