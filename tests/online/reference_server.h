// The reference nimbra-server (SQLite) on 127.0.0.1 for the tests that play the real scenes
// against it: its own data folder, the game's addresses pointed at it, and its access log kept
// in a file so a test can count the requests each endpoint got.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "game/core/deployment_settings.h"
#include "game/core/unit_class.h"
#include "http_server.h"
#include "storage.h"

namespace testnet {

class ReferenceServer {
 public:
  explicit ReferenceServer(const std::string& tag)
      : dir_(std::filesystem::temp_directory_path() /
             ("nimbra_" + tag + "_" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    access_ = std::fopen((dir_ / "access.log").c_str(), "w");
    log_ = std::make_unique<nimbra::server::Log>(access_, nullptr);
    storage_ = nimbra::server::openSqliteStorage((dir_ / "data").string());
    nimbra::server::ServerOptions options;
    options.ratePerSecond = 0;
    options.threads = 4;
    server_ = std::make_unique<nimbra::server::HttpServer>(options, *storage_, *log_);
    port_ = server_->bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_->serve(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(port_);
    UnitClass::urlServer = base + "/android/kesh/";
    UnitClass::urlServerImages = base + "/images/users/kesh/";
  }
  ~ReferenceServer() {
    UnitClass::urlServer = DeploymentSettings{}.urlServer;
    UnitClass::urlServerImages = DeploymentSettings{}.urlServerImages;
    server_->stop();
    thread_.join();
    server_.reset();
    storage_.reset();
    log_.reset();
    std::fclose(access_);
    std::filesystem::remove_all(dir_);
  }
  ReferenceServer(const ReferenceServer&) = delete;
  ReferenceServer& operator=(const ReferenceServer&) = delete;

  int port() const { return port_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Requests answered so far whose path ends with `endpoint` ("getBestUsers.php"). The server
  // writes its log line just after the answer has gone out, so this first gives it a moment.
  int requestsTo(const std::string& endpoint) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::fflush(access_);
    std::ifstream in(dir_ / "access.log");
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("/" + endpoint + "\"") != std::string::npos) ++n;
    return n;
  }

 private:
  std::filesystem::path dir_;
  std::FILE* access_ = nullptr;
  std::unique_ptr<nimbra::server::Log> log_;
  std::unique_ptr<nimbra::server::Storage> storage_;
  std::unique_ptr<nimbra::server::HttpServer> server_;
  std::thread thread_;
  int port_ = -1;
};

}  // namespace testnet
