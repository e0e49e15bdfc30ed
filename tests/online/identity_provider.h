// An identity provider played by a small server on 127.0.0.1 (authorisation page, token
// endpoint that checks the proof key, profile endpoints that want the token, a picture address),
// and a "browser" that follows an address and its redirects on a thread of its own.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/signin/oauth_flow.h"

namespace testnet {

inline std::map<std::string, std::string> queryOf(const std::string& url) {
  std::map<std::string, std::string> out;
  const std::size_t q = url.find('?');
  if (q == std::string::npos) return out;
  httplib::Params params;
  httplib::detail::parse_query_text(url.substr(q + 1), params);
  for (const auto& [k, v] : params) out[k] = v;
  return out;
}

// The provider: an authorisation page that answers at once (or refuses), a token endpoint that
// checks the proof key, and a profile endpoint that wants the token.
class IdentityProvider {
 public:
  std::string denyWith;  // the authorisation page's "error" answer, when set
  bool refuseToken = false;
  std::string profileJson =
      R"({"sub":"42","email":"ana@example.org","name":"Ana Kovac","picture":"https://pictures.example.test/ana.png"})";

  IdentityProvider() {
    // No connection outlives its request, so the provider stops at once at the end of a test.
    server_.set_keep_alive_max_count(1);
    server_.Get("/auth", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auth_ = {};
      for (const auto& [k, v] : req.params) auth_[k] = v;
      std::string to =
          auth_["redirect_uri"] + "?state=" + httplib::detail::encode_query_param(auth_["state"]);
      to += denyWith.empty() ? "&code=the-code" : "&error=" + denyWith;
      res.set_redirect(to);
    });
    server_.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      token_ = {};
      for (const auto& [k, v] : req.params) token_[k] = v;
      const bool proofOk =
          signin::pkceChallenge(token_["code_verifier"]) == auth_["code_challenge"];
      if (refuseToken || !proofOk || token_["code"] != "the-code" ||
          token_["redirect_uri"] != auth_["redirect_uri"] ||
          token_["grant_type"] != "authorization_code") {
        res.status = 400;
        res.set_content(R"({"error":"invalid_grant"})", "application/json");
        return;
      }
      res.set_content(
          R"({"access_token":"AT-very-secret","id_token":"IDT-secret","token_type":"Bearer"})",
          "application/json");
    });
    auto profile = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      profileAuth_ = req.get_header_value("Authorization");
      profilePaths_.push_back(
          req.path + (req.params.empty() ? "" : "?fields=" + req.get_param_value("fields")));
      if (profileAuth_ != "Bearer AT-very-secret") {
        res.status = 401;
        return;
      }
      res.set_content(profileJson, "application/json");
    };
    server_.Get("/userinfo", profile);
    server_.Get("/graph/me", profile);
    // The user's picture: none, but what was asked is kept.
    server_.Get(R"(/graph/([0-9]+)/picture)",
                [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex_);
                  pictureQueries_.push_back(req.get_param_value("access_token"));
                  res.status = 404;
                });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~IdentityProvider() {
    server_.stop();
    thread_.join();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::map<std::string, std::string> auth() {
    std::lock_guard lock(mutex_);
    return auth_;
  }
  std::map<std::string, std::string> token() {
    std::lock_guard lock(mutex_);
    return token_;
  }
  std::string profileAuth() {
    std::lock_guard lock(mutex_);
    return profileAuth_;
  }
  // The access token each picture request carried.
  std::vector<std::string> pictureTokens() {
    std::lock_guard lock(mutex_);
    return pictureQueries_;
  }
  std::vector<std::string> profilePaths() {
    std::lock_guard lock(mutex_);
    return profilePaths_;
  }

  signin::OAuthClient client(const std::string& profilePath = "/userinfo") const {
    signin::OAuthClient c;
    c.clientId = "nimbra-desktop";
    c.clientSecret = "installed-app-secret";
    c.authorizationUrl = base() + "/auth";
    c.tokenUrl = base() + "/token";
    c.profileUrl = base() + profilePath;
    c.scope = "openid email profile";
    c.timeoutSeconds = 20;
    return c;
  }

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> auth_, token_;
  std::string profileAuth_;
  std::vector<std::string> profilePaths_;
  std::vector<std::string> pictureQueries_;
};

// The browser: follows the address and every redirect, on a thread of its own as a browser is.
class Browser {
 public:
  ~Browser() { join(); }
  bool open(const std::string& url) {
    opened.push_back(url);
    if (!follow) return true;
    join();
    thread_ = std::thread([this, url] {
      std::smatch m;
      static const std::regex rx(R"(^(http://[^/]+)(/.*)$)");
      if (!std::regex_match(url, m, rx)) return;
      httplib::Client c(m[1].str());
      c.set_follow_location(true);
      auto res = c.Get(m[2].str());
      std::lock_guard lock(mutex_);
      lastStatus_ = res ? res->status : -1;
      lastPage_ = res ? res->body : "";
    });
    return true;
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  int lastStatus() {
    join();
    std::lock_guard lock(mutex_);
    return lastStatus_;
  }
  std::string lastPage() {
    join();
    std::lock_guard lock(mutex_);
    return lastPage_;
  }
  signin::OAuthFlow::Opener opener() {
    return [this](const std::string& url) { return open(url); };
  }

  bool follow = true;
  std::vector<std::string> opened;

 private:
  std::thread thread_;
  std::mutex mutex_;
  int lastStatus_ = 0;
  std::string lastPage_;
};

}  // namespace testnet
