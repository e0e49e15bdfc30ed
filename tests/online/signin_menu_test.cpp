// Signing in and out through the real menu, with scripted provider packages, against the
// reference server on 127.0.0.1: the provider answers, the server request that follows, the
// silent update, the sign-out and the menu picture.
#include <string>
#include <vector>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/ui/ui.h"
#include "game/core/menu_hooks.h"
#include "game/online/profile_manager.h"
#include "game/online/server_protocol.h"
#include "game/online/signin_platform.h"
#include "identity_provider.h"
#include "loopback_server.h"
#include "menu_server_fixture.h"
#include "platform/signin/desktop_signin.h"
#include "platform/signin/fake_signin.h"

namespace {

using M = MainMenuScript;
using signin::FakeOutcome;

// Puts fake Google and Facebook SDKs behind the real menu, so a test decides what a provider
// answers and then reads the outcome from four places: the fakes' call counters, the menu's user
// record, the reference server's storage and the recorded log.
class SignInMenu : public testnet::MenuWithServer {
 protected:
  // The sink goes in before open() builds a world, so lines logged while the menu starts are
  // recorded too.
  SignInMenu() {
    previousSink_ = eng::setLogSink(
        [this](eng::LogLevel, std::string_view line) { logLines_.emplace_back(line); });
  }
  // The sink writes into logLines_ through this. The destructor body runs before the members are
  // destroyed, so a line logged later in the teardown goes to the previous sink and not into a
  // dead vector.
  ~SignInMenu() override { eng::setLogSink(previousSink_); }

