/*
 * Signs the player in on a desktop through a browser flow or, when the provider's client is not
 * configured, with a local identity dressed up as the provider's answer. Both packages register
 * for a pump each frame when constructed; pumpEvents moves the flow on and delivers what waits in
 * queue_. Answers known without the browser or the network go through that queue, so the caller's
 * callback does not run inside its own call. Facebook also keeps the login state, from which api()
 * either answers itself or sends a request that pumpEvents later completes.
 */
#include "platform/signin/desktop_signin.h"

#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/http.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/world.h"

namespace signin {

namespace {

// A number that stands for the local user in the Graph's place: the same e-mail, the same id.
std::string localUserId(const std::string& email) {
  std::uint64_t h = 1469598103934665603ull;
  // Bytes are read as unsigned so that non-ASCII characters are not sign-extended, and the
  // multiplication wraps modulo 2^64, so equal bytes give equal ids on every run. Letter case
  // counts.
  for (const unsigned char c : email) {
    h ^= c;
    h *= 1099511628211ull;
  }
  // The remainder runs from 0 to 899999999999999, so the id has 15 digits whatever the hash: a
  // remainder of 42 gives 100000000000042.
  return std::to_string(100000000000000ull + h % 900000000000000ull);
}

}  // namespace

// ----- the local identity -----

void LocalIdentity::resolve(std::function<void(std::optional<Identity>)> done) {
  // The settings count only as a pair: a blank name or an implausible e-mail drops both. A
  // settings or stored identity reaches done inside this call, while an asked one may come later.
  Identity fixed{trimmedText(name_), trimmedText(email_)};
  if (!fixed.name.empty() && plausibleEmail(fixed.email)) {
    done(fixed);
    return;
  }
  if (eng::Prefs* prefs = eng::Prefs::current()) {
    Identity kept{prefs->getString(NAME_KEY), prefs->getString(EMAIL_KEY)};
    if (!kept.name.empty() && plausibleEmail(kept.email)) {
      done(kept);
      return;
    }
  }
  if (!ask_) {
    eng::logWarning("sign-in: no local identity set and nobody to ask");
    done(std::nullopt);
    return;
  }
  ask_([done = std::move(done)](std::optional<Identity> answer) {
    // A typed identity must pass the same checks as the settings; one that fails is reset, so it
    // is not stored and looks like a declined dialog.
    if (answer) {
      answer->name = trimmedText(answer->name);
      answer->email = trimmedText(answer->email);
      if (answer->name.empty() || !plausibleEmail(answer->email)) answer.reset();
    }
    if (answer) {
      if (eng::Prefs* prefs = eng::Prefs::current()) {
        prefs->setString(NAME_KEY, answer->name);
        prefs->setString(EMAIL_KEY, answer->email);
      }
    }
    done(std::move(answer));
  });
}

// ----- Google -----

DesktopGoogle::DesktopGoogle(eng::World& world, OAuthClient client,
                             std::shared_ptr<LocalIdentity> local, OAuthFlow::Opener opener)
    : client_(client),
      local_(std::move(local)),
      flow_(world, std::move(client), std::move(opener)),
      alive_(std::make_shared<Pumpable*>(this)) {
  // Members are initialised in declaration order, so client_ copied the argument before flow_
  // moved from it; swapping the two fields would break that.
  pumpEachFrame(world, alive_);
}

// Whoever still holds the shared cell after this finds null in it instead of a dangling pointer.
DesktopGoogle::~DesktopGoogle() {
  *alive_ = nullptr;
}

void DesktopGoogle::signIn(std::function<void(const SignInTask&)> continuation) {
  if (!client_.configured()) {
    if (!local_) {
      queue_.post([continuation] {
        SignInTask task;
        task.isCanceled = true;
        continuation(task);
      });
      return;
    }
    local_->resolve([this, continuation](std::optional<Identity> who) {
      SignInTask task;
      if (who)
        task.result = GoogleSignInUser{who->email, who->name, std::nullopt, {}};
      else
        task.isCanceled = true;
      // Posted because resolve may answer before it returns.
      queue_.post([continuation, task] { continuation(task); });
    });
    return;
  }
  if (debug_) eng::logInfo("sign-in: Google through the browser");
  flow_.start([continuation](OAuthResult r) {
    SignInTask task;
    if (r.kind == OAuthResult::Kind::Cancelled) {
      task.isCanceled = true;
    } else if (r.kind == OAuthResult::Kind::Failed) {
      task.isFaulted = true;
      task.error = r.error;
    } else {
      GoogleSignInUser user;
      // Indexing the profile gives an empty string for a field the provider left out, so a missing
      // e-mail does not fail the sign-in here.
      user.email = r.profile["email"];
      user.displayName = r.profile["name"];
      if (auto it = r.profile.find("picture"); it != r.profile.end() && !it->second.empty())
        user.imageUrl = it->second;
      user.idToken = r.idToken;
      task.result = std::move(user);
    }
    continuation(task);
  });
}

void DesktopGoogle::signOut() {
  flow_.cancel("signed out");
}

void DesktopGoogle::disconnect() {
  flow_.cancel("disconnected");
}

void DesktopGoogle::pumpEvents() {
  flow_.pump();
  queue_.pump();
}

// ----- Facebook -----

struct DesktopFacebook::Query {
  std::shared_ptr<eng::HttpRequest> request;
  std::function<void(const GraphResult&)> callback;
};

// Trailing slashes go because api() appends the query as it is: a base ending in "/" joined to
// "/me" would give "//me".
DesktopFacebook::DesktopFacebook(eng::World& world, OAuthClient client, std::string graphUrl,
                                 std::shared_ptr<LocalIdentity> local, OAuthFlow::Opener opener)
    : world_(world),
      client_(client),
      graphUrl_(std::move(graphUrl)),
      local_(std::move(local)),
      flow_(world, std::move(client), std::move(opener)),
      alive_(std::make_shared<Pumpable*>(this)) {
  while (!graphUrl_.empty() && graphUrl_.back() == '/') graphUrl_.pop_back();
  pumpEachFrame(world, alive_);
}

DesktopFacebook::~DesktopFacebook() {
  *alive_ = nullptr;
}

void DesktopFacebook::init(std::function<void()> onInitComplete, std::function<void(bool)>) {
  // The browser is a window of its own: the game is never covered, so nobody is told it is.
  queue_.post([this, done = std::move(onInitComplete)] {
    // Set before done runs, so the callback already sees isInitialized() return true.
    initialized_ = true;
    if (done) done();
  });
}

void DesktopFacebook::logInWithReadPermissions(const std::vector<std::string>& permissions,
                                               std::function<void(const LoginResult&)> callback) {
  if (!client_.configured()) {
    if (!local_) {
      queue_.post([callback] {
        LoginResult r;
        r.cancelled = true;
        callback(r);
      });
      return;
    }
    local_->resolve([this, callback](std::optional<Identity> who) {
      LoginResult r;
      if (who) {
        // Having localUser_ makes the session local: api() answers from it and the access token is
        // empty. This state changes before the callback is queued, so isLoggedIn() can be true
        // before the caller hears of it.
        localUser_ = who;
        loggedIn_ = true;
        userId_ = localUserId(who->email);
        token_.clear();
      } else {
        r.cancelled = true;
      }
      queue_.post([callback, r] { callback(r); });
    });
    return;
  }
  std::string scope;
  for (const std::string& p : permissions) scope += (scope.empty() ? "" : ",") + p;
  flow_.start(
      [this, callback](OAuthResult r) {
        LoginResult result;
        if (r.kind == OAuthResult::Kind::SignedIn) {
          loggedIn_ = true;
          token_ = r.accessToken;
          userId_ = r.profile["id"];
        } else if (r.kind == OAuthResult::Kind::Cancelled) {
          result.cancelled = true;
        } else {
          result.error = r.error;
        }
        callback(result);
      },
      scope);
}

void DesktopFacebook::api(const std::string& query, HttpMethod,
                          const std::map<std::string, std::string>&,
                          std::function<void(const GraphResult&)> callback) {
  if (!loggedIn_) {
    queue_.post([callback] {
      GraphResult r;
      r.error = "not logged in";
      callback(r);
    });
    return;
  }
  // The query text is not looked at: a local user gets the same id, name and e-mail for each one.
  if (localUser_) {
    GraphResult r;
    r.resultDictionary = {
        {"id", userId_}, {"name", localUser_->name}, {"email", localUser_->email}};
    nlohmann::ordered_json j;
    j["name"] = localUser_->name;
    j["email"] = localUser_->email;
    j["id"] = userId_;
    r.rawResult = j.dump();
    queue_.post([callback, r] { callback(r); });
    return;
  }
  auto q = std::make_unique<Query>();
  q->request = eng::Http::of(world_).get(
      graphUrl_ + query, {"Authorization: Bearer " + token_, "Accept: application/json"});
  q->callback = std::move(callback);
  // pumpEvents polls the request from here on and calls back when it is done.
  queries_.push_back(std::move(q));
}

std::optional<AccessToken> DesktopFacebook::currentAccessToken() const {
  if (!loggedIn_) return std::nullopt;
  return AccessToken{token_, userId_};
}

void DesktopFacebook::logOut() {
  flow_.cancel("logged out");
  loggedIn_ = false;
  token_.clear();
  userId_.clear();
  localUser_.reset();
}

void DesktopFacebook::pumpEvents() {
  flow_.pump();
  for (auto it = queries_.begin(); it != queries_.end();) {
    if (!(*it)->request->isDone()) {
      ++it;
      continue;
    }
    const eng::HttpResult& h = (*it)->request->result();
    GraphResult r;
    bool object = false;
    r.resultDictionary = jsonMembers(h.body, &object);
    r.rawResult = h.body;
    // A failed request keeps its own error, and a reply that is no JSON object becomes an error
    // too. Either way the members are emptied while rawResult keeps the body.
    if (h.failed() || !object) {
      r.error = h.failed() ? h.error : "not a JSON object";
      r.resultDictionary.clear();
    }
    // The callback is moved out first because erasing destroys the Query that owns it; h must not
    // be used after that either.
    auto callback = std::move((*it)->callback);
    it = queries_.erase(it);
    if (callback) callback(r);
  }
  queue_.pump();
}

// Both packages share one LocalIdentity, and so the same settings and dialog. Facebook keeps a
// reference to world for its requests, so world must outlive it.
DesktopSignIn makeDesktopSignIn(eng::World& world, const DesktopSignInSettings& settings,
                                AskIdentity ask, OAuthFlow::Opener opener) {
  auto local =
      std::make_shared<LocalIdentity>(settings.localName, settings.localEmail, std::move(ask));
  DesktopSignIn out;
  out.google = std::make_unique<DesktopGoogle>(world, settings.google, local, opener);
  out.facebook = std::make_unique<DesktopFacebook>(world, settings.facebook,
                                                   settings.facebookGraphUrl, local, opener);
  return out;
}

}  // namespace signin
