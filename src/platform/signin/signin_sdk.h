// What the game needs from the two sign-in packages of the phone: the Facebook login SDK and the
// Google sign-in plugin. Both answer later, and every answer reaches the game on the game thread,
// between the game's own work of a frame: an implementation queues its answers (from any thread)
// and hands them out when `pumpEvents()` runs, once a frame.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace signin {

// ----- Facebook -----

// The SDK's current access token. `tokenString` is a secret: it goes to the provider only and is
// never written to a log or shown.
struct AccessToken {
  std::string tokenString;
  std::string userId;
};

// How a log-in ended. A user who cancelled or refused gets `cancelled`; a failure gets `error`.
struct LoginResult {
  bool cancelled = false;
  std::string error;
};

// The answer of a Graph query: the raw reply text (already without any token) and its top-level
// members as texts. A failed query has `error` set and an empty dictionary.
struct GraphResult {
  std::string rawResult;
  std::map<std::string, std::string> resultDictionary;
  std::string error;
};

enum class HttpMethod { GET };

class FacebookSdk {
 public:
  virtual ~FacebookSdk() = default;

  // Starts the SDK; `onInitComplete` comes as an event. `onHideGame` is told whether the SDK's
  // own screens leave the game shown (true) or cover it (false).
  virtual void init(std::function<void()> onInitComplete,
                    std::function<void(bool isGameShown)> onHideGame) = 0;
  virtual bool isInitialized() const = 0;
  // Reports that the app came to the front.
  virtual void activateApp() = 0;
  virtual void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                        std::function<void(const LoginResult&)> callback) = 0;
  // A Graph query such as "/me?fields=name,email" on behalf of the logged-in user.
  virtual void api(const std::string& query, HttpMethod method,
                   const std::map<std::string, std::string>& formData,
                   std::function<void(const GraphResult&)> callback) = 0;
  virtual bool isLoggedIn() const = 0;
  // None while nobody is logged in.
  virtual std::optional<AccessToken> currentAccessToken() const = 0;
  virtual void logOut() = 0;
  // The Graph base address the user's picture address starts with (no trailing "/").
  virtual std::string graphBaseUrl() const = 0;

  // Hands out the answers that are due; called on the game thread once a frame.
  virtual void pumpEvents() = 0;
};

// ----- Google -----

struct GoogleSignInConfiguration {
  std::string webClientId;
  bool requestIdToken = false;
  bool requestEmail = false;
};

struct GoogleSignInUser {
  std::string email;
  std::string displayName;
  // The picture address, when the account has one.
  std::optional<std::string> imageUrl;
  // A secret like the Facebook token: never logged.
  std::string idToken;
};

// The finished sign-in task: cancelled, faulted (with `error`), or a result.
struct SignInTask {
  bool isCanceled = false;
  bool isFaulted = false;
  std::string error;
  std::optional<GoogleSignInUser> result;
};

class GoogleSignIn {
 public:
  virtual ~GoogleSignIn() = default;

  // The configuration the next sign-in uses; none until one is set.
  virtual void setConfiguration(const GoogleSignInConfiguration& configuration) = 0;
  virtual std::optional<GoogleSignInConfiguration> configuration() const = 0;
  virtual void enableDebugLogging(bool on) = 0;
  // Starts a sign-in; `continuation` gets the finished task as an event.
  virtual void signIn(std::function<void(const SignInTask&)> continuation) = 0;
  virtual void signOut() = 0;
  // Forgets that this app was ever granted access.
  virtual void disconnect() = 0;

  // Hands out the answers that are due; called on the game thread once a frame.
  virtual void pumpEvents() = 0;
};

}  // namespace signin
