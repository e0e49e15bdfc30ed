// The server requests played through the real main menu (scene 0) against a loopback server with
// canned replies: the forms as sent, and what each outcome does to the dialogs and the record.
#include "game/online/server_requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "content/scenes.h"
#include "engine/audio_mixer.h"
#include "engine/http.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/world.h"
#include "game/core/base64.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/core_test_support.h"
#include "game/menu/main_menu_script.h"
#include "loopback_server.h"

namespace {

using M = MainMenuScript;
using Kind = online::ServerOutcome::Kind;
namespace on = online;

// Undoes form encoding in one pass: '+' becomes a space, "%41" becomes 'A', and other characters
// are copied. The nickname's "Ž" may arrive as "%C5%BD" and comes out as its two UTF-8 bytes, so
// it compares equal to the literal in this source.
std::string urlDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      // An escape needs two characters after the '%', so the bound keeps substr from reading a
      // cut-off one. A '%' too near the end falls through and is copied as it stands.
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Skips the two hex digits; the loop's own ++i steps past the '%'.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The form as the server saw it, fields in order.
std::vector<std::pair<std::string, std::string>> fieldsOf(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('&', start);
    // The last field has no '&' after it, so it runs to the end of the body. start then becomes
    // body.size() + 1, which ends the loop.
    if (end == std::string::npos) end = body.size();
    const std::string part = body.substr(start, end - start);
    const std::size_t eq = part.find('=');
    // Decoding comes after the splitting, so an escaped '&' or '=' inside a value can't be
    // mistaken for a separator. Only the first '=' splits, which lets a value carry further ones,
    // such as Base64 padding.
    out.emplace_back(urlDecode(part.substr(0, eq)), urlDecode(part.substr(eq + 1)));
    start = end + 1;
  }
  return out;
}

// Keeps order and duplicates, so comparing the result with a list checks that no field is missing,
// extra or moved.
std::vector<std::string> namesOf(const std::vector<std::pair<std::string, std::string>>& f) {
  std::vector<std::string> names;
  for (const auto& [n, v] : f) names.push_back(n);
  return names;
}

// Returns the first field of that name. An absent field gives "<missing>" and not empty text, so a
// check against "" passes only when the field was really sent empty.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& f,
                    const std::string& name) {
  for (const auto& [n, v] : f)
    if (n == name) return v;
  return "<missing>";
}

// What the other screens were asked to do, in order.
struct HookLog {
  std::vector<std::string> calls;
  // Stays unset until rebuildLeaderboard is called, which tells an empty list apart from no list
  // at all.
  std::optional<UserClassList> rows;
  // The callbacks hold a pointer to this HookLog, so it must outlive each routine that was given
  // them. Every call returns a new set of hooks writing to the same log, and a test that wants to
  // see one request's calls clears the log first.
  on::ServerScreenHooks hooks() {
    on::ServerScreenHooks h;
    // Builds a callback that records a fixed name, for the hooks without arguments. Hooks with an
    // argument record it too, so a check covers the value as well as the call.
    auto note = [this](const char* what) { return [this, what] { calls.push_back(what); }; };
    h.reloadMenuPicture = note("reloadMenuPicture");
    h.refreshWheel = note("refreshWheel");
    h.refreshProfile = note("refreshProfile");
    h.hideMenuPicture = note("hideMenuPicture");
    h.signOutGoogle = note("signOutGoogle");
    h.showNickname = [this](const std::string& n) { calls.push_back("showNickname " + n); };
    h.markLeaderboardReload = note("markLeaderboardReload");
    h.downloadPicture = [this](const std::string& url) { calls.push_back("download " + url); };
    h.showDefaultPicture = note("showDefaultPicture");
    h.enableNicknameControls = note("enableNicknameControls");
    h.enablePictureControls = note("enablePictureControls");
    h.rebuildLeaderboard = [this](const UserClassList& l) {
      rows = l;
      calls.push_back("rebuildLeaderboard");
    };
    h.showOfflineRow = note("showOfflineRow");
    return h;
  }
};

