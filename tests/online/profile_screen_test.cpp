// The profile screen as the player gets it (menu, profile button, scene 1) against the reference
// server on 127.0.0.1: the nickname change, the picture (picked, uploaded, removed), the first
// visit on the phone, sharing and the leaderboard.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "content/letters/raster.h"
#include "content/scenes.h"
#include "engine/audio_mixer.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"
#include "engine/world.h"
#include "game/core/base64.h"
#include "game/core/prefs_x.h"
#include "game/menu/main_menu_script.h"
#include "game/online/profile_manager.h"
#include "game/online/server_requests.h"
#include "loopback_server.h"
#include "menu_server_fixture.h"
#include "platform/gallery/fake_gallery.h"
#include "platform/share/share_sheet.h"
#include "scoped_env.h"

namespace {

using M = MainMenuScript;
using P = ProfileManager;

// Drives the real menu and profile scenes by clicks and typed text, with a live server behind them
// and fakes for the gallery and the share sheet. A test picks a platform with setPlatform(), opens
// the menu with start(), may sign the player in with signIn(), and then opens the profile. The
// order matters, since each step builds on what the one before left in the preferences, the world
// or the player's record. Outcomes are read from the scene's objects, from the record in the menu
// and from the server's count of requests per endpoint.
std::vector<std::uint8_t> pngBytes(int w, int h) {
  return eng::encodePng(eng::Image(w, h, eng::Color{0.2f, 0.6f, 0.9f, 1}));
}

// Holds what a profile test needs around the world: server, preferences, mixer, scripted input and
// the platform fakes. Much of it is installed through process-wide settings, so the constructor
// and the destructor have to mirror each other.
class ProfileScreen : public ::testing::Test {
 protected:
  ProfileScreen() {
    eng::Prefs::setCurrent(prefs_.get());
    previousMixer_ = eng::AudioMixer::setCurrent(mixer_);
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    UnitClass::urlServer = server_.base() + "/android/kesh/";
    UnitClass::urlServerImages = server_.base() + "/images/users/kesh/";
  }
  ~ProfileScreen() override {
    // The world ends first, while the preferences, the mixer and the addresses its objects may use
    // are still in place.
    world_.reset();
    // Default settings undo the platform from setPlatform() as well as the two server addresses.
    UnitClass::applySettings(DeploymentSettings{});
    eng::setReachabilityOverride(std::nullopt);
    eng::AudioMixer::setCurrent(previousMixer_);
    eng::Prefs::setCurrent(nullptr);
  }

  // Settings are applied as a whole, so the current addresses are copied in; otherwise the
  // defaults would replace those of the test's server.
  void setPlatform(const std::string& platform) {
    DeploymentSettings s;
    s.platform = platform;
    s.urlServer = UnitClass::urlServer;
    s.urlServerImages = UnitClass::urlServerImages;
    UnitClass::applySettings(s);
  }

  // A returning player (the first start is behind them) of this record.
  void start(UserClass user) {
    // Stored before the world exists, because the menu takes its player from the preferences when
    // it loads. A test may call start() again for a second pass with a new world.
    prefs_->setString(PrefsX::playerPrefKey, user.toUserString());
    world_ = std::make_unique<eng::World>();
    input_ = std::make_shared<eng::ScriptedInput>();
    world_->input().setBackend(input_);
    GameState& state = world_->attachment<GameState>();
    // The game gets plain pointers to the fakes here, before the scenes are loaded and can ask for
    // them.
    state.gallery = &gallery_;
    state.shareSheet = &share_;
    content::registerScenes(*world_);
    world_->loadSceneAsync(content::FIRST_SCENE);
    frames(2);
    ASSERT_TRUE(M::instance);
  }

  // Signs the stored player in on the server, as the sign-in's reply would.
  void signIn(const std::string& mail, const std::string& nickname) {
    // Changes the live record and runs the real request, so the player also exists in the server's
    // database. The menu must be open already. A failed assertion here ends just this helper, not
    // the test that called it.
    menu().userMain.loginMethod = UnitClass::LMETHOD_GOOGLE;
    menu().userMain.mail = mail;
    menu().userMain.nickname = nickname;
    run(online::signInUserSet(online::PURPOSE_SIGN_IN));
    ASSERT_EQ(menu().userMain.isLoggedIn, 1);
  }

