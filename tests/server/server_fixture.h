// A nimbra-server on 127.0.0.1 (any free port) for one test, on the storage engine the test asks
// for, and a small form-posting client of its own.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "http_server.h"

namespace nimbra::server::test {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The PostgreSQL cluster that CTest starts for this suite (scripts/pg_cluster.sh).
inline std::string postgresClusterUrl() {
  // The state file holds two lines, the cluster's directory and then its URL, so the first read
  // only gets past the directory. When the file is missing both reads fail and the result is an
  // empty string.
  std::ifstream state(NIMBRA_BINARY_DIR "/pg-test-cluster");
  std::string dir, url;
  std::getline(state, dir);
  std::getline(state, url);
  return url;
}

// Looks for initdb one level down, as in /usr/lib/postgresql/<version>/bin. The error_code
// overload turns a missing folder into an empty listing, so the answer is then false and not an
// exception.
inline bool postgresInstalled() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
    if (std::filesystem::exists(entry.path() / "bin" / "initdb")) return true;
  }
  return false;
}

// A schema of its own for each test, so the tests of one run share the cluster and not the data.
inline std::string freshPostgresSchema(const std::string& url) {
  // The process id keeps parallel test processes apart and the counter keeps calls within one
  // process apart: process 4242 gets t_4242_0, then t_4242_1. Such names need no quoting in SQL.
  static std::atomic<int> counter{0};
  const std::string schema =
      "t_" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1));
  PGconn* conn = PQconnectdb(url.c_str());
  // A failed expectation does not stop the function. libpq then hands back a null or failed
  // result, which the status check below reports as well.
  EXPECT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* r = PQexec(conn, ("CREATE SCHEMA " + schema).c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn);
  PQclear(r);
  PQfinish(conn);
  // Percent-encoded, the option reads "-c search_path=<schema>", so unqualified table names on
  // connections opened with this URL land in the new schema. The leading "&" means that `url` must
  // already have a "?" part.
  return url + "&options=-c%20search_path%3D" + schema;
}

// `status` stays 0 when no HTTP response came back. `json` is a discarded value when the body is
// not JSON.
struct Answer {
  int status = 0;
  std::string body;
  nlohmann::ordered_json json;
};

class ServerUnderTest {
 public:
  // `engine` is "sqlite" or "postgres"; `postgresUrl` must be set for the latter.
  ServerUnderTest(const std::string& engine, const std::string& postgresUrl,
                  ServerOptions options = quietOptions(), std::FILE* errors = stderr)
      : dir_(std::filesystem::temp_directory_path() /
             ("nimbra-server-test-" + std::to_string(getpid()) + "-" +
              std::to_string(reinterpret_cast<uintptr_t>(this)))),
        log_(nullptr, errors) {
    // An engine name other than "postgres" opens SQLite in `dir_`.
    storage_ = engine == "postgres" ? openPostgresStorage(postgresUrl, 4, &log_)
                                    : openSqliteStorage(dir_.string());
    server_ = std::make_unique<HttpServer>(options, *storage_, log_);
    // Port 0 lets the system choose, and bind() returns the choice. It runs before the thread
    // starts, so `port_` is known when the constructor returns.
    port_ = server_->bind("127.0.0.1", 0);
    // An ASSERT cannot be used in a constructor, because it returns a value.
    EXPECT_GT(port_, 0);
    thread_ = std::thread([this] { server_->serve(); });
    base_ = normalisedPath(options.basePath);
  }
  ~ServerUnderTest() {
    // The order matters: join() waits for serve() to return, so stop() comes first. The server
    // works on `*storage_` and goes before it, and the folder is removed once the storage has been
    // closed.
    server_->stop();
    thread_.join();
    server_.reset();
    storage_.reset();
    std::filesystem::remove_all(dir_);
  }

  static ServerOptions quietOptions() {
    ServerOptions options;
    // The malformed-request test sends ten requests in a row and expects none of them to be
    // answered with 429.
    options.ratePerSecond = 0;
    options.threads = 4;
    return options;
  }

  int port() const { return port_; }
  Storage& storage() { return *storage_; }

  Answer post(const std::string& endpoint, const Fields& fields) {
    httplib::Client client("127.0.0.1", port_);
    return post(client, base_ + endpoint, fields);
  }

  // The URL-encoded form the game sends.
  static std::string formBody(const Fields& fields) {
    std::string body;
    for (const auto& [key, value] : fields) {
      // Fields keep their order and repeats, which lets a test send the same key twice. {{"id",
      // "1"}, {"id", "2"}} becomes "id=1&id=2".
      if (!body.empty()) body += '&';
      body += httplib::detail::encode_query_param(key) + "=" +
              httplib::detail::encode_query_param(value);
    }
    return body;
  }

  // Works with plain and TLS clients alike. It is static and takes the full path, so tests can
  // also use it on a server this class did not start.
  template <typename Client>
  static Answer post(Client& client, const std::string& path, const Fields& fields) {
    Answer answer;
    const auto result = client.Post(path, formBody(fields), "application/x-www-form-urlencoded");
    if (!result) return answer;
    answer.status = result->status;
    answer.body = result->body;
    // With exceptions off, a body that is not JSON does not throw here.
    answer.json = nlohmann::ordered_json::parse(result->body, nullptr, false);
    return answer;
  }

  // GET of a picture: status, content type and bytes.
  std::tuple<int, std::string, std::string> get(const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    const auto result = client.Get(path);
    if (!result) return {0, "", ""};
    return {result->status, result->get_header_value("Content-Type"), result->body};
  }

 private:
  // Named after the process id and this object's address, so two fixtures alive at once do not
  // share a folder.
  std::filesystem::path dir_;
  // Declared before the storage and the server, which are given it, so it is built before them and
  // destroyed after them.
  Log log_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::string base_;
};

// The fields of the game's requests, in its order, from a record's values.
inline Fields registerFields(const std::string& mail, const std::string& nickname) {
  // Tests change these fields by position: index 4 is `rockets`, 5 is `isPremium`, and the last is
  // `profileImg`. Reordering them would change what those tests check.
  return {{"loginMethod", "1"},      {"mail", mail},     {"nickname", nickname},
          {"millisCreated", "1000"}, {"rockets", "1_0"}, {"isPremium", "False"},
          {"profileImg", ""}};
}

struct Progress {
  int id = 0;
  std::string mail;
  int astroNum = 0;
  int highScore = 0;
  int unlockedLvl = 4;
  std::string rockets = "1_0";
  int chosenRocket = 0;
  int purpose = 0;
};

inline Fields progressFields(const Progress& p) {
  // `purpose` travels as "whatToDoAfter". Values without a member in Progress are fixed here.
  return {{"id", std::to_string(p.id)},
          {"mail", p.mail},
          {"nickname", "ignored"},
          {"millisActive", "2000"},
          {"rockets", p.rockets},
          {"astroNum", std::to_string(p.astroNum)},
          {"highScore", std::to_string(p.highScore)},
          {"unlockedLvl", std::to_string(p.unlockedLvl)},
          {"wheelStatus", "0"},
          {"spinnedWheelSeconds", "0"},
          {"loginMethod", "1"},
          {"chosenRocket", std::to_string(p.chosenRocket)},
          {"whatToDoAfter", std::to_string(p.purpose)},
          {"isPremium", "False"},
          {"profileImg", "none"}};
}

}  // namespace nimbra::server::test