// Runs a request routine on the real menu and lets the test look at the form sent, the dialogs,
// the record, the store and the hooks. Preferences, mixer, reachability and the UnitClass
// addresses are global state, set up in the constructor and put back in the destructor. A test
// calls start() before menu() or run(), because both need the scene's MainMenuScript instance.
class ServerRequests : public ::testing::Test {
 protected:
  ServerRequests() {
    eng::Prefs::setCurrent(prefs.get());
    previousMixer = eng::AudioMixer::setCurrent(mixer);
    // Fixes the reported network state, so the outcome doesn't depend on the connection of the
    // machine running the tests.
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    UnitClass::isDev = true;
    UnitClass::urlServer = server.base() + "/android/kesh/";
    UnitClass::urlServerImages = server.base() + "/images/users/kesh/";
  }
  ~ServerRequests() override {
    // The world goes first, while the preferences, mixer and addresses its scripts may use are
    // still in place.
    world.reset();
    UnitClass::urlServer = saved.urlServer;
    UnitClass::urlServerImages = saved.urlServerImages;
    UnitClass::isDev = false;
    eng::setReachabilityOverride(std::nullopt);
    eng::AudioMixer::setCurrent(previousMixer);
    eng::Prefs::setCurrent(nullptr);
  }

  // A returning player signed in on the server, so the menu starts without the first-run path.
  void start(const UserClass& user) {
    // The record must be in the preferences before the scene loads, since the menu reads its
    // player from there.
    prefs->setString(PrefsX::playerPrefKey, user.toUserString());
    world = std::make_unique<eng::World>();
    content::registerScenes(*world);
    world->loadSceneAsync(content::FIRST_SCENE);
    // The load is asynchronous, so frames have to be played before the menu exists. The ASSERT
    // after it only leaves start(), not the test that called it.
    for (int i = 0; i < 2; ++i) world->step();
    ASSERT_TRUE(M::instance);
  }
  // Most fields hold a distinct value that is not a default, so a lost or swapped one shows up: a
  // negative score, a non-ASCII nickname, a time in seconds, a rocket list with a gap. The picture
  // address ends in an access token so that tests can prove it stays out of the forms.
  static UserClass signedIn() {
    UserClass u;
    u.id = 42;
    u.askToLogin = 1;
    u.isLoggedIn = 1;
    u.loginMethod = UnitClass::LMETHOD_FACEBOOK;
    u.mail = "ana@example.rs";
    u.nickname = "Ana Ž";
    u.astroNum = 77;
    u.highScore = -3;
    u.unlockedLvl = 9;
    u.wheelStatus = 1;
    u.spinnedWheelSeconds = 1735084800;
    u.chosenRocket = 2;
    u.rockets = "1_0_1";
    u.profileImg = "https://graph.example/123/picture?height=300&width=300&access_token=SECRET";
    return u;
  }

  // Looked up on each call and not kept, so it is valid only after start() has loaded the scene.
  M& menu() { return *M::instance; }
  bool loadingShown() { return menu().loadingDialog->activeInHierarchy(); }
  bool errorShown() { return menu().errorMsgDialog->activeInHierarchy(); }
  std::string errorText() { return menu().errorMsg->text; }

