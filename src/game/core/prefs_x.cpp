/*
 * Packs booleans and string lists into the integers and texts of the open preferences store. A
 * list's entries are joined without separators, so reading it back rests entirely on the lengths
 * in its header; the writer refuses whatever those lengths cannot describe, and the reader drops
 * the whole list when they do not fit.
 */
#include "game/core/prefs_x.h"

#include <cstdint>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/core/base64.h"
#include "game/core/utf16.h"

namespace {

constexpr std::uint8_t STRING_ARRAY_TYPE = 3;
// One length byte per entry.
constexpr std::size_t MAX_ENTRY_UNITS = 255;

// May return null, already logged, so callers only need to test the pointer and give their failure
// value.
eng::Prefs* store(const std::string& key) {
  eng::Prefs* prefs = eng::Prefs::current();
  if (!prefs) eng::logError("preferences: no store is open, cannot use \"" + key + "\"");
  return prefs;
}

}  // namespace

bool PrefsX::SetBool(const std::string& name, bool value) {
  eng::Prefs* prefs = store(name);
  return prefs && prefs->setInt(name, value ? 1 : 0);
}

bool PrefsX::GetBool(const std::string& name, bool defaultValue) {
  eng::Prefs* prefs = store(name);
  if (!prefs) return defaultValue;
  return prefs->getInt(name, defaultValue ? 1 : 0) == 1;
}

bool PrefsX::SetStringArray(const std::string& key, const std::vector<std::string>& stringArray) {
  // The StringArray argument selects the overload below, so this does not call itself.
  return SetStringArray(key, StringArray(stringArray.begin(), stringArray.end()));
}

bool PrefsX::SetStringArray(const std::string& key, const std::optional<StringArray>& stringArray) {
  if (!stringArray || stringArray->empty()) {
    eng::logError("Can't save an empty string array when setting " + key);
    return false;
  }
  // For {"ab", "é"} the block is 3, 2, 1 and the stored text "AwIB|abé": "é" is one UTF-16 unit
  // but two bytes.
  std::vector<std::uint8_t> block(stringArray->size() + 1);
  block[0] = STRING_ARRAY_TYPE;
  std::size_t readPosition = 1;
  std::string joined;
  for (const std::optional<std::string>& entry : *stringArray) {
    if (!entry) {
      eng::logError("Can't save null entries in the string array when setting " + key);
      return false;
    }
    const std::optional<std::size_t> units = utf16::length(*entry);
    if (!units) {
      eng::logError("Can't save text that is not UTF-8 in the string array when setting " + key);
      return false;
    }
    // A longer entry would shift every entry after it on reading; refuse it instead.
    if (*units > MAX_ENTRY_UNITS) {
      eng::logError(
          "Can't save entries longer than 255 characters in the string array when setting " + key);
      return false;
    }
    block[readPosition++] = static_cast<std::uint8_t>(*units % 256);
    joined += *entry;
  }
  // The store is touched only after every entry has passed, so a refused list leaves the old value
  // in place.
  eng::Prefs* prefs = store(key);
  return prefs && prefs->setString(key, base64::encode(block) + "|" + joined);
}

std::vector<std::string> PrefsX::GetStringArray(const std::string& key) {
  eng::Prefs* prefs = store(key);
  if (!prefs || !prefs->hasKey(key)) return {};
  const std::string stored = prefs->getString(key);

  const std::size_t bar = stored.find('|');
  // Base64 of even a single byte takes four characters, so an earlier bar cannot end a valid
  // header. Base64 has no "|" of its own, so the first one is the divider and entries may contain
  // more.
  if (bar == std::string::npos || bar < 4) {
    eng::logError("Corrupt preference file for " + key);
    return {};
  }
  const std::optional<std::vector<std::uint8_t>> block =
      base64::decode(std::string_view(stored).substr(0, bar));
  if (!block || block->empty()) {
    eng::logError("Corrupt preference file for " + key);
    return {};
  }
  if ((*block)[0] != STRING_ARRAY_TYPE) {
    eng::logError(key + " is not a string array");
    return {};
  }

  std::vector<std::string> list;
  std::size_t at = bar + 1;
  for (std::size_t readPosition = 1; readPosition < block->size(); ++readPosition) {
    // Lengths count UTF-16 units while `at` counts bytes, so each length is converted at its place
    // in the text. In the example above `at` goes 5, 7, 9.
    const std::optional<std::size_t> bytes =
        utf16::bytesForUnits(stored, at, (*block)[readPosition]);
    if (!bytes) {
      eng::logError("Corrupt preference file for " + key);
      return {};
    }
    list.push_back(stored.substr(at, *bytes));
    at += *bytes;
  }
  if (at != stored.size()) {
    eng::logWarning("preferences: " + key + " has " + std::to_string(stored.size() - at) +
                    " bytes after its last entry; they are ignored");
  }
  return list;
}
