#include "engine/prefs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "engine/log.h"

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr const char* STORE_FILE_NAME = "prefs.sqlite";
constexpr const char* DAMAGED_INFIX = ".damaged-";
// Side files SQLite keeps next to a database (the WAL and its index, or a rollback journal); they
// belong to whichever main file they sit beside, so they travel with it when it is moved aside.
constexpr const char* SIDE_SUFFIXES[] = {"-wal", "-shm", "-journal"};
// Another copy of the game may hold the store for a moment; wait for it rather than failing.
constexpr int BUSY_TIMEOUT_MS = 5000;

// The value column has no declared type on purpose: without an affinity SQLite keeps each value
// in the storage class it was written with, so the text "123" stays text and 3.0 stays a real.
constexpr const char* CREATE_TABLE_SQL =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

std::atomic<Prefs*> currentPrefs{nullptr};

// Why an open attempt failed: a file that is not a usable store gets moved aside; anything else
// (locked, out of disk, no permission) must leave the file alone.
enum class OpenFailure { None, Damaged, Fatal };

struct OpenError {
  OpenFailure kind = OpenFailure::None;
  std::string reason;
};

bool isDamageCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A value the store cannot hold whatever the disk does (a NaN, something too big): refusing it
// keeps the old value. Every other failure is the disk's, and the value is kept in memory.
bool isRefusedValue(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CONSTRAINT || primary == SQLITE_TOOBIG || primary == SQLITE_MISMATCH ||
         primary == SQLITE_RANGE;
}

std::string describe(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db)) {
    text += " (";
    text += std::strerror(sqlite3_system_errno(db));
    text += ")";
  }
  return text;
}

// Runs one statement that yields at most one text column of interest (pragmas, DDL).
int runSql(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && firstValue) {
      const auto* text = sqlite3_column_text(stmt, 0);
      *firstValue = text ? reinterpret_cast<const char*>(text) : "";
    }
    first = false;
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Resets a cached statement however the call using it ends.
class StatementUse {
 public:
  explicit StatementUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementUse() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

std::string unixSeconds() {
  return std::to_string(static_cast<long long>(std::time(nullptr)));
}

// True for a missing or empty file too: SQLite makes those into a new store.
bool startsLikeDatabase(const fs::path& file) {
  static constexpr char MAGIC[] = "SQLite format 3";  // with its NUL: 16 bytes
  std::ifstream in(file, std::ios::binary);
  char head[sizeof MAGIC] = {};
  in.read(head, sizeof head);
  const auto got = static_cast<std::size_t>(in.gcount());
  return std::memcmp(head, MAGIC, got) == 0;
}

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  return fs::path(p.native() + suffix);
}

}  // namespace

