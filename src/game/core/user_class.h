// The user record: everything the game remembers about its player (progress, rockets, wheel
// timer, sign-in identity, picture). One live instance is held by the main menu; it is saved as
// JSON in the preferences store after every change and mirrored on the server when signed in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UserClass {
 public:
  std::int32_t id = 0;
  std::int32_t astroNum = 0;
  std::int32_t highScore = 0;
  std::int32_t unlockedLvl = 4;
  std::int32_t chosenRocket = 0;
  std::int32_t wheelStatus = 0;
  std::int32_t loginMethod = -1;
  std::int32_t askToLogin = 0;
  std::int64_t millisCreated = 0;
  std::int64_t millisActive = 0;
  std::int64_t spinnedWheelSeconds = 0;
  std::string mail;
  std::string nickname;
  std::string profileImg;
  std::string customImg;
  std::int32_t isLoggedIn = 0;
  std::int32_t isPremium = 0;
  std::string rockets = "1_0";
  std::int32_t diedOnWhatLvl = 0;
  std::int32_t numOfDeathOnLvl = 0;

  // The flag is kept for callers that pass it; every record starts from the defaults above.
  explicit UserClass(bool loadDefValues = true);

  bool isValidUser() const;
  // Progress worth keeping when signing in (decides between registering and logging in).
  bool hasAnythingChanged() const;
  // The picture to show: the uploaded one, else the provider's; none when removed or absent.
  std::optional<std::string> getProfileImg() const;
  std::optional<std::string> getProviderImg() const;

  // "count_spent": unlocked rockets and the astronauts they were worth.
  std::string getUnlockedRocketSizeAndAstro() const;
  bool isAllowedRocket(int pos) const;
  // Unlocks rocket `pos` (0 to 19) and saves, mirroring to the server when signed in.
  void allowRocektAt(int pos);

  void setAstroNum(std::int32_t value) { astroNum = value; }
  // Adds astronauts (a catch, a prize); the count stops at the largest it can hold.
  void addAstroNum(std::int32_t count);
  std::int32_t getAstroNum() const { return astroNum; }
  std::string getAstroNumString() const;
  // The highest rocket position the current astronauts would pay for.
  int getCanUnlockRocketPos() const;
  bool displayNewRocketMsg(int canUnlockRocketPosBefore) const;

  // Stores the record under "playerPrefKey"; with `saveToDB` on a signed-in record, also asks the
  // menu for a silent server update.
  void saveToPref(bool saveToDB) const;
  std::string toUserString() const;

  // Members in declaration order.
  nlohmann::ordered_json toJson() const;
  // Any subset of the members may be present (missing ones and JSON null keep their defaults;
  // unknown ones are ignored). Not an object, or a member of the wrong type or out of range,
  // gives none and says why in `error`.
  static std::optional<UserClass> fromJson(const nlohmann::json& json,
                                           std::string* error = nullptr);
  static std::optional<UserClass> fromJson(const nlohmann::ordered_json& json,
                                           std::string* error = nullptr);
  static std::optional<UserClass> fromJsonText(std::string_view text, std::string* error = nullptr);

  // Brings values the game cannot use back into range, only ever upwards from what the player
  // had: the first level is always open, rocket 0 is always there (flags other than "0" and "1"
  // read as locked), an unknown chosen rocket is rocket 0, astronauts and the high score are
  // never below 0. Gives one line per mended member ("unlockedLvl 2 -> 4"), empty when none.
  std::vector<std::string> mendRanges();

  // The live record at start: the stored one, or a default record when none is stored. A stored
  // value that cannot be read (not JSON, not a record, or not text at all) is kept aside under
  // "playerPrefKey_damaged" (or the first free "playerPrefKey_damaged_N"), an error is logged,
  // and a default record is returned. Values out of range are mended (mendRanges) and logged.
  static UserClass loadFromPref();

 private:
  static constexpr int numOfRocekts = 20;
};

// The leaderboard reply: {"users": [record, ...]}.
class UserClassList {
 public:
  std::vector<UserClass> users;

  UserClassList() = default;

  // A missing "users" gives an empty list; anything else that is not an array of records gives
  // none with the reason (naming the entry) in `error`.
  static std::optional<UserClassList> fromJson(const nlohmann::json& json,
                                               std::string* error = nullptr);
  static std::optional<UserClassList> fromJson(const nlohmann::ordered_json& json,
                                               std::string* error = nullptr);
  static std::optional<UserClassList> fromJsonText(std::string_view text,
                                                   std::string* error = nullptr);
};
