/*
 * Checks the static helpers shared by the game: short number texts, developer logging, ad ids,
 * deployment settings and opening web pages. applySettings copies a DeploymentSettings into
 * statics, and the getters then answer from those, so each test sets what it needs before it asks.
 */
#include "game/core/unit_class.h"

#include <gtest/gtest.h>

#include <limits>

#include "core_test_support.h"
#include "engine/web_open.h"

namespace {

class UnitClassTest : public CoreTest {};

TEST(FormatNumber, ShortFormsAcrossEveryRange) {
  // Below 1,000, negatives included, the number is printed in full. Up to 99,999 it is thousands
  // with one decimal, and a zero decimal is dropped: 99,950 is 99.95, rounds to 100.0 and prints
  // as 100K. From 100,000 it is whole thousands, so 999,500 becomes 1,000K with a comma, while the
  // millions have none.
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "0"},
      {999, "999"},
      {-5, "-5"},
      {-1000, "-1000"},
      {-1234567, "-1234567"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {1000, "1K"},
      {1049, "1K"},
      {1050, "1.1K"},  // a half rounds away from zero
      {1550, "1.6K"},
      {1949, "1.9K"},
      {1950, "2K"},
      {12345, "12.3K"},
      {99949, "99.9K"},
      {99950, "100K"},
      {99999, "100K"},
      {100000, "100K"},
      {123456, "123K"},
      {123500, "124K"},
      {999499, "999K"},
      {999500, "1,000K"},
      {999999, "1,000K"},
      {1000000, "1M"},
      {1049999, "1M"},
      {1050000, "1.1M"},
      {1234567, "1.2M"},
      {999999999, "1000M"},
      {std::numeric_limits<std::int32_t>::max(), "2147.5M"},
  };
  for (const auto& [num, text] : cases) EXPECT_EQ(UnitClass::formatNumber(num), text) << num;
}

TEST_F(UnitClassTest, LogMessageWritesOnlyInDeveloperBuilds) {
  {
    UnitClass::isDev = true;
    LogCapture log;
    UnitClass::logMessage("tagTesttt hello");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, eng::LogLevel::Debug);
    // The message gets a fixed prefix, which other tests rely on when they look for a logged line.
    EXPECT_EQ(log.lines[0].text, "vuvuruDeve_tagTest: tagTesttt hello");
  }
  {
    UnitClass::isDev = false;
    LogCapture log;
    UnitClass::logMessage("tagTesttt hello");
    EXPECT_TRUE(log.lines.empty());
  }
}

TEST_F(UnitClassTest, AdIdsOnlyOnThePhoneAndNotInThePremiumEdition) {
  DeploymentSettings s;
  s.adBannerId = "b";
  s.adFullId = "f";
  s.adRewardId = "r";
  struct Case {
    const char* platform;
    bool premium;
    bool expectIds;
  };
  // An id is returned only for android without premium; otherwise the getters give an empty text,
  // even though the settings contain ids.
  for (const Case c : {Case{"android", false, true}, Case{"android", true, false},
                       Case{"desktop", false, false}, Case{"desktop", true, false}}) {
    s.platform = c.platform;
    UnitClass::applySettings(s);
    UnitClass::isPremium = c.premium;
    EXPECT_EQ(UnitClass::getBannerAdId(), c.expectIds ? "b" : "") << c.platform << c.premium;
    EXPECT_EQ(UnitClass::getfullScreenAdId(), c.expectIds ? "f" : "") << c.platform << c.premium;
    EXPECT_EQ(UnitClass::getRewardAdId(), c.expectIds ? "r" : "") << c.platform << c.premium;
  }
}

TEST_F(UnitClassTest, SettingsReachTheStatics) {
  DeploymentSettings s;
  s.urlServer = "https://game.example/android/kesh/";
  s.urlServerImages = "https://game.example/images/users/kesh/";
  s.googleClientId = "client-1";
  UnitClass::applySettings(s);
  EXPECT_EQ(UnitClass::urlServer, s.urlServer);
  EXPECT_EQ(UnitClass::urlServerImages, s.urlServerImages);
  EXPECT_EQ(UnitClass::getGoogleSignInString(), "client-1");
  EXPECT_TRUE(UnitClass::isAndroid());
}

TEST_F(UnitClassTest, OpenWebUrlGoesThroughTheEngineOpener) {
  std::vector<std::vector<std::string>> opened;
  // The hook replaces the real opener, so no browser starts. It refers to the local list and must
  // be put back before the test ends.
  auto previous =
      eng::setWebOpenHook([&](const std::vector<std::string>& argv) { opened.push_back(argv); });
  LogCapture log;
  UnitClass::openWebUrl("https://nimbra.example/privacy");
  // An address that is not a web page is refused with a warning before it reaches the hook.
  UnitClass::openWebUrl("file:///etc/passwd");
  eng::setWebOpenHook(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (std::vector<std::string>{"xdg-open", "https://nimbra.example/privacy"}));
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Warning, "web page not opened"));
}

}  // namespace