struct Prefs::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  sqlite3_stmt* list = nullptr;
  sqlite3_stmt* copy = nullptr;

  ~Impl() { close(); }

  void close() {
    for (sqlite3_stmt** s : {&get, &set, &has, &del, &delAll, &list, &copy}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  OpenError fail(OpenFailure kind, std::string reason) {
    close();
    return {kind, std::move(reason)};
  }

  OpenError failWith(int rc, const std::string& what) {
    std::string reason = what + ": " + describe(db, rc);
    return fail(isDamageCode(rc) ? OpenFailure::Damaged : OpenFailure::Fatal, std::move(reason));
  }

  // Opens `target` (a file path or ":memory:") and makes sure it is a store we can use. A
  // read-only store is an existing file that is only read; its writes fail and stay in memory.
  OpenError open(const std::string& target, bool onDisk, bool readOnly = false) {
    // SQLite would start using the side files of a file that is not a database at all before
    // noticing; such a file is recognised by its first bytes and left untouched.
    if (onDisk && !startsLikeDatabase(target))
      return fail(OpenFailure::Damaged, "file is not a database");
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(target.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) return failWith(rc, "cannot open");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // The file comes from disk, so whatever schema it carries must not be able to run code.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Until the file has passed the checks, closing must not fold its WAL into it: a file we end
    // up moving aside stays exactly as we found it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The full check rather than quick_check: it also catches rows out of key order, which would
    // make look-ups miss keys that are there, and on a store this small it costs next to nothing.
    std::string check;
    rc = runSql(db, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return failWith(rc, "cannot check the file");
    if (check != "ok") return fail(OpenFailure::Damaged, "integrity check failed: " + check);

    // Judge the schema before changing anything, so a file that turns out not to be ours is
    // moved aside untouched.
    bool needsTable = false;
    OpenError schema = checkSchema(needsTable);
    if (schema.kind != OpenFailure::None) return schema;

    if (readOnly && needsTable) return fail(OpenFailure::Fatal, "the file holds no store");
    if (onDisk && !readOnly) {
      std::string mode;
      rc = runSql(db, "PRAGMA journal_mode=WAL", &mode);
      if (rc != SQLITE_OK) return failWith(rc, "cannot switch to WAL");
      if (mode != "wal") logWarning("Preferences store runs in journal mode " + mode + ", not WAL");
      rc = runSql(db, "PRAGMA synchronous=FULL");
      if (rc != SQLITE_OK) return failWith(rc, "cannot set synchronous=FULL");
    }
    if (needsTable) {
      rc = runSql(db, CREATE_TABLE_SQL);
      if (rc != SQLITE_OK) return failWith(rc, "cannot create the prefs table");
    }

    OpenError prepared = prepareAll();
    if (prepared.kind != OpenFailure::None) return prepared;
    if (!readOnly) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {};
  }

  // Accepts our own table, or no tables at all (then `needsTable` is set).
  OpenError checkSchema(bool& needsTable) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", -1,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) return failWith(rc, "cannot read the schema");
    int columns = 0;
    bool keyOk = false;
    bool valueOk = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      ++columns;
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      const std::string n = name ? name : "";
      const std::string t = type ? type : "";
      if (n == "key") keyOk = sqlite3_column_int(stmt, 2) == 1;
      if (n == "value") valueOk = t.empty() && sqlite3_column_int(stmt, 2) == 0;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return failWith(rc, "cannot read the schema");
    if (columns > 0) {
      if (columns == 2 && keyOk && valueOk) return {};
      return fail(OpenFailure::Damaged, "the prefs table has an unexpected layout");
    }

    // No prefs table: a brand-new file gets one; a database holding other things is not ours.
    std::string objects;
    rc = runSql(db, "SELECT count(*) FROM sqlite_schema", &objects);
    if (rc != SQLITE_OK) return failWith(rc, "cannot read the schema");
    if (objects != "0") return fail(OpenFailure::Damaged, "the file holds another database");
    needsTable = true;
    return {};
  }

  OpenError prepareAll() {
    struct Entry {
      sqlite3_stmt** stmt;
      const char* sql;
    };
    const Entry entries[] = {
        {&get, "SELECT value FROM prefs WHERE key = ?1"},
        {&set,
         "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&has, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&del, "DELETE FROM prefs WHERE key = ?1"},
        {&delAll, "DELETE FROM prefs"},
        {&list, "SELECT key, value FROM prefs ORDER BY key"},
        {&copy,
         "INSERT INTO prefs (key, value) SELECT ?2, value FROM prefs WHERE key = ?1 "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
    };
    for (const Entry& e : entries) {
      int rc = sqlite3_prepare_v3(db, e.sql, -1, SQLITE_PREPARE_PERSISTENT, e.stmt, nullptr);
      if (rc != SQLITE_OK) return failWith(rc, "cannot prepare statements");
    }
    return {};
  }

  // Runs a write statement whose parameters are already bound; one statement is one transaction.
  // Gives SQLite's result: SQLITE_DONE when the write reached the disk.
  int write(sqlite3_stmt* stmt, const char* what, const std::string& key) {
    StatementUse use(stmt);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return rc;
    logError(std::string("Preferences: could not ") + what + " \"" + key +
             "\": " + describe(db, rc));
    return rc;
  }

  bool bindKey(sqlite3_stmt* stmt, const std::string& key) {
    return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
  }

  int bindValue(sqlite3_stmt* s, const PrefValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return sqlite3_bind_int64(s, 2, *i);
    if (const auto* d = std::get_if<double>(&value)) return sqlite3_bind_double(s, 2, *d);
    const auto& text = std::get<std::string>(value);
    return sqlite3_bind_text(s, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

  int setValue(const std::string& key, const PrefValue& value) {
    if (!bindKey(set, key) || bindValue(set, value) != SQLITE_OK) {
      logError("Preferences: could not store \"" + key + "\": " + describe(db, SQLITE_ERROR));
      sqlite3_clear_bindings(set);
      return SQLITE_MISMATCH;
    }
    return write(set, "store", key);
  }

  int deleteValue(const std::string& key) {
    if (!bindKey(del, key)) return SQLITE_MISMATCH;
    return write(del, "delete", key);
  }

  // Calls `read` with the statement positioned on the key's row; false when absent or unreadable.
  template <typename Read>
  bool readValue(const std::string& key, Read read) const {
    StatementUse use(get);
    if (sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
      return false;
    const int rc = sqlite3_step(get);
    if (rc == SQLITE_ROW) {
      read(get);
      return true;
    }
    if (rc != SQLITE_DONE)
      logError("Preferences: could not read \"" + key + "\": " + describe(db, rc));
    return false;
  }
};

Prefs::Prefs() : impl_(std::make_unique<Impl>()) {
  OpenError err = impl_->open(":memory:", false);
  if (err.kind != OpenFailure::None)
    throw std::runtime_error("Preferences: cannot make an in-memory store: " + err.reason);
}

Prefs::Prefs(const fs::path& dataDir) : impl_(std::make_unique<Impl>()) {
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec)
    throw std::runtime_error("Preferences: cannot create the data folder " + dataDir.string() +
                             ": " + ec.message());
  path_ = dataDir / STORE_FILE_NAME;

  OpenError err = impl_->open(path_.string(), true);
  if (err.kind == OpenFailure::Damaged) {
    const fs::path base = withSuffix(path_, DAMAGED_INFIX + unixSeconds());
    fs::path aside = base;
    // Never move one damaged file over another that was set aside earlier in the same second.
    for (int n = 2; fs::exists(aside, ec) || fs::exists(withSuffix(aside, "-wal"), ec); ++n)
      aside = withSuffix(base, "-" + std::to_string(n));
    fs::rename(path_, aside, ec);
    if (ec)
      throw std::runtime_error("Preferences: store " + path_.string() + " is unreadable (" +
                               err.reason + ") and cannot be moved aside to " + aside.string() +
                               ": " + ec.message());
    for (const char* side : SIDE_SUFFIXES) {
      const fs::path from = withSuffix(path_, side);
      if (!fs::exists(from, ec)) continue;
      fs::rename(from, withSuffix(aside, side), ec);
      if (ec)
        throw std::runtime_error("Preferences: cannot move " + from.string() + " aside to " +
                                 withSuffix(aside, side).string() + ": " + ec.message());
    }
    movedAside_ = aside;
    logError("Preferences store " + path_.string() + " is unreadable (" + err.reason +
             "); moved it to " + aside.string() + " and starting with an empty store");
    err = impl_->open(path_.string(), true);
  }
  if (err.kind != OpenFailure::None)
    throw std::runtime_error("Preferences: cannot open the store " + path_.string() + ": " +
                             err.reason);
}

std::unique_ptr<Prefs> Prefs::inMemory() {
  return std::unique_ptr<Prefs>(new Prefs());
}

std::unique_ptr<Prefs> Prefs::openOrKeepInMemory(const fs::path& dataDir, std::string* why) {
  std::string reason;
  try {
    return std::make_unique<Prefs>(dataDir);
  } catch (const std::exception& e) {
    reason = e.what();
  }
  std::unique_ptr<Prefs> prefs;
  const fs::path file = dataDir / STORE_FILE_NAME;
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    // What the player has so far is still there to read; only the writes stay in memory.
    prefs.reset(new Prefs());
    prefs->impl_->close();
    OpenError err = prefs->impl_->open(file.string(), true, /*readOnly=*/true);
    if (err.kind == OpenFailure::None) {
      prefs->path_ = file;
      logError(reason + "; reading it without saving, progress is kept in memory for this run");
    } else {
      prefs.reset();
    }
  }
  if (!prefs) {
    prefs.reset(new Prefs());
    logError(reason + "; progress is kept in memory for this run");
  }
  prefs->durable_ = false;
  prefs->raiseNotice();
  if (why) *why = reason;
  return prefs;
}

Prefs::~Prefs() = default;

bool Prefs::afterWrite(int rc, const std::string& key, std::optional<PrefValue> value) {
  if (rc == SQLITE_DONE) {
    unsaved_.erase(key);
    flushUnsaved();
    return true;
  }
  if (!isRefusedValue(rc)) keepUnsaved(key, std::move(value));
  return false;
}

void Prefs::keepUnsaved(const std::string& key, std::optional<PrefValue> value) {
  unsaved_[key] = std::move(value);
  raiseNotice();
}

void Prefs::flushUnsaved() {
  // The disk takes writes again: what it refused earlier goes first, oldest key first.
  while (!unsaved_.empty()) {
    auto it = unsaved_.begin();
    const int rc =
        it->second ? impl_->setValue(it->first, *it->second) : impl_->deleteValue(it->first);
    if (rc != SQLITE_DONE && !isRefusedValue(rc)) return;
    unsaved_.erase(it);
  }
}

void Prefs::raiseNotice() {
  // Once a run: a disk that is nearly full takes some writes and refuses others, and the player
  // should not hear of it at every save.
  if (noticeRaised_) return;
  noticeRaised_ = true;
  noticePending_ = true;
}

const std::optional<PrefValue>* Prefs::unsavedValue(const std::string& key) const {
  const auto it = unsaved_.find(key);
  return it == unsaved_.end() ? nullptr : &it->second;
}

bool Prefs::takeWriteFailureNotice() {
  const bool news = noticePending_;
  noticePending_ = false;
  return news;
}

bool Prefs::setInt(const std::string& key, std::int32_t value) {
  const PrefValue v = static_cast<std::int64_t>(value);
  return afterWrite(impl_->setValue(key, v), key, v);
}

bool Prefs::setFloat(const std::string& key, double value) {
  // SQLite turns NaN into NULL, which the table refuses, so a NaN never replaces a stored value.
  const PrefValue v = value;
  return afterWrite(impl_->setValue(key, v), key, v);
}

bool Prefs::setString(const std::string& key, const std::string& value) {
  const PrefValue v = value;
  return afterWrite(impl_->setValue(key, v), key, v);
}

std::int32_t Prefs::getInt(const std::string& key, std::int32_t defaultValue) const {
  if (const auto* kept = unsavedValue(key)) {
    const auto* i = *kept ? std::get_if<std::int64_t>(&**kept) : nullptr;
    return i ? static_cast<std::int32_t>(*i) : defaultValue;
  }
  std::int32_t result = defaultValue;
  impl_->readValue(key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) != SQLITE_INTEGER) return;
    const sqlite3_int64 v = sqlite3_column_int64(s, 0);
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max())
      result = static_cast<std::int32_t>(v);
  });
  return result;
}

