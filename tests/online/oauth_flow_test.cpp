// The desktop's browser sign-in end to end against an identity provider played by a small server
// on 127.0.0.1: the "browser" is the test's own HTTP client, which follows the authorisation
// address to the provider and its redirect back to the game's listener.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/world.h"
#include "identity_provider.h"
#include "platform/signin/desktop_signin.h"
#include "platform/signin/oauth_flow.h"

namespace {

using signin::OAuthResult;
using testnet::Browser;
using testnet::IdentityProvider;
using testnet::queryOf;

// Drives the desktop sign-in classes against a provider in the same process, then checks what each
// side saw. A test hands idp_.client() and browser_.opener() to the sign-in object, steps world_
// until the callback fills an optional, and reads back the requests the provider recorded.
// DesktopGoogle and DesktopFacebook move on with the world's frames, while a bare OAuthFlow also
// needs pump() once a frame. A log sink collects lines for the whole test, so that a test can end
// by searching them for secrets.
class OAuthEndToEnd : public ::testing::Test {
 protected:
  OAuthEndToEnd() {
    // log_ is shared between this sink and expectNoSecretLogged, so both take logMutex_. The
    // lambda holds `this`, which ties the sink's life to the fixture's.
    previousSink_ = eng::setLogSink([this](eng::LogLevel, std::string_view line) {
      std::lock_guard lock(logMutex_);
      log_.emplace_back(line);
    });
  }
  // The old sink has to be back before the members go: log_ and logMutex_ are destroyed ahead of
  // the browser, the provider and the world, and a line logged by one of those would land in a
  // dead vector.
  ~OAuthEndToEnd() override { eng::setLogSink(previousSink_); }

