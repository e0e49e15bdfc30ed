/*
 * Reads, checks, repairs and stores the player record as JSON, and answers questions about
 * progress, picture and rockets from its fields. One table of member names and field pointers
 * drives both reading and writing, so the two directions use the same keys. Loading runs from the
 * preference text through fromJsonText and readUser to mendRanges; saving runs through toJson and
 * toUserString back to the same key, then on request to the server hook. Readers return nothing
 * plus a reason on failure, while loadFromPref falls back to a new record. Unlocked rockets are
 * one string of flags joined by underscores, which the rocket methods split and rejoin.
 */
#include "game/core/user_class.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/core/menu_hooks.h"
#include "game/core/prefs_x.h"
#include "game/core/unit_class.h"
#include "game/core/utf16.h"

namespace {

using Int32Field = std::int32_t UserClass::*;
using Int64Field = std::int64_t UserClass::*;
using StringField = std::string UserClass::*;

// Ties a JSON key to a field. The alternative held by the variant also selects the type check in
// readUser, so a new field of one of these three types needs only a table row.
struct Member {
  const char* name;
  std::variant<Int32Field, Int64Field, StringField> field;
};

// The order here is the order of the members in the JSON text.
const Member MEMBERS[] = {
    {"id", &UserClass::id},
    {"astroNum", &UserClass::astroNum},
    {"highScore", &UserClass::highScore},
    {"unlockedLvl", &UserClass::unlockedLvl},
    {"chosenRocket", &UserClass::chosenRocket},
    {"wheelStatus", &UserClass::wheelStatus},
    {"loginMethod", &UserClass::loginMethod},
    {"askToLogin", &UserClass::askToLogin},
    {"millisCreated", &UserClass::millisCreated},
    {"millisActive", &UserClass::millisActive},
    {"spinnedWheelSeconds", &UserClass::spinnedWheelSeconds},
    {"mail", &UserClass::mail},
    {"nickname", &UserClass::nickname},
    {"profileImg", &UserClass::profileImg},
    {"customImg", &UserClass::customImg},
    {"isLoggedIn", &UserClass::isLoggedIn},
    {"isPremium", &UserClass::isPremium},
    {"rockets", &UserClass::rockets},
    {"diedOnWhatLvl", &UserClass::diedOnWhatLvl},
    {"numOfDeathOnLvl", &UserClass::numOfDeathOnLvl},
};

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A value shown in an error line: short, and never throwing on text that is not UTF-8.
template <typename Json>
std::string shortDump(const Json& v) {
  std::string text = v.dump(-1, ' ', false, Json::error_handler_t::replace);
  // A text of 61 bytes becomes its first 57 plus three dots, so the result never exceeds 60 bytes.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// A whole number within [lo, hi]; a real number counts only when it has no fraction.
template <typename Json>
std::optional<std::int64_t> wholeNumber(const Json& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned()) {
      const auto u = v.template get<std::uint64_t>();
      // The parser keeps non-negative integers as unsigned, and those can lie past the signed
      // range, so the upper limit is tested before the cast. The lower limit needs no test here
      // because the callers pass negative ones.
      if (u > static_cast<std::uint64_t>(hi)) return std::nullopt;
      return static_cast<std::int64_t>(u);
    }
    const auto i = v.template get<std::int64_t>();
    if (i < lo || i > hi) return std::nullopt;
    return i;
  }
  if (v.is_number_float()) {
    // The largest 64-bit integer rounds up to 2^63 as a double, so comparing with hi alone would
    // let 2^63 through. The checks also come before the cast because converting a double that does
    // not fit is undefined. 3.0 is read as 3; 3.5 is refused.
    const double d = v.template get<double>();
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(lo) ||
        d >= 9223372036854775808.0 || d > static_cast<double>(hi)) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(d);
  }
  // Strings and booleans end here: "5" and true are refused, not converted.
  return std::nullopt;
}

