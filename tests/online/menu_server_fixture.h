// The real menu (scene 0 of the game's content) in a world of its own, with the reference
// nimbra-server (SQLite) serving it on 127.0.0.1 from a thread of the test.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "content/scenes.h"
#include "engine/audio_mixer.h"
#include "engine/prefs.h"
#include "engine/reachability.h"
#include "engine/world.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/menu/main_menu_script.h"
#include "http_server.h"
#include "storage.h"

namespace testnet {

// The reference server on 127.0.0.1 (a free port), its SQLite data in a folder of its own and its
// access log in a file there, so a test can count the requests each endpoint got.
class ReferenceServer {
 public:
  ReferenceServer()
      : dir_(std::filesystem::temp_directory_path() /
             ("nimbra_reference_server_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(dir_);
    access_ = std::fopen((dir_ / "access.log").c_str(), "w");
    log_ = std::make_unique<nimbra::server::Log>(access_, nullptr);
    storage_ = nimbra::server::openSqliteStorage(dir_.string());
    nimbra::server::ServerOptions options;
    options.ratePerSecond = 0;
    options.threads = 4;
    server_ = std::make_unique<nimbra::server::HttpServer>(options, *storage_, *log_);
    port_ = server_->bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_->serve(); });
    waitUntilServing();
  }
  ~ReferenceServer() {
    stop();
    storage_.reset();
    log_.reset();
    if (access_) std::fclose(access_);
    std::filesystem::remove_all(dir_);
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The settings file's [server] table that points the game at this server.
  std::string settings() const {
    return "[server]\nurl = \"" + base() + "/android/kesh/\"\nimages_url = \"" + base() +
           "/images/users/kesh/\"\n";
  }
  nimbra::server::Storage& storage() { return *storage_; }
  const std::filesystem::path& dir() const { return dir_; }
  // Requests answered so far whose path ends with `endpoint` ("getBestUsers.php"). The server
  // writes its log line just after the answer has gone out, so this first gives it a moment.
  int requestsTo(const std::string& endpoint) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(dir_ / "access.log");
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (line.find("/" + endpoint + "\"") != std::string::npos) ++n;
    return n;
  }
  // While it lives, every write to the server's database waits (the server's own busy time-out
  // is 5 s): a request that writes stays on its way, whatever the machine's load, until it ends.
  class WriteHold {
   public:
    explicit WriteHold(const std::filesystem::path& database) {
      if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
          sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        ADD_FAILURE() << "cannot hold " << database << ": " << sqlite3_errmsg(db_);
    }
    ~WriteHold() {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db_);
    }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

   private:
    sqlite3* db_ = nullptr;
  };
  std::unique_ptr<WriteHold> holdWrites() {
    return std::make_unique<WriteHold>(dir_ / "nimbra-server.sqlite");
  }
  // The server's stop only ends a serving loop that has begun: a test that stopped it sooner
  // (one with no request to make) would wait for ever. An answer shows it has begun; a plain
  // socket asks, so nothing else (no name look-up) is loaded into the test for it.
  void waitUntilServing() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port_));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
      const char ask[] = "GET / HTTP/1.0\r\n\r\n";
      if (::send(fd, ask, sizeof ask - 1, MSG_NOSIGNAL) > 0) {
        char answer[64];
        (void)::recv(fd, answer, sizeof answer, 0);
      }
    }
    ::close(fd);
  }
  void stop() {
    if (!server_) return;
    server_->stop();
    thread_.join();
    server_.reset();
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

// The server as the first base of a fixture that plays the game against it
// (`class F : public testnet::WithReferenceServer, public drivertest::DriverSession`): bases are
// built in order and end in reverse, so the game ends before the server stops.
struct WithReferenceServer {
  ReferenceServer server;
};

class MenuWithServer : public ::testing::Test {
 protected:
  MenuWithServer() : storage_(&server_.storage()), port_(server_.port()) {
    eng::Prefs::setCurrent(prefs_.get());
    previousMixer_ = eng::AudioMixer::setCurrent(mixer_);
    eng::setReachabilityOverride(eng::NetworkReachability::ReachableViaLocalAreaNetwork);
    UnitClass::urlServer = serverBase() + "/android/kesh/";
  }
  ~MenuWithServer() override {
    world_.reset();
    UnitClass::urlServer = DeploymentSettings{}.urlServer;
    eng::setReachabilityOverride(std::nullopt);
    eng::AudioMixer::setCurrent(previousMixer_);
    eng::Prefs::setCurrent(nullptr);
  }

  std::string serverBase() const { return server_.base(); }
  void stopServer() { server_.stop(); }

  // Opens the menu on a stored record; `beforeScene` runs once the world exists (to install the
  // platform packages the test gives the game).
  void start(const UserClass& user, const std::function<void(eng::World&)>& beforeScene = {}) {
    prefs_->setString(PrefsX::playerPrefKey, user.toUserString());
    world_ = std::make_unique<eng::World>();
    if (beforeScene) beforeScene(*world_);
    content::registerScenes(*world_);
    world_->loadSceneAsync(content::FIRST_SCENE);
    for (int i = 0; i < 2; ++i) world_->step();
    ASSERT_TRUE(MainMenuScript::instance);
  }
  MainMenuScript& menu() { return *MainMenuScript::instance; }
  // Frames (with a little real time for the server's thread) until `done`, at most `frames`.
  bool stepUntil(const std::function<bool()>& done, int frames = 3000) {
    for (int i = 0; i < frames && !done(); ++i) {
      world_->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  void run(eng::Routine routine) {
    const eng::RoutineHandle h = menu().startRoutine(std::move(routine));
    ASSERT_TRUE(stepUntil([&] { return !menu().isRunning(h); }));
  }
  void steps(int frames) {
    for (int i = 0; i < frames; ++i) world_->step();
  }
  bool errorShown() { return menu().errorMsgDialog->activeInHierarchy(); }
  bool loadingShown() { return menu().loadingDialog->activeInHierarchy(); }

  ReferenceServer server_;
  nimbra::server::Storage* storage_;
  int port_;
  std::unique_ptr<eng::Prefs> prefs_ = eng::Prefs::inMemory();
  std::shared_ptr<eng::AudioMixer> mixer_ = std::make_shared<eng::SimulatedMixer>();
  std::shared_ptr<eng::AudioMixer> previousMixer_;
  std::unique_ptr<eng::World> world_;
};

}  // namespace testnet
