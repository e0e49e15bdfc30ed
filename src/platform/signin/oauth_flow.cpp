/*
 * Runs one browser sign-in as a small state machine driven by pump(). start() opens a local
 * listener and shows the provider's page; the listener's handler stores an answer under a mutex
 * for pump() to pick up. From there pump() trades the code for a token, then uses the token to get
 * a profile; whichever of the listener and the two requests is held marks the current stage.
 * Success, failure and cancellation all go through finish(), which clears the attempt before it
 * calls `done`.
 */
#include "platform/signin/oauth_flow.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <thread>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/world.h"

namespace signin {

// Each three bytes become four characters; one byte left over gives two and two bytes give three,
// so the reserve is exact: 2 bytes give (8 + 2) / 3 = 3.
std::string base64Url(const std::string& bytes) {
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += ALPHABET[(v >> 6) & 63];
    out += ALPHABET[v & 63];
  }
  // A lone byte is shifted to the top of the 24 bits so that its missing low bits read as zero:
  // 0xFF gives indexes 63 and 48, which is "_w".
  if (bytes.size() - i == 1) {
    const unsigned v = at(i) << 16;
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
  } else if (bytes.size() - i == 2) {
    const unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += ALPHABET[(v >> 6) & 63];
  }
  return out;
}

std::string randomToken(int bytes) {
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1) {
    // The system's generator refused: fall back on the kernel's through the standard library.
    std::random_device rd;
    for (char& c : raw) c = static_cast<char>(rd() & 0xFF);
  }
  return base64Url(raw);
}

// The hash covers the verifier's text exactly as the token request later sends it, not the random
// bytes behind it. The 32 byte digest becomes 43 characters.
std::string pkceChallenge(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &length, EVP_sha256(), nullptr);
  return base64Url(std::string(reinterpret_cast<const char*>(digest), length));
}

std::map<std::string, std::string> jsonMembers(const std::string& json, bool* isObject) {
  std::map<std::string, std::string> out;
  // With exceptions off, malformed text yields a discarded value instead of a throw, so a broken
  // reply is treated like a non-object.
  const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
  const bool object = !j.is_discarded() && j.is_object();
  if (isObject) *isObject = object;
  if (!object) return out;
  for (const auto& [k, v] : j.items()) {
    // A null member is skipped, so callers see it as missing.
    if (v.is_null()) continue;
    out[k] = v.is_string() ? v.get<std::string>() : v.dump();
  }
  return out;
}

// ----- the loopback listener -----

// The browser comes back to "http://127.0.0.1:<port>/callback?code=...&state=...". The server
// runs on its own thread; the flow takes its answer on the game thread.
struct OAuthFlow::Listener {
  struct Answer {
    std::string code;
    std::string error;
  };

