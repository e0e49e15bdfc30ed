// The game's own preference keys, and the two formats it keeps in the preferences store on top
// of plain numbers and texts: booleans (1/0) and lists of strings.
#pragma once

#include <optional>
#include <string>
#include <vector>

class PrefsX {
 public:
  static inline const std::string playerPrefKey = "playerPrefKey";
  static inline const std::string infCustomWordsKey = "infCustomWordsKey";
  static inline const std::string loadAdAtNextLevel = "loadAdAtNextLevel";
  static inline const std::string numOfPlayedUnlockedLvls = "numOfPlayedUnlockedLvls";
  static inline const std::string numPlayedInf = "numPlayedInf";

  // A list whose entries may be missing: such a list is refused, never stored in part.
  using StringArray = std::vector<std::optional<std::string>>;

  // Stored as the integer 1 or 0; false when the store refuses (or there is none).
  static bool SetBool(const std::string& name, bool value);
  // True exactly when the stored integer is 1; a missing key gives `defaultValue`.
  static bool GetBool(const std::string& name, bool defaultValue = false);

  // Stores Base64(3, one length byte per entry) + "|" + all entries. Lengths are in UTF-16 code
  // units. Refused (false, nothing written, an error line) when the list is missing or empty,
  // an entry is missing, an entry is longer than 255 units or not UTF-8 text.
  static bool SetStringArray(const std::string& key, const std::optional<StringArray>& stringArray);
  static bool SetStringArray(const std::string& key, const std::vector<std::string>& stringArray);
  // The stored list; empty (with an error line) when the value is damaged, empty when missing.
  static std::vector<std::string> GetStringArray(const std::string& key);
};