double Prefs::getFloat(const std::string& key, double defaultValue) const {
  if (const auto* kept = unsavedValue(key)) {
    const auto* d = *kept ? std::get_if<double>(&**kept) : nullptr;
    return d ? *d : defaultValue;
  }
  double result = defaultValue;
  impl_->readValue(key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) == SQLITE_FLOAT) result = sqlite3_column_double(s, 0);
  });
  return result;
}

std::string Prefs::getString(const std::string& key, const std::string& defaultValue) const {
  if (const auto* kept = unsavedValue(key)) {
    const auto* t = *kept ? std::get_if<std::string>(&**kept) : nullptr;
    return t ? *t : defaultValue;
  }
  std::string result = defaultValue;
  impl_->readValue(key, [&](sqlite3_stmt* s) {
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    result.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  });
  return result;
}

bool Prefs::hasKey(const std::string& key) const {
  if (const auto* kept = unsavedValue(key)) return kept->has_value();
  StatementUse use(impl_->has);
  if (!impl_->bindKey(impl_->has, key)) return false;
  const int rc = sqlite3_step(impl_->has);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    logError("Preferences: could not look up \"" + key + "\": " + describe(impl_->db, rc));
  return rc == SQLITE_ROW;
}

Prefs::Kind Prefs::kindOf(const std::string& key) const {
  if (const auto* kept = unsavedValue(key)) {
    if (!*kept) return Kind::Missing;
    if (std::holds_alternative<std::int64_t>(**kept)) return Kind::Int;
    return std::holds_alternative<double>(**kept) ? Kind::Float : Kind::Text;
  }
  Kind kind = Kind::Missing;
  impl_->readValue(key, [&](sqlite3_stmt* s) {
    switch (sqlite3_column_type(s, 0)) {
      case SQLITE_INTEGER:
        kind = Kind::Int;
        break;
      case SQLITE_FLOAT:
        kind = Kind::Float;
        break;
      case SQLITE_TEXT:
        kind = Kind::Text;
        break;
      default:
        kind = Kind::Other;
    }
  });
  return kind;
}