  explicit Listener(std::string expectedState) : state(std::move(expectedState)) {
    server.new_task_queue = [] { return new httplib::ThreadPool(1); };
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);
    // One answer per connection: nothing keeps the listener (and its end) waiting on a browser.
    server.set_keep_alive_max_count(1);
    server.Get("/callback", [this](const httplib::Request& req, httplib::Response& res) {
      // Only the answer that carries this attempt's state counts; anything else is refused and
      // the attempt goes on waiting for its own.
      if (!req.has_param("state") || req.get_param_value("state") != state) {
        res.status = 400;
        res.set_content(page("This answer does not belong to the sign-in Nimbra started."),
                        "text/html; charset=utf-8");
        return;
      }
      Answer a;
      a.code = req.get_param_value("code");
      a.error = req.get_param_value("error");
      if (a.code.empty() && a.error.empty()) a.error = "no code in the answer";
      {
        std::lock_guard lock(mutex);
        // The first answer stands until take() collects it; a reloaded page does not replace it.
        if (!answer) answer = std::move(a);
      }
      res.set_content(page(req.get_param_value("error").empty()
                               ? "Done. You can close this page and go back to Nimbra."
                               : "The sign-in was not completed. You can close this page."),
                      "text/html; charset=utf-8");
    });
    // Binding before the thread starts makes the port known as soon as the constructor returns. On
    // failure no thread is started and start() sees the non-positive port.
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return;
    thread = std::thread([this] { server.listen_after_bind(); });
    // stop() only reaches a server that is already listening: wait for that (briefly).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!server.is_running() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Listener() {
    // The thread uses `server`, and the handler uses `mutex` and `answer`, so it must be joined
    // before those members are destroyed.
    server.stop();
    if (thread.joinable()) thread.join();
  }

  std::optional<Answer> take() {
    std::lock_guard lock(mutex);
    // Moving out of an optional leaves it engaged, so without the reset the next call would return
    // a hollowed answer.
    std::optional<Answer> a = std::move(answer);
    answer.reset();
    return a;
  }

  static std::string page(const std::string& text) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Nimbra</title></head>"
           "<body style=\"font-family:sans-serif;text-align:center;margin-top:20%\"><p>" +
           text + "</p></body></html>";
  }

  const std::string state;
  httplib::Server server;
  int port = -1;
  std::thread thread;
  std::mutex mutex;
  std::optional<Answer> answer;
};

// ----- the flow -----

OAuthFlow::OAuthFlow(eng::World& world, OAuthClient client, Opener opener)
    : world_(world), client_(std::move(client)), opener_(std::move(opener)) {}

// Defined here, where Listener is complete, because the unique_ptr member must be able to delete
// it.
OAuthFlow::~OAuthFlow() = default;

// An attempt still running is cancelled first, so its own `done` hears of it before being
// replaced. Setting `done_` makes running() true and lets the failure paths below report through
// it, which they do before start() returns.
void OAuthFlow::start(std::function<void(OAuthResult)> done, std::string scope) {
  if (running()) cancel("a new sign-in started");
  done_ = std::move(done);
  pending_ = {};
  tokenRequest_.reset();
  profileRequest_.reset();
  state_ = randomToken(24);
  // 48 bytes make 64 characters, inside the 43 to 128 that PKCE allows for a verifier.
  verifier_ = randomToken(48);
  listener_ = std::make_unique<Listener>(state_);
  if (listener_->port <= 0) {
    fail("no port on 127.0.0.1 to take the answer");
    return;
  }
  redirectUri_ = "http://127.0.0.1:" + std::to_string(listener_->port) + "/callback";
  std::string query = eng::urlEncodeForm({{"response_type", "code"},
                                          {"client_id", client_.clientId},
                                          {"redirect_uri", redirectUri_},
                                          {"scope", scope.empty() ? client_.scope : scope},
                                          {"state", state_},
                                          {"code_challenge", pkceChallenge(verifier_)},
                                          {"code_challenge_method", "S256"}});
  // Spaces as %20 rather than "+": every provider reads that the same way. A "+" of the text
  // itself is already %2B.
  for (std::size_t p = query.find('+'); p != std::string::npos; p = query.find('+', p))
    query.replace(p, 1, "%20");
  const std::string url = client_.authorizationUrl +
                          (client_.authorizationUrl.find('?') == std::string::npos ? "?" : "&") +
                          query;
  deadline_ = std::chrono::steady_clock::now() +
              std::chrono::milliseconds(static_cast<long long>(client_.timeoutSeconds * 1000));
  eng::logInfo("sign-in: waiting for the browser on 127.0.0.1:" + std::to_string(listener_->port));
  if (!opener_ || !opener_(url)) fail("the browser could not be opened");
}

void OAuthFlow::cancel(const std::string& why) {
  if (!running()) return;
  OAuthResult r;
  r.kind = OAuthResult::Kind::Cancelled;
  r.error = why;
  finish(std::move(r));
}

