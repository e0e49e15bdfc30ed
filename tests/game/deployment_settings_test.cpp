/*
 * Feeds TOML text and files to the settings reader and checks both parts of what comes back: the
 * settings and a list of problems. parseDeploymentSettings takes the text and a file name for its
 * messages; loadDeploymentSettings takes a path and also deals with absent files and relative CA
 * paths. In the cases here a bad value adds one problem and leaves its field at the default, and
 * text that is not TOML leaves the defaults throughout. allDefaults compares a result with freshly
 * made settings, so most tests can check for unwanted changes with one string.
 */
#include "game/core/deployment_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>

#include "core_test_support.h"

namespace {

// Returns the names of the fields that differ from the defaults, each followed by a space, or an
// empty string if none of the compared fields differs. With only the banner id changed the result
// is "adBannerId ", with the space at the end. Returning names instead of a bool lets a failed
// check show which field moved. A new setting has to be added here before these tests can notice
// it changing.
std::string allDefaults(const DeploymentSettings& s) {
  const DeploymentSettings d;
  std::string diff;
  if (s.urlServer != d.urlServer) diff += "urlServer ";
  if (s.urlServerImages != d.urlServerImages) diff += "urlServerImages ";
  if (s.adAPPId != d.adAPPId) diff += "adAPPId ";
  if (s.adBannerId != d.adBannerId) diff += "adBannerId ";
  if (s.adFullId != d.adFullId) diff += "adFullId ";
  if (s.adRewardId != d.adRewardId) diff += "adRewardId ";
  if (s.googleClientId != d.googleClientId) diff += "googleClientId ";
  if (s.platform != d.platform) diff += "platform ";
  if (s.caFile != d.caFile) diff += "caFile ";
  if (s.connectTimeoutSeconds != d.connectTimeoutSeconds) diff += "connectTimeoutSeconds ";
  if (s.timeoutSeconds != d.timeoutSeconds) diff += "timeoutSeconds ";
  // Pointers to the matching fields of both objects, so one loop compares them without copying
  // strings. They share the word "signIn", which is added once for each pair that differs.
  const std::pair<const std::string*, const std::string*> signIn[] = {
      {&s.googleDesktopClientId, &d.googleDesktopClientId},
      {&s.googleDesktopClientSecret, &d.googleDesktopClientSecret},
      {&s.googleAuthUrl, &d.googleAuthUrl},
      {&s.googleTokenUrl, &d.googleTokenUrl},
      {&s.googleUserinfoUrl, &d.googleUserinfoUrl},
      {&s.facebookAppId, &d.facebookAppId},
      {&s.facebookClientSecret, &d.facebookClientSecret},
      {&s.facebookAuthUrl, &d.facebookAuthUrl},
      {&s.facebookTokenUrl, &d.facebookTokenUrl},
      {&s.facebookGraphUrl, &d.facebookGraphUrl},
      {&s.localName, &d.localName},
      {&s.localEmail, &d.localEmail}};
  for (const auto& [mine, def] : signIn)
    if (*mine != *def) diff += "signIn ";
  if (s.signInTimeoutSeconds != d.signInTimeoutSeconds) diff += "signInTimeoutSeconds ";
  return diff;
}

// These values are spelled out here because the other tests compare with a default-made object and
// would follow a changed default without failing.
TEST(DeploymentSettings, DefaultsPointAtTheLocalServer) {
  const DeploymentSettings d;
  EXPECT_EQ(d.urlServer, "https://127.0.0.1:8443/android/kesh/");
  EXPECT_EQ(d.urlServerImages, "https://127.0.0.1:8443/images/users/kesh/");
  EXPECT_EQ(d.platform, "android");
  EXPECT_EQ(d.googleClientId, "");
  EXPECT_FALSE(d.adBannerId.empty());
}

TEST(DeploymentSettings, EveryKeyOverrides) {
  // 600 is the largest number of seconds allowed for timeout_seconds, so this covers the upper end
  // of the range too. The [desktop] key is one the reader does not know; the empty problem list
  // shows that unknown keys are passed over and not reported.
  const auto load = parseDeploymentSettings(R"(
platform = "desktop"
[server]
url = "https://game.example/android/kesh/"
images_url = "https://game.example/images/users/kesh/"
ca_file = "/etc/nimbra/ca.pem"
connect_timeout_seconds = 3
timeout_seconds = 600
[ads]
app_id = "app"
banner_id = "banner"
interstitial_id = "full"
rewarded_id = "reward"
[google]
client_id = "123.apps.example"
[desktop]
something_else = 5
)",
                                            "nimbra.toml");
  EXPECT_TRUE(load.problems.empty());
  const DeploymentSettings& s = load.settings;
  EXPECT_EQ(s.urlServer, "https://game.example/android/kesh/");
  EXPECT_EQ(s.urlServerImages, "https://game.example/images/users/kesh/");
  EXPECT_EQ(s.adAPPId, "app");
  EXPECT_EQ(s.adBannerId, "banner");
  EXPECT_EQ(s.adFullId, "full");
  EXPECT_EQ(s.adRewardId, "reward");
  EXPECT_EQ(s.googleClientId, "123.apps.example");
  EXPECT_EQ(s.platform, "desktop");
  EXPECT_EQ(s.caFile, "/etc/nimbra/ca.pem");
  EXPECT_EQ(s.connectTimeoutSeconds, 3);
  EXPECT_EQ(s.timeoutSeconds, 600);
}

