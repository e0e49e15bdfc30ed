// The game's endpoints against a real server on 127.0.0.1, once per storage engine.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "picture_check.h"
#include "pictures.h"
#include "server_fixture.h"

namespace nimbra::server::test {
namespace {

class ProtocolTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string url;
    if (GetParam() == "postgres") {
      url = postgresClusterUrl();
      if (url.empty()) {
        if (!postgresInstalled()) {
          GTEST_SKIP() << "PostgreSQL is not installed (Debian package postgresql): the "
                          "PostgreSQL engine is NOT tested";
        }
        FAIL() << "PostgreSQL is installed but the test cluster did not start "
                  "(scripts/pg_cluster.sh start)";
      }
      url = freshPostgresSchema(url);
    }
    server = std::make_unique<ServerUnderTest>(GetParam(), url);
  }

  // Registers a user and gives back the server's record.
  nlohmann::ordered_json registerUser(const std::string& mail, const std::string& nickname) {
    const Answer a = server->post("registerUser.php", registerFields(mail, nickname));
    EXPECT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.json["success"].dump(), "1") << a.body;
    return a.json["user"];
  }

  std::unique_ptr<ServerUnderTest> server;
};

TEST_P(ProtocolTest, RegisterGivesASignedInRecordOncePerMail) {
  const auto user = registerUser("Ann@Example.org", "Ann Lee!");
  EXPECT_GT(user["id"].get<int>(), 0);
  EXPECT_EQ(user["isLoggedIn"], 1);
  EXPECT_EQ(user["nickname"], "AnnLee");  // made to fit the game's nickname pattern
  EXPECT_EQ(user["unlockedLvl"], 4);
  EXPECT_EQ(user["rockets"], "1_0");
  // The record carries every member of the game's record, in the game's order.
  std::vector<std::string> names;
  for (const auto& item : user.items()) names.push_back(item.key());
  EXPECT_EQ(names, (std::vector<std::string>{"id",
                                             "astroNum",
                                             "highScore",
                                             "unlockedLvl",
                                             "chosenRocket",
                                             "wheelStatus",
                                             "loginMethod",
                                             "askToLogin",
                                             "millisCreated",
                                             "millisActive",
                                             "spinnedWheelSeconds",
                                             "mail",
                                             "nickname",
                                             "profileImg",
                                             "customImg",
                                             "isLoggedIn",
                                             "isPremium",
                                             "rockets",
                                             "diedOnWhatLvl",
                                             "numOfDeathOnLvl"}));

  // The same mail in other letters is the same player; a second player with the same display
  // name gets a free variant of it.
  EXPECT_EQ(registerUser("ann@example.ORG", "x")["id"], user["id"]);
  const auto other = registerUser("bob@example.org", "ann lee");
  EXPECT_NE(other["id"], user["id"]);
  EXPECT_EQ(other["nickname"], "annlee2");
}

TEST_P(ProtocolTest, SignInKeepsTheBetterProgress) {
  // A new device signs in with progress of its own: the server's record is created from it.
  Progress local{0, "cat@example.org", 30, 500, 9, "1_0_1", 2, 1};
  Answer a = server->post("loginUserSet.php", progressFields(local));
  ASSERT_EQ(a.json["success"].dump(), "1") << a.body;
  const auto created = a.json["user"];
  EXPECT_EQ(created["astroNum"], 30);
  EXPECT_EQ(created["unlockedLvl"], 9);
  EXPECT_EQ(created["isLoggedIn"], 1);
  const int id = created["id"];

  // A second device with less progress but another rocket: nothing is lost either way.
  Progress second{0, "CAT@example.org", 10, 700, 5, "1_1", 1, 1};
  a = server->post("loginUserSet.php", progressFields(second));
  ASSERT_EQ(a.json["success"].dump(), "1") << a.body;
  EXPECT_EQ(a.json["user"]["id"], id);
  EXPECT_EQ(a.json["user"]["astroNum"], 30);
  EXPECT_EQ(a.json["user"]["highScore"], 700);
  EXPECT_EQ(a.json["user"]["unlockedLvl"], 9);
  EXPECT_EQ(a.json["user"]["rockets"], "1_1_1");

  // An id that does not belong to the mail is refused, and the record stays as it was.
  Progress wrong{id, "dog@example.org", 999, 999, 50, "1_1", 1, 1};
  a = server->post("loginUserSet.php", progressFields(wrong));
  EXPECT_EQ(a.json["success"].dump(), "0");
  EXPECT_EQ(a.json["msg"], "User not found");
  EXPECT_EQ(server->storage().user(id)->astroNum, 30);
}