  // A player with progress on this device who has not signed in yet.
  static UserClass localPlayer() {
    // These values are compared after each flow: 57 and 9 have to reach the server, while
    // askToLogin and the two death counters have to survive its answer. mail stays unset, so an
    // address seen later came from the provider.
    UserClass u;
    u.askToLogin = 1;
    u.astroNum = 57;
    u.unlockedLvl = 9;
    u.diedOnWhatLvl = 9;
    u.numOfDeathOnLvl = 2;
    return u;
  }
  void open(const UserClass& user) {
    // GameState gets plain pointers to fakes that the fixture owns. The fakes outlast a world that
    // is reset, and their counters run on when a test opens another one, so such a test has to
    // compare with a count taken beforehand.
    start(user, [this](eng::World& w) {
      google_.attachTo(w);
      facebook_.attachTo(w);
      w.attachment<GameState>().googleSignIn = &google_;
      w.attachment<GameState>().facebookSdk = &facebook_;
    });
  }
  bool signedIn() { return menu().userMain.isLoggedIn == 1; }
  bool pictureFrameShown() {
    // The frame is the picture's parent object, so the parent is what is checked. A missing
    // profImg counts as not shown.
    return menu().profImg && menu().profImg->object().parent()->activeInHierarchy();
  }
  // The game's own diagnostic lines are written in developer builds only.
  bool logged(const std::string& text) {
    // A substring match over everything logged since the fixture was built; opening a second world
    // does not clear the list.
    for (const std::string& l : logLines_)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Waits for a provider flow to have ended: no loading dialog and nothing in flight.
  void settle() {
    // The first steps let a follow-up request get started; without them the wait could be met at
    // once, before anything is in flight. The wait's result is not checked here, so the caller's
    // own expectations have to catch a flow that never ends.
    steps(3);
    stepUntil([&] { return !loadingShown() && eng::Http::of(*world_).inFlight() == 0; });
    steps(2);
  }
  void signInWithGoogle() {
    // The login is called directly and not through a button, so the loading dialog is raised by
    // hand. Later checks that it is gone then show that the flow itself took it down.
    menu().setLoadingDialogActive(true);
    menu().loginWithGoogle();
    // A failed ASSERT leaves only this helper, and the calling test carries on with its next line.
    ASSERT_TRUE(stepUntil([&] { return signedIn(); }));
    settle();
  }

  signin::FakeGoogle google_;
  signin::FakeFacebook facebook_;
  std::vector<std::string> logLines_;
  eng::LogSink previousSink_;
};

TEST_F(SignInMenu, GoogleSignInKeepsTheProgressAndTheDeviceCounters) {
  open(localPlayer());
  // With no picture address, no picture download is mixed in with the sign-in's server request.
  google_.user.imageUrl = std::nullopt;
  signInWithGoogle();
  EXPECT_EQ(google_.configurationsUsed.back().webClientId, UnitClass::getGoogleSignInString());
  EXPECT_TRUE(google_.configurationsUsed.back().requestIdToken);
  EXPECT_TRUE(google_.configurationsUsed.back().requestEmail);
  EXPECT_TRUE(google_.debugLogging);
  const UserClass& u = menu().userMain;
  EXPECT_GT(u.id, 0);
  EXPECT_EQ(u.loginMethod, UnitClass::LMETHOD_GOOGLE);
  EXPECT_EQ(u.mail, "ana@example.org");
  EXPECT_EQ(u.astroNum, 57);
  EXPECT_EQ(u.unlockedLvl, 9);
  // The server knows nothing of these; the device's values stay.
  EXPECT_EQ(u.askToLogin, 1);
  EXPECT_EQ(u.diedOnWhatLvl, 9);
  EXPECT_EQ(u.numOfDeathOnLvl, 2);
  EXPECT_FALSE(errorShown());
  EXPECT_FALSE(loadingShown());
  // The saved text equals the whole record in memory, so the id and mail gained by signing in
  // would also survive a restart.
  EXPECT_EQ(prefs_->getString(PrefsX::playerPrefKey), u.toUserString());
  auto stored = storage_->user(u.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->astroNum, 57);
  if (UnitClass::isDev) {
    EXPECT_TRUE(logged("signInComplete provider: 1 changed: True"));
  }
}

TEST_F(SignInMenu, GoogleCancelOrFailureHidesTheLoadingDialogAndSignsThePluginOut) {
  for (FakeOutcome outcome : {FakeOutcome::Cancel, FakeOutcome::Failure, FakeOutcome::Offline}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    open(localPlayer());
    google_.outcome = outcome;
    // google_ lives through all three rounds while the world is new in each, so the count is
    // relative: 0 to 1, then 1 to 2, then 2 to 3.
    const int signOuts = google_.signOutCalls;
    menu().setLoadingDialogActive(true);
    menu().loginWithGoogle();
    steps(4);
    EXPECT_FALSE(loadingShown());
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(google_.signOutCalls, signOuts + 1);
    // Comparing the full text of the record shows that no field changed, not even the mail.
    EXPECT_EQ(menu().userMain.toUserString(), localPlayer().toUserString());
    world_.reset();
  }
}

TEST_F(SignInMenu, FacebookWithoutEmailPermissionAsksForItAndStaysSignedOut) {
  open(localPlayer());
  facebook_.profile.erase("email");
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  // A fixed number of steps, since there is no signed-in state to wait for: the SDK start, the
  // login and the profile query each get time to answer in turn.
  steps(8);
  EXPECT_EQ(facebook_.initCalls, 1);
  ASSERT_EQ(facebook_.permissionsAsked.size(), 1u);
  EXPECT_EQ(facebook_.permissionsAsked[0], (std::vector<std::string>{"public_profile", "email"}));
  EXPECT_EQ(facebook_.queries, (std::vector<std::string>{"/me?fields=name,email"}));
  ASSERT_TRUE(errorShown());
  EXPECT_EQ(menu().errorMsg->text, "Please enable Email address to log in");
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(menu().userMain.isLoggedIn, 0);
  // The picture address is kept, without the token.
  EXPECT_EQ(menu().userMain.profileImg,
            "https://graph.example.test/1234567890/picture?height=300&width=300");
  for (const std::string& l : logLines_) EXPECT_EQ(l.find(facebook_.token), std::string::npos);
}

TEST_F(SignInMenu, FacebookProfileWithoutNameOrRefusedLoginEndsWithoutSigningIn) {
  open(localPlayer());
  facebook_.profile.erase("name");
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  steps(8);
  ASSERT_TRUE(errorShown());
  EXPECT_EQ(menu().errorMsg->text, "Something went wrong\nTry again later");
  // The address that came with the nameless profile stays in the record although isLoggedIn is 0,
  // so a filled mail field does not by itself mean a signed-in player.
  EXPECT_EQ(menu().userMain.mail, "ana@example.org");
  EXPECT_EQ(menu().userMain.isLoggedIn, 0);

  // A second try: the SDK is up now, so the app's activation is reported; the user cancels.
  menu().turnOffErrorMsgDialog();
  facebook_.login = FakeOutcome::Cancel;
  // The first try got through the provider's login and failed only on the profile. Logging the
  // fake out makes the second try ask for a login again, which is where the cancel is met.
  facebook_.logOut();
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  steps(6);
  EXPECT_EQ(facebook_.initCalls, 1);
  EXPECT_EQ(facebook_.activateCalls, 1);
  EXPECT_FALSE(loadingShown());
  EXPECT_FALSE(errorShown());
  if (UnitClass::isDev) {
    EXPECT_TRUE(logged("User cancelled login"));
  }
}

TEST_F(SignInMenu, FacebookSignInThenThePictureDownloadCarriesTheTokenOnlyToTheGraph) {
  testnet::LoopbackServer graph;
  // The picture address is built from graphBase, so it has to be set before the login. The 404
  // below lets the sign-in succeed while its picture fails.
  facebook_.graphBase = graph.base();
  graph.answer("/1234567890/picture", {404, "no picture"});
  open(localPlayer());
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  ASSERT_TRUE(stepUntil([&] { return signedIn(); }));
  // signedIn() can turn true while the picture request is still under way, so the requests are
  // read only after the flow has settled.
  settle();
  EXPECT_EQ(menu().userMain.loginMethod, UnitClass::LMETHOD_FACEBOOK);
  EXPECT_EQ(menu().userMain.nickname.empty(), false);
  // The picture request went to the Graph with the token; the record never holds it.
  const auto got = graph.received();
  // Exactly one request also means that the 404 was not followed by a retry.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].query.find("access_token=fake-facebook-token"), std::string::npos);
  EXPECT_EQ(menu().userMain.profileImg.find("access_token"), std::string::npos);
  EXPECT_EQ(prefs_->getString(PrefsX::playerPrefKey).find(facebook_.token), std::string::npos);
  if (UnitClass::isDev) {
    EXPECT_TRUE(logged("tagTESTTTT error: "));
  }
  EXPECT_FALSE(pictureFrameShown());
  for (const std::string& l : logLines_) EXPECT_EQ(l.find(facebook_.token), std::string::npos);
}

TEST_F(SignInMenu, SigningInOfflineShowsTheConnectionMessageAndSignsTheProviderOut) {
  open(localPlayer());
  menu().isOnline = false;
  eng::setReachabilityOverride(eng::NetworkReachability::NotReachable);
  // The fake provider still answers although the menu is offline, so the flow gets past the
  // provider and stops at the server request. That is why there is a provider login to undo.
  menu().loginWithGoogle();
  steps(4);
  ASSERT_TRUE(errorShown());
  EXPECT_EQ(menu().errorMsg->text, M::DEFAULT_ERROR_TEXT);
  EXPECT_EQ(google_.signOutCalls, 1);
  EXPECT_EQ(google_.disconnectCalls, 1);
  // What the provider said stays in the record, not signed in.
  EXPECT_EQ(menu().userMain.mail, "ana@example.org");
  EXPECT_EQ(menu().userMain.isLoggedIn, 0);

  menu().turnOffErrorMsgDialog();
  menu().loginWithFacebook();
  steps(8);
  EXPECT_TRUE(errorShown());
  EXPECT_EQ(facebook_.logOutCalls, 1);
  EXPECT_FALSE(facebook_.isLoggedIn());
  // The sign-in was turned down before any request was sent, not after one had failed.
  EXPECT_EQ(eng::Http::of(*world_).inFlight(), 0u);
}

TEST_F(SignInMenu, ASilentUpdateReachesTheServerAndItsFailureShowsNothing) {
  open(localPlayer());
  signInWithGoogle();
  const int id = menu().userMain.id;
  // What a completed level does: new progress, saved with the server update asked for.
  menu().userMain.addAstroNum(3);
  // Together with the call above this makes 57 + 3 = 60 and level 10 the values the server has to
  // end up with.
  menu().userMain.unlockedLvl = 10;
  menu().userMain.saveToPref(true);
  ASSERT_TRUE(stepUntil([&] {
    auto s = storage_->user(id);
    return s && s->unlockedLvl == 10;
  }));
  EXPECT_EQ(storage_->user(id)->astroNum, 60);
  settle();
  EXPECT_FALSE(errorShown());
  EXPECT_FALSE(loadingShown());

  stopServer();
  menu().userMain.unlockedLvl = 11;
  menu().userMain.saveToPref(true);
  // The request is already in flight when saveToPref() returns, even with the server stopped. The
  // failure arrives only during the steps that follow.
  EXPECT_EQ(eng::Http::of(*world_).inFlight(), 1u);
  settle();
  EXPECT_FALSE(errorShown());
  EXPECT_FALSE(loadingShown());
  // A failed update does not roll the device back: it keeps level 11 while the server's record is
  // still at 10.
  EXPECT_EQ(menu().userMain.unlockedLvl, 11);
  EXPECT_TRUE(signedIn());

  // Offline, nothing is even tried.
  menu().isOnline = false;
  menu().updateDB(online::PURPOSE_SILENT_UPDATE);
  // settle() has drained the earlier request, so zero here means that updateDB() started none.
  EXPECT_EQ(eng::Http::of(*world_).inFlight(), 0u);
}

TEST_F(SignInMenu, SigningOutOfflineKeepsTheUserAndOnlineGivesAFreshRecordThatAsksNoMore) {
  open(localPlayer());
  signInWithGoogle();
  int profileRefreshes = 0, wheelRefreshes = 0;
  MenuHooks::refreshProfile = [&] { ++profileRefreshes; };
  MenuHooks::refreshWheel = [&] { ++wheelRefreshes; };
  // Taken before the refused sign-out, to show that being offline leaves the record unchanged in
  // every field.
  const std::string signedInRecord = menu().userMain.toUserString();

  menu().isOnline = false;
  menu().setLoadingDialogActive(true);
  menu().updateDB(online::PURPOSE_SIGN_OUT);
  EXPECT_TRUE(errorShown());
  EXPECT_EQ(menu().errorMsg->text, M::DEFAULT_ERROR_TEXT);
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(menu().userMain.toUserString(), signedInRecord);

  menu().turnOffErrorMsgDialog();
  menu().isOnline = true;
  // Brings up the picture frame without a download, so that finding it hidden after the sign-out
  // proves that the sign-out hid it.
  menu().setProfImgMainMenu(nullptr, nullptr);
  ASSERT_TRUE(pictureFrameShown());
  const int googleOuts = google_.signOutCalls;
  menu().updateDB(online::PURPOSE_SIGN_OUT);
  ASSERT_TRUE(stepUntil([&] { return !signedIn(); }));
  EXPECT_FALSE(errorShown());
  EXPECT_EQ(menu().userMain.askToLogin, 2);
  EXPECT_EQ(menu().userMain.astroNum, 0);
  EXPECT_FALSE(pictureFrameShown());
  EXPECT_EQ(google_.signOutCalls, googleOuts + 1);
  EXPECT_EQ(google_.disconnectCalls, 1);
  EXPECT_EQ(profileRefreshes, 1);
  EXPECT_EQ(wheelRefreshes, 1);
  // Read back from the preferences: the fresh record was saved and not only put in the menu, which
  // the restart below depends on.
  EXPECT_EQ(UserClass::loadFromPref().askToLogin, 2);
  // The hooks are static and capture this test's counters by reference, so they have to be cleared
  // before the counters go out of scope.
  MenuHooks::refreshProfile = nullptr;
  MenuHooks::refreshWheel = nullptr;

  // A later start goes neither the first-run way nor asks to sign in.
  world_.reset();
  start(UserClass::loadFromPref());
  steps(3);
  EXPECT_EQ(world_->sceneByBuildIndex(M::allLvlsIndex), nullptr);
  EXPECT_FALSE(menu().startGameImg->activeInHierarchy());
}

// Signing out on the profile screen leaves no Facebook login behind: no token lingers, and the
// next sign-in goes through the provider again.
TEST_F(SignInMenu, SigningOutOnTheProfileScreenLogsOutOfFacebookToo) {
  // The provider's picture is asked of a stand-in on this computer.
  testnet::LoopbackServer graph;
  facebook_.graphBase = graph.base();
  graph.answer("/1234567890/picture", {404, "no picture"});
  open(localPlayer());
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  ASSERT_TRUE(stepUntil([&] { return signedIn(); }));
  settle();
  ASSERT_TRUE(facebook_.isLoggedIn());
  // Clicks objects by name through the UI, so the profile screen's own buttons and its
  // confirmation lead to the sign-out, where the test above calls updateDB() itself.
  auto click = [&](const char* name) {
    const eng::ui::UiResult r = eng::ui::click(*world_, name);
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
  };
  click("ProfileBtn");
  // instance can be null until the profile screen is up, so it is tested before started() is
  // called on it.
  ASSERT_TRUE(stepUntil(
      [&] { return ProfileManager::instance && ProfileManager::instance->started(); }, 60));
  steps(2);
  click("menuProfileBtn");
  steps(1);
  click("LogOutBtn");
  steps(1);
  click("LogOutConfirmBtn");
  ASSERT_TRUE(stepUntil([&] { return !signedIn(); }));
  settle();
  EXPECT_FALSE(errorShown());
  EXPECT_FALSE(facebook_.isLoggedIn());
  EXPECT_FALSE(facebook_.currentAccessToken());
  EXPECT_EQ(facebook_.logOutCalls, 1);

  // Signing in again asks the provider for the login once more.
  const std::size_t asked = facebook_.permissionsAsked.size();
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  ASSERT_TRUE(stepUntil([&] { return signedIn(); }));
  EXPECT_EQ(facebook_.permissionsAsked.size(), asked + 1);
}

TEST_F(SignInMenu, TheMenuPictureComesWithTheSignInButNotOnAReturnWhileOffline) {
  testnet::LoopbackServer pictures;
  std::string png;
  {
    // Wider than high on purpose: the middle square of 4 by 2 is 2 by 2, one column cut from each
    // side, so a width of 2 proves the cut.
    eng::Image img(4, 2);
    auto bytes = eng::encodePng(img);
    png.assign(bytes.begin(), bytes.end());
  }
  pictures.answer("/ana.png", {200, png, "image/png"});
  google_.user.imageUrl = pictures.base() + "/ana.png";
  open(localPlayer());
  signInWithGoogle();
  ASSERT_TRUE(stepUntil([&] { return menu().mainImgLoaded; }));
  EXPECT_TRUE(pictureFrameShown());
  ASSERT_TRUE(menu().profImg->texture);
  EXPECT_EQ(menu().profImg->texture->width(), 2) << "cut to its middle square";
  EXPECT_EQ(pictures.received().size(), 1u);

  // A return to the menu with the picture there, or offline, downloads nothing.
  menu().confProfImg(false);
  // The unforced call above was held back by the picture being there. With this flag cleared,
  // being offline is the only thing left to stop loadMainMenu() from downloading, and the single
  // check below covers both cases.
  menu().mainImgLoaded = false;
  menu().isOnline = false;
  menu().loadMainMenu(M::allLvlsIndex, false);
  EXPECT_EQ(eng::Http::of(*world_).inFlight(), 0u);
  // A forced load does not look at the flag.
  menu().confProfImg(true);
  // isOnline is still false here, yet the request starts. It reaches the local server, which
  // raises the count from 1 to 2.
  EXPECT_EQ(eng::Http::of(*world_).inFlight(), 1u);
  ASSERT_TRUE(stepUntil([&] { return menu().mainImgLoaded; }));
  EXPECT_EQ(pictures.received().size(), 2u);
}

TEST_F(SignInMenu, AStoredSignedInRecordLoadsItsPictureAtStart) {
  testnet::LoopbackServer pictures;
  pictures.answer("/p.png", {404, "gone"});
  UserClass u = localPlayer();
  // The signed-in state is written by hand, so the picture request can come only from the start of
  // the menu and not from a sign-in.
  u.isLoggedIn = 1;
  u.id = 5;
  u.profileImg = pictures.base() + "/p.png";
  open(u);
  ASSERT_TRUE(stepUntil([&] { return pictures.received().size() == 1; }));
  // The server has seen the request, but the menu may not have handled the 404 yet. Without this
  // wait the checks below could pass simply because nothing had arrived.
  settle();
  EXPECT_FALSE(menu().mainImgLoaded);
  EXPECT_FALSE(pictureFrameShown());
  if (UnitClass::isDev) {
    EXPECT_TRUE(logged("tagTESTTTT error: "));
  }
}

// On the phone and on the desktop alike, a player signed in on an earlier run sees their picture
// on the menu at once, not only after coming back from another screen.
TEST_F(SignInMenu, AStoredSignedInRecordShowsItsPictureAtStartOnEveryPlatform) {
  testnet::LoopbackServer pictures;
  const std::vector<std::uint8_t> bytes =
      eng::encodePng(eng::Image(40, 30, eng::Color{0.9f, 0.4f, 0.1f, 1}));
  pictures.answer("/p.png", {200, std::string(bytes.begin(), bytes.end()), "image/png"});
  for (const char* platform : {"android", "desktop"}) {
    SCOPED_TRACE(platform);
    DeploymentSettings s;
    s.platform = platform;
    // applySettings() takes a whole settings object, so the test server's address is carried over;
    // a default one would put another value in its place.
    s.urlServer = UnitClass::urlServer;
    UnitClass::applySettings(s);
    UserClass u = localPlayer();
    // The value a sign-out also leaves behind, with which a start stays on the main menu and does
    // not ask to sign in.
    u.askToLogin = 2;
    u.isLoggedIn = 1;
    u.id = 5;
    u.profileImg = pictures.base() + "/p.png";
    open(u);
    ASSERT_TRUE(stepUntil([&] { return menu().mainImgLoaded; }));
    EXPECT_TRUE(pictureFrameShown());
    EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
    world_.reset();
  }
  // One download for each platform: resetting the world drops the loaded picture, so the second
  // round has to fetch it for itself.
  EXPECT_EQ(pictures.received().size(), 2u);
  // The settings are static and outlive this test, so the platform is put back to its default
  // while the server address is kept.
  DeploymentSettings defaults;
  defaults.urlServer = UnitClass::urlServer;
  UnitClass::applySettings(defaults);
}

TEST_F(SignInMenu, TheFacebookScreenCoveringTheGameStopsGameTime) {
  open(localPlayer());
  menu().loginWithFacebook();
  steps(3);
  facebook_.coverGame(true);
  steps(2);
  EXPECT_EQ(world_->timeScale(), 0);
  // The way back matters as much as the stop: if the scale stayed at 0, the game would be frozen
  // after the player returns from the login.
  facebook_.coverGame(false);
  steps(2);
  EXPECT_EQ(world_->timeScale(), 1);
}

// The desktop's own Facebook login, the provider played by a stand-in on 127.0.0.1 and the
// browser by the test: the menu signs the player in to the reference server.
TEST_F(SignInMenu, FacebookThroughTheBrowserSignsInToTheServer) {
  testnet::IdentityProvider idp;
  idp.profileJson = R"({"id":"1029384756","name":"Ana Kovac","email":"ana@example.org"})";
  testnet::Browser browser;
  std::unique_ptr<signin::DesktopFacebook> facebook;
  // Calls start() and not open(), because the fake must not be installed here. The desktop class
  // needs the world in its constructor, so it can be made only inside this callback.
  start(localPlayer(), [&](eng::World& w) {
    facebook =
        std::make_unique<signin::DesktopFacebook>(w, idp.client("/graph/me?fields=id,name,email"),
                                                  idp.base() + "/graph", nullptr, browser.opener());
    w.attachment<GameState>().facebookSdk = facebook.get();
  });
  menu().setLoadingDialogActive(true);
  menu().loginWithFacebook();
  // Waits for either ending, so a failed login stops the wait and the next line prints the menu's
  // message.
  ASSERT_TRUE(stepUntil([&] { return signedIn() || errorShown(); }));
  ASSERT_FALSE(errorShown()) << menu().errorMsg->text;
  ASSERT_TRUE(stepUntil([&] { return idp.pictureTokens().size() == 1; }));
  settle();
  const UserClass& u = menu().userMain;
  EXPECT_EQ(u.loginMethod, UnitClass::LMETHOD_FACEBOOK);
  EXPECT_EQ(u.mail, "ana@example.org");
  EXPECT_EQ(u.astroNum, 57);
  // Built from the graph base and the profile's id, 1029384756, and stored without the token that
  // the download itself carries.
  EXPECT_EQ(u.profileImg, idp.base() + "/graph/1029384756/picture?height=300&width=300");
  auto stored = storage_->user(u.id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->mail, "ana@example.org");
  EXPECT_EQ(stored->profileImg.find("access_token"), std::string::npos);
  // Only the provider's own picture address got the token.
  EXPECT_EQ(idp.pictureTokens()[0], "AT-very-secret");
  // The client was set up with id,name,email, but the last profile request carries the menu's own
  // query, the same fields the fake records in the tests above.
  EXPECT_EQ(idp.profilePaths().back(), "/graph/me?fields=name,email");
  EXPECT_FALSE(pictureFrameShown());
  for (const std::string& l : logLines_) EXPECT_EQ(l.find("AT-very-secret"), std::string::npos);
  world_.reset();
}

}  // namespace
