/*
 * Plays back scripted sign-in answers for tests. A sign-in or query is recorded at once, but its
 * answer is built only when pumpEvents runs the queued event, delayFrames after the call. The
 * script fields are read at that moment, so a test can still change the outcome in between.
 * Answers arrive by themselves only after attachTo; otherwise the test has to call pumpEvents.
 */
#include "platform/signin/fake_signin.h"

#include <nlohmann/json.hpp>

namespace signin {

FakeFacebook::FakeFacebook() : alive_(std::make_shared<Pumpable*>(this)) {}
FakeFacebook::~FakeFacebook() {
  *alive_ = nullptr;
}

void FakeFacebook::attachTo(eng::World& world) {
  pumpEachFrame(world, alive_);
}

void FakeFacebook::init(std::function<void()> onInitComplete,
                        std::function<void(bool isGameShown)> onHideGame) {
  ++initCalls;
  onHide_ = std::move(onHideGame);
  queue_.post(
      [this, done = std::move(onInitComplete)] {
        // done runs even when initSucceeds is false, so the caller has to check isInitialized().
        initialized_ = initSucceeds;
        if (done) done();
      },
      delayFrames);
}

void FakeFacebook::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                            std::function<void(const LoginResult&)> callback) {
  permissionsAsked.push_back(permissions);
  queue_.post(
      [this, callback = std::move(callback)] {
        LoginResult r;
        // Only success touches loggedIn_; the other outcomes leave an earlier login as it was.
        switch (login) {
          case FakeOutcome::Success:
            loggedIn_ = true;
            break;
          case FakeOutcome::Cancel:
            r.cancelled = true;
            break;
          case FakeOutcome::Failure:
            r.error = "login refused";
            break;
          case FakeOutcome::Offline:
            r.error = "network unreachable";
            break;
        }
        if (callback) callback(r);
      },
      delayFrames);
}

void FakeFacebook::api(const std::string& query, HttpMethod,
                       const std::map<std::string, std::string>&,
                       std::function<void(const GraphResult&)> callback) {
  queries.push_back(query);
  queue_.post(
      [this, callback = std::move(callback)] {
        GraphResult r;
        // Login is checked when the answer is due, so a logOut() after the call turns it into
        // "query failed".
        if (graph == FakeOutcome::Success && loggedIn_) {
          // Starting from an object makes an empty profile come out as "{}" and not "null".
          nlohmann::ordered_json j = nlohmann::ordered_json::object();
          for (const auto& [k, v] : profile) j[k] = v;
          r.rawResult = j.dump();
          r.resultDictionary = profile;
        } else {
          r.error = graph == FakeOutcome::Offline ? "network unreachable" : "query failed";
          r.rawResult = "{\"error\":\"" + r.error + "\"}";
        }
        if (callback) callback(r);
      },
      delayFrames);
}

std::optional<AccessToken> FakeFacebook::currentAccessToken() const {
  if (!loggedIn_) return std::nullopt;
  // A profile without "id" still gives a token, with an empty user id.
  auto it = profile.find("id");
  return AccessToken{token, it == profile.end() ? "" : it->second};
}

void FakeFacebook::logOut() {
  ++logOutCalls;
  loggedIn_ = false;
}

void FakeFacebook::coverGame(bool covered) {
  // The callback takes "is the game shown", the opposite of covered: coverGame(true) reports
  // false. Before init has supplied a callback, nothing is posted.
  if (onHide_) queue_.post([this, covered] { onHide_(!covered); });
}

FakeGoogle::FakeGoogle() : alive_(std::make_shared<Pumpable*>(this)) {}
FakeGoogle::~FakeGoogle() {
  *alive_ = nullptr;
}

void FakeGoogle::attachTo(eng::World& world) {
  pumpEachFrame(world, alive_);
}

void FakeGoogle::signIn(std::function<void(const SignInTask&)> continuation) {
  ++signInCalls;
  // A sign-in with no configuration set records a default one, keeping one entry per call.
  configurationsUsed.push_back(configuration_.value_or(GoogleSignInConfiguration{}));
  queue_.post(
      [this, continuation = std::move(continuation)] {
        SignInTask t;
        switch (outcome) {
          case FakeOutcome::Success:
            t.result = user;
            break;
          case FakeOutcome::Cancel:
            t.isCanceled = true;
            break;
          case FakeOutcome::Failure:
            t.isFaulted = true;
            t.error = "sign-in failed";
            break;
          case FakeOutcome::Offline:
            t.isFaulted = true;
            t.error = "network unreachable";
            break;
        }
        if (continuation) continuation(t);
      },
      delayFrames);
}

}  // namespace signin