  // Starts the routine on the menu, as the menu and the profile screen will, and plays frames
  // until it has ended.
  void run(eng::Routine routine) {
    const eng::RoutineHandle h = menu().startRoutine(std::move(routine));
    // At most 3000 frames with 2 ms of sleep each, so a routine gets at least 6 seconds before it
    // counts as stuck. The sleep gives the transfer real time to move on between frames.
    for (int i = 0; i < 3000 && menu().isRunning(h); ++i) {
      world->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(menu().isRunning(h)) << "the request never ended";
  }
  // Sets the canned reply for an endpoint. Tests call it again for the same endpoint to change
  // what the next request gets.
  void reply(const std::string& endpoint, const std::string& body, int status = 200) {
    server.answer("/android/kesh/" + endpoint, {status, body, "application/json"});
  }
  // The fields of the newest request the fixture's own server got, or an empty list if none came.
  // Requests sent to a server that a test makes for itself don't appear here.
  std::vector<std::pair<std::string, std::string>> lastForm() {
    const auto got = server.received();
    return got.empty() ? decltype(fieldsOf("")){} : fieldsOf(got.back().body);
  }

  // Default-constructed, so it carries the deployment's own addresses, which the destructor writes
  // back to UnitClass.
  DeploymentSettings saved;
  testnet::LoopbackServer server;
  std::unique_ptr<eng::Prefs> prefs = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> mixer = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer;
  std::unique_ptr<eng::World> world;
  HookLog hooks;
};

// Only the user object, to be spliced into a reply as its "user" member. Its astroNum of 500 and
// nickname "ana" differ from the 77 and "Ana Ž" of signedIn(), so a test can tell an adopted
// record from the local one.
const std::string SERVER_USER =
    R"({"id":42,"astroNum":500,"highScore":12,"unlockedLvl":20,"mail":"ana@example.rs",)"
    R"("nickname":"ana","isLoggedIn":1,"rockets":"1_1"})";

TEST_F(ServerRequests, FormsAreSentFieldByFieldInOrderWithTheServersValueForms) {
  start(signedIn());
  // Taken before the request, to give millisCreated a lower bound; the upper bound is read after
  // it. The exact time can't be known, but it has to lie between the two.
  const std::int64_t before = on::currentTimeMillis();
  reply(on::REGISTER_USER, R"({"success":1,"user":)" + SERVER_USER + "}");
  run(on::signInUserNotSet());
  auto f = lastForm();
  EXPECT_EQ(namesOf(f),
            (std::vector<std::string>{"loginMethod", "mail", "nickname", "millisCreated", "rockets",
                                      "isPremium", "profileImg"}));
  EXPECT_EQ(valueOf(f, "loginMethod"), "2");
  EXPECT_EQ(valueOf(f, "nickname"), "Ana Ž");
  EXPECT_EQ(valueOf(f, "isPremium"), UnitClass::isPremium ? "True" : "False");
  EXPECT_EQ(valueOf(f, "rockets"), "1_0_1");
  // The sign-in token never goes to the game's server.
  EXPECT_EQ(valueOf(f, "profileImg"), "https://graph.example/123/picture?height=300&width=300");
  const std::int64_t sent = std::stoll(valueOf(f, "millisCreated"));
  EXPECT_GE(sent, before);
  EXPECT_LE(sent, on::currentTimeMillis());

  // The registration's reply replaced the record with the server's, so the known one is put back
  // before the next form is checked.
  menu().userMain = signedIn();
  reply(on::LOGIN_USER_SET, R"({"success":1})");
  run(on::signInUserSet(on::PURPOSE_SILENT_UPDATE));
  f = lastForm();
  EXPECT_EQ(namesOf(f),
            (std::vector<std::string>{"id", "mail", "nickname", "millisActive", "rockets",
                                      "astroNum", "highScore", "unlockedLvl", "wheelStatus",
                                      "spinnedWheelSeconds", "loginMethod", "chosenRocket",
                                      "whatToDoAfter", "isPremium", "profileImg"}));
  EXPECT_EQ(valueOf(f, "id"), "42");
  EXPECT_EQ(valueOf(f, "highScore"), "-3");
  EXPECT_EQ(valueOf(f, "spinnedWheelSeconds"), "1735084800");
  EXPECT_EQ(valueOf(f, "whatToDoAfter"), "0");
  menu().userMain.profileImg = "";
  run(on::signInUserSet(on::PURPOSE_SIGN_OUT));
  f = lastForm();
  EXPECT_EQ(valueOf(f, "whatToDoAfter"), "-1");
  EXPECT_EQ(valueOf(f, "profileImg"), "");  // empty text goes empty

  // A successful sign-out starts a fresh record with id 0, so the player is restored for the
  // requests below, which expect id 42.
  menu().userMain = signedIn();
  reply(on::UPDATE_NICKNAME, R"({"success":1})");
  run(on::updateNickname("ana"));
  // Compares the raw body, which pins the encoding and the order as well as the values.
  EXPECT_EQ(server.received().back().body, "id=42&nickname=ana");

  // Includes a zero byte and 255, so a picture handled as C text would be cut short. Eight bytes
  // are two groups of three with two left over, so the Base64 text also needs padding.
  const std::vector<std::uint8_t> picture{0x89, 'P', 'N', 'G', 0, 255, 62, 63};
  // The three picture requests are refused on purpose: only their forms matter here, and the
  // record keeps its id and picture for the next one.
  reply(on::UPLOAD_NEW_PROF_IMG, R"({"success":0,"msg":"no"})");
  reply(on::ACTIVATE_PROF_IMG, R"({"success":0,"msg":"no"})");
  reply(on::REMOVE_PROF_IMG, R"({"success":0,"msg":"no"})");
  run(on::changePicture(on::PictureAction::Upload,
                        on::pictureImageBytes(on::PictureAction::Upload, picture)));
  f = lastForm();
  EXPECT_EQ(namesOf(f), (std::vector<std::string>{"id", "imageBytes"}));
  EXPECT_EQ(valueOf(f, "imageBytes"), base64::encode(picture));
  run(on::changePicture(on::PictureAction::Activate,
                        on::pictureImageBytes(on::PictureAction::Activate, {})));
  EXPECT_EQ(server.received().back().body, "id=42&imageBytes=activate");
  EXPECT_EQ(server.received().back().path, "/android/kesh/activateProfImg.php");
  run(on::changePicture(on::PictureAction::Remove,
                        on::pictureImageBytes(on::PictureAction::Remove, {})));
  EXPECT_EQ(server.received().back().body, "id=42&imageBytes=none");

  reply(on::GET_BEST_USERS, R"({"users":[]})");
  run(on::getBestUsers());
  EXPECT_EQ(server.received().back().body, "idMain=42");
  // Goes over all the requests of this test, so the token check also covers the forms whose fields
  // weren't looked at one by one.
  for (const auto& r : server.received()) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << r.path;
  }
}