TEST(DeploymentSettings, MissingKeysKeepTheirDefaults) {
  const auto load = parseDeploymentSettings("[ads]\nbanner_id = \"b\"\n", "nimbra.toml");
  EXPECT_TRUE(load.problems.empty());
  EXPECT_EQ(load.settings.adBannerId, "b");
  // Exactly one name: setting one key of [ads] leaves the other keys of that section alone.
  EXPECT_EQ(allDefaults(load.settings), "adBannerId ");
  // Empty text is valid TOML, so it gives plain defaults.
  EXPECT_EQ(allDefaults(parseDeploymentSettings("", "empty.toml").settings), "");
}

TEST(DeploymentSettings, BadValuesAreNamedWithFileAndLineAndKeepTheDefault) {
  struct Case {
    std::string text;
    std::string problemPart;
  };
  const std::vector<Case> cases = {
      {"\n[server]\nurl = 5\n", "my.toml:3: \"server.url\" must be a text"},
      {"[server]\nurl = \"http://game.example/android/kesh/\"\n",
       "my.toml:2: \"server.url\" must be https://"},
      {"[server]\nimages_url = \"ftp://x/\"\n", "\"server.images_url\" must start with https://"},
      {"[server]\nurl = \"https://game.example/android/kesh\"\n", "must end with \"/\""},
      {"[server]\nurl = \"https://\"\n", "names no host"},
      {"[server]\nurl = \"https://a b/\"\n", "holds a space"},
      {"platform = \"ios\"\n", "my.toml:1: \"platform\" must be \"android\" or \"desktop\""},
      {"[google]\nclient_id = [\"a\"]\n", "my.toml:2: \"google.client_id\" must be a text"},
      {"[server]\ntimeout_seconds = 0\n",
       "my.toml:2: \"server.timeout_seconds\" must be a whole number of seconds from 1 to 600"},
      {"[server]\nconnect_timeout_seconds = 601\n", "\"server.connect_timeout_seconds\" must be"},
      {"[server]\ntimeout_seconds = 2.5\n", "\"server.timeout_seconds\" must be a whole"},
      {"[server]\nca_file = 1\n", "\"server.ca_file\" must be a text"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so an error logged by an earlier one cannot satisfy the check
    // at the end.
    LogCapture log;
    const auto load = parseDeploymentSettings(c.text, "my.toml");
    ASSERT_EQ(load.problems.size(), 1u) << c.text;
    EXPECT_NE(load.problems[0].find(c.problemPart), std::string::npos) << load.problems[0];
    EXPECT_EQ(allDefaults(load.settings), "") << c.text;
    EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, c.problemPart)) << c.text;
  }
}

