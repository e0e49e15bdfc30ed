// What the server does around the protocol: paths, request guards, TLS, and the program itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "pictures.h"
#include "server_fixture.h"

// Checks the server at three levels. Guard, path and TLS tests run a ServerUnderTest on SQLite
// inside this process and compare HTTP statuses and JSON; the rate limiter and the storage engines
// are also called directly; the program tests run the built binaries through run() or posix_spawn,
// which is what `environ` is needed for. Tests that need files of their own put them in a
// temporary folder named after the process id and remove it as their last step.
extern char** environ;

namespace nimbra::server::test {
namespace {

TEST(ServerGuards, MalformedRequestsGetHttpErrors) {
  ServerUnderTest server("sqlite", "");
  // A valid registration that the cases below spoil in one place, so the status can be put down to
  // that one change. "missing field" drops the last entry, `profileImg`.
  Fields fields = registerFields("kim@example.org", "kim");
  const struct {
    const char* what;
    Fields fields;
    const char* endpoint;
    int status;
  } cases[] = {
      {"unknown endpoint", fields, "deleteAll.php", 404},
      {"missing field", Fields(fields.begin(), fields.end() - 1), "registerUser.php", 400},
      {"number with text", {{"id", "1x"}, {"nickname", "a"}}, "updateNickname.php", 400},
      {"number out of range",
       {{"id", "99999999999"}, {"nickname", "a"}},
       "updateNickname.php",
       400},
      {"edition not True/False",
       [&] {
         Fields f = fields;
         // Index 5 is `isPremium`, which registerFields() sends as "False".
         f[5].second = "1";
         return f;
       }(),
       "registerUser.php", 400},
      {"repeated field", {{"id", "1"}, {"id", "2"}, {"nickname", "a"}}, "updateNickname.php", 400},
      {"bad rocket flags",
       [&] {
         Fields f = fields;
         // Index 4 is `rockets`, "1_0" in a valid request.
         f[4].second = "1_2";
         return f;
       }(),
       "registerUser.php", 400},
      {"wrong picture literal", {{"id", "1"}, {"imageBytes", "delete"}}, "removeProfImg.php", 400},
  };
  for (const auto& c : cases) {
    const Answer a = server.post(c.endpoint, c.fields);
    EXPECT_EQ(a.status, c.status) << c.what;
    // dump() shows the JSON type too: the number 0 gives 0, while a text would give "0" with its
    // quotes.
    EXPECT_EQ(a.json["success"].dump(), "0") << c.what;
  }
  // The database is new, so a refused registration that was stored all the same would show up as
  // user 1.
  EXPECT_FALSE(server.storage().user(1).has_value());

  // Only URL-encoded forms are read.
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(client.Post("/android/kesh/getBestUsers.php", "{}", "application/json")->status, 415);
  // GET of an endpoint is not a request the game makes.
  EXPECT_EQ(client.Get("/android/kesh/getBestUsers.php")->status, 404);
}

TEST(ServerGuards, BodiesAreCappedAndAddressesRateLimited) {
  ServerOptions options = ServerUnderTest::quietOptions();
  // The field below makes a body of 7 + 5000 = 5007 bytes ("idMain=" and the digits), which is
  // over this cap.
  options.maxBodyBytes = 4096;
  options.ratePerSecond = 1;
  // The oversized request counts too: it takes one of the three places and the two good ones take
  // the rest. One place comes back per second, so the four requests have to fit within a second
  // for the last to be refused.
  options.rateBurst = 3;
  ServerUnderTest server("sqlite", "", options);
  const Answer big = server.post("getBestUsers.php", {{"idMain", std::string(5000, '1')}});
  EXPECT_EQ(big.status, 413);
  // The burst has room for two more requests; the next ones are turned away until it refills.
  EXPECT_EQ(server.post("getBestUsers.php", {{"idMain", "0"}}).status, 200);
  EXPECT_EQ(server.post("getBestUsers.php", {{"idMain", "0"}}).status, 200);
  const Answer limited = server.post("getBestUsers.php", {{"idMain", "0"}});
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.json["success"].dump(), "0");
}

TEST(ServerGuards, RateLimitRefillsPerAddress) {
  // Two requests per second with room for two. The times are passed in, so the test needs no
  // sleeping.
  RateLimiter limiter(2, 2);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_FALSE(limiter.allow("a", t0));
  EXPECT_TRUE(limiter.allow("b", t0));  // another address has its own bucket
  // 0.6 s at 2 per second brings back 1.2 requests: one passes, and the 0.2 left over is too
  // little for the next at the same moment.
  EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(600)));
  EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(600)));
}