TEST_P(ProtocolTest, SilentUpdateAndSignOutChangeOnlyTheMatchingRecord) {
  const int id = registerUser("eve@example.org", "eve")["id"];
  const int otherId = registerUser("max@example.org", "max")["id"];

  // Silent update: the client's values are stored as sent (spending lowers astroNum); no record.
  Progress update{id, "eve@example.org", 12, 40, 7, "1_1", 1, 0};
  Answer a = server->post("loginUserSet.php", progressFields(update));
  EXPECT_EQ(a.body, "{\"success\":1}");
  update.astroNum = 2;
  a = server->post("loginUserSet.php", progressFields(update));
  ASSERT_EQ(a.json["success"].dump(), "1");
  std::optional<UserRecord> stored = server->storage().user(id);
  EXPECT_EQ(stored->astroNum, 2);
  EXPECT_EQ(stored->highScore, 40);
  EXPECT_EQ(stored->unlockedLvl, 7);
  EXPECT_EQ(stored->rockets, "1_1");
  EXPECT_EQ(stored->nickname, "eve");  // the nickname changes only through its own request

  // Someone else's id with this mail, or this id with another mail: refused, nothing written.
  for (const Progress& p : {Progress{otherId, "eve@example.org", 99, 99, 20, "1_1", 1, 0},
                            Progress{id, "max@example.org", 99, 99, 20, "1_1", 1, -1},
                            Progress{0, "eve@example.org", 99, 99, 20, "1_1", 1, 0}}) {
    a = server->post("loginUserSet.php", progressFields(p));
    EXPECT_EQ(a.json["success"].dump(), "0") << a.body;
    EXPECT_EQ(a.json["msg"], "User not found");
  }
  EXPECT_EQ(server->storage().user(id)->astroNum, 2);
  EXPECT_EQ(server->storage().user(otherId)->astroNum, 0);

  // Sign-out stores the last progress.
  update.astroNum = 5;
  update.purpose = -1;
  a = server->post("loginUserSet.php", progressFields(update));
  EXPECT_EQ(a.json["success"].dump(), "1") << a.body;
  EXPECT_FALSE(a.json.contains("user"));
  EXPECT_EQ(server->storage().user(id)->astroNum, 5);
}