TEST_F(ServerRequests, ASignInAdoptsTheServersRecordAndLogsTheReply) {
  UserClass local = signedIn();
  // The local player is signed out with id 0, so the 42 and the 1 checked below can only have come
  // from the reply.
  local.isLoggedIn = 0;
  local.id = 0;
  start(local);
  LogCapture log;
  const std::string body = R"({"success":1,"user":)" + SERVER_USER + "}";
  reply(on::LOGIN_USER_SET, body);
  // Shown beforehand, so that finding it hidden afterwards is the work of the request.
  menu().setLoadingDialogActive(true);
  run(on::signInUserSet(on::PURPOSE_SIGN_IN, hooks.hooks()));
  EXPECT_FALSE(loadingShown());
  EXPECT_FALSE(errorShown());
  EXPECT_EQ(menu().userMain.id, 42);
  EXPECT_EQ(menu().userMain.isLoggedIn, 1);
  EXPECT_EQ(menu().userMain.astroNum, 500);
  EXPECT_EQ(menu().userMain.nickname, "ana");
  // The adopted record has to be saved too, or the next start would load the old one.
  EXPECT_EQ(prefs->getString(PrefsX::playerPrefKey), menu().userMain.toUserString());
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"reloadMenuPicture", "refreshWheel", "refreshProfile"}));
  const std::string tag = "vuvuruDeve_tagTest: ";
  EXPECT_TRUE(log.has(eng::LogLevel::Debug, tag + "tagTesttt signInUserSet Form upload complete!"));
  EXPECT_TRUE(log.has(eng::LogLevel::Debug, tag + "tagTesttt: " + body));

  // Registering: the same adoption, without the profile refresh.
  hooks.calls.clear();
  // Goes back to the signed-out record, so the id of 42 checked next is adopted again and not left
  // over from the sign-in.
  menu().userMain = local;
  reply(on::REGISTER_USER, body);
  run(on::signInUserNotSet(hooks.hooks()));
  EXPECT_EQ(menu().userMain.id, 42);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"reloadMenuPicture", "refreshWheel"}));
  EXPECT_TRUE(
      log.has(eng::LogLevel::Debug, tag + "tagTesttt signInUserNotSet Form upload complete!"));
}

struct FailureCase {
  const char* name;
  int status;
  std::string body;
  std::string dialog;  // the error dialog's text
};