TEST(ServerPaths, BasePathIsConfigurable) {
  ServerOptions options = ServerUnderTest::quietOptions();
  options.basePath = "/games/v2/android/kesh";  // the missing "/" is added
  ServerUnderTest server("sqlite", "", options);
  // post() puts the configured base path in front, so this asks for
  // /games/v2/android/kesh/getBestUsers.php. The request after it shows that the default path is
  // replaced and not kept beside the new one.
  EXPECT_EQ(server.post("getBestUsers.php", {{"idMain", "0"}}).status, 200);
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(
      client
          .Post("/android/kesh/getBestUsers.php", "idMain=0", "application/x-www-form-urlencoded")
          ->status,
      404);
}

TEST(ServerStorage, SqliteKeepsItsDataAndSchemaAcrossRestarts) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra-reopen-" + std::to_string(getpid()));
  NewUser user;
  user.mail = "keep@example.org";
  user.nicknameCandidates = {"keep"};
  int32_t id = 0;
  {
    // The inner scope closes this storage before the folder is opened again, so what is read later
    // comes from disk.
    auto storage = openSqliteStorage(dir.string());
    id = storage->registerUser(user)->id;
  }
  auto reopened = openSqliteStorage(dir.string());
  ASSERT_TRUE(reopened->user(id).has_value());
  EXPECT_EQ(reopened->user(id)->nickname, "keep");
  // Registering the same mail again must find the stored user and not make a second one.
  EXPECT_EQ(reopened->registerUser(user)->id, id);
  std::filesystem::remove_all(dir);
}

// A connection string may hold a password: no error repeats it, even one libpq cannot read.
TEST(ServerStorage, PostgresErrorsNeverRepeatThePassword) {
  // The first URL has an invalid percent escape, so libpq fails while parsing it. The other two,
  // one a URL and one in keyword form, parse but point at a socket folder that does not exist, so
  // no network is needed for them to fail.
  for (const char* url : {"postgresql://nimbra:se%zzcret@/postgres?host=/nonexistent",
                          "postgresql://nimbra:secret@/postgres?host=/nonexistent",
                          "host=/nonexistent user=nimbra password=secret dbname=postgres"}) {
    try {
      openPostgresStorage(url, 1, nullptr);
      ADD_FAILURE() << url << " connected";
    } catch (const StorageError& e) {
      // "cret" is the part that "se%zzcret" and "secret" have in common, so one search covers the
      // three strings.
      EXPECT_EQ(std::string(e.what()).find("cret"), std::string::npos) << e.what();
      // The message must still say what failed, so blanking it entirely would not pass.
      EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
    }
  }
}

// Runs `command` through the shell and returns its standard output; callers add 2>&1 when they
// want the error text too. The exit status is dropped, and a pipe that cannot be opened gives an
// empty string.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  if (pipe) pclose(pipe);
  return out;
}

TEST(ServerTls, ServesHttpsWithACertificateTheTestMakes) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra-tls-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string cert = (dir / "cert.pem").string();
  const std::string key = (dir / "key.pem").string();
  // -nodes leaves the key without a passphrase, so the server can load it unattended. The client
  // connects by IP address, so the certificate has to name that address as a subjectAltName.
  run("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
      "subjectAltName=IP:127.0.0.1 -keyout " +
      key + " -out " + cert + " 2>&1");
  // run() drops the exit status, so the file itself is the sign that openssl worked.
  ASSERT_TRUE(std::filesystem::exists(cert)) << "openssl could not make a certificate";

  ServerOptions options = ServerUnderTest::quietOptions();
  options.tlsCert = cert;
  options.tlsKey = key;
  {
    ServerUnderTest server("sqlite", "", options);
    httplib::SSLClient client("127.0.0.1", server.port());
    // The certificate signs itself, so the same file serves as the authority that the client
    // checks it against.
    client.set_ca_cert_path(cert.c_str());
    client.enable_server_certificate_verification(true);
    // The fixture's own post() speaks plain HTTP, so the static one is called with the TLS client.
    const Answer a = ServerUnderTest::post(client, "/android/kesh/registerUser.php",
                                           registerFields("tls@example.org", "tls"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.json["user"]["nickname"], "tls");

    // A client that does not trust the certificate gets no answer; plain HTTP gets none either.
    httplib::SSLClient stranger("127.0.0.1", server.port());
    stranger.set_ca_cert_path((dir / "missing.pem").c_str());
    stranger.enable_server_certificate_verification(true);
    EXPECT_FALSE(stranger.Post("/android/kesh/getBestUsers.php", "idMain=0",
                               "application/x-www-form-urlencoded"));
    // Status 0 is how post() reports that no HTTP response came. It takes the client by reference,
    // hence the dereferenced pointer; the temporary lives until the whole expression is done.
    EXPECT_EQ(ServerUnderTest::post(*std::make_unique<httplib::Client>("127.0.0.1", server.port()),
                                    "/android/kesh/getBestUsers.php", {{"idMain", "0"}})
                  .status,
              0);
  }
  options.tlsKey = cert;  // not a key
  // The constructor has to throw before it starts its thread: unwinding past a joinable
  // std::thread would end the whole test process.
  EXPECT_THROW(ServerUnderTest("sqlite", "", options), std::runtime_error);
  std::filesystem::remove_all(dir);
}