TEST_P(ProtocolTest, NicknamesFollowTheGamesPatternAndAreUniqueWithoutCase) {
  const int id = registerUser("fay@example.org", "fay")["id"];
  registerUser("gus@example.org", "Gus.Two");
  const struct {
    std::string nickname;
    std::string reply;
  } cases[] = {
      {"fay_2.x", "{\"success\":1,\"msg\":\"Nickname changed\"}"},
      {"gus.two", "{\"success\":0,\"msg\":\"Name taken\"}"},
      {"GUS.TWO", "{\"success\":0,\"msg\":\"Name taken\"}"},
      {"FAY_2.X", "{\"success\":1,\"msg\":\"Nickname changed\"}"},  // its own name, other case
      {"two words", "{\"success\":0,\"msg\":\"Invalid nickname\"}"},
      {"caf\xc3\xa9", "{\"success\":0,\"msg\":\"Invalid nickname\"}"},
      {"", "{\"success\":0,\"msg\":\"Invalid nickname\"}"},
      {std::string(MAX_NICKNAME_LENGTH + 1, 'a'), "{\"success\":0,\"msg\":\"Invalid nickname\"}"},
      {"it's'); DROP TABLE users;--", "{\"success\":0,\"msg\":\"Invalid nickname\"}"},
  };
  for (const auto& c : cases) {
    const Answer a =
        server->post("updateNickname.php", {{"id", std::to_string(id)}, {"nickname", c.nickname}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, c.reply) << c.nickname;
  }
  EXPECT_EQ(server->storage().user(id)->nickname, "FAY_2.X");
  const Answer unknown = server->post("updateNickname.php", {{"id", "9999"}, {"nickname", "zed"}});
  EXPECT_EQ(unknown.json["msg"], "User not found");
}

TEST_P(ProtocolTest, PicturesUploadActivateRemoveAndDownload) {
  const int id = registerUser("hal@example.org", "hal")["id"];
  const std::string ids = std::to_string(id);
  const std::string png = makePng(8, 6);

  Answer a = server->post("uploadNewProfImg.php", {{"id", ids}, {"imageBytes", base64(png)}});
  ASSERT_EQ(a.json["success"].dump(), "1") << a.body;
  // The game appends the member's JSON text to the pictures' address: the name is a bare number.
  const std::string first = a.json["customImgName"].dump();
  EXPECT_TRUE(a.json["customImgName"].is_number_unsigned()) << a.body;
  EXPECT_EQ(first.size(), 15u);
  EXPECT_TRUE(a.json.contains("msg"));
  EXPECT_EQ(server->storage().user(id)->customImg, first);
  auto [status, type, bytes] = server->get("/images/users/kesh/" + first);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(type, "image/png");
  EXPECT_EQ(bytes, png);

  // A JPEG replaces it; the old file is gone.
  const std::string jpeg = makeJpeg(5, 5);
  a = server->post("uploadNewProfImg.php", {{"id", ids}, {"imageBytes", base64(jpeg)}});
  ASSERT_EQ(a.json["success"].dump(), "1") << a.body;
  const std::string second = a.json["customImgName"].dump();
  EXPECT_NE(second, first);
  std::tie(status, type, bytes) = server->get("/images/users/kesh/" + second);
  EXPECT_EQ(type, "image/jpeg");
  EXPECT_EQ(bytes, jpeg);
  EXPECT_EQ(std::get<0>(server->get("/images/users/kesh/" + first)), 404);

  // Remove, then activate brings the last upload back.
  a = server->post("removeProfImg.php", {{"id", ids}, {"imageBytes", "none"}});
  EXPECT_EQ(a.body, "{\"success\":1,\"customImgName\":\"none\",\"msg\":\"Picture removed\"}");
  EXPECT_EQ(server->storage().user(id)->customImg, "none");
  a = server->post("activateProfImg.php", {{"id", ids}, {"imageBytes", "activate"}});
  EXPECT_EQ(a.json["customImgName"].dump(), second);
  EXPECT_EQ(server->storage().user(id)->customImg, second);

  // A user who never uploaded has nothing to activate.
  const int other = registerUser("ida@example.org", "ida")["id"];
  a = server->post("activateProfImg.php",
                   {{"id", std::to_string(other)}, {"imageBytes", "activate"}});
  EXPECT_EQ(a.json["msg"], "No picture uploaded");
}

TEST_P(ProtocolTest, UploadsThatAreNotPicturesAreRefused) {
  const std::string ids = std::to_string(registerUser("jo@example.org", "jo")["id"].get<int>());
  const std::string png = makePng(16, 16);
  std::string oversized = makePng(4, 4);
  oversized.resize(MAX_PICTURE_BYTES + 10, '\0');
  const struct {
    const char* what;
    std::string imageBytes;
    int status;
    const char* msg;
  } cases[] = {
      {"text", base64("hello, not a picture"), 200, "Not a picture"},
      {"PNG cut short", base64(png.substr(0, png.size() / 2)), 200, "Not a picture"},
      {"JPEG cut short", base64(makeJpeg(32, 32).substr(0, 200)), 200, "Not a picture"},
      {"PNG header only", base64(png.substr(0, 8)), 200, "Not a picture"},
      {"wider than a picture needs", base64(makePng(MAX_PICTURE_SIDE + 1, 1)), 200,
       "Picture too large"},
      {"more pixels than a picture needs", base64(makePng(2049, 2048)), 200, "Picture too large"},
      {"interlaced PNG cut short", base64([] {
         const std::string png = makePngOf(64, 64, PNG_COLOR_TYPE_RGB, 8, true);
         return png.substr(0, png.size() - 20);
       }()),
       200, "Not a picture"},
      {"too large", base64(oversized), 200, "Picture too large"},
      {"not Base64", "@@@@", 400, nullptr},
  };
  for (const auto& c : cases) {
    const Answer a =
        server->post("uploadNewProfImg.php", {{"id", ids}, {"imageBytes", c.imageBytes}});
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.json["success"].dump(), "0") << c.what;
    if (c.msg) {
      EXPECT_EQ(a.json["msg"], c.msg) << c.what;
    }
  }
  EXPECT_EQ(server->storage().user(std::stoi(ids))->customImg, "");
  const Answer unknown =
      server->post("uploadNewProfImg.php", {{"id", "4242"}, {"imageBytes", base64(png)}});
  EXPECT_EQ(unknown.json["msg"], "User not found");
  // Names are the server's own: anything else is not found, paths included.
  for (const char* path :
       {"/images/users/kesh/../../etc/passwd", "/images/users/kesh/x.png",
        "/images/users/kesh/1_0000000000000000.png", "/images/users/kesh/100000000000000"}) {
    EXPECT_EQ(std::get<0>(server->get(path)), 404) << path;
  }
}