// Each failure leaves the record and the store as they were, hides the loading dialog and
// shows the error dialog: the server's "msg" on a refusal, the default text otherwise.
TEST_F(ServerRequests, EveryFailureLeavesTheRecordUnchangedWithItsDialog) {
  start(signedIn());
  // Taken once for the whole table. No case may change the record or the store, so a change made
  // by one case would also fail the cases after it.
  const std::string record = menu().userMain.toUserString();
  const std::string stored = prefs->getString(PrefsX::playerPrefKey);
  const std::string& def = M::DEFAULT_ERROR_TEXT;
  // The http500 body would be a valid sign-in, which shows that the status counts before the body.
  // A success of "1" or true is not the number 1 and is handled as a refusal, so its msg is shown;
  // a msg that is the number 1 shows as "1". In userWrongType the id is text, and nothing of that
  // user may be adopted. The huge msg has 9 << 20 = 9437184 characters and must not reach the
  // dialog.
  const std::vector<FailureCase> cases = {
      {"http500", 500, R"({"success":1,"user":)" + SERVER_USER + "}", def},
      {"notJson", 200, "<html>Fatal error</html>", def},
      {"notAnObject", 200, "[1]", def},
      {"successAsString", 200, R"({"success":"1","msg":"Try later"})", "Try later"},
      {"successAsBool", 200, R"({"success":true,"msg":1})", "1"},
      {"msgIsText", 200, R"({"success":0,"msg":"Name \"taken\"\nTry again"})",
       "Name \"taken\"\nTry again"},
      {"noUser", 200, R"({"success":1})", def},
      {"noSuccess", 200, R"({"user":{}})", def},
      {"refusalWithoutMsg", 200, R"({"success":0})", def},
      {"userWrongType", 200, R"({"success":1,"user":{"id":"42","isLoggedIn":1}})", def},
      {"userNotObject", 200, R"({"success":1,"user":"ana"})", def},
      {"huge", 200, R"({"success":1,"msg":")" + std::string(9 << 20, 'x') + "\"}", def},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    reply(on::LOGIN_USER_SET, c.body, c.status);
    // Closes the dialog of the case before, so errorShown() speaks for this case alone.
    menu().turnOffErrorMsgDialog();
    menu().setLoadingDialogActive(true);
    run(on::signInUserSet(on::PURPOSE_SIGN_IN, hooks.hooks()));
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(errorShown());
    EXPECT_EQ(errorText(), c.dialog);
    EXPECT_EQ(menu().userMain.toUserString(), record);
    EXPECT_EQ(prefs->getString(PrefsX::playerPrefKey), stored);
    // The log is never cleared in this loop, so a hook called by one case fails that case and each
    // one after it.
    EXPECT_TRUE(hooks.calls.empty());
  }
}

TEST_F(ServerRequests, UnreachableSlowAndUntrustedServersEndInTheDefaultDialog) {
  start(signedIn());
  const std::string record = menu().userMain.toUserString();
  // Starts each scenario from the same state, with the error dialog closed and the loading dialog
  // open, then registers against whatever UnitClass::urlServer points to at that moment.
  auto expectDefaultDialog = [&](const char* what) {
    SCOPED_TRACE(what);
    menu().turnOffErrorMsgDialog();
    menu().setLoadingDialogActive(true);
    run(on::signInUserNotSet(hooks.hooks()));
    EXPECT_FALSE(loadingShown());
    EXPECT_TRUE(errorShown());
    EXPECT_EQ(errorText(), M::DEFAULT_ERROR_TEXT);
    EXPECT_EQ(menu().userMain.toUserString(), record);
  };
  {
    int port = 0;
    {
      // Lives only long enough to get a port. Once it is destroyed nothing listens there, and the
      // connection is refused.
      testnet::LoopbackServer gone;
      port = gone.port();
    }
    UnitClass::urlServer = "http://127.0.0.1:" + std::to_string(port) + "/android/kesh/";
    expectDefaultDialog("connection refused");
  }
  {
    eng::HttpOptions quick;
    // The held reply never completes, so this limit has to end the request. 300 ms is far below
    // the 6 seconds that run() waits.
    quick.totalTimeoutMs = 300;
    eng::Http::of(*world).setOptions(quick);
    testnet::LoopbackServer slow;
    slow.answer("/android/kesh/registerUser.php",
                {200, R"({"success":1,"user":)" + SERVER_USER + "}", "application/json", false,
                 /*hold=*/true});
    UnitClass::urlServer = slow.base() + "/android/kesh/";
    expectDefaultDialog("time-out");
    // Puts the default options back, so the short limit doesn't cut off the TLS scenario below.
    eng::Http::of(*world).setOptions({});
  }
  {
    // The process id keeps test runs going on at the same time out of each other's certificate
    // folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("nimbra_req_tls_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(testnet::makeCertificate(dir));
    testnet::LoopbackServer tls(dir / "cert.pem", dir / "key.pem");
    tls.answer("/android/kesh/registerUser.php",
               {200, R"({"success":1,"user":)" + SERVER_USER + "}", "application/json"});
    UnitClass::urlServer = tls.base(true) + "/android/kesh/";
    expectDefaultDialog("certificate that does not verify");
    EXPECT_TRUE(tls.received().empty());  // nothing was sent over the unverified connection
    // With the certificate's own CA the same server is trusted.
    eng::HttpOptions trusting;
    // Only the CA file differs from the attempt that just failed; the address, the server and the
    // reply are the same.
    trusting.caFile = dir / "cert.pem";
    eng::Http::of(*world).setOptions(trusting);
    run(on::signInUserNotSet(hooks.hooks()));
    EXPECT_EQ(menu().userMain.id, 42);
    tls.stop();
    std::filesystem::remove_all(dir);
  }
}