TEST(DeploymentSettings, PlainHttpOnlyForThisMachine) {
  for (const char* url : {"http://127.0.0.1:8080/android/kesh/", "http://localhost/android/kesh/",
                          "HTTP://[::1]:80/android/kesh/"}) {
    const auto load =
        parseDeploymentSettings(std::string("[server]\nurl = \"") + url + "\"\n", "my.toml");
    EXPECT_TRUE(load.problems.empty()) << url;
    // The address is kept as written; the upper-case "HTTP" is not rewritten.
    EXPECT_EQ(load.settings.urlServer, url);
  }
  for (const char* url : {"http://127.0.0.1.evil.example/android/kesh/",
                          "http://localhost:80@evil.example/android/kesh/",
                          "http://127.0.0.1@evil.example/", "http://[::1]x.example/"}) {
    const auto load =
        parseDeploymentSettings(std::string("[server]\nurl = \"") + url + "\"\n", "my.toml");
    EXPECT_EQ(load.problems.size(), 1u) << url;
  }
}

TEST(DeploymentSettings, MalformedFileNamesFileAndLineAndUsesDefaults) {
  LogCapture log;
  const auto load = parseDeploymentSettings("platform = \"desktop\"\n[ads\nbanner_id = \"b\"\n",
                                            "/etc/nimbra/settings.toml");
  ASSERT_EQ(load.problems.size(), 1u);
  EXPECT_NE(load.problems[0].find("/etc/nimbra/settings.toml:2: not valid TOML"), std::string::npos)
      << load.problems[0];
  EXPECT_EQ(allDefaults(load.settings), "");
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, "/etc/nimbra/settings.toml:2"));
}

TEST(DeploymentSettings, FilesOnDisk) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nimbra_settings_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    LogCapture log;
    // An absent file is a normal case: no problem is listed, the defaults apply and an info line
    // names the file.
    const auto missing = loadDeploymentSettings(dir / "absent.toml");
    EXPECT_TRUE(missing.problems.empty());
    EXPECT_EQ(allDefaults(missing.settings), "");
    EXPECT_TRUE(log.hasContaining(eng::LogLevel::Info, "absent.toml"));
  }
  // The unnamed stream is destroyed at the end of the statement, which closes the file before the
  // next line reads it.
  std::ofstream(dir / "ok.toml") << "[google]\nclient_id = \"abc\"\n";
  EXPECT_EQ(loadDeploymentSettings(dir / "ok.toml").settings.googleClientId, "abc");

  // A CA file next to the settings file is found from wherever the game was started.
  std::ofstream(dir / "ca.toml") << "[server]\nca_file = \"certs/ca.pem\"\n";
  // A relative ca_file is joined to the folder of the settings file, not to the working directory.
  // parseDeploymentSettings is only given text and a name, so this is tested with a file on disk.
  EXPECT_EQ(loadDeploymentSettings(dir / "ca.toml").settings.caFile,
            (dir / "certs" / "ca.pem").string());

  std::ofstream(dir / "bad.toml") << "a = 1\nb = = 2\n";
  const auto bad = loadDeploymentSettings(dir / "bad.toml");
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_NE(bad.problems[0].find((dir / "bad.toml").string() + ":2"), std::string::npos)
      << bad.problems[0];

  // A path that exists but is a folder is reported as a problem, unlike a path where nothing
  // exists.
  const auto folder = loadDeploymentSettings(dir);
  EXPECT_EQ(folder.problems.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(DeploymentSettings, TheExampleFileIsValidAndComplete) {
  // The path starts at the source folder set by the build, so the test does not depend on where it
  // is run. Since the result must equal the defaults, changing a default that the example file
  // spells out means changing that file as well.
  const auto load = loadDeploymentSettings(std::filesystem::path(NIMBRA_SOURCE_DIR) / "docs" /
                                           "settings.example.toml");
  EXPECT_TRUE(load.problems.empty());
  EXPECT_EQ(allDefaults(load.settings), "");
}

}  // namespace

