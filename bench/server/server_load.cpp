// Load run of nimbra-server on loopback: N clients for a bounded time doing the game's mix
// (silent progress updates, leaderboard reads, nickname changes), then a check that the last
// write of every client is what the database holds. Prints requests per second and latency.
//   nimbra_server_load [--clients N] [--seconds S] [--postgres URL]
//                      [--outage-at S --outage-seconds D --outage-command CMD]
// SQLite always runs; PostgreSQL runs when a URL is given (bench/server_load.sh makes a cluster).
// With an outage only PostgreSQL runs: `CMD stop` is run S seconds in and `CMD start` D seconds
// later. While the database is down every request must fail cleanly (HTTP 500 with a JSON
// refusal, quickly), afterwards the server must serve again by itself, and at the end no
// confirmed write may be missing and no player may exist twice. Clients that start during the
// outage keep trying to register, as the game does.
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "http_server.h"

namespace {

using namespace nimbra::server;
using Clock = std::chrono::steady_clock;

std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += '&';
    body += k + "=" + httplib::detail::encode_query_param(v);
  }
  return body;
}

struct ClientResult {
  std::vector<double> latenciesMs;
  int errors = 0;
  int id = 0;
  std::string mail;
  int lastAstro = -1;                 // last value the server confirmed
  std::vector<int> unconfirmedAstro;  // sent after it and answered with a failure
  std::string lastNickname;
  std::vector<std::string> unconfirmedNicknames;
  // Requests that failed the clean way (HTTP 500 with a JSON refusal) and the others.
  int cleanFailures = 0;
  int uncleanFailures = 0;
  std::vector<double> failureLatenciesMs;
  // When the server's answers last went from failing to working, and the last failure.
  Clock::time_point lastFailure{};
};

// What the outage of the storage engine looks like from outside: when it went down and came up.
struct Outage {
  double at = -1;  // seconds into the run; negative: no outage
  double seconds = 0;
  std::string command;
  std::atomic<bool> down{false};
  Clock::time_point downAt{}, upAt{};
};

