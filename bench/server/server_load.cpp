// Load run of nimbra-server on loopback: N clients for a bounded time doing the game's mix
// (silent progress updates, leaderboard reads, nickname changes), then a check that the last
// write of every client is what the database holds. Prints requests per second and latency.
//   nimbra_server_load [--clients N] [--seconds S] [--postgres URL]
// SQLite always runs; PostgreSQL runs when a URL is given (bench/server_load.sh makes a cluster).
#include <httplib.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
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
  int lastAstro = -1;  // last value the server confirmed
  std::string lastNickname;
};

void runClient(int port, int index, Clock::time_point end, ClientResult& out) {
  httplib::Client client("127.0.0.1", port);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);  // as the game's client does
  const auto post = [&](const std::string& endpoint, const std::string& body, auto&& onReply) {
    const auto start = Clock::now();
    auto res = client.Post("/android/kesh/" + endpoint, body, "application/x-www-form-urlencoded");
    out.latenciesMs.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!res || res->status != 200) {
      if (++out.errors <= 3) {
        std::fprintf(
            stderr, "client %d: %s %s\n", index, endpoint.c_str(),
            res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str());
      }
      return;
    }
    onReply(nlohmann::json::parse(res->body, nullptr, false));
  };
  out.mail = "load" + std::to_string(index) + "@example.org";
  post("registerUser.php",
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
  if (out.id == 0) return;
  out.latenciesMs.clear();
  std::mt19937 rng(static_cast<unsigned>(index));
  int counter = 0;
  int nickCounter = 0;
  while (Clock::now() < end) {
    const int roll = static_cast<int>(rng() % 100);
    if (roll < 70) {
      const int value = ++counter;
      post("loginUserSet.php",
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
             } else {
               ++out.errors;
             }
           });
    } else if (roll < 95) {
      post("getBestUsers.php", form({{"idMain", std::to_string(out.id)}}),
           [&](const nlohmann::json& j) {
             if (!j.contains("users")) ++out.errors;
           });
    } else {
      const std::string nick = "n" + std::to_string(index) + "_" + std::to_string(++nickCounter);
      post("updateNickname.php", form({{"id", std::to_string(out.id)}, {"nickname", nick}}),
           [&](const nlohmann::json& j) {
             if (j.value("success", 0) == 1) {
               out.lastNickname = nick;
             } else {
               ++out.errors;
             }
           });
    }
  }
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}

bool runEngine(const std::string& name, Storage& storage, int clients, double seconds) {
  Log log(nullptr, stderr);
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
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back(runClient, port, i, end, std::ref(results[static_cast<size_t>(i)]));
  }
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  server.stop();
  serving.join();

  std::vector<double> all;
  int errors = 0;
  int lost = 0;
  for (const ClientResult& r : results) {
    all.insert(all.end(), r.latenciesMs.begin(), r.latenciesMs.end());
    errors += r.errors;
    const std::optional<UserRecord> stored = storage.user(r.id);
    if (!stored || stored->astroNum != r.lastAstro || stored->highScore != r.lastAstro ||
        stored->nickname != r.lastNickname) {
      ++lost;
    }
  }
  const size_t requests = all.size();
  std::printf(
      "%-10s clients %3d  %7zu requests in %5.2f s  %8.0f req/s  p50 %6.2f ms  p99 %6.2f ms"
      "  errors %d  clients whose last write is missing: %d\n",
      name.c_str(), clients, requests, elapsed, static_cast<double>(requests) / elapsed,
      percentile(all, 0.50), percentile(all, 0.99), errors, lost);
  return errors == 0 && lost == 0;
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
  CLI11_PARSE(app, argc, argv);

  bool ok = true;
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra-server-load-" + std::to_string(::getpid()));
  {
    auto sqlite = openSqliteStorage(dir.string());
    ok = runEngine("SQLite", *sqlite, clients, seconds) && ok;
  }
  std::filesystem::remove_all(dir);
  if (!postgres.empty()) {
    auto pg = openPostgresStorage(postgres, std::max(8, clients));
    ok = runEngine("PostgreSQL", *pg, clients, seconds) && ok;
  } else {
    std::printf("PostgreSQL: not run (give --postgres URL, or use bench/server_load.sh)\n");
  }
  return ok ? 0 : 1;
}
