/*
 * Serves the game's form endpoints and pictures over HTTP or HTTPS, with a request limit for every
 * client address. Construction settles paths, TLS, limits and routes; after that bind must succeed
 * before serve, which blocks until stop is called. A request passes the limiter first, then a
 * handler that hands its form or picture name to the protocol object, and at the end the logger
 * writes one JSON access line. These stages share a per-thread timing record, which works because
 * the library runs a request's stages on one worker thread.
 */
#include "http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

namespace nimbra::server {

// Token bucket: an address may spend up to burst_ requests at once and regains perSecond_ tokens a
// second. With a rate of 5 and a burst of 10, ten immediate requests pass, the eleventh is
// refused, and 0.2 seconds later one more passes. A rate of zero or less turns the limit off.
bool RateLimiter::allow(const std::string& address, std::chrono::steady_clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  if (buckets_.size() > 100000) {
    // Forget addresses that have been quiet long enough to have a full bucket again.
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      const double idle = std::chrono::duration<double>(now - it->second.last).count();
      // Even an empty bucket would be full after this much idle time, so erasing it changes no
      // answer: the address would start again with the same burst_ tokens.
      it = idle * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, added] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!added) {
    const double idle = std::chrono::duration<double>(now - b.last).count();
    // The cap keeps a long quiet spell from saving up more than one burst.
    b.tokens = std::min(burst_, b.tokens + idle * perSecond_);
    b.last = now;
  }
  // A refusal costs nothing, and the fraction of a token stays in the bucket for the next call.
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

namespace {

// Paths are matched as regular expressions; the configured parts are literal text.
std::string literal(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Gives the path a slash at both ends, so a file name can be appended directly: "api" becomes
// "/api/" and an empty path becomes "/". The first step leaves the path non-empty, which back()
// needs.
std::string normalisedPath(std::string path) {
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path.back() != '/') path += '/';
  return path;
}

HttpServer::HttpServer(const ServerOptions& options, Storage& storage, Log& log)
    : options_(options),
      protocol_(storage),
      log_(log),
      limiter_(options.ratePerSecond, options.rateBurst) {
  options_.basePath = normalisedPath(options_.basePath);
  options_.imagesPath = normalisedPath(options_.imagesPath);
  if (options_.tlsCert.empty() != options_.tlsKey.empty()) {
    throw std::runtime_error("--tls-cert and --tls-key go together");
  }
  if (tls()) {
    auto ssl =
        std::make_unique<httplib::SSLServer>(options_.tlsCert.c_str(), options_.tlsKey.c_str());
    if (!ssl->is_valid()) {
      throw std::runtime_error("cannot load the TLS certificate " + options_.tlsCert + " and key " +
                               options_.tlsKey);
    }
    http_ = std::move(ssl);
  } else {
    http_ = std::make_unique<httplib::Server>();
  }
  const int threads = std::max(1, options_.threads);
  // The library takes ownership of the returned pool and deletes it.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_tcp_nodelay(true);
  // The library listens with a backlog of 5, which drops connections when many players arrive
  // at once; the socket is remembered here and given the system's backlog after binding.
  http_->set_socket_options([this](int fd) {
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listeningSocket_ = fd;
  });
  http_->set_keep_alive_max_count(100);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  routes();
}

HttpServer::~HttpServer() = default;

// Returns the port in use, or a negative number on failure. Port 0 lets the system pick a free
// one.
int HttpServer::bind(const std::string& host, int port) {
  const int bound =
      port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
  // A second listen on a socket that already listens just updates its backlog.
  if (bound > 0 && listeningSocket_ >= 0) ::listen(listeningSocket_, SOMAXCONN);
  return bound;
}

bool HttpServer::serve() {
  return http_->listen_after_bind();
}

void HttpServer::stop() {
  http_->stop();
}

void HttpServer::routes() {
  // The time a request arrived, kept per worker thread until its access line is written. Plain
  // members only: a thread-local with a constructor would not be built on the pool's threads here.
  struct Timing {
    std::chrono::steady_clock::time_point start;
    const char* outcome;
    size_t bytesIn;  // a form is read by its handler, so the request's own body stays empty
  };
  static thread_local Timing timing{};

  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Worker threads are reused, so the record is reset here before anything can read the previous
    // request's values.
    timing = Timing{std::chrono::steady_clock::now(), nullptr, 0};
    if (!limiter_.allow(req.remote_addr, timing.start)) {
      res.status = 429;
      res.set_header("Retry-After", "1");
      res.set_content("{\"success\":0,\"msg\":\"Too many requests\"}", "application/json");
      timing.outcome = "rate-limited";
      // Handled skips the routes, so a refused request never gets its form parsed.
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  const auto send = [](httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", reply.contentType.rfind("image/", 0) == 0
                                        ? "public, max-age=86400"
                                        : "no-store");
    res.set_content(reply.body, reply.contentType);
    // Just the pointer is kept until the logger runs, so an outcome must outlive its reply, as a
    // string literal does.
    timing.outcome = reply.outcome;
  };

  const std::string endpoints = literal(options_.basePath) + "([A-Za-z]+\\.php)";
  // The body is read here rather than by the library, which caps URL-encoded forms at 8 KiB
  // (too small for a picture); the payload cap above still holds.
  http_->Post(endpoints, [this, send](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
    std::string body;
    // A missing length reads as 0 and passes here; the running count below then enforces the
    // limit.
    bool tooLarge = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10) >
                    options_.maxBodyBytes;
    if (!tooLarge) {
      reader([&](const char* data, size_t length) {
        tooLarge = tooLarge || body.size() + length > options_.maxBodyBytes;
        if (!tooLarge) body.append(data, length);
        // Returning false makes the library stop reading the body.
        return !tooLarge;
      });
    }
    timing.bytesIn = body.size();
    if (tooLarge) {
      send(res, Reply{413, "application/json", "{\"success\":0,\"msg\":\"Request too large\"}",
                      "too-large"});
      return;
    }
    const std::string type = req.get_header_value("Content-Type");
    // A prefix test, so a trailing "; charset=UTF-8" is accepted.
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0) {
      send(res, Reply{415, "application/json",
                      "{\"success\":0,\"msg\":\"Send a URL-encoded form\"}", "bad-request"});
      return;
    }
    send(res, protocol_.handle(req.matches[1], parseForm(body)));
  });
  http_->Get(literal(options_.imagesPath) + "([^/]+)",
             [this, send](const httplib::Request& req, httplib::Response& res) {
               send(res, protocol_.picture(req.matches[1]));
             });

  http_->set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        std::string why = "unknown error";
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          why = e.what();
        } catch (...) {
        }
        // The exception's text goes to the log, while the client gets a general message.
        log_.error("request failed: " + req.method + " " + req.path, why);
        res.status = 500;
        res.set_content("{\"success\":0,\"msg\":\"Server error\"}", "application/json");
        timing.outcome = "error";
      });

  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - timing.start)
            .count();
    nlohmann::ordered_json line{{"time", utcNow()},
                                {"remote", req.remote_addr},
                                {"method", req.method},
                                {"path", req.path},
                                {"status", res.status},
                                {"bytesIn", std::max(req.body.size(), timing.bytesIn)},
                                {"bytesOut", res.body.size()},
                                {"ms", std::round(ms * 100) / 100},
                                {"outcome", timing.outcome ? timing.outcome : "-"}};
    // Paths come from the client and may hold invalid UTF-8, on which dump would throw by default;
    // replace writes a substitute character instead.
    log_.access(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    timing.outcome = nullptr;
  });
}

}  // namespace nimbra::server