  void openProfile() {
    click("ProfileBtn");
    // The scene loads over several frames; both the instance and the end of its start are awaited,
    // for at most 30 frames.
    for (int i = 0; i < 30 && !(P::instance && P::instance->started()); ++i) frames(1);
    ASSERT_TRUE(P::instance);
    frames(1);
  }

  void frames(int n) {
    // A fixed step makes frame counts mean game time: 150 frames are 2.5 seconds, whatever the
    // machine's speed.
    for (int i = 0; i < n; ++i) world_->step(1.0 / 60.0);
  }
  // Frames until no request is in flight (the server answers on its own threads).
  void settle() {
    for (int i = 0; i < 3000; ++i) {
      frames(1);
      if (eng::Http::of(*world_).inFlight() == 0 && !loadingShown()) {
        // One quiet moment is not enough: handling a reply may start another request. Two more
        // frames give it the chance, and the loop goes on if something is in flight again.
        frames(2);
        if (eng::Http::of(*world_).inFlight() == 0) return;
      }
      // The server's threads need real time, which stepping frames alone does not give them. 3000
      // rounds allow at least 6 seconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    FAIL() << "requests never ended";
  }
  void run(eng::Routine routine) {
    const eng::RoutineHandle h = menu().startRoutine(std::move(routine));
    // The routine belongs to the menu, so it moves on just while the world is stepped.
    for (int i = 0; i < 3000 && menu().isRunning(h); ++i) {
      frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(menu().isRunning(h));
  }
  void click(const char* name) {
    auto r = eng::ui::click(*world_, name);
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
  }
  void type(const std::string& text) {
    auto r = eng::ui::type(*world_, text);
    ASSERT_TRUE(r.ok) << r.error;
  }
  bool shown(const char* name) {
    // The look-up includes hidden objects, so "hidden" and "missing" stay apart: a missing one is
    // reported as a failure and counts as not shown.
    eng::Object* o = world_->findIncludingHidden(name);
    EXPECT_NE(o, nullptr) << name;
    return o && o->activeInHierarchy();
  }
  // For the menu's objects, whose canvas is hidden while the profile shows.
  bool activeSelf(const char* name) {
    // Reads the object's own switch, not that of its parents. shown() would say false for these
    // objects even when the menu has them switched on.
    eng::Object* o = world_->findIncludingHidden(name);
    EXPECT_NE(o, nullptr) << name;
    return o && o->activeSelf();
  }
  bool errorShown() { return menu().errorMsgDialog->activeInHierarchy(); }
  bool loadingShown() { return menu().loadingDialog->activeInHierarchy(); }
  bool errorClickPlaying() {
    return menu().audioComponentArray.at(M::SOUND_TYPE_BTN_CLICK_ERROR)->isPlaying();
  }
  void stopErrorClick() { menu().audioComponentArray.at(M::SOUND_TYPE_BTN_CLICK_ERROR)->stop(); }
  // Puts `text` into the nickname field the way a player does: tap it, clear it, type.
  void typeNickname(const std::string& text) {
    click("nickEditText");
    frames(1);
    // Forty backspaces clear the old text, so a name longer than that would leave a rest in the
    // field.
    type(std::string(40, '\b') + text);
    frames(1);
  }

  M& menu() { return *M::instance; }
  P& profile() { return *P::instance; }

  // Declared first and so destroyed last: the server is still there while the other members end.
  testnet::ReferenceServer server_;
  std::unique_ptr<eng::Prefs> prefs_ = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> mixer_ = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer_;
  std::unique_ptr<eng::World> world_;
  // Shared with the world's input, so a test can press the back button after the world has taken
  // it.
  std::shared_ptr<eng::ScriptedInput> input_;
  // The fakes are declared after world_ and would be destroyed before it. The destructor's
  // explicit reset of world_ keeps the game's pointers to them from outliving them.
  gallery::FakeGallery gallery_;
  share::FakeShare share_;
};

// With askToLogin at 2 the sign-in question is already behind the player; 1 is a player who has
// yet to be asked on the phone.
UserClass returning(int askToLogin = 2) {
  UserClass u;
  u.askToLogin = askToLogin;
  u.astroNum = 30;
  u.highScore = 12;
  return u;
}

TEST_F(ProfileScreen, NicknamesAreCheckedThenSentInLowerCase) {
  setPlatform("desktop");
  start(returning());
  signIn("pilot@example.rs", "pilot");
  openProfile();
  click("menuProfileBtn");
  frames(1);
  EXPECT_EQ(profile().nicknameTxt->text, "pilot");
  click("editBtn");
  frames(1);
  ASSERT_TRUE(shown("newNicknameParent"));
  // The dialog opens with the present name, which is why typeNickname() clears the field first.
  EXPECT_EQ(profile().nickEditText->text(), "pilot");
  EXPECT_FALSE(shown("descTxtNick"));

  // Refused: the hint, the error click, the dialog stays and nothing is sent.
  for (const char* bad : {"", "ab c",
                          "\xC4\x8D"
                          "ika",
                          "ab-c", " "}) {
    // A click still sounding from the previous name would satisfy the check below, so it is
    // silenced before each try.
    stopErrorClick();
    typeNickname(bad);
    click("NickSaveBtn");
    frames(1);
    EXPECT_TRUE(shown("descTxtNick")) << bad;
    EXPECT_TRUE(errorClickPlaying()) << bad;
    EXPECT_TRUE(shown("newNicknameParent")) << bad;
  }
  // Counted once after the loop: none of the five names may have reached the server.
  EXPECT_EQ(server_.requestsTo("updateNickname.php"), 0);

  // Has each kind of character the names may use: both cases, a dot, a digit and an underscore. It
  // must arrive as "ab.c_9".
  typeNickname("Ab.c_9");
  click("NickSaveBtn");
  EXPECT_FALSE(shown("newNicknameParent"));
  EXPECT_FALSE(shown("descTxtNick"));
  EXPECT_TRUE(loadingShown());
  // A second save while the first is on its way is refused with the error click only.
  stopErrorClick();
  // Called directly, since the dialog with the save button has already closed.
  profile().clickSaveNewNickname();
  EXPECT_TRUE(errorClickPlaying());
  EXPECT_FALSE(shown("descTxtNick"));
  EXPECT_EQ(profile().nicknameTxt->text, "pilot") << "changes only when the server confirms";
  settle();
  EXPECT_FALSE(errorShown()) << menu().errorMsg->text;
  // One request for two saves: the second was turned away before it got to the network.
  EXPECT_EQ(server_.requestsTo("updateNickname.php"), 1);
  EXPECT_EQ(menu().userMain.nickname, "ab.c_9");
  EXPECT_EQ(profile().nicknameTxt->text, "ab.c_9");
  // Open again once the answer is in; otherwise the next change would be refused as the second
  // save was.
  EXPECT_TRUE(profile().enableChangeNick);
}

// Leaving the screen while its request is on its way must not leave the loading dialog up.
TEST_F(ProfileScreen, LeavingWhileANicknameIsOnItsWayTakesTheLoadingDialogAway) {
  setPlatform("desktop");
  start(returning());
  // The sign-in goes to the reference server, so it has to come before the address is switched to
  // one that is set up to answer just the nickname request.
  signIn("pilot@example.rs", "pilot");
  testnet::LoopbackServer held;
  // The answer is held back until release(), so the request is sure to be still on its way when
  // the player leaves.
  held.answer("/android/kesh/updateNickname.php",
              {200, R"({"success":1})", "application/json", false, true});
  const std::string saved = UnitClass::urlServer;
  UnitClass::urlServer = held.base() + "/android/kesh/";
  openProfile();
  click("menuProfileBtn");
  click("editBtn");
  frames(1);
  typeNickname("captain");
  click("NickSaveBtn");
  frames(3);
  ASSERT_TRUE(loadingShown());
  // Back is pressed with the loading dialog up; the frames after it cover the unloading of the
  // profile scene.
  input_->pressBack();
  frames(10);
  EXPECT_FALSE(world_->sceneByBuildIndex(M::profileIndex));
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
  UnitClass::urlServer = saved;
  // Lets the waiting answer go before `held` ends with the test.
  held.release();
}

TEST_F(ProfileScreen, ATakenNameIsRefusedByTheServer) {
  setPlatform("desktop");
  start(returning());
  signIn("first@example.rs", "skipper");
  const UserClass first = menu().userMain;
  // A fresh record makes the next sign-in a second player; the first one and the name "skipper"
  // stay on the server.
  menu().userMain = returning();
  signIn("second@example.rs", "second");
  openProfile();
  click("menuProfileBtn");
  click("editBtn");
  frames(1);
  // Differs from the taken name in its capital alone, so the clash is found on the lower-case
  // form.
  typeNickname("Skipper");
  click("NickSaveBtn");
  settle();
  ASSERT_TRUE(errorShown());
  EXPECT_EQ(menu().errorMsg->text, "Name taken") << "the server's words, without its quotes";
  EXPECT_EQ(menu().userMain.nickname, "second");
  EXPECT_EQ(profile().nicknameTxt->text, "second");
  // A refusal has to end the attempt just as a success does, or the player could not try another
  // name.
  EXPECT_TRUE(profile().enableChangeNick);
  (void)first;
}

TEST_F(ProfileScreen, APictureTapOpensTheRightDialog) {
  setPlatform("desktop");
  start(returning());
  openProfile();
  click("menuProfileBtn");
  frames(1);
  EXPECT_EQ(profile().nicknameTxt->text, "Log in");
  EXPECT_TRUE(shown("descTxt"));
  EXPECT_FALSE(shown("editBtn"));
  click("ProfImgBtn");
  frames(1);
  EXPECT_TRUE(shown("logInParent")) << "signed out: the sign-in, not the picture options";
  EXPECT_FALSE(shown("profOptionsParent1"));
  EXPECT_FALSE(shown("profOptionsParent2"));
  click("LogInCancelBtn");
  frames(1);
  // Cancel closes the holder of the dialogs, not just the sign-in card in it.
  EXPECT_FALSE(shown("loginOptions"));

  // Signs in while the profile is open; the frame after it lets the screen take over the new
  // state.
  signIn("pilot@example.rs", "pilot");
  frames(1);
  click("ProfImgBtn");
  frames(1);
  // Two sets of picture options exist: this one without a picture, profOptionsParent1 once there
  // is one to remove.
  EXPECT_TRUE(shown("profOptionsParent2")) << "signed in without a picture";
  EXPECT_FALSE(shown("logInParent"));
}

TEST_F(ProfileScreen, APickedPictureIsUploadedShownAndRemoved) {
  setPlatform("desktop");
  start(returning());
  signIn("pilot@example.rs", "pilot");
  openProfile();
  click("menuProfileBtn");
  frames(1);
  click("ProfImgBtn");
  frames(1);
  // Deliberately not square: the middle square of a 64 by 48 picture has a side of 48, the width
  // checked at the end.
  const std::vector<std::uint8_t> picked = pngBytes(64, 48);
  // The fake needs its picture before the button asks for one.
  gallery_.scriptPick(picked);
  click("PicGalleryBtn2");
  frames(2);
  EXPECT_EQ(gallery_.galleryLaunches, 1);
  EXPECT_EQ(gallery_.cleanUps, 1);
  settle();
  ASSERT_FALSE(errorShown()) << menu().errorMsg->text;
  ASSERT_TRUE(menu().userMain.getProfileImg());
  EXPECT_EQ(server_.requestsTo("uploadNewProfImg.php"), 1);
  EXPECT_TRUE(profile().enableChangeProgImg);
  // activeSelf() and not shown(), because the menu's canvas is hidden under the profile.
  EXPECT_TRUE(activeSelf("ProfileFrame")) << "the menu shows the new picture";
  // The picture's Base64 text went out once: the server serves the very file that was picked.
  EXPECT_EQ(profile().dataCustomImgString, base64::encode(picked));
  {
    // A plain client fetches the file past the game's own code, so the bytes compared are those
    // the server really stores.
    httplib::Client images("127.0.0.1", server_.port());
    const auto got = images.Get("/images/users/kesh/" + menu().userMain.customImg);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, std::string(picked.begin(), picked.end()));
  }
  // Cut to its middle square, then round.
  EXPECT_EQ(profile().profImg->texture ? profile().profImg->texture->width() : 0, 48);

  click("ProfImgBtn");
  frames(1);
  ASSERT_TRUE(shown("profOptionsParent1"));
  click("PicRemoveBtn");
  // No frame has run since the click, so this can only be the click's own doing.
  EXPECT_FALSE(activeSelf("ProfileFrame")) << "hidden at once, before the server answers";
  settle();
  EXPECT_FALSE(errorShown()) << menu().errorMsg->text;
  EXPECT_FALSE(menu().userMain.getProfileImg());
  // The texture has to go along with the record's name, or the removed picture would stay on the
  // screen.
  EXPECT_EQ(profile().profImg->texture, nullptr);
  EXPECT_FALSE(activeSelf("ProfileFrame"));
}

TEST_F(ProfileScreen, TheFirstVisitOnThePhoneAsksToSignInOnce) {
  struct Case {
    const char* platform;
    bool asks;
  };
  // Both passes start from askToLogin 1. On "android" the dialog opens and the value becomes 2; on
  // "desktop" nothing opens and it stays 1.
  for (const Case c : {Case{"android", true}, Case{"desktop", false}}) {
    SCOPED_TRACE(c.platform);
    setPlatform(c.platform);
    start(returning(1));
    openProfile();
    EXPECT_EQ(shown("logInParent"), c.asks);
    EXPECT_EQ(shown("loginOptions"), c.asks);
    EXPECT_EQ(menu().userMain.askToLogin, c.asks ? 2 : 1);
    // Read back from the preferences: a change in the live record alone would bring the question
    // back at the next start of the game.
    EXPECT_EQ(UserClass::loadFromPref().askToLogin, c.asks ? 2 : 1) << "saved";
    // Back to the menu and in again: no dialog this time.
    input_->pressBack();
    frames(10);
    // The scene has to be gone, or the second openProfile() would find the old instance and prove
    // nothing about a new visit.
    ASSERT_FALSE(world_->sceneByBuildIndex(M::profileIndex));
    EXPECT_EQ(menu().whatIsShowing, M::SHOWING_MAIN_MENU);
    openProfile();
    EXPECT_FALSE(shown("loginOptions"));
    EXPECT_EQ(menu().userMain.askToLogin, c.asks ? 2 : 1);
  }
}

// The first visit's sign-in dialog lies over the gifts tab: its card stays clear of the tab's dark
// status plate, which would otherwise show under the card's lower edge like a second card.
TEST_F(ProfileScreen, TheSignInDialogLiesClearOfTheGiftsTabsStatusPlate) {
  setPlatform("android");
  start(returning(1));
  openProfile();
  frames(2);
  ASSERT_TRUE(shown("logInParent"));
  ASSERT_TRUE(shown("giftsContent"));
  // Gives a rectangle on the screen. A missing object fails the test and yields an empty rectangle
  // in place of a null access.
  auto box = [&](const char* name) {
    eng::Object* o = world_->findIncludingHidden(name);
    EXPECT_NE(o, nullptr) << name;
    return o ? o->getComponent<eng::ui::RectTransform>()->screenRect() : eng::ui::Rect{};
  };
  // The rectangles are read from outside a frame, so the layout is worked out first to make them
  // current.
  eng::ui::layout(*world_);
  const eng::ui::Rect plate = box("statusPlate");
  // A plate without height would make the comparisons below pass without meaning much.
  ASSERT_GT(plate.height, 0);
  // The other cards open in the same place, so all five are held to the same distance, each with
  // the value that opens it.
  const std::pair<const char*, int> cards[] = {
      {"logInParent", P::DIALOG_LOG_IN},
      {"logOutParent", P::DIALOG_LOG_OUT},
      {"profOptionsParent1", P::DIALOG_OPTIONS_NORMAL},
      {"profOptionsParent2", P::DIALOG_OPTIONS_REMOVED_IMAGE},
      {"newNicknameParent", P::DIALOG_CHANGE_NICKNAME}};
  for (const auto& [card, which] : cards) {
    SCOPED_TRACE(card);
    // Opened directly, which spares the test the player state that each dialog would need by way
    // of the buttons.
    profile().manageDialogs(which);
    frames(1);
    ASSERT_TRUE(shown(card));
    eng::ui::layout(*world_);
    const eng::ui::Rect d = box(card);
    // y is the lower edge and grows upwards. For a plate at y 100 with height 60, a card would
    // have to start above 180.
    EXPECT_GT(d.y, plate.y + plate.height + 20) << "the card's lower edge above the plate";
  }
}

TEST_F(ProfileScreen, SharingTakesThePictureInTheSharingLayout) {
  // Inside the server's folder, so the shared picture is removed along with it when the fixture
  // ends.
  const std::filesystem::path cache = server_.dir() / "cache";
  ScopedEnv cacheHome("XDG_CACHE_HOME", cache.string());
  for (bool signedIn : {false, true}) {
    SCOPED_TRACE(signedIn ? "signed in" : "signed out");
    setPlatform("desktop");
    start(returning());
    if (signedIn) signIn(signedIn ? "pilot@example.rs" : "", "pilot");
    // The fake outlives each pass, so the first pass's picture is dropped before the second is
    // counted.
    share_.shared.clear();
    // The flags and statY start at values that the checks reject, so a hook that did not run
    // cannot look like a good layout.
    struct Seen {
      bool promo = false, back = true, tabs = true, buttons = true;
      float statY = 0;
      std::string nickname;
    } seen;
    int reads = 0;
    // Stands in for reading the screen and runs at the very moment the picture is taken. That is
    // the one time the sharing layout can be seen, as it is undone again before the test's frames
    // are over.
    world_->attachment<GameState>().readScreen = [&] {
      ++reads;
      P& p = profile();
      seen = {p.nimbraPromoImg->activeSelf(),
              p.backBtn->activeSelf(),
              p.giftsBtn->activeSelf() || p.leaderboardBtn->activeSelf() ||
                  p.menuProfileBtn->activeSelf(),
              p.hideableElements->activeSelf(),
              p.statHolder->anchoredPosition.y,
              p.nicknameTxt->text};
      return eng::Image(8, 6, eng::Color::white());
    };
    openProfile();
    click("menuProfileBtn");
    frames(1);
    click("ShareBtn");
    frames(5);
    ASSERT_EQ(reads, 1);
    EXPECT_TRUE(seen.promo);
    EXPECT_FALSE(seen.back);
    EXPECT_FALSE(seen.tabs);
    EXPECT_FALSE(seen.buttons);
    EXPECT_FLOAT_EQ(seen.statY, -1550);
    // A signed-out player's "Log in" is blanked for the picture and comes back afterwards.
    EXPECT_EQ(seen.nickname, signedIn ? "pilot" : "");
    ASSERT_EQ(share_.shared.size(), 1u);
    EXPECT_EQ(share_.shared[0], cache / "nimbra" / "nimbra_kesh_score.png");
    // The file is the hook's own image, 8 pixels wide, and not some other picture.
    EXPECT_EQ(eng::loadImage(share_.shared[0]).width, 8);
    // Back to the normal layout; a signed-out player's picture frame stays hidden.
    EXPECT_FALSE(shown("nimbraPromoImg"));
    EXPECT_TRUE(shown("backBtn"));
    EXPECT_TRUE(shown("ShareBtn"));
    EXPECT_FLOAT_EQ(profile().statHolder->anchoredPosition.y, 820);
    EXPECT_EQ(shown("ProfImgBtn"), signedIn);
    EXPECT_EQ(profile().nicknameTxt->text, signedIn ? "pilot" : "Log in");
    EXPECT_FALSE(errorShown());
    // The hook holds references to this pass's `seen` and `reads`, so the world that keeps it ends
    // before they do.
    world_.reset();
  }
}

TEST_F(ProfileScreen, TheLeaderboardIsFetchedOncePerVisitAndSaysWhenOffline) {
  setPlatform("desktop");
  start(returning());
  signIn("first@example.rs", "first");
  // Two players on the server, so that the list has more than the player's own row.
  menu().userMain = returning();
  signIn("second@example.rs", "second");
  openProfile();

  // Offline: the offline row, no request.
  eng::setReachabilityOverride(eng::NetworkReachability::NotReachable);
  // The menu does not learn of the change at once; 2.5 seconds of game time let it notice, and the
  // next line makes sure that it did.
  frames(150);
  ASSERT_FALSE(menu().isOnline);
  click("leaderboardBtn");
  frames(2);
  EXPECT_TRUE(shown("leaderboardContent"));
  EXPECT_FALSE(shown("profileContent"));
  // The single child is the offline notice, built as an ordinary row: the nickname and score texts
  // carry the message and its picture is switched off.
  ASSERT_EQ(profile().contentListUsers->children().size(), 1u);
  eng::Object& offline = *profile().contentListUsers->children()[0];
  EXPECT_EQ(offline.findChild("nicknameRowTxt")->getComponent<eng::ui::Text>()->text,
            "You're offline.");
  EXPECT_EQ(offline.findChild("highScoreRowTxt")->getComponent<eng::ui::Text>()->text,
            "Check your internet connection.");
  ASSERT_NE(offline.findChild("profImgRow"), nullptr);
  EXPECT_FALSE(offline.findChild("profImgRow")->activeSelf());
  EXPECT_EQ(server_.requestsTo("getBestUsers.php"), 0);

  // Online again: two quick openings send one request, and the list replaces the offline row.
  eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
  frames(150);
  ASSERT_TRUE(menu().isOnline);
  click("giftsBtn");
  // No frame runs between these clicks, so the second opening comes while the first one's request
  // is still on its way.
  click("leaderboardBtn");
  click("menuProfileBtn");
  click("leaderboardBtn");
  settle();
  EXPECT_EQ(server_.requestsTo("getBestUsers.php"), 1);
  std::vector<std::string> names;
  // Rows that are switched off are passed over, so just the names a player can see are counted.
  for (const auto& row : profile().contentListUsers->children())
    if (row->activeSelf())
      names.push_back(row->findChild("nicknameRowTxt")->getComponent<eng::ui::Text>()->text);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_NE(std::find(names.begin(), names.end(), "second"), names.end());
  click("leaderboardBtn");
  settle();
  EXPECT_EQ(server_.requestsTo("getBestUsers.php"), 1) << "the same rows, no new request";

  // A new nickname: the next opening fetches again.
  click("menuProfileBtn");
  click("editBtn");
  frames(1);
  typeNickname("captain");
  click("NickSaveBtn");
  settle();
  click("leaderboardBtn");
  settle();
  // The rename made the kept rows out of date, so this opening is the second request in all.
  EXPECT_EQ(server_.requestsTo("getBestUsers.php"), 2);
}

// With NIMBRA_SCREENSHOT_DIR set, the pictures are also written there at half size.
void keep(const eng::Image& shot, const char* name) {
  const char* dir = std::getenv("NIMBRA_SCREENSHOT_DIR");
  // An unset variable and an empty one both mean that no picture is written.
  if (!dir || !*dir) return;
  letters::RgbaImage full(shot.width, shot.height);
  full.pixels = shot.rgba;
  letters::writePng((std::filesystem::path(dir) / name).string(), letters::downscale(full, 2));
}

// Share of the pixels that differ between two pictures of the same size.
double differing(const eng::Image& a, const eng::Image& b) {
  // Pictures of unequal size, or with no pixels, count as wholly different, which also avoids a
  // division by zero below.
  if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 1;
  std::size_t n = 0;
  // Four values a pixel, with alpha left out. The differences of red, green and blue are added and
  // must pass 24: 8 in each of the three makes exactly 24 and does not count, one more does. This
  // keeps faint shading noise out of the share.
  for (std::size_t i = 0; i < a.rgba.size(); i += 4)
    if (std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
            std::abs(a.rgba[i + 2] - b.rgba[i + 2]) >
        24)
      ++n;
  return static_cast<double>(n) / static_cast<double>(a.rgba.size() / 4);
}

// Drawn offscreen over the menu's sky: the sign-in dialog of a first visit, then, signed in with
// an uploaded picture, the three tabs (the leaderboard with two pilots).
TEST_F(ProfileScreen, PicturesOfTheTabsAndTheSignInDialog) {
  setPlatform("android");
  UserClass u = returning(1);
  u.unlockedLvl = 23;
  u.rockets = "1_1_1_0_1";
  start(u);
  std::string error;
  auto renderer = eng::Renderer::create(*world_, {}, &error);
  // Without a renderer the test is skipped, not failed, since the machine may have none.
  if (!renderer) GTEST_SKIP() << "no renderer here: " << error;
  // The second pilot for the leaderboard. The new score is set on the live record and then sent
  // with an update of its own.
  signIn("ace@example.rs", "ace");
  menu().userMain.highScore = 412;
  run(online::signInUserSet(online::PURPOSE_SILENT_UPDATE));
  // A player who has not signed in yet: the first visit asks.
  menu().userMain = u;
  openProfile();
  // Half a second of game time before the picture, so that it shows the screen after it has
  // opened.
  frames(30);
  ASSERT_TRUE(shown("logInParent"));
  const eng::Image dialog = renderer->readPixels();
  keep(dialog, "profile_sign_in.png");

  // Signed in (the open screen follows), with a picture of their own.
  click("LogInCancelBtn");
  menu().userMain.highScore = 87;
  signIn("pilot@example.rs", "pilot");
  // Opens the profile tab directly, now that the player is signed in.
  profile().openProfileContent(true);
  frames(2);
  click("ProfImgBtn");
  frames(1);
  // An orange square with a pale disc of radius 22 around (48, 40). The disc's edge is left out:
  // at (48, 62) the distance squared is 484, which is not below 22 * 22. The plain orange around
  // it shows later where the picture was cut.
  eng::Image face(96, 96, eng::Color{0.98f, 0.55f, 0.20f, 1});
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x)
      if ((x - 48) * (x - 48) + (y - 40) * (y - 40) < 22 * 22)
        face.setPixel(x, y, eng::Color{1, 0.9f, 0.7f, 1});
  gallery_.scriptPick(eng::encodePng(face));
  click("PicGalleryBtn2");
  settle();
  ASSERT_FALSE(errorShown()) << menu().errorMsg->text;
  frames(30);
  const eng::Image prof = renderer->readPixels();
  keep(prof, "profile_tab.png");
  click("leaderboardBtn");
  settle();
  frames(30);
  // One row each for "ace" and "pilot", who signed in above.
  ASSERT_EQ(profile().contentListUsers->children().size(), 2u);
  const eng::Image board = renderer->readPixels();
  keep(board, "profile_leaderboard.png");
  click("giftsBtn");
  frames(30);
  const eng::Image gifts = renderer->readPixels();
  keep(gifts, "profile_gifts.png");