TEST_F(ServerRequests, SilentUpdatesStaySilentAndSignOutStartsAFreshRecord) {
  start(signedIn());
  LogCapture log;
  const std::string record = menu().userMain.toUserString();
  // One reply is a proper refusal with a msg and the other isn't JSON at all. A silent update
  // shows neither to the player.
  for (const char* body : {R"({"success":0,"msg":"no"})", "oops"}) {
    reply(on::LOGIN_USER_SET, body);
    run(on::signInUserSet(on::PURPOSE_SILENT_UPDATE, hooks.hooks()));
    EXPECT_FALSE(errorShown()) << body;
    EXPECT_EQ(menu().userMain.toUserString(), record);
  }
  reply(on::LOGIN_USER_SET, "{}", 500);
  run(on::signInUserSet(on::PURPOSE_SILENT_UPDATE, hooks.hooks()));
  EXPECT_FALSE(errorShown());
  // The failure leaves no dialog, so the log is the one place where the status can be seen.
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Debug, "tagTesttt: HTTP/1.1 500"));
  EXPECT_TRUE(hooks.calls.empty());

  // Signing out needs no "user" in the reply, while the same body fails a sign-in, as the noUser
  // case of the failure table shows.
  reply(on::LOGIN_USER_SET, R"({"success":1})");
  menu().setLoadingDialogActive(true);
  run(on::signInUserSet(on::PURPOSE_SIGN_OUT, hooks.hooks()));
  EXPECT_FALSE(loadingShown());
  // The fresh record drops the player's data: id goes from 42 to 0 and astroNum from 77 to 0.
  // askToLogin becomes 2, where the signed-in record had 1.
  EXPECT_EQ(menu().userMain.isLoggedIn, 0);
  EXPECT_EQ(menu().userMain.id, 0);
  EXPECT_EQ(menu().userMain.askToLogin, 2);
  EXPECT_EQ(menu().userMain.astroNum, 0);
  EXPECT_EQ(prefs->getString(PrefsX::playerPrefKey), menu().userMain.toUserString());
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"hideMenuPicture", "refreshProfile",
                                                   "refreshWheel", "signOutGoogle"}));
}

TEST_F(ServerRequests, NicknameChangesStoreTheNameAndAlwaysFreeTheControls) {
  start(signedIn());
  LogCapture log;
  reply(on::UPDATE_NICKNAME, R"({"success":1})");
  menu().setLoadingDialogActive(true);
  run(on::updateNickname("novi", hooks.hooks()));
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(menu().userMain.nickname, "novi");
  // Looks for the name in the saved JSON text, since a change made only in memory would be lost at
  // the next start.
  EXPECT_NE(prefs->getString(PrefsX::playerPrefKey).find("\"nickname\":\"novi\""),
            std::string::npos);
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"showNickname novi", "markLeaderboardReload",
                                                   "enableNicknameControls"}));
  EXPECT_TRUE(log.has(eng::LogLevel::Debug,
                      "vuvuruDeve_tagTest: tagTesttt UpdateNickname Form upload complete!"));
  // First a refusal with a msg, then an object with no "success" at all. Both keep the name set
  // above, and the single hook expected is the one that makes the controls usable again.
  for (const char* body : {R"({"success":0,"msg":"Name taken"})", "{}"}) {
    hooks.calls.clear();
    reply(on::UPDATE_NICKNAME, body);
    run(on::updateNickname("other", hooks.hooks()));
    EXPECT_EQ(menu().userMain.nickname, "novi");
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"enableNicknameControls"}));
    EXPECT_TRUE(errorShown());
  }
  // Judges the last reply of the loop, "{}", which brings no msg, so the text is the default one
  // and not the "Name taken" of the reply before it.
  EXPECT_EQ(errorText(), M::DEFAULT_ERROR_TEXT);
}