// Every kind of PNG and JPEG passes, up to the largest the server takes.
TEST(PictureCheck, TakesEveryKindOfPictureUpToTheLimits) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"16-bit RGBA, interlaced", makePngOf(33, 17, PNG_COLOR_TYPE_RGBA, 16, true)},
      {"palette", makePngOf(40, 3, PNG_COLOR_TYPE_PALETTE, 1, false)},
      {"1-bit grey, interlaced", makePngOf(5, 9, PNG_COLOR_TYPE_GRAY, 1, true)},
      {"the most pixels", makePng(2048, 2048)},
      {"the most pixels, long and thin", makePng(MAX_PICTURE_SIDE, 1024)},
      {"progressive JPEG of the most pixels", makeJpeg(2048, 2048, true)},
  };
  for (const auto& c : cases) {
    PictureProblem problem;
    EXPECT_TRUE(checkPicture(c.bytes, &problem)) << c.what << ": " << problem.why;
    EXPECT_LE(c.bytes.size(), MAX_PICTURE_BYTES) << c.what;
  }
}

TEST_P(ProtocolTest, LeaderboardListsTheBestFirstWithoutMails) {
  const struct {
    const char* mail;
    int score;
  } players[] = {{"a@x.org", 50}, {"b@x.org", 900}, {"c@x.org", 50}, {"d@x.org", 120}};
  std::vector<int> ids;
  for (const auto& p : players) {
    const int id = registerUser(p.mail, std::string(p.mail).substr(0, 1))["id"];
    ids.push_back(id);
    Progress update{id, p.mail, 0, p.score, 4, "1_0", 0, 0};
    ASSERT_EQ(server->post("loginUserSet.php", progressFields(update)).json["success"].dump(), "1");
  }
  const Answer a = server->post("getBestUsers.php", {{"idMain", std::to_string(ids[0])}});
  ASSERT_EQ(a.status, 200);
  const auto& users = a.json["users"];
  ASSERT_EQ(users.size(), 4u);
  std::vector<int> order;
  for (const auto& u : users) {
    order.push_back(u["id"]);
    EXPECT_FALSE(u.contains("mail"));
  }
  EXPECT_EQ(order, (std::vector<int>{ids[1], ids[3], ids[0], ids[2]}));
  EXPECT_EQ(users[0]["highScore"], 900);
  EXPECT_EQ(users[0]["nickname"], "b");
}

