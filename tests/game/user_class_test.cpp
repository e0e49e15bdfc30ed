/*
 * Checks the player's record: its rocket flags, the picture and messages derived from it, and its
 * way to the preferences and back. toUserString writes the record as JSON, saveToPref stores that
 * text under playerPrefKey, and loadFromPref reads it through fromJsonText, then mends values out
 * of range or sets an unreadable record aside. Server updates and the rocket price come from the
 * static MenuHooks, which the tests set before the call. UnitClass::isDev must be on wherever a
 * logMessage line is expected.
 */
#include "game/core/user_class.h"

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "game/core/prefs_x.h"

namespace {

class UserClassTest : public CoreTest {};

TEST_F(UserClassTest, FreshRecordHasTheFirstLevelAndRocketZero) {
  const UserClass u(true);
  EXPECT_EQ(u.unlockedLvl, 4);
  EXPECT_EQ(u.loginMethod, -1);
  // One flag per rocket, joined by underscores and counted from 0: rocket 0 is open and rocket 1
  // is locked.
  EXPECT_EQ(u.rockets, "1_0");
  EXPECT_EQ(u.isLoggedIn, 0);
  EXPECT_TRUE(u.isAllowedRocket(0));
  EXPECT_FALSE(u.isAllowedRocket(1));
  // The default flags hold one unlocked rocket, which already counts as progress.
  EXPECT_TRUE(u.hasAnythingChanged());
}

TEST_F(UserClassTest, RocketFlagsGrowAndUnlock) {
  struct Case {
    std::string before;
    int pos;
    std::string after;
  };
  // Missing flags up to the position are filled with 0: unlocking 5 in "1_0" adds zeros for 2, 3
  // and 4 and then the 1. Position 19 is the last one, which makes 20 flags.
  const std::vector<Case> cases = {
      {"1_0", 1, "1_1"},
      {"1_0", 5, "1_0_0_0_0_1"},
      {"1_0", 0, "1_0"},
      {"1_0_0_1", 2, "1_0_1_1"},
      {"1_0", 19, "1_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0_0_1"},
      {"", 0, "1"},
      {"", 2, "_0_1"},  // an empty flag stays as it was: it is not "1", so it stays locked
  };
  for (const Case& c : cases) {
    UserClass u;
    u.rockets = c.before;
    u.allowRocektAt(c.pos);
    EXPECT_EQ(u.rockets, c.after) << c.before << " + " << c.pos;
    EXPECT_TRUE(u.isAllowedRocket(c.pos));
  }
}

TEST_F(UserClassTest, AllowRocketLogsAndSavesAndAsksForAServerUpdateWhenSignedIn) {
  UnitClass::isDev = true;
  std::vector<int> updates;
  MenuHooks::updateDB = [&](int what) { updates.push_back(what); };
  UserClass u;
  u.isLoggedIn = 1;
  LogCapture log;
  u.allowRocektAt(3);
  EXPECT_TRUE(log.has(eng::LogLevel::Debug, "vuvuruDeve_tagTest: rockets: 1_0_0_1"));
  // One unlock asks for exactly one update, so the save must not be repeated inside the call.
  EXPECT_EQ(updates, std::vector<int>{0});
  const auto stored = UserClass::fromJsonText(prefs().getString(PrefsX::playerPrefKey));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->rockets, "1_0_0_1");
}

TEST_F(UserClassTest, RocketsOutsideTheFactoryAreRefused) {
  UserClass u;
  LogCapture log;
  // Valid positions run from 0 to 19. Outside them the flags stay as they are and nothing is
  // saved, so a wrong position cannot stretch the text.
  for (const int pos : {-1, 20, 1000}) {
    u.allowRocektAt(pos);
    EXPECT_FALSE(u.isAllowedRocket(pos));
  }
  EXPECT_EQ(u.rockets, "1_0");
  EXPECT_FALSE(prefs().hasKey(PrefsX::playerPrefKey));
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, "there is no rocket -1"));
}