TEST_F(ServerRequests, PictureRepliesSetTheCompactNameAndShowWhatIsLeft) {
  UserClass u = signedIn();
  // With no provider picture in the record, removing the custom one leaves nothing to show, which
  // the checks after the removal rely on.
  u.profileImg = "";
  start(u);
  LogCapture log;
  // The name's JSON text is appended to the picture folder.
  reply(on::UPLOAD_NEW_PROF_IMG, R"({"success":1,"customImgName":4212345678901,"msg":"ok"})");
  menu().setLoadingDialogActive(true);
  run(on::changePicture(on::PictureAction::Upload,
                        on::pictureImageBytes(on::PictureAction::Upload, {1, 2, 3}),
                        hooks.hooks()));
  // The reply gives the name as a bare number too large for 32 bits, and the record keeps its
  // digits as text.
  EXPECT_EQ(menu().userMain.customImg, "4212345678901");
  // The download hook here only writes to the log, so nothing is fetched and the dialog stays
  // open. The removal below then starts with it still shown.
  EXPECT_TRUE(loadingShown());  // the download hides it when done
  EXPECT_EQ(hooks.calls,
            (std::vector<std::string>{"markLeaderboardReload",
                                      "download " + UnitClass::urlServerImages + "4212345678901",
                                      "enablePictureControls"}));
  EXPECT_TRUE(log.has(eng::LogLevel::Debug,
                      "vuvuruDeve_tagTest: tagTesttt customImgName: 4212345678901 msg: \"ok\""));
  EXPECT_TRUE(log.has(eng::LogLevel::Debug,
                      "vuvuruDeve_tagTest: tagTesttt UploadNewCustomImg Form upload complete!"));

  // Removed: "none" keeps its quotes, which is still no picture.
  hooks.calls.clear();
  reply(on::REMOVE_PROF_IMG, R"({"success":1,"customImgName":"none","msg":"removed"})");
  run(on::changePicture(on::PictureAction::Remove, "none", hooks.hooks()));
  // The name is stored as its JSON text, so a string keeps its quotes: six characters, where the
  // number above had none to keep.
  EXPECT_EQ(menu().userMain.customImg, "\"none\"");
  EXPECT_FALSE(menu().userMain.getProfileImg());
  // The dialog was still open from the upload. With no picture left to download, the removal has
  // to hide it itself.
  EXPECT_FALSE(loadingShown());
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"markLeaderboardReload", "showDefaultPicture",
                                                   "hideMenuPicture", "enablePictureControls"}));
  // Inside the saved JSON the quotes of the name are escaped once more, so the stored text reads
  // \"none\" between the outer quotes.
  EXPECT_NE(prefs->getString(PrefsX::playerPrefKey).find(R"("customImg":"\"none\"")"),
            std::string::npos);

  // A success that lacks a member changes nothing and frees the controls.
  hooks.calls.clear();
  reply(on::ACTIVATE_PROF_IMG, R"({"success":1,"msg":"ok"})");
  menu().setLoadingDialogActive(true);
  run(on::changePicture(on::PictureAction::Activate, "activate", hooks.hooks()));
  // The reply has no customImgName, so the name from the removal stays, and the leaderboard isn't
  // marked for reload either.
  EXPECT_EQ(menu().userMain.customImg, "\"none\"");
  EXPECT_FALSE(loadingShown());
  EXPECT_TRUE(errorShown());
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"enablePictureControls"}));
}