const std::string PROGRAM = NIMBRA_BINARY_DIR "/server/nimbra-server";

TEST(ServerProgram, HelpNamesEveryOption) {
  const std::string help = run(PROGRAM + " --help");
  for (const char* option : {"--listen", "--data", "--postgres", "--tls-cert", "--tls-key",
                             "--base-path", "--rate-limit", "--max-body"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // One half of the pair alone is refused, and the message must name the missing option. It is
  // looked for in both output streams.
  EXPECT_NE(run(PROGRAM + " --tls-cert only.pem 2>&1").find("tls-key"), std::string::npos);
}

TEST(ServerProgram, VersionIsTheGamesVersion) {
  const std::string game = run(NIMBRA_BINARY_DIR "/nimbra --version");
  // Starts-with check. It also guards substr(7) below, which throws on a text shorter than that.
  ASSERT_EQ(game.rfind("nimbra ", 0), 0u) << game;
  // Seven characters are "nimbra ", so "nimbra 1.2" with its newline must match "nimbra-server
  // 1.2" with the same newline.
  EXPECT_EQ(run(PROGRAM + " --version"), "nimbra-server " + game.substr(7));
}

TEST(ServerProgram, DefaultsServeTheGamesPathsAndStopOnSigterm) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra-program-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string errors = (dir / "stderr.txt").string();
  const std::string access = (dir / "access.log").string();
  const std::string data = (dir / "data").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard error goes to a file, where the loop below looks for the line that names
  // the port.
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Port 0 again, so the real port is known only from the program's own message.
  std::vector<std::string> args{PROGRAM, "--listen",     "127.0.0.1:0", "--data",
                                data,    "--access-log", access};
  // These pointers lead into the strings of `args`, so `args` must stay unchanged until the spawn.
  // The list has to end with a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, PROGRAM.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The program says where it listens once it does.
  int port = 0;
  // Besides capturing the port, the pattern pins the default base path and picture path, since
  // neither is given on the command line.
  const std::regex serving(
      "serving http://127\\.0\\.0\\.1:([0-9]+)/android/kesh/ \\(pictures "
      "under /images/users/kesh/\\)");
  // Up to 200 looks 20 ms apart, about four seconds. The file is read from its start each time, so
  // a line caught half written is matched on a later look.
  for (int i = 0; i < 200 && port == 0; ++i) {
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string s = text.str();
    if (std::regex_search(s, m, serving)) port = std::stoi(m[1]);
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(port, 0) << "nimbra-server did not start";
  httplib::Client client("127.0.0.1", port);
  const Answer a = ServerUnderTest::post(client, "/android/kesh/registerUser.php",
                                         registerFields("prog@example.org", "prog"));
  EXPECT_EQ(a.json["success"].dump(), "1") << a.body;

  kill(pid, SIGTERM);
  int status = 0;
  // Waiting for the exit also makes sure the program has finished writing before its access log
  // and data folder are inspected.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A process killed by the signal would fail here: SIGTERM has to lead to an ordinary exit with
  // code 0.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // One JSON line per request in the access log.
  std::ifstream log(access);
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  const auto entry = nlohmann::json::parse(line);
  EXPECT_EQ(entry["path"], "/android/kesh/registerUser.php");
  EXPECT_EQ(entry["status"], 200);
  // The body is built again from the same fields, which gives the length of what was sent, percent
  // escapes included.
  EXPECT_EQ(entry["bytesIn"],
            ServerUnderTest::formBody(registerFields("prog@example.org", "prog")).size());
  EXPECT_EQ(entry["bytesOut"], a.body.size());
  EXPECT_EQ(entry["remote"], "127.0.0.1");
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "nimbra-server.sqlite"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbra::server::test