  // Four different screens, none of them blank.
  const eng::Image* all[] = {&dialog, &prof, &board, &gifts};
  for (const eng::Image* a : all) {
    ASSERT_EQ(a->width, 1080);
    // Compares each picture with the other three. More than 5 % of the pixels must differ, so a
    // tab that failed to open, or two blank screens, would be noticed.
    for (const eng::Image* b : all) {
      if (a == b) continue;
      EXPECT_GT(differing(*a, *b), 0.05);
    }
  }
  // The uploaded picture is in the frame (centred 500 above the middle), cut round: its orange
  // low on the left inside the circle, off the pale circle in its middle; the square's corner
  // is outside the circle and shows the frame.
  auto orange = [](eng::Color c) { return c.r > 0.8f && c.b < 0.5f; };
  // Rows count from the top here, so 500 above the middle of 1920 is 960 - 500 = 460.
  const int cx = 540, cy = 1920 / 2 - 500;
  // This point lies 85 pixels from the centre (75 across, 40 down), inside the circle. The two
  // below lie about 141 away on the diagonal, where a square picture would still be orange and a
  // round one has ended.
  EXPECT_TRUE(orange(prof.pixel(cx - 75, cy + 40)));
  EXPECT_FALSE(orange(prof.pixel(cx - 100, cy + 100))) << "a square picture in a round frame";
  EXPECT_FALSE(orange(prof.pixel(cx + 100, cy - 100)));
}

}  // namespace
