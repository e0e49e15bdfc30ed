// The OAuth 2.0 sign-in of an installed app (RFC 8252): the desktop's browser shows the provider's
// own page, the provider sends the browser back to a listener on 127.0.0.1 (a port chosen for this
// attempt only), and the game trades the code it got for a token. A proof key (PKCE, S256) ties
// the code to this attempt and a random `state` ties the answer to it; an answer that does not
// carry it is refused and the attempt goes on waiting. Nothing secret (code, verifier, tokens,
// client secret) is ever written to the log.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class World;
class HttpRequest;
}  // namespace eng

namespace signin {

struct OAuthClient {
  // Empty `clientId`: the provider is not configured.
  std::string clientId;
  // Sent with the code exchange only when set.
  std::string clientSecret;
  std::string authorizationUrl;
  std::string tokenUrl;
  // Asked with the access token (as a bearer header) for the user's profile, a JSON object.
  std::string profileUrl;
  std::string scope;
  // The browser step, the exchange and the profile together; running out ends as "cancelled".
  double timeoutSeconds = 300;

  bool configured() const { return !clientId.empty(); }
};

struct OAuthResult {
  enum class Kind { SignedIn, Cancelled, Failed };
  Kind kind = Kind::Cancelled;
  // Why it failed or was cancelled (no secret in it).
  std::string error;
  std::string accessToken;
  std::string idToken;
  // The profile reply as it came, and its top-level members as texts.
  std::string profileRaw;
  std::map<std::string, std::string> profile;
};

// Base64 without padding, with "-" and "_" (RFC 4648 section 5).
std::string base64Url(const std::string& bytes);
// `bytes` random bytes from the system's generator, as base64url.
std::string randomToken(int bytes);
// The S256 challenge of a PKCE verifier: base64url(SHA-256(verifier)).
std::string pkceChallenge(const std::string& verifier);
// A JSON object's top-level members as texts (strings as they are, other values as JSON); none
// when `json` is not an object.
std::map<std::string, std::string> jsonMembers(const std::string& json, bool* isObject = nullptr);

class OAuthFlow {
 public:
  // Shows a page in the desktop's browser; false when it could not be started.
  using Opener = std::function<bool(const std::string& url)>;

  OAuthFlow(eng::World& world, OAuthClient client, Opener opener);
  ~OAuthFlow();
  OAuthFlow(const OAuthFlow&) = delete;
  OAuthFlow& operator=(const OAuthFlow&) = delete;

  // Starts the attempt (asking for `scope`, or the client's when empty); `done` runs once, from
  // pump(), on the game thread.
  void start(std::function<void(OAuthResult)> done, std::string scope = {});
  bool running() const { return static_cast<bool>(done_); }
  // Ends a running attempt as cancelled (`done` runs at once).
  void cancel(const std::string& why = "cancelled");
  // Moves the attempt on; once a frame.
  void pump();

  // The redirect address of the running attempt (empty when none).
  const std::string& redirectUri() const { return redirectUri_; }

 private:
  struct Listener;
  void finish(OAuthResult result);
  void fail(const std::string& why);

  eng::World& world_;
  OAuthClient client_;
  Opener opener_;
  std::function<void(OAuthResult)> done_;
  std::unique_ptr<Listener> listener_;
  std::string state_;
  std::string verifier_;
  std::string redirectUri_;
  std::chrono::steady_clock::time_point deadline_;
  std::shared_ptr<eng::HttpRequest> tokenRequest_;
  std::shared_ptr<eng::HttpRequest> profileRequest_;
  OAuthResult pending_;
};

}  // namespace signin