  // Frames until `done`; `flow`, when given, is moved on once a frame as its owner would.
  template <class Done>
  bool stepUntil(Done done, signin::OAuthFlow* flow = nullptr, int frames = 2000) {
    // The condition is asked before each frame, so one that already holds costs no step. With the
    // default 2000 frames the sleeps alone add up to 4 seconds before it gives up.
    for (int i = 0; i < frames && !done(); ++i) {
      world_.step();
      if (flow) flow->pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so that a condition met by the very last frame still counts.
    return done();
  }
  void expectNoSecretLogged() {
    std::lock_guard lock(logMutex_);
    // A substring search, so a secret inside a logged address or header is found too.
    for (const std::string& l : log_)
      for (const char* secret :
           {"AT-very-secret", "IDT-secret", "installed-app-secret", "the-code"})
        EXPECT_EQ(l.find(secret), std::string::npos) << l;
  }

  eng::World world_;
  IdentityProvider idp_;
  Browser browser_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  eng::LogSink previousSink_;
};

TEST_F(OAuthEndToEnd, GoogleSignInThroughTheBrowserWithProofKeyAndState) {
  signin::DesktopGoogle google(world_, idp_.client(), nullptr, browser_.opener());
  std::optional<signin::SignInTask> task;
  google.signIn([&](const signin::SignInTask& t) { task = t; });
  ASSERT_TRUE(stepUntil([&] { return task.has_value(); }));
  // An assertion, not an expectation, because the next lines dereference the result.
  ASSERT_TRUE(task->result) << task->error;
  EXPECT_EQ(task->result->email, "ana@example.org");
  EXPECT_EQ(task->result->displayName, "Ana Kovac");
  EXPECT_EQ(task->result->imageUrl.value_or(""), "https://pictures.example.test/ana.png");
  EXPECT_EQ(task->result->idToken, "IDT-secret");

  // The authorisation request: code flow, S256 challenge, a fresh state, a loopback redirect.
  ASSERT_EQ(browser_.opened.size(), 1u);
  // A copy: the second sign-in below replaces what auth() returns, and the first state is compared
  // with it.
  const auto a = idp_.auth();
  EXPECT_EQ(a.at("response_type"), "code");
  EXPECT_EQ(a.at("client_id"), "nimbra-desktop");
  EXPECT_EQ(a.at("code_challenge_method"), "S256");
  EXPECT_EQ(a.at("scope"), "openid email profile");
  EXPECT_GE(a.at("state").size(), 32u);
  // The pattern leaves the port open but insists on the literal loopback address and the exact
  // path.
  EXPECT_TRUE(
      std::regex_match(a.at("redirect_uri"), std::regex(R"(http://127\.0\.0\.1:[0-9]+/callback)")));
  const auto t = idp_.token();
  EXPECT_GE(t.at("code_verifier").size(), 43u);
  EXPECT_EQ(t.at("client_secret"), "installed-app-secret");
  EXPECT_EQ(idp_.profileAuth(), "Bearer AT-very-secret");
  EXPECT_EQ(browser_.lastStatus(), 200);
  EXPECT_NE(browser_.lastPage().find("go back to Nimbra"), std::string::npos);
  expectNoSecretLogged();

  // A second sign-in is a new attempt: a new state and a new proof key.
  const std::string firstState = a.at("state");
  const std::string firstChallenge = a.at("code_challenge");
  // Without the reset the next stepUntil would return at once on the first attempt's answer.
  task.reset();
  google.signIn([&](const signin::SignInTask& t) { task = t; });
  ASSERT_TRUE(stepUntil([&] { return task.has_value(); }));
  EXPECT_NE(idp_.auth().at("state"), firstState);
  EXPECT_NE(idp_.auth().at("code_challenge"), firstChallenge);
}

TEST_F(OAuthEndToEnd, AnAnswerWithAnotherStateIsRefusedAndTheAttemptGoesOn) {
  // The address is recorded but not visited, which leaves the listener waiting for the forged
  // answer.
  browser_.follow = false;
  signin::OAuthFlow flow(world_, idp_.client(), browser_.opener());
  std::optional<OAuthResult> result;
  flow.start([&](OAuthResult r) { result = std::move(r); });
  ASSERT_EQ(browser_.opened.size(), 1u);
  const std::string redirect = queryOf(browser_.opened[0]).at("redirect_uri");
  const std::string port =
      redirect.substr(std::string("http://127.0.0.1:").size(), redirect.find("/callback") - 17);
  httplib::Client forged("http://127.0.0.1:" + port);
  // This call blocks the test's thread, so the listener has to answer without a frame being
  // stepped.
  auto res = forged.Get("/callback?code=stolen&state=not-yours");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  // A few frames give a wrongly accepted answer the chance to reach the callback before its
  // absence is checked.
  for (int i = 0; i < 5; ++i) {
    world_.step();
    flow.pump();
  }
  EXPECT_FALSE(result);
  EXPECT_TRUE(flow.running());

  // The real browser comes back with the right state.
  browser_.follow = true;
  std::string url = browser_.opened[0];
  browser_.open(url);
  ASSERT_TRUE(stepUntil([&] { return result.has_value(); }, &flow));
  EXPECT_EQ(result->kind, OAuthResult::Kind::SignedIn) << result->error;
  EXPECT_EQ(result->profile.at("email"), "ana@example.org");
}

TEST_F(OAuthEndToEnd, DenialTimeOutAndRefusedExchangeEndTheAttempt) {
  struct Case {
    const char* name;
    std::string deny;
    bool refuseToken;
    bool follow;
    double timeout;
    OAuthResult::Kind kind;
  };
  // Each row pairs what goes wrong with the kind of result it must give. The user's refusal and
  // the time-out both count as Cancelled; another provider error and a refused code count as
  // Failed.
  const Case cases[] = {
      {"the user said no", "access_denied", false, true, 20, OAuthResult::Kind::Cancelled},
      {"the provider failed", "server_error", false, true, 20, OAuthResult::Kind::Failed},
      {"no answer in time", "", false, false, 0.3, OAuthResult::Kind::Cancelled},
      {"the code is refused", "", true, true, 20, OAuthResult::Kind::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The provider and the browser are shared by the rows, so each pass sets every switch again.
    idp_.denyWith = c.deny;
    idp_.refuseToken = c.refuseToken;
    browser_.follow = c.follow;
    signin::OAuthClient client = idp_.client();
    client.timeoutSeconds = c.timeout;
    signin::OAuthFlow flow(world_, client, browser_.opener());
    std::optional<OAuthResult> result;
    flow.start([&](OAuthResult r) { result = std::move(r); });
    ASSERT_TRUE(stepUntil([&] { return result.has_value(); }, &flow));
    EXPECT_EQ(result->kind, c.kind) << result->error;
    EXPECT_TRUE(result->accessToken.empty());
    EXPECT_FALSE(flow.running());
  }
  // A browser that cannot be opened fails at once.
  signin::OAuthFlow flow(world_, idp_.client(), [](const std::string&) { return false; });
  std::optional<OAuthResult> result;
  flow.start([&](OAuthResult r) { result = std::move(r); });
  // No frame has been stepped since start(), so the callback must have run inside it.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->kind, OAuthResult::Kind::Failed);
  expectNoSecretLogged();
}

TEST_F(OAuthEndToEnd, FacebookLogInAndTheProfileQueryWithTheToken) {
  signin::DesktopFacebook facebook(world_, idp_.client("/graph/me?fields=id,name,email"),
                                   idp_.base() + "/graph", nullptr, browser_.opener());
  // Set before the log-in, whose own profile query reads it: the id becomes the token's userId.
  idp_.profileJson = R"({"id":"1029384756","name":"Ana Kovac"})";  // e-mail declined
  bool initialised = false;
  facebook.init([&] { initialised = true; }, nullptr);
  ASSERT_TRUE(stepUntil([&] { return initialised; }));
  EXPECT_TRUE(facebook.isInitialized());
  std::optional<signin::LoginResult> login;
  facebook.logInWithReadPermissions({"public_profile", "email"},
                                    [&](const signin::LoginResult& r) { login = r; });
  ASSERT_TRUE(stepUntil([&] { return login.has_value(); }));
  EXPECT_TRUE(facebook.isLoggedIn());
  // The permissions are joined with commas here, while the Google request separates its scopes
  // with spaces.
  EXPECT_EQ(idp_.auth().at("scope"), "public_profile,email");
  ASSERT_TRUE(facebook.currentAccessToken());
  EXPECT_EQ(facebook.currentAccessToken()->tokenString, "AT-very-secret");
  EXPECT_EQ(facebook.currentAccessToken()->userId, "1029384756");

  std::optional<signin::GraphResult> graph;
  facebook.api("/me?fields=name,email", signin::HttpMethod::GET, {},
               [&](const signin::GraphResult& r) { graph = r; });
  ASSERT_TRUE(stepUntil([&] { return graph.has_value(); }));
  EXPECT_TRUE(graph->error.empty()) << graph->error;
  EXPECT_EQ(graph->resultDictionary.at("name"), "Ana Kovac");
  // A declined field stays absent from the dictionary; it does not become an empty text.
  EXPECT_EQ(graph->resultDictionary.count("email"), 0u);
  // The last path is the one from api(), since the log-in made a profile query before it. It holds
  // the query as given, with no token added to it.
  EXPECT_EQ(idp_.profilePaths().back(), "/graph/me?fields=name,email");
  EXPECT_EQ(graph->rawResult.find("AT-very-secret"), std::string::npos);

  facebook.logOut();
  EXPECT_FALSE(facebook.isLoggedIn());
  EXPECT_FALSE(facebook.currentAccessToken());
  expectNoSecretLogged();
}

TEST(OAuthProofKey, TheS256ChallengeOfTheStandardsExample) {
  EXPECT_EQ(signin::pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  // The bytes FB FF split into the six-bit groups 62, 63 and, filled up with zeros, 60, which are
  // '-', '_' and '8'. No '=' padding follows.
  EXPECT_EQ(signin::base64Url(std::string("\xfb\xff", 2)), "-_8");
  const std::string a = signin::randomToken(32), b = signin::randomToken(32);
  // 32 bytes are 256 bits; at six bits a character that takes 43 characters without padding.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
}

}  // namespace