// `startAfter` staggers the clients' first requests; with an outage some start while the
// database is down. `expectFailures`: failures of the storage engine are part of the run.
void runClient(int port, int index, Clock::time_point end, double startAfter, bool expectFailures,
               ClientResult& out) {
  std::this_thread::sleep_for(std::chrono::duration<double>(startAfter));
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as the game's client does
  client.set_read_timeout(15);
  // True for a reply to use; a failure is counted as clean or not, and answered by a short pause
  // as the game's retries would be.
  const auto post = [&](const std::string& endpoint, const std::string& body, auto&& onReply) {
    const auto start = Clock::now();
    auto res = client.Post("/android/kesh/" + endpoint, body, "application/x-www-form-urlencoded");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    out.latenciesMs.push_back(ms);
    if (!res || res->status != 200) {
      const auto j = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
      const bool clean = res && res->status == 500 && j.is_object() && j.value("success", 1) == 0;
      (clean ? out.cleanFailures : out.uncleanFailures)++;
      out.failureLatenciesMs.push_back(ms);
      out.lastFailure = Clock::now();
      if (!expectFailures || !clean) ++out.errors;
      if ((!expectFailures || !clean) && out.errors <= 3) {
        std::fprintf(stderr, "client %d: %s %s\n", index, endpoint.c_str(),
                     res ? (std::to_string(res->status) + " " + res->body).c_str()
                         : httplib::to_string(res.error()).c_str());
      }
      if (expectFailures) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return false;
    }
    onReply(nlohmann::json::parse(res->body, nullptr, false));
    return true;
  };
  out.mail = "load" + std::to_string(index) + "@example.org";
  while (out.id == 0 && Clock::now() < end) {
    const bool answered = post("registerUser.php",
                               form({{"loginMethod", "1"},
                                     {"mail", out.mail},
                                     {"nickname", "load" + std::to_string(index)},
                                     {"millisCreated", "1"},
                                     {"rockets", "1_0"},
                                     {"isPremium", "False"},
                                     {"profileImg", ""}}),
                               [&](const nlohmann::json& j) {
                                 out.id = j["user"]["id"];
                                 out.lastNickname = j["user"]["nickname"];
                               });
    if (!answered && !expectFailures) break;
  }
  if (out.id == 0) return;
  if (!expectFailures) out.latenciesMs.clear();
  std::mt19937 rng(static_cast<unsigned>(index));
  int counter = 0;
  int nickCounter = 0;
  while (Clock::now() < end) {
    const int roll = static_cast<int>(rng() % 100);
    if (roll < 70) {
      const int value = ++counter;
      const bool answered = post("loginUserSet.php",
                                 form({{"id", std::to_string(out.id)},
                                       {"mail", out.mail},
                                       {"nickname", out.lastNickname},
                                       {"millisActive", "2"},
                                       {"rockets", "1_1"},
                                       {"astroNum", std::to_string(value)},
                                       {"highScore", std::to_string(value)},
                                       {"unlockedLvl", "5"},
                                       {"wheelStatus", "0"},
                                       {"spinnedWheelSeconds", "0"},
                                       {"loginMethod", "1"},
                                       {"chosenRocket", "1"},
                                       {"whatToDoAfter", "0"},
                                       {"isPremium", "False"},
                                       {"profileImg", ""}}),
                                 [&](const nlohmann::json& j) {
                                   if (j.value("success", 0) == 1) {
                                     out.lastAstro = value;
                                     out.unconfirmedAstro.clear();
                                   } else {
                                     ++out.errors;
                                   }
                                 });
      if (!answered) out.unconfirmedAstro.push_back(value);
    } else if (roll < 95) {
      post("getBestUsers.php", form({{"idMain", std::to_string(out.id)}}),
           [&](const nlohmann::json& j) {
             if (!j.contains("users")) ++out.errors;
           });
    } else {
      const std::string nick = "n" + std::to_string(index) + "_" + std::to_string(++nickCounter);
      const bool answered =
          post("updateNickname.php", form({{"id", std::to_string(out.id)}, {"nickname", nick}}),
               [&](const nlohmann::json& j) {
                 if (j.value("success", 0) == 1) {
                   out.lastNickname = nick;
                   out.unconfirmedNicknames.clear();
                 } else {
                   ++out.errors;
                 }
               });
      if (!answered) out.unconfirmedNicknames.push_back(nick);
    }
  }
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

// Runs `command` with "{}" replaced by `action`; false when it failed.
bool runOutageCommand(const std::string& command, const char* action) {
  std::string line = command;
  const size_t at = line.find("{}");
  if (at != std::string::npos) line.replace(at, 2, action);
  return std::system(line.c_str()) == 0;
}

double since(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool runEngine(const std::string& name, Storage& storage, int clients, double seconds,
               Outage* outage = nullptr) {
  Log log(nullptr, outage ? nullptr : stderr);
  ServerOptions options;
  options.ratePerSecond = 0;  // every client comes from 127.0.0.1
  options.threads = std::max(8, clients);
  HttpServer server(options, storage, log);
  const int port = server.bind("127.0.0.1", 0);
  std::thread serving([&] { server.serve(); });

  std::vector<ClientResult> results(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  bool outageCommandsOk = true;
  std::thread outageThread;
  if (outage) {
    outageThread = std::thread([&] {
      std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(outage->at)));
      outageCommandsOk = runOutageCommand(outage->command, "down") && outageCommandsOk;
      outage->downAt = Clock::now();
      outage->down = true;
      std::this_thread::sleep_for(std::chrono::duration<double>(outage->seconds));
      outageCommandsOk = runOutageCommand(outage->command, "up") && outageCommandsOk;
      outage->upAt = Clock::now();
      outage->down = false;
    });
  }
  for (int i = 0; i < clients; ++i) {
    // With an outage every fourth client starts while the database is down.
    const double startAfter = outage && i % 4 == 3 ? outage->at + outage->seconds / 2 : 0;
    threads.emplace_back(runClient, port, i, end, startAfter, outage != nullptr,
                         std::ref(results[static_cast<size_t>(i)]));
  }
  for (auto& t : threads) t.join();
  if (outageThread.joinable()) outageThread.join();
  const double elapsed = since(start, Clock::now());
  server.stop();
  serving.join();

  std::vector<double> all;
  std::vector<double> failures;
  int errors = 0;
  int lost = 0;
  int clean = 0;
  int unclean = 0;
  int registered = 0;
  Clock::time_point lastFailure{};
  for (const ClientResult& r : results) {
    all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    failures.insert(failures.end(), r.failureLatenciesMs.begin(), r.failureLatenciesMs.end());
    errors += r.errors;
    clean += r.cleanFailures;
    unclean += r.uncleanFailures;
    lastFailure = std::max(lastFailure, r.lastFailure);
    if (r.id == 0) {
      ++lost;  // never got in, even after the outage
      continue;
    }
    ++registered;
    // The stored value is the last confirmed one, or one sent after it whose answer was lost.
    const std::optional<UserRecord> stored = storage.user(r.id);
    const auto among = [](const auto& value, const auto& confirmed, const auto& unconfirmed) {
      return value == confirmed ||
             std::find(unconfirmed.begin(), unconfirmed.end(), value) != unconfirmed.end();
    };
    const int confirmedAstro = r.lastAstro < 0 ? 0 : r.lastAstro;
    if (!stored || !among(stored->astroNum, confirmedAstro, r.unconfirmedAstro) ||
        stored->highScore != stored->astroNum ||
        !among(stored->nickname, r.lastNickname, r.unconfirmedNicknames)) {
      ++lost;
    }
  }
  const size_t requests = all.size();
  std::printf(
      "%-10s clients %3d  %7zu requests in %5.2f s  %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms"
      "  errors %d  clients whose last write is missing: %d\n",
      name.c_str(), clients, requests, elapsed, static_cast<double>(requests) / elapsed,
      percentile(all, 0.50), percentile(all, 0.99), errors, lost);
  if (!outage) return errors == 0 && lost == 0;

  // No player twice: one record per mail, and as many records as clients that got in.
  std::map<std::string, int> byMail;
  const std::vector<UserRecord> everyone = storage.bestUsers(1000000);
  for (const UserRecord& u : everyone) ++byMail[foldCase(u.mail)];
  int doubled = 0;
  for (const auto& [mail, count] : byMail) doubled += count - 1;
  const double downFor = since(outage->downAt, outage->upAt);
  const double lastFailureAfterUp =
      lastFailure > outage->upAt ? since(outage->upAt, lastFailure) : 0.0;
  std::printf(
      "outage     database down %.1f s from %.1f s in; %d requests failed cleanly (HTTP 500, "
      "JSON), %d did not; failures answered in p50 %.2f ms, p99 %.2f ms, max %.2f ms; last "
      "failure %.2f s after the database was back; %zu records for %d players, %d doubled\n",
      downFor, since(start, outage->downAt), clean, unclean, percentile(failures, 0.5),
      percentile(failures, 0.99),
      failures.empty() ? 0.0 : *std::max_element(failures.begin(), failures.end()),
      lastFailureAfterUp, everyone.size(), registered, doubled);
  bool ok = errors == 0 && lost == 0 && unclean == 0 && doubled == 0 && outageCommandsOk;
  if (!outageCommandsOk) std::printf("outage: the command to stop or start the database failed\n");
  if (clean == 0) {
    std::printf("outage: no request failed, so the database was never really down\n");
    ok = false;
  }
  // Recovered by itself: the server answers again within a few seconds of the database.
  if (lastFailureAfterUp > 5) {
    std::printf("outage: the server went on failing %.1f s after the database was back\n",
                lastFailureAfterUp);
    ok = false;
  }
  if (static_cast<int>(everyone.size()) != registered) ok = false;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"nimbra-server load run on loopback"};
  int clients = 16;
  double seconds = 5;
  std::string postgres;
  app.add_option("--clients", clients, "concurrent clients")->capture_default_str();
  app.add_option("--seconds", seconds, "length of each run")->capture_default_str();
  app.add_option("--postgres", postgres, "libpq URL of an empty database for the PostgreSQL run");
  Outage outage;
  app.add_option("--outage-at", outage.at, "seconds into the run to stop the database");
  app.add_option("--outage-seconds", outage.seconds, "how long the database stays down");
  app.add_option("--outage-command", outage.command,
                 "stops (\"{}\" = down) and starts (\"{}\" = up) the database");
  CLI11_PARSE(app, argc, argv);
  // What PostgreSQL says outside its answers (the notice that it closes a connection ...).
  Log databaseLog(nullptr, stderr);

  if (outage.at >= 0) {
    if (postgres.empty() || outage.command.empty() || outage.seconds <= 0 ||
        outage.at + outage.seconds >= seconds) {
      std::fprintf(stderr,
                   "an outage needs --postgres, --outage-command and an outage that ends "
                   "before the run does\n");
      return 2;
    }
    auto pg = openPostgresStorage(postgres, std::max(8, clients), &databaseLog);
    return runEngine("PostgreSQL", *pg, clients, seconds, &outage) ? 0 : 1;
  }

  bool ok = true;
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra-server-load-" + std::to_string(::getpid()));
  {
    auto sqlite = openSqliteStorage(dir.string());
    ok = runEngine("SQLite", *sqlite, clients, seconds) && ok;
  }
  std::filesystem::remove_all(dir);
  if (!postgres.empty()) {
    auto pg = openPostgresStorage(postgres, std::max(8, clients), &databaseLog);
    ok = runEngine("PostgreSQL", *pg, clients, seconds) && ok;
  } else {
    std::printf("PostgreSQL: not run (give --postgres URL, or use bench/server_load.sh)\n");
  }
  return ok ? 0 : 1;
}