// Starts from a default record and overwrites only the members found. The first bad member ends
// the reading, and the half-filled record is dropped. Game limits are not applied here: a
// chosenRocket of 500 is accepted, and loadFromPref calls mendRanges afterwards, while callers of
// fromJson get the value as read.
template <typename Json>
std::optional<UserClass> readUser(const Json& json, std::string* error) {
  if (!json.is_object()) {
    setError(error, std::string("a user record must be a JSON object, not ") + json.type_name());
    return std::nullopt;
  }
  UserClass user(true);
  for (const Member& m : MEMBERS) {
    const auto it = json.find(m.name);
    if (it == json.end() || it->is_null()) continue;
    const auto& v = *it;
    bool ok = true;
    std::string expected;
    if (const auto* f32 = std::get_if<Int32Field>(&m.field)) {
      expected = "a whole number from -2147483648 to 2147483647";
      const auto n = wholeNumber(v, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
      // The limits passed above make this narrowing lossless: 3000000000 yields no value and fails
      // the read instead of wrapping to a negative number.
      if (n) user.*(*f32) = static_cast<std::int32_t>(*n);
      ok = n.has_value();
    } else if (const auto* f64 = std::get_if<Int64Field>(&m.field)) {
      expected = "a whole number that fits 64 bits";
      const auto n = wholeNumber(v, std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max());
      if (n) user.*(*f64) = *n;
      ok = n.has_value();
    } else {
      expected = "a string";
      ok = v.is_string();
      if (ok) user.*std::get<StringField>(m.field) = v.template get<std::string>();
    }
    if (!ok) {
      setError(error, std::string("user record member \"") + m.name + "\" must be " + expected +
                          ", not " + shortDump(v));
      return std::nullopt;
    }
  }
  return user;
}

// All or nothing: one unreadable entry discards the users already read.
template <typename Json>
std::optional<UserClassList> readUserList(const Json& json, std::string* error) {
  if (!json.is_object()) {
    setError(error, std::string("a user list must be a JSON object, not ") + json.type_name());
    return std::nullopt;
  }
  UserClassList list;
  const auto it = json.find("users");
  if (it == json.end() || it->is_null()) return list;
  if (!it->is_array()) {
    setError(error, std::string("\"users\" must be an array, not ") + it->type_name());
    return std::nullopt;
  }
  for (std::size_t i = 0; i < it->size(); ++i) {
    std::string why;
    auto user = readUser((*it)[i], &why);
    if (!user) {
      // The entry's own reason is collected in a local string so that its position can be put in
      // front, as in: users[2]: user record member "id" must be a whole number...
      setError(error, "users[" + std::to_string(i) + "]: " + why);
      return std::nullopt;
    }
    list.users.push_back(std::move(*user));
  }
  return list;
}

// The result has at least one element even for empty text; mendRanges relies on that when it
// writes element 0.
std::vector<std::string> splitFlags(const std::string& rockets) {
  // Like a plain split: "" is one (empty) flag, "1__1" has an empty flag in the middle.
  std::vector<std::string> flags;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = rockets.find('_', start);
    if (at == std::string::npos) {
      flags.push_back(rockets.substr(start));
      return flags;
    }
    flags.push_back(rockets.substr(start, at - start));
    start = at + 1;
  }
}

// Undoes splitFlags: the flags 1, 0, 1 become "1_0_1". An empty flag survives the round trip as
// two neighbouring underscores.
std::string joinFlags(const std::vector<std::string>& flags) {
  std::string out;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (i > 0) out += '_';
    out += flags[i];
  }
  return out;
}

}  // namespace

UserClass::UserClass(bool /*loadDefValues*/) {}

// Lengths are in UTF-16 units, so a nickname made of one emoji such as U+1F680 counts as 2 and
// passes.
bool UserClass::isValidUser() const {
  return id > 0 && utf16::lengthOrBytes(mail) >= 7 && utf16::lengthOrBytes(nickname) >= 2;
}

bool UserClass::hasAnythingChanged() const {
  if (astroNum > 0) return true;
  if (highScore > 0) return true;
  if (getProfileImg()) return true;
  const std::string summary = getUnlockedRocketSizeAndAstro();
  return std::stoll(summary.substr(0, summary.find('_'))) > 0;
}

// customImg decides first. "none" hides the provider's picture too, a text of 11 units or more is
// appended to urlServerImages, and a shorter non-empty text is ignored, so that profileImg gets
// its turn under the same length rule.
std::optional<std::string> UserClass::getProfileImg() const {
  UnitClass::logMessage("tagTesttt customImg: " + customImg);
  if (!customImg.empty()) {
    if (customImg == "none") return std::nullopt;
    if (utf16::lengthOrBytes(customImg) >= 11) return UnitClass::urlServerImages + customImg;
  }
  if (utf16::lengthOrBytes(profileImg) >= 11) return profileImg;
  return std::nullopt;
}

// Applies the same limit of 11 units as getProfileImg but skips customImg, so it still gives the
// provider's picture when customImg is "none".
std::optional<std::string> UserClass::getProviderImg() const {
  if (utf16::lengthOrBytes(profileImg) > 10) return profileImg;
  return std::nullopt;
}

