// A small HTTP(S) server on 127.0.0.1 for the client tests: canned replies per path, every
// request it got kept for the test to read, and replies that can be held back until the test
// lets them go (so a test can show that frames go on while a request waits).
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

struct Canned {
  int status = 200;
  std::string body;
  std::string contentType = "text/html";
  bool chunked = false;  // sent without a length, in pieces
  bool hold = false;     // wait for release() (or the server's end) before answering
};

struct Received {
  std::string method;
  std::string path;
  std::string query;  // "a=1&b=2" as sent, empty when none
  std::string body;
  std::string contentType;
};

class LoopbackServer {
 public:
  // Plain HTTP, or HTTPS with the given certificate and key files.
  LoopbackServer() : server_(std::make_unique<httplib::Server>()) { run(); }
  LoopbackServer(const std::filesystem::path& cert, const std::filesystem::path& key)
      : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())) {
    run();
  }
  ~LoopbackServer() { stop(); }

  int port() const { return port_; }
  std::string base(bool tls = false) const {
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
  }

  void answer(const std::string& path, Canned c) {
    std::lock_guard lock(mutex_);
    canned_[path] = std::move(c);
  }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }
  void stop() {
    release();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      Canned c;
      {
        std::unique_lock lock(mutex_);
        std::string query;
        for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
        received_.push_back(
            {req.method, req.path, query, req.body, req.get_header_value("Content-Type")});
        auto it = canned_.find(req.path);
        if (it == canned_.end()) {
          res.status = 404;
          return;
        }
        c = it->second;
        if (c.hold) cv_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
      }
      res.status = c.status;
      if (c.chunked) {
        auto body = std::make_shared<std::string>(c.body);
        res.set_chunked_content_provider(
            c.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
              if (offset >= body->size()) {
                sink.done();
                return true;
              }
              const std::size_t n = std::min<std::size_t>(16384, body->size() - offset);
              return sink.write(body->data() + offset, n);
            });
      } else {
        res.set_content(c.body, c.contentType);
      }
    };
    server_->set_keep_alive_max_count(1);
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() before the accept loop runs would be lost, and the loop would never end.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = -1;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool released_ = false;
  std::map<std::string, Canned> canned_;
  std::vector<Received> received_;
};

// A self-signed certificate for 127.0.0.1 made with the openssl tool; false when it cannot be.
inline bool makeCertificate(const std::filesystem::path& dir) {
  const std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace testnet
