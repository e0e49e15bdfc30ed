// Memory of picture uploads: N clients upload the same picture at once, several rounds, to a
// nimbra-server in this process (SQLite in a temporary folder); printed is the rise of the
// process's peak resident memory for each kind of picture, and how many uploads were accepted.
//   nimbra_picture_memory [--clients N] [--rounds R]
// The kinds: the largest PNG and the largest progressive JPEG (full colour resolution) the
// server takes, and a PNG of 4096×4096, which it refuses from its header.
#include <httplib.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/server/pictures.h"
#include "http_server.h"

namespace {

using namespace nimbra::server;

// Peak resident memory of this process in KiB, and its reset (Linux: clear_refs 5).
long peakKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string body;
  for (const auto& [k, v] : fields) {
    if (!body.empty()) body += '&';
    body += k + "=" + httplib::detail::encode_query_param(v);
  }
  return body;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"memory of concurrent picture uploads to nimbra-server"};
  int clients = 16;
  int rounds = 2;
  app.add_option("--clients", clients, "uploads at once")->capture_default_str();
  app.add_option("--rounds", rounds, "times each client uploads")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  const auto dir = std::filesystem::temp_directory_path() /
                   ("nimbra-picture-memory-" + std::to_string(::getpid()));
  int status = 0;
  {
    auto storage = openSqliteStorage(dir.string());
    Log log(nullptr, stderr);
    ServerOptions options;
    options.ratePerSecond = 0;
    options.threads = std::max(16, clients);
    HttpServer server(options, *storage, log);
    const int port = server.bind("127.0.0.1", 0);
    std::thread serving([&] { server.serve(); });

    httplib::Client first("127.0.0.1", port);
    const auto made = first.Post("/android/kesh/registerUser.php",
                                 form({{"loginMethod", "1"},
                                       {"mail", "pictures@example.org"},
                                       {"nickname", "pictures"},
                                       {"millisCreated", "1"},
                                       {"rockets", "1_0"},
                                       {"isPremium", "False"},
                                       {"profileImg", ""}}),
                                 "application/x-www-form-urlencoded");
    const std::string id =
        std::to_string(nlohmann::json::parse(made->body)["user"]["id"].get<int>());

    const struct {
      const char* what;
      std::string bytes;
    } kinds[] = {
        {"PNG 2048x2048 (the largest taken)", test::makePng(2048, 2048)},
        {"progressive JPEG 2048x2048, 4:4:4 (the largest taken)", test::makeJpeg(2048, 2048, true)},
        {"PNG 4096x4096 (refused from its header)", test::makePng(4096, 4096)},
    };
    std::printf("%d clients at once, %d rounds each\n", clients, rounds);
    for (const auto& kind : kinds) {
      const std::string body = form({{"id", id}, {"imageBytes", test::base64(kind.bytes)}});
      if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak memory (/proc/self/clear_refs)\n");
        status = 1;
        break;
      }
      const long before = peakKib();
      std::atomic<int> accepted{0}, refused{0};
      std::vector<std::thread> threads;
      for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
          httplib::Client client("127.0.0.1", port);
          client.set_read_timeout(60);
          for (int r = 0; r < rounds; ++r) {
            const auto res = client.Post("/android/kesh/uploadNewProfImg.php", body,
                                         "application/x-www-form-urlencoded");
            const bool ok =
                res && nlohmann::json::parse(res->body, nullptr, false).value("success", 0) == 1;
            (ok ? accepted : refused)++;
          }
        });
      }
      for (auto& t : threads) t.join();
      std::printf("%-56s file %7zu bytes  peak memory +%7.1f MiB  accepted %d, refused %d\n",
                  kind.what, kind.bytes.size(), (peakKib() - before) / 1024.0, accepted.load(),
                  refused.load());
    }
    server.stop();
    serving.join();
  }
  std::filesystem::remove_all(dir);
  return status;
}
