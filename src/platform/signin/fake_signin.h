// Scriptable sign-in packages for tests: each answer (success, cancel, failure, a profile without
// e-mail or name, a network that is down) is chosen beforehand and arrives like a real one, as an
// event a given number of frames later. Every call is recorded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/event_queue.h"
#include "platform/signin/frame_pump.h"
#include "platform/signin/signin_sdk.h"

namespace eng {
class World;
}

namespace signin {

enum class FakeOutcome { Success, Cancel, Failure, Offline };

class FakeFacebook final : public FacebookSdk, public Pumpable {
 public:
  FakeFacebook();
  ~FakeFacebook() override;

  // ----- the script -----
  bool initSucceeds = true;
  FakeOutcome login = FakeOutcome::Success;
  // What "/me?fields=name,email" answers on success; drop "email" for a declined permission.
  std::map<std::string, std::string> profile{
      {"id", "1234567890"}, {"name", "Ana Kovac"}, {"email", "ana@example.org"}};
  FakeOutcome graph = FakeOutcome::Success;
  std::string token = "fake-facebook-token";
  std::string graphBase = "https://graph.example.test";
  // Frames between a call and its answer.
  int delayFrames = 1;

  // ----- what happened -----
  int initCalls = 0;
  int activateCalls = 0;
  int logOutCalls = 0;
  std::vector<std::vector<std::string>> permissionsAsked;
  std::vector<std::string> queries;

  void attachTo(eng::World& world);

  void init(std::function<void()> onInitComplete,
            std::function<void(bool isGameShown)> onHideGame) override;
  bool isInitialized() const override { return initialized_; }
  void activateApp() override { ++activateCalls; }
  void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const LoginResult&)> callback) override;
  void api(const std::string& query, HttpMethod method,
           const std::map<std::string, std::string>& formData,
           std::function<void(const GraphResult&)> callback) override;
  bool isLoggedIn() const override { return loggedIn_; }
  std::optional<AccessToken> currentAccessToken() const override;
  void logOut() override;
  std::string graphBaseUrl() const override { return graphBase; }
  void pumpEvents() override { queue_.pump(); }

  // The SDK's screen covering the game, as the real one reports it.
  void coverGame(bool covered);

 private:
  ads::EventQueue queue_;
  std::function<void(bool)> onHide_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  std::shared_ptr<Pumpable*> alive_;
};

class FakeGoogle final : public GoogleSignIn, public Pumpable {
 public:
  FakeGoogle();
  ~FakeGoogle() override;

  FakeOutcome outcome = FakeOutcome::Success;
  GoogleSignInUser user{"ana@example.org", "Ana Kovac", "https://pictures.example.test/ana.png",
                        "fake-id-token"};
  int delayFrames = 1;

  int signInCalls = 0;
  int signOutCalls = 0;
  int disconnectCalls = 0;
  bool debugLogging = false;
  // The configuration each sign-in started with.
  std::vector<GoogleSignInConfiguration> configurationsUsed;

  void attachTo(eng::World& world);

  void setConfiguration(const GoogleSignInConfiguration& configuration) override {
    configuration_ = configuration;
  }
  std::optional<GoogleSignInConfiguration> configuration() const override { return configuration_; }
  void enableDebugLogging(bool on) override { debugLogging = on; }
  void signIn(std::function<void(const SignInTask&)> continuation) override;
  void signOut() override { ++signOutCalls; }
  void disconnect() override { ++disconnectCalls; }
  void pumpEvents() override { queue_.pump(); }

 private:
  ads::EventQueue queue_;
  std::optional<GoogleSignInConfiguration> configuration_;
  std::shared_ptr<Pumpable*> alive_;
};

}  // namespace signin