// Every reply is JSON, so text that is not UTF-8 is refused at the door; stored, it would break
// every later reply that carries it (the leaderboard for everyone).
TEST_P(ProtocolTest, TextThatIsNotUtf8IsRefused) {
  const std::string best = std::to_string(registerUser("top@example.org", "top")["id"].get<int>());
  const struct {
    const char* what;
    std::string bytes;
  } texts[] = {
      {"stray continuation byte",
       "a\x91"
       "b"},
      {"cut short", "ab\xE2\x82"},
      {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
  };
  for (const auto& t : texts) {
    Fields mail = registerFields(std::string("m") + t.bytes + "@example.org", "m");
    Fields picture = registerFields("pic@example.org", "pic");
    for (auto& [key, value] : picture)
      if (key == "profileImg") value = "https://example.org/" + t.bytes;
    for (const Fields& fields : {mail, picture}) {
      const Answer a = server->post("registerUser.php", fields);
      EXPECT_EQ(a.status, 400) << t.what << ": " << a.body;
      EXPECT_EQ(a.json["success"].dump(), "0") << t.what;
    }
    Fields update = progressFields({std::stoi(best), "top@example.org", 1, 99999, 4});
    for (auto& [key, value] : update)
      if (key == "profileImg") value = t.bytes;
    EXPECT_EQ(server->post("loginUserSet.php", update).status, 400) << t.what;
  }
  // Proper UTF-8 beyond ASCII is text like any other.
  EXPECT_EQ(registerUser("J\xC3\xBCrgen@example.org", "J\xC3\xBCrgen \xF0\x9F\x9A\x80")["mail"],
            "J\xC3\xBCrgen@example.org");
  const Answer board = server->post("getBestUsers.php", {{"idMain", best}});
  EXPECT_EQ(board.status, 200) << board.body;
  EXPECT_EQ(board.json["users"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProtocolTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace nimbra::server::test

namespace nimbra::server::test {
namespace {

// Several stateless servers share one PostgreSQL: what one writes, the others serve.
TEST(SharedPostgres, ServersStartingTogetherShareRecordsNamesAndPictures) {
  std::string url = postgresClusterUrl();
  if (url.empty()) {
    if (!postgresInstalled()) GTEST_SKIP() << "PostgreSQL is not installed: NOT tested";
    FAIL() << "PostgreSQL is installed but the test cluster did not start";
  }
  url = freshPostgresSchema(url);
  // Both create the schema at the same moment; the migration lock lets one do it.
  std::unique_ptr<ServerUnderTest> a, b;
  std::thread second([&] { b = std::make_unique<ServerUnderTest>("postgres", url); });
  a = std::make_unique<ServerUnderTest>("postgres", url);
  second.join();

  const Answer made = a->post("registerUser.php", registerFields("lee@example.org", "lee"));
  const int id = made.json["user"]["id"];
  EXPECT_EQ(b->post("registerUser.php", registerFields("LEE@example.org", "x")).json["user"]["id"],
            id);
  b->post("registerUser.php", registerFields("mo@example.org", "mo"));
  EXPECT_EQ(a->post("updateNickname.php", {{"id", std::to_string(id)}, {"nickname", "MO"}}).body,
            "{\"success\":0,\"msg\":\"Name taken\"}");

  const std::string png = makePng(4, 4);
  const Answer uploaded =
      a->post("uploadNewProfImg.php", {{"id", std::to_string(id)}, {"imageBytes", base64(png)}});
  const std::string name = uploaded.json["customImgName"].dump();
  EXPECT_EQ(std::get<2>(b->get("/images/users/kesh/" + name)), png);
}

// A restart of the database drops every pooled connection; one that sat idle meanwhile shows it
// only when next used. Requests must then connect afresh, not fail (a pool holds one such
// connection for each request that once ran in parallel, for as long as the server runs).
TEST(SharedPostgres, ConnectionsTheDatabaseDroppedAreMadeAgain) {
  std::string url = postgresClusterUrl();
  if (url.empty()) {
    if (!postgresInstalled()) GTEST_SKIP() << "PostgreSQL is not installed: NOT tested";
    FAIL() << "PostgreSQL is installed but the test cluster did not start";
  }
  const std::string name = "dropped_" + std::to_string(getpid());
  url = freshPostgresSchema(url);
  ServerUnderTest server("postgres", url + "&application_name=" + name);
  const int id =
      server.post("registerUser.php", registerFields("kim@example.org", "kim")).json["user"]["id"];

  // What a restart does to the server's connections, and to no one else's.
  PGconn* admin = PQconnectdb(url.c_str());
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  const auto count = [&](const std::string& sql) {
    PGresult* r = PQexec(admin, sql.c_str());
    const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : -1;
    PQclear(r);
    return n;
  };
  const std::string mine = " FROM pg_stat_activity WHERE application_name = '" + name + "'";
  EXPECT_EQ(count("SELECT pg_terminate_backend(pid)" + mine), 4);
  for (int i = 0; i < 100 && count("SELECT pid" + mine) > 0; ++i) usleep(10000);
  PQfinish(admin);

  for (int round = 0; round < 6; ++round) {
    Progress update{id, "kim@example.org", round, round, 4};
    const Answer a = server.post("loginUserSet.php", progressFields(update));
    EXPECT_EQ(a.status, 200) << "round " << round << ": " << a.body;
    const Answer best = server.post("getBestUsers.php", {{"idMain", std::to_string(id)}});
    EXPECT_EQ(best.status, 200) << "round " << round << ": " << best.body;
  }
  EXPECT_EQ(server.storage().user(id)->astroNum, 5);
}

// What the database says besides its answers, and why a statement failed, reach the server's
// error log as JSON lines, never standard error, and never with the row a statement was about.
TEST(SharedPostgres, WhatTheDatabaseSaysGoesToTheErrorLogWithoutTheRow) {
  std::string url = postgresClusterUrl();
  if (url.empty()) {
    if (!postgresInstalled()) GTEST_SKIP() << "PostgreSQL is not installed: NOT tested";
    FAIL() << "PostgreSQL is installed but the test cluster did not start";
  }
  const std::string name = "said_" + std::to_string(getpid());
  url = freshPostgresSchema(url);
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra-pg-said-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::FILE* errors = std::fopen((dir / "errors.log").c_str(), "w");
  ASSERT_TRUE(errors);
  // Whatever is written straight to standard error meanwhile is caught as well.
  std::fflush(stderr);
  const int savedStderr = dup(2);
  const int stray = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(stray, 2);
  int id = 0;
  {
    ServerUnderTest server("postgres", url + "&application_name=" + name,
                           ServerUnderTest::quietOptions(), errors);
    id = server.post("registerUser.php", registerFields("kim@example.org", "kim"))
             .json["user"]["id"];
    // A warning on every progress update, and a refused nickname change that names the row.
    PGconn* admin = PQconnectdb(url.c_str());
    const auto exec = [&](const std::string& sql) {
      PGresult* r = PQexec(admin, sql.c_str());
      EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
          << sql << ": " << PQerrorMessage(admin);
      PQclear(r);
    };
    exec(
        "CREATE FUNCTION warn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " RAISE WARNING 'progress of user %', NEW.id; RETURN NEW; END $$;"
        "CREATE TRIGGER warn BEFORE UPDATE OF astro_num ON users"
        " FOR EACH ROW EXECUTE FUNCTION warn();"
        "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " RAISE EXCEPTION 'nickname refused' USING DETAIL = 'the row of ' || NEW.mail; END $$;"
        "CREATE TRIGGER refuse BEFORE UPDATE OF nickname ON users"
        " FOR EACH ROW EXECUTE FUNCTION refuse();");
    EXPECT_EQ(server.post("loginUserSet.php", progressFields({id, "kim@example.org", 3})).status,
              200);
    EXPECT_EQ(
        server.post("updateNickname.php", {{"id", std::to_string(id)}, {"nickname", "kit"}}).status,
        500);
    // The database closing the server's connections, and the server making them again.
    exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
         name + "'");
    usleep(200000);
    EXPECT_EQ(server.post("getBestUsers.php", {{"idMain", "0"}}).status, 200);
    PQfinish(admin);
  }
  std::fflush(stderr);
  dup2(savedStderr, 2);
  ::close(savedStderr);
  ::close(stray);
  std::fclose(errors);

  std::ifstream log(dir / "errors.log");
  bool warned = false, refused = false;
  for (std::string line; std::getline(log, line);) {
    const auto entry = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(entry.is_object()) << line;
    EXPECT_EQ(line.find("kim@example.org"), std::string::npos) << line;
    const std::string detail = entry.value("detail", "");
    warned = warned || (entry["level"] == "warning" &&
                        detail.find("progress of user " + std::to_string(id)) != std::string::npos);
    refused = refused ||
              (entry["level"] == "error" && detail.find("nickname refused") != std::string::npos);
  }
  EXPECT_TRUE(warned) << "the database's warning is not in the error log";
  EXPECT_TRUE(refused) << "the failed statement is not in the error log";
  std::ifstream caught(dir / "stderr.txt");
  const std::string straight((std::istreambuf_iterator<char>(caught)), {});
  EXPECT_EQ(straight, "") << "written straight to standard error";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbra::server::test
