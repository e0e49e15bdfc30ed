// nimbra-server: the game's web server for local play, tests and small deployments.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/version.h"
#include "http_server.h"

namespace {

// The split is at the last colon, so a bracketed IPv6 address works: "[::1]:8443" gives host "::1"
// and port 8443. On false, *host and *port may already have been written, so the caller must not
// use them.
bool splitListen(const std::string& listen, std::string* host, int* port) {
  const size_t colon = listen.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  *host = listen.substr(0, colon);
  if (host->size() > 2 && host->front() == '[' && host->back() == ']') {
    *host = host->substr(1, host->size() - 2);
  }
  try {
    size_t used = 0;
    *port = std::stoi(listen.substr(colon + 1), &used);
    // stoi stops at the first character that is no digit; comparing `used` with the length after
    // the colon refuses trailing text: "host:80x" has 3 characters there, of which 2 are used.
    return used == listen.size() - colon - 1 && *port >= 0 && *port <= 65535;
  } catch (const std::exception&) {
    // stoi throws when there is no number at all or when it does not fit an int.
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace nimbra::server;
  CLI::App app{"nimbra-server: the game's web server (sign-in, progress, pictures, leaderboard)"};
  std::string listen = "127.0.0.1:8443";
  std::string dataDir = "nimbra-server-data";
  std::string postgres;
  std::string accessLog = "-";
  std::string errorLog = "-";
  ServerOptions options;
  app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 picks a free one)")
      ->capture_default_str();
  app.add_option("--data", dataDir, "folder of the SQLite database (made when missing)")
      ->capture_default_str();
  app.add_option("--postgres", postgres,
                 "PostgreSQL connection string or URL; stores everything there instead of --data");
  auto* cert = app.add_option("--tls-cert", options.tlsCert, "PEM certificate: serve HTTPS");
  auto* key = app.add_option("--tls-key", options.tlsKey, "PEM private key of --tls-cert");
  // Each option requires the other, so half a pair is a parse error, and HttpServer::tls() can
  // look at the certificate alone.
  cert->needs(key);
  key->needs(cert);
  app.add_option("--base-path", options.basePath, "path of the endpoints")->capture_default_str();
  app.add_option("--images-path", options.imagesPath, "path of the uploaded pictures")
      ->capture_default_str();
  app.add_option("--rate-limit", options.ratePerSecond,
                 "requests per second per client address (0: no limit)")
      ->capture_default_str();
  app.add_option("--rate-burst", options.rateBurst, "requests a client may send at once")
      ->capture_default_str();
  app.add_option("--max-body", options.maxBodyBytes, "largest request body in bytes")
      ->capture_default_str();
  app.add_option("--threads", options.threads, "request threads")->capture_default_str();
  app.add_option("--access-log", accessLog, "access log file (JSON lines; - for stdout)")
      ->capture_default_str();
  app.add_option("--error-log", errorLog, "error log file (JSON lines; - for stderr)")
      ->capture_default_str();
  app.set_version_flag("--version", ::app::versionLine("nimbra-server"),
                       "Print the version and exit");
  // The macro returns from main itself, on a parse error and also after --help or --version.
  CLI11_PARSE(app, argc, argv);

  std::string host;
  int port = 0;
  if (!splitListen(listen, &host, &port)) {
    std::cerr << "nimbra-server: --listen wants HOST:PORT, got \"" << listen << "\"\n";
    // Exit status 2 stands for unusable arguments or log files, 1 for a failure to start or to
    // serve.
    return 2;
  }
  std::FILE* access = accessLog == "-" ? stdout : std::fopen(accessLog.c_str(), "a");
  std::FILE* errors = errorLog == "-" ? stderr : std::fopen(errorLog.c_str(), "a");
  if (!access || !errors) {
    std::cerr << "nimbra-server: cannot open the log files\n";
    return 2;
  }
  Log log(access, errors);

  // Stop cleanly on SIGINT/SIGTERM: a thread waits for them, the rest run with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the signal mask, so this has to come before any thread is started: one left
  // unblocked could take the signal, whose default action ends the process without stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    // Declared before the server and so destroyed after it, since the server is given a reference
    // to it.
    std::unique_ptr<Storage> storage =
        postgres.empty() ? openSqliteStorage(dataDir)
                         : openPostgresStorage(postgres, std::max(2, options.threads), &log);
    HttpServer server(options, *storage, log);
    const int bound = server.bind(host, port);
    if (bound < 0) {
      log.error("cannot listen", listen);
      return 1;
    }
    // Written to stderr, so an access log on stdout holds nothing but JSON lines. With port 0 this
    // is where the user learns the port.
    std::fprintf(stderr, "nimbra-server: serving %s://%s:%d%s (pictures under %s), storage %s\n",
                 server.tls() ? "https" : "http", host.c_str(), bound,
                 normalisedPath(options.basePath).c_str(),
                 normalisedPath(options.imagesPath).c_str(),
                 postgres.empty() ? ("SQLite in " + dataDir).c_str() : "PostgreSQL");
    std::thread waiter([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      server.stop();
    });
    const bool ok = server.serve();
    // serve() may have ended without a signal, with the waiter still in sigwait; this wakes it, or
    // join() would hang. After a real signal the waiter may be finished already, but its handle
    // stays valid until the join.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    log.error("cannot start", e.what());
    return 1;
  }
}