void OAuthFlow::fail(const std::string& why) {
  eng::logWarning("sign-in: " + why);
  OAuthResult r;
  r.kind = OAuthResult::Kind::Failed;
  r.error = why;
  finish(std::move(r));
}

// Clearing comes before the callback, so `done` finds running() false and may start a new attempt
// that nothing here then wipes. Resetting the listener also joins its thread. `done_` is nulled
// explicitly because a moved-from function has no specified state.
void OAuthFlow::finish(OAuthResult result) {
  listener_.reset();
  tokenRequest_.reset();
  profileRequest_.reset();
  verifier_.clear();
  state_.clear();
  redirectUri_.clear();
  pending_ = {};
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done(std::move(result));
}

// Handles at most one stage per call and returns at once while that stage is unanswered. The
// deadline is tested first, so it bounds all stages together. After finish(), fail() or cancel()
// it must return straight away, since `done` may have begun another attempt in these same members.
void OAuthFlow::pump() {
  if (!running()) return;
  if (std::chrono::steady_clock::now() >= deadline_) {
    eng::logInfo("sign-in: no answer in time; cancelled");
    cancel("timed out");
    return;
  }
  eng::Http& http = eng::Http::of(world_);
  if (listener_) {
    std::optional<Listener::Answer> a = listener_->take();
    if (!a) return;
    // The answer was already moved out, so the port can close before the exchange starts; an empty
    // `listener_` also lets the next pump reach the token stage.
    listener_.reset();
    if (!a->error.empty()) {
      // The user said no on the provider's page.
      OAuthResult r;
      r.kind =
          a->error == "access_denied" ? OAuthResult::Kind::Cancelled : OAuthResult::Kind::Failed;
      r.error = a->error;
      if (r.kind == OAuthResult::Kind::Failed)
        eng::logWarning("sign-in: provider said " + a->error);
      finish(std::move(r));
      return;
    }
    eng::FormFields form{{"grant_type", "authorization_code"},
                         {"code", a->code},
                         {"redirect_uri", redirectUri_},
                         {"client_id", client_.clientId},
                         {"code_verifier", verifier_}};
    if (!client_.clientSecret.empty()) form.emplace_back("client_secret", client_.clientSecret);
    tokenRequest_ = http.post(client_.tokenUrl, form);
    return;
  }
  if (tokenRequest_) {
    if (!tokenRequest_->isDone()) return;
    const eng::HttpResult r = tokenRequest_->result();
    tokenRequest_.reset();
    bool object = false;
    std::map<std::string, std::string> reply = jsonMembers(r.body, &object);
    // Indexing adds an empty text for a missing key, so a missing and an empty token are refused
    // alike. A provider's own error is appended, as in "no access token in the reply
    // (invalid_grant)".
    if (r.failed() || !object || reply["access_token"].empty()) {
      std::string why = r.failed() ? r.error : "no access token in the reply";
      if (auto it = reply.find("error"); it != reply.end()) why += " (" + it->second + ")";
      fail("the token exchange failed: " + why);
      return;
    }
    pending_.accessToken = reply["access_token"];
    pending_.idToken = reply["id_token"];
    profileRequest_ = http.get(client_.profileUrl, {"Authorization: Bearer " + pending_.accessToken,
                                                    "Accept: application/json"});
    return;
  }
  if (profileRequest_) {
    if (!profileRequest_->isDone()) return;
    const eng::HttpResult r = profileRequest_->result();
    bool object = false;
    std::map<std::string, std::string> profile = jsonMembers(r.body, &object);
    // A token without a readable profile counts as a failure, and finish() then drops the tokens
    // held in `pending_`.
    if (r.failed() || !object) {
      fail("the profile query failed: " +
           (r.failed() ? r.error : std::string("not a JSON object")));
      return;
    }
    OAuthResult done = std::move(pending_);
    done.kind = OAuthResult::Kind::SignedIn;
    done.profileRaw = r.body;
    done.profile = std::move(profile);
    finish(std::move(done));
  }
}

}  // namespace signin