std::string UserClass::getUnlockedRocketSizeAndAstro() const {
  UnitClass::logMessage("rockets: " + rockets);
  const std::vector<std::string> flags = splitFlags(rockets);
  std::int64_t count = 0;
  std::int64_t spent = 0;
  for (std::size_t p = 0; p < flags.size(); ++p) {
    if (flags[p] != "1") continue;
    ++count;
    // A rocket's worth is its position times the multiplier. With a multiplier of 10, "1_0_1_1"
    // has three open rockets worth 0, 20 and 30, giving "3_50".
    spent += static_cast<std::int64_t>(p) * MenuHooks::rocketPosMultiplier;
  }
  return std::to_string(count) + "_" + std::to_string(spent);
}

// Positions past the end of the flag string count as locked, so "1_0" answers false for rocket 5
// without being padded first.
bool UserClass::isAllowedRocket(int pos) const {
  if (pos < 0) return false;
  const std::vector<std::string> flags = splitFlags(rockets);
  return static_cast<std::size_t>(pos) < flags.size() && flags[pos] == "1";
}

// Leaves astroNum as it is; only the flag changes. Unlocking a rocket that is already open still
// saves.
void UserClass::allowRocektAt(int pos) {
  if (pos < 0 || pos >= numOfRocekts) {
    eng::logError("user record: there is no rocket " + std::to_string(pos) +
                  " to unlock (rockets are 0 to " + std::to_string(numOfRocekts - 1) + ")");
    return;
  }
  std::vector<std::string> flags = splitFlags(rockets);
  if (static_cast<std::size_t>(pos) < flags.size()) {
    flags[pos] = "1";
  } else {
    // Fills the gap with locked flags so that each flag's index remains its rocket's position:
    // unlocking 4 in "1_0" gives "1_0_0_0_1".
    flags.resize(static_cast<std::size_t>(pos) + 1, "0");
    flags[pos] = "1";
  }
  rockets = joinFlags(flags);
  UnitClass::logMessage("rockets: " + rockets);
  saveToPref(true);
}

// Adds in 64 bits because signed 32-bit overflow is undefined: 2147483647 plus 5 stays 2147483647.
// The change is in memory only until saveToPref runs.
void UserClass::addAstroNum(std::int32_t count) {
  const std::int64_t sum = static_cast<std::int64_t>(astroNum) + count;
  astroNum = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::vector<std::string> UserClass::mendRanges() {
  std::vector<std::string> mended;
  auto raise = [&mended](const char* name, std::int32_t& value, std::int32_t lowest) {
    if (value >= lowest) return;
    mended.push_back(std::string(name) + " " + std::to_string(value) + " -> " +
                     std::to_string(lowest));
    value = lowest;
  };
  // The lowest level is taken from a default record, so the number is set in one place, the
  // field's initialiser.
  raise("unlockedLvl", unlockedLvl, UserClass(true).unlockedLvl);
  raise("astroNum", astroNum, 0);
  raise("highScore", highScore, 0);
  if (chosenRocket < 0 || chosenRocket >= numOfRocekts) {
    mended.push_back("chosenRocket " + std::to_string(chosenRocket) + " -> 0");
    chosenRocket = 0;
  }
  std::vector<std::string> flags = splitFlags(rockets);
  for (std::string& flag : flags)
    if (flag != "0" && flag != "1") flag = "0";
  flags[0] = "1";  // rocket 0 costs nothing: it is everybody's
  // Comparing the rejoined text with the stored one reveals a change to any flag: "0_x_1" becomes
  // "1_0_1" and is reported, while "1_0_1" comes out equal and is not.
  if (const std::string fixed = joinFlags(flags); fixed != rockets) {
    mended.push_back("rockets \"" + rockets + "\" -> \"" + fixed + "\"");
    rockets = fixed;
  }
  return mended;
}

std::string UserClass::getAstroNumString() const {
  return UnitClass::formatNumber(astroNum);
}

int UserClass::getCanUnlockRocketPos() const {
  // A multiplier of 0 would mean every rocket is free; there is nothing sensible to divide by.
  if (MenuHooks::rocketPosMultiplier <= 0) return 0;
  // Integer division rounds down: 35 astronauts at a multiplier of 10 give position 3. The result
  // is not capped at the last rocket, so displayNewRocketMsg checks that itself.
  return astroNum / MenuHooks::rocketPosMultiplier;
}

// The argument is the getCanUnlockRocketPos result from before astronauts were added. At a
// multiplier of 10, going from 18 to 21 moves it from 1 to 2 and announces rocket 2 if that is
// locked. After a larger jump only the final position is considered.
bool UserClass::displayNewRocketMsg(int canUnlockRocketPosBefore) const {
  const int p = getCanUnlockRocketPos();
  return canUnlockRocketPosBefore < p && p < numOfRocekts && !isAllowedRocket(p);
}

void UserClass::saveToPref(bool saveToDB) const {
  eng::Prefs* prefs = eng::Prefs::current();
  if (!prefs) {
    eng::logError("user record: no preferences store is open; the record is not saved");
  } else {
    prefs->setString(PrefsX::playerPrefKey, toUserString());
  }
  // Independent of the local save: the server request still goes out when no preferences store is
  // open.
  if (saveToDB && isLoggedIn == 1) {
    if (MenuHooks::updateDB) {
      MenuHooks::updateDB(0);
    } else {
      eng::logDebug("user record: no server update hook is set; the server is not updated");
    }
  }
}

std::string UserClass::toUserString() const {
  // Text that is not UTF-8 (it should never get here) is replaced rather than failing the save.
  return toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The ordered variant keeps keys in insertion order, which here is the table's order; the plain
// json type would sort them by name.
nlohmann::ordered_json UserClass::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const Member& m : MEMBERS) {
    std::visit([&](auto field) { json[m.name] = this->*field; }, m.field);
  }
  return json;
}

