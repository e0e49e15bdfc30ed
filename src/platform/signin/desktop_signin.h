// The sign-in packages of the desktop player. With a provider configured (its client id set),
// signing in is the provider's own page in the desktop's browser (OAuthFlow); with none, the
// player signs in with a local identity, a name and an e-mail address from the settings or asked
// once in the game's own dialog, which is enough to sign in to a local server.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/event_queue.h"
#include "platform/signin/frame_pump.h"
#include "platform/signin/identity.h"
#include "platform/signin/oauth_flow.h"
#include "platform/signin/signin_sdk.h"

namespace eng {
class World;
}

namespace signin {

// Asks the player for a name and an e-mail address; `done` gets them, or none when the player
// declined. Unset: nobody can be asked.
using AskIdentity = std::function<void(std::function<void(std::optional<Identity>)> done)>;

// The local identity: the settings' name and e-mail when both are set; otherwise what the player
// typed the first time, kept in the preferences store; otherwise the player is asked.
class LocalIdentity {
 public:
  static constexpr const char* NAME_KEY = "localIdentityName";
  static constexpr const char* EMAIL_KEY = "localIdentityEmail";

  LocalIdentity(std::string name, std::string email, AskIdentity ask)
      : name_(std::move(name)), email_(std::move(email)), ask_(std::move(ask)) {}
  void resolve(std::function<void(std::optional<Identity>)> done);

 private:
  std::string name_;
  std::string email_;
  AskIdentity ask_;
};

struct DesktopSignInSettings {
  OAuthClient google;
  OAuthClient facebook;
  // The Graph base address (no trailing "/").
  std::string facebookGraphUrl = "https://graph.facebook.com";
  std::string localName;
  std::string localEmail;
};

class DesktopGoogle final : public GoogleSignIn, public Pumpable {
 public:
  DesktopGoogle(eng::World& world, OAuthClient client, std::shared_ptr<LocalIdentity> local,
                OAuthFlow::Opener opener);
  ~DesktopGoogle() override;

  void setConfiguration(const GoogleSignInConfiguration& configuration) override {
    configuration_ = configuration;
  }
  std::optional<GoogleSignInConfiguration> configuration() const override { return configuration_; }
  void enableDebugLogging(bool on) override { debug_ = on; }
  void signIn(std::function<void(const SignInTask&)> continuation) override;
  void signOut() override;
  void disconnect() override;
  void pumpEvents() override;

 private:
  OAuthClient client_;
  std::shared_ptr<LocalIdentity> local_;
  OAuthFlow flow_;
  ads::EventQueue queue_;
  std::optional<GoogleSignInConfiguration> configuration_;
  bool debug_ = false;
  std::shared_ptr<Pumpable*> alive_;
};

class DesktopFacebook final : public FacebookSdk, public Pumpable {
 public:
  DesktopFacebook(eng::World& world, OAuthClient client, std::string graphUrl,
                  std::shared_ptr<LocalIdentity> local, OAuthFlow::Opener opener);
  ~DesktopFacebook() override;

  void init(std::function<void()> onInitComplete,
            std::function<void(bool isGameShown)> onHideGame) override;
  bool isInitialized() const override { return initialized_; }
  void activateApp() override {}
  void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                std::function<void(const LoginResult&)> callback) override;
  void api(const std::string& query, HttpMethod method,
           const std::map<std::string, std::string>& formData,
           std::function<void(const GraphResult&)> callback) override;
  bool isLoggedIn() const override { return loggedIn_; }
  std::optional<AccessToken> currentAccessToken() const override;
  void logOut() override;
  // None for the local identity: its picture address leads nowhere, so no request for it ever
  // leaves this computer.
  std::string graphBaseUrl() const override { return localUser_ ? std::string() : graphUrl_; }
  void pumpEvents() override;

 private:
  struct Query;
  eng::World& world_;
  OAuthClient client_;
  std::string graphUrl_;
  std::shared_ptr<LocalIdentity> local_;
  OAuthFlow flow_;
  ads::EventQueue queue_;
  bool initialized_ = false;
  bool loggedIn_ = false;
  std::string token_;
  std::string userId_;
  std::optional<Identity> localUser_;
  std::vector<std::unique_ptr<Query>> queries_;
  std::shared_ptr<Pumpable*> alive_;
};

// Both desktop packages, made from the settings and pumped by `world` once a frame.
struct DesktopSignIn {
  std::unique_ptr<DesktopGoogle> google;
  std::unique_ptr<DesktopFacebook> facebook;
};
DesktopSignIn makeDesktopSignIn(eng::World& world, const DesktopSignInSettings& settings,
                                AskIdentity ask, OAuthFlow::Opener opener);

}  // namespace signin