TEST_F(UserClassTest, IsAllowedRocketNeedsExactlyOne) {
  UserClass u;
  // Flags are compared as text, not as numbers: "01" and " 1" count as locked. Position 5 lies
  // past the last flag and is locked too.
  u.rockets = "1_01_ 1_1_x";
  const std::vector<bool> expected = {true, false, false, true, false, false};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(u.isAllowedRocket(p), expected[p]) << p;
  EXPECT_FALSE(u.isAllowedRocket(-1));
}

TEST_F(UserClassTest, SummaryCountsUnlockedRocketsAndWhatTheyWereWorth) {
  struct Case {
    std::string rockets;
    int multiplier;
    std::string summary;
  };
  // The summary is the number of open rockets, an underscore, and the sum of their positions times
  // the multiplier. For "1_1_0_1" that is 3 rockets and (0 + 1 + 3) * 20 = 80; with all twenty
  // open it is 190 * 20 = 3800. Rocket 0 adds to the count but not to the worth.
  const std::vector<Case> cases = {
      {"1_1_0_1", 20, "3_80"},
      {"1_0", 20, "1_0"},
      {"0_0", 20, "0_0"},
      {"", 20, "0_0"},
      {"1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1_1", 20, "20_3800"},
      {"1_1_0_1", 7, "3_28"},
  };
  UnitClass::isDev = true;
  for (const Case& c : cases) {
    MenuHooks::rocketPosMultiplier = c.multiplier;
    UserClass u;
    u.rockets = c.rockets;
    LogCapture log;
    EXPECT_EQ(u.getUnlockedRocketSizeAndAstro(), c.summary) << c.rockets;
    EXPECT_TRUE(log.has(eng::LogLevel::Debug, "vuvuruDeve_tagTest: rockets: " + c.rockets));
  }
}

TEST_F(UserClassTest, HasAnythingChanged) {
  struct Case {
    const char* name;
    int astro;
    int high;
    std::string customImg;
    std::string profileImg;
    std::string rockets;
    bool changed;
  };
  const std::string longUrl = "https://pics.example/me.png";
  // One sign of progress is enough: astronauts or a score above zero, a picture to show, or an
  // open rocket. The rows for the other signs use "0" as flags, since the default "1_0" would
  // already count. A picture the player removed does not count, although the provider's address is
  // still there.
  const std::vector<Case> cases = {
      {"nothing at all", 0, 0, "", "", "0_0", false},
      {"default flags", 0, 0, "", "", "1_0", true},
      {"astronauts", 1, 0, "", "", "0", true},
      {"high score", 0, 1, "", "", "0", true},
      {"provider picture", 0, 0, "", longUrl, "0", true},
      {"picture removed", 0, 0, "none", longUrl, "0", false},
      {"uploaded picture", 0, 0, "abcdef.jpeg", "", "0", true},
      {"negative astronauts", -3, 0, "", "", "", false},
  };
  for (const Case& c : cases) {
    UserClass u;
    u.astroNum = c.astro;
    u.highScore = c.high;
    u.customImg = c.customImg;
    u.profileImg = c.profileImg;
    u.rockets = c.rockets;
    EXPECT_EQ(u.hasAnythingChanged(), c.changed) << c.name;
  }
}

