// The key-value preferences store (integers, reals, texts) on SQLite in the data folder.
// Every set is durable when it returns; a damaged store is moved aside and replaced by an
// empty one, never deleted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace eng {

using PrefValue = std::variant<std::int64_t, double, std::string>;

class Prefs {
 public:
  // Opens (creating when needed) "prefs.sqlite" in `dataDir`. A file that cannot be read as a
  // store is renamed to "prefs.sqlite.damaged-<unix time>" with a log line, and an empty store
  // takes its place. Throws std::runtime_error only when no store can be made at all (for
  // example, the folder is not writable).
  explicit Prefs(const std::filesystem::path& dataDir);
  // A store that lives only in memory, for tests that do not care about files.
  static std::unique_ptr<Prefs> inMemory();
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Setters return false (and log) when the store refuses the write; the old value stays.
  bool setInt(const std::string& key, std::int32_t value);
  bool setFloat(const std::string& key, double value);
  bool setString(const std::string& key, const std::string& value);

  // A missing key, or a key holding another kind, reads as the default.
  std::int32_t getInt(const std::string& key, std::int32_t defaultValue = 0) const;
  double getFloat(const std::string& key, double defaultValue = 0.0) const;
  std::string getString(const std::string& key, const std::string& defaultValue = "") const;

  bool hasKey(const std::string& key) const;
  // Like the setters, these return false (and log) only when the store refuses the write; deleting
  // a key that is not there succeeds.
  bool deleteKey(const std::string& key);
  bool deleteAll();

  // The process-wide store the game reads and writes (set by the app at start, and by tests).
  // Null until set.
  static Prefs* current();
  static void setCurrent(Prefs* prefs);

  // Every stored entry, for the script driver's `prefs` answer.
  std::map<std::string, PrefValue> all() const;

  // Where the store lives (empty for an in-memory store), and the path of the file that was moved
  // aside at open, if any.
  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

 private:
  Prefs();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path path_;
  std::optional<std::filesystem::path> movedAside_;
};

}  // namespace eng
