// nimbra-server's HTTP side: routes, TLS, body cap, per-address rate limit, JSON-line logs.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "protocol.h"
#include "server_log.h"

namespace httplib {
class Server;
}

namespace nimbra::server {

struct ServerOptions {
  std::string basePath = "/android/kesh/";
  std::string imagesPath = "/images/users/kesh/";
  std::string tlsCert;  // both or neither
  std::string tlsKey;
  size_t maxBodyBytes = 2 * 1024 * 1024;
  double ratePerSecond = 20;  // per client address; 0 turns the limit off
  double rateBurst = 40;
  int threads = 16;
};

// Token bucket per client address.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
  bool allow(const std::string& address, std::chrono::steady_clock::time_point now);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

class HttpServer {
 public:
  // Throws std::runtime_error when the TLS files cannot be loaded.
  HttpServer(const ServerOptions& options, Storage& storage, Log& log);
  ~HttpServer();

  // Binds HOST:PORT (port 0: any free port); the bound port, or -1 on failure.
  int bind(const std::string& host, int port);
  // Serves until stop(); false when serving failed.
  bool serve();
  void stop();
  bool tls() const { return !options_.tlsCert.empty(); }

 private:
  void routes();

  ServerOptions options_;
  Protocol protocol_;
  Log& log_;
  RateLimiter limiter_;
  std::unique_ptr<httplib::Server> http_;
  int listeningSocket_ = -1;
};

// "/android/kesh" and "android/kesh/" both become "/android/kesh/".
std::string normalisedPath(std::string path);

}  // namespace nimbra::server
