// The key-value preferences store (integers, reals, texts) on SQLite in the data folder.
// Every set is durable when it returns true; a damaged store is moved aside and replaced by an
// empty one, never deleted. A write the disk refuses (full, read-only, failing) is kept in memory
// for the rest of the run instead of being lost, and tried again with later writes.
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
  // The store in `dataDir` when one can be opened there; otherwise (the folder cannot be made,
  // the disk is full or read-only) the game still gets a store: the existing file read-only, or
  // else an empty one in memory, with every write kept in memory. Then `durable()` is false,
  // `why` says what went wrong and the first takeWriteFailureNotice() answers true. Never throws
  // for a problem of the disk.
  static std::unique_ptr<Prefs> openOrKeepInMemory(const std::filesystem::path& dataDir,
                                                   std::string* why = nullptr);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // Setters return false (and log) when the value does not reach the disk. A value the store
  // cannot hold at all (a NaN) is refused and the old value stays; a value the disk refuses is
  // kept in memory, so reads see it for the rest of the run, and the next write that reaches the
  // disk brings such values along.
  bool setInt(const std::string& key, std::int32_t value);
  bool setFloat(const std::string& key, double value);
  bool setString(const std::string& key, const std::string& value);

  // A missing key, or a key holding another kind, reads as the default.
  std::int32_t getInt(const std::string& key, std::int32_t defaultValue = 0) const;
  double getFloat(const std::string& key, double defaultValue = 0.0) const;
  std::string getString(const std::string& key, const std::string& defaultValue = "") const;

  bool hasKey(const std::string& key) const;
  // What a key holds; `Other` is a value the game never writes (a blob put there by hand).
  enum class Kind { Missing, Int, Float, Text, Other };
  Kind kindOf(const std::string& key) const;
  // Copies whatever `from` holds, of any kind, to `to` (kept aside before it is replaced).
  // False (and logged) when `from` is missing or the store refuses the write.
  bool copyKey(const std::string& from, const std::string& to);
  // Like the setters, these return false (and log) only when the store refuses the write; deleting
  // a key that is not there succeeds.
  bool deleteKey(const std::string& key);
  bool deleteAll();

  // The process-wide store the game reads and writes (set by the app at start, and by tests).
  // Null until set.
  static Prefs* current();
  static void setCurrent(Prefs* prefs);

  // True while some value lives only in memory because the disk refused it.
  bool hasUnsaved() const { return !unsaved_.empty(); }
  // Whether writes can reach a file at all (false for a stand-in made by openOrKeepInMemory).
  bool durable() const { return durable_; }
  // The news that the store stopped saving, handed out once a run: true on the first call after
  // the first refused write (or after a stand-in was opened), false ever after.
  bool takeWriteFailureNotice();

  // Every stored entry, for the script driver's `prefs` answer (values kept in memory included).
  std::map<std::string, PrefValue> all() const;

  // Where the store lives (empty for an in-memory store), and the path of the file that was moved
  // aside at open, if any.
  const std::filesystem::path& path() const { return path_; }
  const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }

 private:
  Prefs();
  struct Impl;
  // Bookkeeping after a write the disk took (`rc` done) or refused; returns whether it took.
  bool afterWrite(int rc, const std::string& key, std::optional<PrefValue> value);
  void keepUnsaved(const std::string& key, std::optional<PrefValue> value);
  void flushUnsaved();
  void raiseNotice();
  // The value kept in memory for `key`: none when there is none; an empty optional inside when
  // the key was deleted in memory.
  const std::optional<PrefValue>* unsavedValue(const std::string& key) const;

  std::unique_ptr<Impl> impl_;
  // Values the disk refused (an empty optional: a delete it refused), newest per key.
  std::map<std::string, std::optional<PrefValue>> unsaved_;
  bool noticeRaised_ = false;
  bool noticePending_ = false;
  bool durable_ = true;
  std::filesystem::path path_;
  std::optional<std::filesystem::path> movedAside_;
};

}  // namespace eng