TEST_F(UserClassTest, ProfilePictureChoice) {
  DeploymentSettings s;
  s.urlServerImages = "https://img.example/images/users/kesh/";
  UnitClass::applySettings(s);
  const std::string provider = "https://provider.example/p.jpg";
  struct Case {
    std::string customImg;
    std::string profileImg;
    std::optional<std::string> shown;
  };
  // "none" means the player wants no picture, so the provider's is not used either. Otherwise an
  // uploaded name longer than 10 characters wins and is put after the image server's address;
  // failing that, a provider address longer than 10 characters is used.
  const std::vector<Case> cases = {
      {"none", provider, std::nullopt},
      {"", "0123456789", std::nullopt},  // 10 characters: too short for an address
      {"", "0123456789A", "0123456789A"},
      {"", provider, provider},
      {"12345678.png", provider, "https://img.example/images/users/kesh/12345678.png"},
      {"1234567.png", "", "https://img.example/images/users/kesh/1234567.png"},  // 11
      {"123456.png", provider, provider},  // 10: falls back to the provider's picture
      {"123456.png", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    UserClass u;
    u.customImg = c.customImg;
    u.profileImg = c.profileImg;
    EXPECT_EQ(u.getProfileImg(), c.shown) << "'" << c.customImg << "' '" << c.profileImg << "'";
  }
}

TEST_F(UserClassTest, ProfilePictureLogsTheUploadedName) {
  UnitClass::isDev = true;
  UserClass u;
  u.customImg = "none";
  LogCapture log;
  (void)u.getProfileImg();
  // The uploaded name is logged even when no picture is returned.
  EXPECT_TRUE(log.has(eng::LogLevel::Debug, "vuvuruDeve_tagTest: tagTesttt customImg: none"));
}

TEST_F(UserClassTest, ProviderPictureAndValidUserCountCharactersNotBytes) {
  UserClass u;
  u.profileImg = "0123456789";
  EXPECT_FALSE(u.getProviderImg());
  u.profileImg += "A";
  EXPECT_EQ(u.getProviderImg(), "0123456789A");

  u.id = 7;
  u.mail = "a@b.cde";
  u.nickname = "\xD0\xAF";  // one Cyrillic letter, two bytes
  // The nickname needs two characters. Counted in bytes, this single letter would pass.
  EXPECT_FALSE(u.isValidUser());
  u.nickname = "\xD0\xAF\xD0\xBD";
  EXPECT_TRUE(u.isValidUser());
  u.mail = "a@b.cd";
  EXPECT_FALSE(u.isValidUser());
  u.mail = "a@b.cde";
  // An id of 0, the default of a fresh record, is not a valid user.
  u.id = 0;
  EXPECT_FALSE(u.isValidUser());
}

TEST_F(UserClassTest, NewRocketMessage) {
  struct Case {
    int astro;
    std::string rockets;
    int before;
    bool due;
  };
  // A rocket costs 20 astronauts per position here, so 59 reach 59 / 20 = 2. The message is due
  // only if that position is higher than the one before, exists, and is still locked: 380 give 19,
  // the last rocket, while 400 give 20 and no message.
  const std::vector<Case> cases = {
      {59, "1_0", 1, true},     // position 2 is now affordable and locked
      {59, "1_0_1", 1, false},  // already unlocked
      {59, "1_0", 2, false},    // nothing new since before
      {39, "1_0", 1, false},    // still position 1
      {380, "1_0", 18, true},   // the last rocket
      {400, "1_0", 1, false},   // position 20 does not exist
      {10000, "1_0", 1, false},
  };
  for (const Case& c : cases) {
    UserClass u;
    u.astroNum = c.astro;
    u.rockets = c.rockets;
    EXPECT_EQ(u.getCanUnlockRocketPos(), c.astro / 20);
    EXPECT_EQ(u.displayNewRocketMsg(c.before), c.due) << c.astro << " " << c.rockets;
  }
}

TEST_F(UserClassTest, SaveAsksForTheServerOnlyWhenSignedInAndAsked) {
  std::vector<int> updates;
  MenuHooks::updateDB = [&](int what) { updates.push_back(what); };
  UserClass u;
  u.saveToPref(true);  // not signed in
  // The server is asked only when both conditions hold, so each is tried alone first, and the list
  // must still be empty after both.
  u.isLoggedIn = 1;
  u.saveToPref(false);
  EXPECT_TRUE(updates.empty());
  u.saveToPref(true);
  EXPECT_EQ(updates, std::vector<int>{0});
  EXPECT_EQ(prefs().getString(PrefsX::playerPrefKey), u.toUserString());

  // A missing hook must be tolerated: the save only logs that there is none.
  MenuHooks::updateDB = nullptr;
  LogCapture log;
  u.saveToPref(true);
  EXPECT_TRUE(log.hasContaining(eng::LogLevel::Debug, "no server update hook"));
}

TEST_F(UserClassTest, JsonHasEveryMemberInOrder) {
  const UserClass u;
  // Compared as one text, so a renamed, added or moved member fails here. A fresh record must also
  // write its defaults, such as level 4 and login method -1.
  EXPECT_EQ(u.toUserString(),
            "{\"id\":0,\"astroNum\":0,\"highScore\":0,\"unlockedLvl\":4,\"chosenRocket\":0,"
            "\"wheelStatus\":0,\"loginMethod\":-1,\"askToLogin\":0,\"millisCreated\":0,"
            "\"millisActive\":0,\"spinnedWheelSeconds\":0,\"mail\":\"\",\"nickname\":\"\","
            "\"profileImg\":\"\",\"customImg\":\"\",\"isLoggedIn\":0,\"isPremium\":0,"
            "\"rockets\":\"1_0\",\"diedOnWhatLvl\":0,\"numOfDeathOnLvl\":0}");
}

TEST_F(UserClassTest, JsonRoundTripKeepsEveryValue) {
  UserClass u;
  u.id = 42;
  // fromJsonText keeps a negative count as it is. Raising it to 0 is done only by loadFromPref.
  u.astroNum = -7;
  u.highScore = 2147483647;
  u.unlockedLvl = 86;
  u.chosenRocket = 19;
  u.wheelStatus = 2;
  u.loginMethod = UnitClass::LMETHOD_FACEBOOK;
  u.askToLogin = 2;
  u.millisCreated = 1700000000123;
  u.millisActive = 9007199254740993;  // past what a double holds exactly
  u.spinnedWheelSeconds = 1700000000;
  u.mail = "someone@mail.example";
  u.nickname = "Zo\xC3\xAB \"Z\"";
  u.profileImg = "https://p.example/a?b=c&d=\\e";
  u.customImg = "none";
  u.isLoggedIn = 1;
  u.isPremium = 1;
  u.rockets = "1_1_0_1";
  u.diedOnWhatLvl = 12;
  u.numOfDeathOnLvl = 3;
  std::string error;
  const auto back = UserClass::fromJsonText(u.toUserString(), &error);
  ASSERT_TRUE(back) << error;
  // Comparing the two texts covers the members at once: one lost in reading would come back as its
  // default and differ from the value set above.
  EXPECT_EQ(back->toUserString(), u.toUserString());
  // A parser that went through a double would return 9007199254740992 here.
  EXPECT_EQ(back->millisActive, 9007199254740993);
  EXPECT_EQ(back->nickname, u.nickname);
}

TEST_F(UserClassTest, PartialJsonKeepsTheDefaultsOfMissingMembers) {
  std::string error;
  const auto u = UserClass::fromJsonText(
      R"({"id":5,"mail":"x@y.example","isLoggedIn":1,"customImg":null,"extra":[1,2],"astroNum":3.0})",
      &error);
  ASSERT_TRUE(u) << error;
  EXPECT_EQ(u->id, 5);
  EXPECT_EQ(u->mail, "x@y.example");
  EXPECT_EQ(u->isLoggedIn, 1);
  EXPECT_EQ(u->astroNum, 3);
  EXPECT_EQ(u->customImg, "");
  EXPECT_EQ(u->unlockedLvl, 4);
  EXPECT_EQ(u->loginMethod, -1);
  EXPECT_EQ(u->rockets, "1_0");
  EXPECT_TRUE(UserClass::fromJsonText("{}"));
}

TEST_F(UserClassTest, WrongJsonIsAnErrorNotAWrongValue) {
  struct Case {
    std::string text;
    std::string errorPart;
  };
  // The numbers lie just outside their types: 2147483648 is one above the largest 32-bit value,
  // -2147483649 one below the smallest, and 18446744073709551615 does not fit a signed 64-bit one
  // and could otherwise wrap to -1. Flags are numbers, so true is refused as well. The error names
  // the member at fault.
  const std::vector<Case> cases = {
      {R"({"id":"5"})", "\"id\" must be a whole number"},
      {R"({"astroNum":1.5})", "\"astroNum\""},
      {R"({"astroNum":2147483648})", "\"astroNum\""},
      {R"({"unlockedLvl":-2147483649})", "\"unlockedLvl\""},
      {R"({"millisActive":18446744073709551615})", "\"millisActive\""},
      {R"({"millisActive":1e300})", "\"millisActive\""},
      {R"({"isLoggedIn":true})", "\"isLoggedIn\""},
      {R"({"rockets":1})", "\"rockets\" must be a string"},
      {R"({"mail":{"a":1}})", "\"mail\""},
      {R"([1,2])", "must be a JSON object"},
      {R"("text")", "must be a JSON object"},
      {R"({"id":1)", "not valid JSON"},
      {"", "not valid JSON"},
      {"{\"mail\":\"\xFF\"}", "not valid JSON"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(UserClass::fromJsonText(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(UserClassTest, UserListReadsTheLeaderboardShape) {
  std::string error;
  const auto list = UserClassList::fromJsonText(
      R"({"users":[{"id":1,"nickname":"Ann","highScore":900},{"id":2,"astroNum":12}]})", &error);
  ASSERT_TRUE(list) << error;
  ASSERT_EQ(list->users.size(), 2u);
  EXPECT_EQ(list->users[0].nickname, "Ann");
  EXPECT_EQ(list->users[0].highScore, 900);
  EXPECT_EQ(list->users[1].astroNum, 12);
  EXPECT_EQ(list->users[1].unlockedLvl, 4);

  EXPECT_TRUE(UserClassList::fromJsonText(R"({"users":[]})")->users.empty());
  // A missing list reads as an empty one, but a list of the wrong type is an error.
  EXPECT_TRUE(UserClassList::fromJsonText(R"({})")->users.empty());
  EXPECT_FALSE(UserClassList::fromJsonText(R"({"users":{}})", &error));
  EXPECT_FALSE(UserClassList::fromJsonText(R"({"users":[{"id":1},{"id":"x"}]})", &error));
  // One bad entry fails the whole list, and the error gives its position counted from 0, so the
  // second user is users[1].
  EXPECT_NE(error.find("users[1]"), std::string::npos) << error;
  EXPECT_FALSE(UserClassList::fromJsonText(R"({"users":[3]})", &error));
}

TEST_F(UserClassTest, LoadingTakesTheStoredRecordOrStartsFresh) {
  EXPECT_EQ(UserClass::loadFromPref().toUserString(), UserClass().toUserString());
  // An empty stored text is treated like a missing record and also gives a fresh one.
  prefs().setString(PrefsX::playerPrefKey, "");
  EXPECT_EQ(UserClass::loadFromPref().toUserString(), UserClass().toUserString());

  UserClass u;
  u.astroNum = 77;
  u.rockets = "1_1";
  u.saveToPref(false);
  const UserClass loaded = UserClass::loadFromPref();
  EXPECT_EQ(loaded.astroNum, 77);
  EXPECT_EQ(loaded.rockets, "1_1");
}

TEST_F(UserClassTest, DamagedStoredRecordIsKeptAsideAndNeverOverwritten) {
  const std::vector<std::string> damaged = {"{\"astroNum\":12", "[]", "{\"astroNum\":\"lots\"}"};
  // Each damaged record goes to the next free name, so an earlier copy is never replaced.
  const std::vector<std::string> keys = {"playerPrefKey_damaged", "playerPrefKey_damaged_2",
                                         "playerPrefKey_damaged_3"};
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    prefs().setString(PrefsX::playerPrefKey, damaged[i]);
    LogCapture log;
    const UserClass u = UserClass::loadFromPref();
    EXPECT_EQ(u.toUserString(), UserClass().toUserString());
    EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, "kept under \"" + keys[i] + "\""))
        << damaged[i];
  }
  // Checked only after the three loads, since a later one could have overwritten an earlier copy.
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    EXPECT_EQ(prefs().getString(keys[i]), damaged[i]);
  }
}

TEST_F(UserClassTest, StoredValuesOutOfRangeAreMendedUpwardsAndSaid) {
  struct Case {
    const char* stored;
    std::int32_t unlockedLvl, chosenRocket, astroNum;
    const char* rockets;
    const char* logged;  // empty: nothing mended, nothing said
  };
  // The level is raised to at least 4, a chosen rocket outside 0 to 19 becomes 0, and a negative
  // count becomes 0. In the flags the first is forced to 1 and others that are neither 0 nor 1
  // become 0, so "0_1_x_1" turns into "1_1_0_1". The last row shows that the chosen rocket is not
  // compared with the flags: 19 is kept although only four are stored.
  const Case cases[] = {
      {R"({"unlockedLvl":2})", 4, 0, 0, "1_0", "unlockedLvl 2 -> 4"},
      {R"({"unlockedLvl":-2147483648})", 4, 0, 0, "1_0", "unlockedLvl -2147483648 -> 4"},
      {R"({"chosenRocket":99,"rockets":"1_1"})", 4, 0, 0, "1_1", "chosenRocket 99 -> 0"},
      {R"({"chosenRocket":-1})", 4, 0, 0, "1_0", "chosenRocket -1 -> 0"},
      {R"({"rockets":"999_-5"})", 4, 0, 0, "1_0", R"(rockets "999_-5" -> "1_0")"},
      {R"({"rockets":"0_1_x_1"})", 4, 0, 0, "1_1_0_1", R"(rockets "0_1_x_1" -> "1_1_0_1")"},
      {R"({"rockets":""})", 4, 0, 0, "1", R"(rockets "" -> "1")"},
      {R"({"astroNum":-2147483648})", 4, 0, 0, "1_0", "astroNum -2147483648 -> 0"},
      // In range, however high: kept as the player had it.
      {R"({"unlockedLvl":86,"chosenRocket":19,"astroNum":2147483647,"rockets":"1_0_0_1"})", 86, 19,
       2147483647, "1_0_0_1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    prefs().setString(PrefsX::playerPrefKey, c.stored);
    LogCapture log;
    const UserClass u = UserClass::loadFromPref();
    EXPECT_EQ(u.unlockedLvl, c.unlockedLvl);
    EXPECT_EQ(u.chosenRocket, c.chosenRocket);
    EXPECT_EQ(u.astroNum, c.astroNum);
    EXPECT_EQ(u.rockets, c.rockets);
    // Rocket 0 must be open after a load, whatever was stored, so the player has one to fly.
    EXPECT_TRUE(u.isAllowedRocket(0));
    const bool warned = log.hasContaining(eng::LogLevel::Warning, "mended");
    EXPECT_EQ(warned, *c.logged != '\0');
    if (*c.logged) {
      EXPECT_TRUE(log.hasContaining(eng::LogLevel::Warning, c.logged));
    }
    EXPECT_FALSE(log.hasContaining(eng::LogLevel::Error, "")) << "mending is not a failure";
  }
}

TEST_F(UserClassTest, AstronautsStopAtTheLargestCount) {
  UserClass u;
  u.astroNum = 2147483646;
  // The first addition reaches the limit exactly; the second would pass it and must leave the
  // count there.
  u.addAstroNum(1);
  EXPECT_EQ(u.astroNum, 2147483647);
  u.addAstroNum(1);
  EXPECT_EQ(u.astroNum, 2147483647) << "never wraps to a debt";
  // Negative amounts spend astronauts, and a count held at the limit can still be spent down to 0.
  u.addAstroNum(-2147483647);
  EXPECT_EQ(u.astroNum, 0);
}

TEST_F(UserClassTest, AStoredRecordThatIsNotTextIsKeptAside) {
  prefs().setInt(PrefsX::playerPrefKey, 12345);
  {
    LogCapture log;
    EXPECT_EQ(UserClass::loadFromPref().toUserString(), UserClass().toUserString());
    EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, "not text"));
    EXPECT_TRUE(log.hasContaining(eng::LogLevel::Error, "kept under \"playerPrefKey_damaged\""));
  }
  // The copy keeps its kind and is not turned into text, so the original value can still be read.
  EXPECT_EQ(prefs().kindOf("playerPrefKey_damaged"), eng::Prefs::Kind::Int);
  EXPECT_EQ(prefs().getInt("playerPrefKey_damaged"), 12345);
  // A float takes the same path; the first name is already in use, so it lands under the second.
  prefs().setFloat(PrefsX::playerPrefKey, 2.5);
  UserClass::loadFromPref();
  EXPECT_EQ(prefs().getFloat("playerPrefKey_damaged_2"), 2.5);
}

}  // namespace