namespace {

TEST(DeploymentSettings, HouseAdvertisementNumbersTakeWhatLiesInTheirRanges) {
  // The seconds may have a fraction, as 3.5 does, while the fill percentage must be a whole
  // number.
  const auto good = parseDeploymentSettings(
      "[ads]\nhouse_load_seconds = 2\nhouse_fill_percent = 40\n"
      "house_interstitial_seconds = 3.5\nhouse_rewarded_seconds = 15\n",
      "my.toml");
  EXPECT_TRUE(good.problems.empty());
  EXPECT_DOUBLE_EQ(good.settings.houseAdLoadSeconds, 2);
  EXPECT_EQ(good.settings.houseAdFillPercent, 40);
  EXPECT_DOUBLE_EQ(good.settings.houseAdInterstitialSeconds, 3.5);
  EXPECT_DOUBLE_EQ(good.settings.houseAdRewardedSeconds, 15);

  struct Case {
    const char* text;
    const char* problemPart;
  };
  // Covers a value above the range, a fraction inside it, a negative time and a text in place of a
  // number. 50.5 lies between 0 and 100 and is refused only because it is not whole. The last case
  // looks for "keeping 10", so the message also tells which value stays in force.
  for (const Case& c : {
           Case{"[ads]\nhouse_fill_percent = 101\n",
                "my.toml:2: \"ads.house_fill_percent\" must be a whole number from 0 to 100"},
           Case{"[ads]\nhouse_fill_percent = 50.5\n", "must be a whole number"},
           Case{"[ads]\nhouse_load_seconds = -1\n", "\"ads.house_load_seconds\" must be a number"},
           Case{"[ads]\nhouse_rewarded_seconds = \"ten\"\n", "keeping 10"},
       }) {
    SCOPED_TRACE(c.text);
    const auto load = parseDeploymentSettings(c.text, "my.toml");
    ASSERT_EQ(load.problems.size(), 1u);
    EXPECT_NE(load.problems[0].find(c.problemPart), std::string::npos) << load.problems[0];
    const DeploymentSettings d;
    // allDefaults does not compare the house advertisement numbers, so they are checked one by one
    // here.
    EXPECT_EQ(load.settings.houseAdFillPercent, d.houseAdFillPercent);
    EXPECT_EQ(load.settings.houseAdLoadSeconds, d.houseAdLoadSeconds);
    EXPECT_EQ(load.settings.houseAdRewardedSeconds, d.houseAdRewardedSeconds);
  }
}

}  // namespace

namespace {

TEST(DeploymentSettings, SignInKeysTakeTheirValuesAndServiceAddressesMustBeSafe) {
  // The sign-in service addresses follow the same rule for plain http as the game server: this
  // machine may use it, as auth_url does here, and other hosts need https.
  const auto load = parseDeploymentSettings(R"(
[google]
desktop_client_id = "desk.apps.example"
desktop_client_secret = "not-so-secret"
auth_url = "http://127.0.0.1:9000/auth"
token_url = "https://idp.example/token"
userinfo_url = "https://idp.example/userinfo"
[facebook]
app_id = "4242"
graph_url = "https://graph.example/v1"
[signin]
timeout_seconds = 45
local_name = "Desk Pilot"
local_email = "desk@example.org"
)",
                                            "my.toml");
  EXPECT_TRUE(load.problems.empty());
  const DeploymentSettings& s = load.settings;
  EXPECT_EQ(s.googleDesktopClientId, "desk.apps.example");
  EXPECT_EQ(s.googleDesktopClientSecret, "not-so-secret");
  EXPECT_EQ(s.googleAuthUrl, "http://127.0.0.1:9000/auth");  // no "/" at the end is fine here
  EXPECT_EQ(s.googleTokenUrl, "https://idp.example/token");
  EXPECT_EQ(s.facebookAppId, "4242");
  EXPECT_EQ(s.facebookGraphUrl, "https://graph.example/v1");
  EXPECT_EQ(s.signInTimeoutSeconds, 45);
  EXPECT_EQ(s.localName, "Desk Pilot");
  EXPECT_EQ(s.localEmail, "desk@example.org");

  // One mistake each: plain http to another host, a scheme that is not for the web, and a timeout
  // below the smallest value. Each must add one problem and leave all the compared fields at their
  // defaults.
  for (const char* text :
       {"[google]\ntoken_url = \"http://idp.example/token\"\n",
        "[facebook]\ngraph_url = \"file:///etc/passwd\"\n", "[signin]\ntimeout_seconds = 0\n"}) {
    LogCapture log;
    const auto bad = parseDeploymentSettings(text, "my.toml");
    EXPECT_EQ(bad.problems.size(), 1u) << text;
    EXPECT_EQ(allDefaults(bad.settings), "") << text;
  }
}

}  // namespace