std::optional<UserClass> UserClass::fromJson(const nlohmann::json& json, std::string* error) {
  return readUser(json, error);
}

std::optional<UserClass> UserClass::fromJson(const nlohmann::ordered_json& json,
                                             std::string* error) {
  return readUser(json, error);
}

std::optional<UserClass> UserClass::fromJsonText(std::string_view text, std::string* error) {
  // With exceptions off, bad text gives a discarded value instead of a throw, so it must be tested
  // before use.
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    setError(error, "the user record is not valid JSON");
    return std::nullopt;
  }
  return readUser(json, error);
}

UserClass UserClass::loadFromPref() {
  eng::Prefs* prefs = eng::Prefs::current();
  if (!prefs) {
    eng::logError("user record: no preferences store is open; starting from a new record");
    return UserClass(true);
  }
  const std::string& key = PrefsX::playerPrefKey;
  std::string why;
  std::optional<UserClass> user;
  // The kind is checked before reading so that a value that is not text takes the damaged path
  // instead of being read as a string.
  switch (prefs->kindOf(key)) {
    case eng::Prefs::Kind::Missing:
      return UserClass(true);
    case eng::Prefs::Kind::Text: {
      const std::string text = prefs->getString(key);
      if (text.empty()) return UserClass(true);
      user = fromJsonText(text, &why);
      break;
    }
    default:
      why = "it is not text";
      break;
  }
  if (user) {
    // The repaired values exist only in the returned record; the store keeps the old ones until
    // the next saveToPref.
    if (const auto mended = user->mendRanges(); !mended.empty()) {
      std::string line = "user record: mended stored values out of range:";
      for (const std::string& m : mended) line += " " + m + ";";
      line.pop_back();
      eng::logWarning(line);
    }
    // The record sits inside the optional, so without the move it would be copied.
    return std::move(*user);
  }

  // Keep what was there so nothing is lost; an earlier kept copy stays as it is.
  const std::string base = key + "_damaged";
  std::string keptAs = base;
  // Numbering starts at 2 because the name without a number counts as the first: _damaged, then
  // _damaged_2, then _damaged_3.
  for (int n = 2; prefs->hasKey(keptAs); ++n) keptAs = base + "_" + std::to_string(n);
  const bool kept = prefs->copyKey(key, keptAs);
  eng::logError("user record: the stored record cannot be read (" + why + "); " +
                (kept ? "it is kept under \"" + keptAs + "\"" : "it could not be kept aside") +
                " and the game starts from a new record");
  return UserClass(true);
}

std::optional<UserClassList> UserClassList::fromJson(const nlohmann::json& json,
                                                     std::string* error) {
  return readUserList(json, error);
}

std::optional<UserClassList> UserClassList::fromJson(const nlohmann::ordered_json& json,
                                                     std::string* error) {
  return readUserList(json, error);
}

std::optional<UserClassList> UserClassList::fromJsonText(std::string_view text,
                                                         std::string* error) {
  const auto json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    setError(error, "the user list is not valid JSON");
    return std::nullopt;
  }
  return readUserList(json, error);
}