bool Prefs::copyKey(const std::string& from, const std::string& to) {
  if (const auto* kept = unsavedValue(from)) {
    if (!*kept) return false;
    const PrefValue v = **kept;
    return afterWrite(impl_->setValue(to, v), to, v);
  }
  if (!hasKey(from)) {
    logError("Preferences: there is no \"" + from + "\" to copy to \"" + to + "\"");
    return false;
  }
  sqlite3_stmt* s = impl_->copy;
  if (!impl_->bindKey(s, from) || sqlite3_bind_text(s, 2, to.data(), static_cast<int>(to.size()),
                                                    SQLITE_TRANSIENT) != SQLITE_OK) {
    sqlite3_clear_bindings(s);
    return false;
  }
  // A value that only SQLite can hold (a blob) cannot be kept in memory; it stays where it is.
  const int rc = impl_->write(s, "copy", from);
  if (rc == SQLITE_DONE) {
    unsaved_.erase(to);
    flushUnsaved();
    return true;
  }
  return false;
}

bool Prefs::deleteKey(const std::string& key) {
  return afterWrite(impl_->deleteValue(key), key, std::nullopt);
}

bool Prefs::deleteAll() {
  const std::map<std::string, PrefValue> before = all();
  const int rc = impl_->write(impl_->delAll, "delete", "every key");
  if (rc == SQLITE_DONE) {
    unsaved_.clear();
    return true;
  }
  for (const auto& entry : before) keepUnsaved(entry.first, std::nullopt);
  return false;
}

Prefs* Prefs::current() {
  return currentPrefs.load();
}

void Prefs::setCurrent(Prefs* prefs) {
  currentPrefs.store(prefs);
}

std::map<std::string, PrefValue> Prefs::all() const {
  std::map<std::string, PrefValue> result;
  StatementUse use(impl_->list);
  sqlite3_stmt* s = impl_->list;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    std::string key(k ? k : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    switch (sqlite3_column_type(s, 1)) {
      case SQLITE_INTEGER:
        result.emplace(std::move(key), sqlite3_column_int64(s, 1));
        break;
      case SQLITE_FLOAT:
        result.emplace(std::move(key), sqlite3_column_double(s, 1));
        break;
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        result.emplace(
            std::move(key),
            std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 1))));
        break;
      }
      default:
        break;  // blobs are never written by the game
    }
  }
  if (rc != SQLITE_DONE)
    logError("Preferences: could not list the store: " + describe(impl_->db, rc));
  for (const auto& [key, kept] : unsaved_) {
    if (kept)
      result[key] = *kept;
    else
      result.erase(key);
  }
  return result;
}

}  // namespace eng