TEST_F(ServerRequests, TheLeaderboardIsReadFromTheWrappedListOrShowsTheOfflineRow) {
  start(signedIn());
  LogCapture log;
  // The second user has only an id, which shows that a row with missing members is still accepted.
  reply(on::GET_BEST_USERS, R"({"users":[{"id":1,"nickname":"a","highScore":9},{"id":2}]})");
  run(on::getBestUsers(hooks.hooks()));
  // An ASSERT, because the lines below dereference the optional and index its users.
  ASSERT_TRUE(hooks.rows);
  ASSERT_EQ(hooks.rows->users.size(), 2u);
  EXPECT_EQ(hooks.rows->users[0].nickname, "a");
  EXPECT_EQ(hooks.rows->users[1].id, 2);
  EXPECT_TRUE(log.has(eng::LogLevel::Debug,
                      "vuvuruDeve_tagTest: tagTest fixJsonSss: "
                      R"({"users":[{"id":1,"nickname":"a","highScore":9},{"id":2}]})"));
  EXPECT_TRUE(
      log.has(eng::LogLevel::Debug, "vuvuruDeve_tagTest: tagTesttt getBestUsers complete!"));
  // No list, a list of the wrong type, and a good list under a 500 status: each has to end in the
  // offline row alone, without a rebuild.
  for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
           {200, "{}"}, {200, R"({"users":{"id":1}})"}, {500, R"({"users":[]})"}}) {
    hooks.calls.clear();
    reply(on::GET_BEST_USERS, body, status);
    run(on::getBestUsers(hooks.hooks()));
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"showOfflineRow"})) << body;
  }
  // The offline row is the whole notice for a failed leaderboard; the error dialog stays closed.
  EXPECT_FALSE(errorShown());
}

TEST_F(ServerRequests, TheProvidersTokenIsAddedOnlyToTheDownload) {
  start(signedIn());
  LogCapture log;
  // A real encoded PNG, so the download has to decode it, and the width of 4 proves that it did.
  eng::Image img(4, 4, eng::Color{0, 0, 1, 1});
  const auto png = eng::encodePng(img);
  server.answer("/pic", {200, std::string(png.begin(), png.end()), "image/png"});
  std::shared_ptr<eng::Texture> got;
  bool called = false;
  const std::string stored = on::withoutAccessToken(server.base() + "/pic?height=300&width=300");
  // The token holds a space and an '&', characters that would break the address if they were put
  // in unescaped.
  run(on::downloadPicture(stored, "SE CRET&x", [&](std::shared_ptr<eng::Texture> t) {
    called = true;
    got = std::move(t);
  }));
  ASSERT_TRUE(called);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->width(), 4);
  // The loopback server gives the query decoded, so the token reads here exactly as it was passed
  // in, with its space and '&'.
  EXPECT_EQ(server.received().back().query, "access_token=SE CRET&x&height=300&width=300");

  called = false;
  // No reply is set for this path, so the download fails. got still holds the first texture, so
  // finding it empty shows that the callback ran with null and not merely that nothing was
  // delivered.
  run(on::downloadPicture(server.base() + "/missing", "TOKEN",
                          [&](std::shared_ptr<eng::Texture> t) {
                            called = true;
                            got = std::move(t);
                          }));
  EXPECT_TRUE(called);
  EXPECT_FALSE(got);
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Debug, "vuvuruDeve_tagTest: tagTESTTTT error: "));
  // Covers both downloads, including the error line the failed one logs: neither token may appear
  // in it.
  for (const auto& l : log.lines) {
    EXPECT_EQ(l.text.find("SE CRET"), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find("TOKEN"), std::string::npos) << l.text;
  }
}

// Works on plain text, so it needs neither the fixture nor a server.
TEST(AccessToken, IsTakenOutOfAddressesAndPutBackOnlyForTheDownload) {
  struct Case {
    std::string in, bare;
  };
  // The token is tried as the last parameter, as the only one, where the '?' has to go too, and as
  // the first one before a fragment, where the rest moves up and "#top" stays. Addresses without a
  // token, and empty text, come back unchanged.
  const Case cases[] = {
      {"https://g.example/1/picture?height=300&width=300&access_token=abc",
       "https://g.example/1/picture?height=300&width=300"},
      {"https://g.example/1/picture?access_token=abc", "https://g.example/1/picture"},
      {"https://g.example/1/picture?access_token=abc&h=1#top",
       "https://g.example/1/picture?h=1#top"},
      {"https://lh3.example/photo.jpg", "https://lh3.example/photo.jpg"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(on::withoutAccessToken(c.in), c.bare) << c.in;
  // An old token is replaced and not doubled, and the space in "n w" is sent as '+'. With an empty
  // token the address stays as it is, without a bare "access_token=".
  EXPECT_EQ(on::withAccessToken("https://g.example/p?h=1&access_token=old", "n w"),
            "https://g.example/p?h=1&access_token=n+w");
  EXPECT_EQ(on::withAccessToken("https://g.example/p", ""), "https://g.example/p");
}

}  // namespace
