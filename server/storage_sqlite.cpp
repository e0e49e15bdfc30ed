// The embedded engine: one SQLite file in the data folder, WAL, one connection behind a mutex
// (SQLite writes one transaction at a time anyway).
#include <sqlite3.h>

#include <filesystem>
#include <mutex>

#include "storage_common.h"

namespace nimbra::server {
namespace {

// Wraps one prepared statement for one use: construct it with SQL, bind every placeholder from
// left to right, step it, then read columns while a row is current. Copying is deleted because the
// destructor finalizes the handle, and two owners would finalize it twice.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    // The -1 reads the SQL up to its NUL. Only the first statement in the string is compiled, so
    // scripts of several statements must go through `exec`.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw StorageError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int64_t value) {
    // Placeholders count from 1, so `next_` is raised before use. Columns read back later count
    // from 0.
    sqlite3_bind_int64(stmt_, ++next_, value);
    return *this;
  }
  Statement& bind(const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result of
    // `foldCase` may be bound and then destroyed.
    sqlite3_bind_text(stmt_, ++next_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(const std::string& bytes) {
    sqlite3_bind_blob(stmt_, ++next_, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  // True while there is a row; a unique-key conflict is reported as a `Conflict`.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Only UNIQUE columns and indexes give this extended code. A duplicate primary key, such as a
    // picture name used twice, has its own code and ends as a StorageError.
    if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) throw Conflict();
    throw StorageError(std::string("sqlite step: ") + sqlite3_errmsg(db_));
  }
  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) const {
    // Reading through the blob call with an explicit length keeps embedded NUL bytes, so this
    // serves both text and picture bytes. The pointer is null for NULL and for zero-length values,
    // and both come back as an empty string.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  // Reads by position, so the query must select USER_COLUMNS in exactly this order. A column added
  // or moved there has to be changed here as well.
  UserRecord user() const {
    UserRecord u;
    u.id = static_cast<int32_t>(integer(0));
    u.astroNum = static_cast<int32_t>(integer(1));
    u.highScore = static_cast<int32_t>(integer(2));
    u.unlockedLvl = static_cast<int32_t>(integer(3));
    u.chosenRocket = static_cast<int32_t>(integer(4));
    u.wheelStatus = static_cast<int32_t>(integer(5));
    u.loginMethod = static_cast<int32_t>(integer(6));
    u.millisCreated = integer(7);
    u.millisActive = integer(8);
    u.spinnedWheelSeconds = integer(9);
    u.mail = text(10);
    u.nickname = text(11);
    u.profileImg = text(12);
    u.customImg = text(13);
    u.isPremium = static_cast<int32_t>(integer(14));
    u.rockets = text(15);
    u.uploadedImg = text(16);
    return u;
  }

  // Thrown by `step` and caught by `setNickname` and `insert`, which turn it into an ordinary
  // result instead of a failed transaction.
  struct Conflict {};

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 0;
};

// Entry N takes the schema from version N to N + 1. Add new steps at the end: a database that has
// already recorded a version never runs the earlier entries again, so editing one would not reach
// it.
const char* const MIGRATIONS[] = {
    // 1: users, their pictures and the leaderboard's index.
    "CREATE TABLE users ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " astro_num INTEGER NOT NULL, high_score INTEGER NOT NULL, unlocked_lvl INTEGER NOT NULL,"
    " chosen_rocket INTEGER NOT NULL, wheel_status INTEGER NOT NULL,"
    " login_method INTEGER NOT NULL, millis_created INTEGER NOT NULL,"
    " millis_active INTEGER NOT NULL, spinned_wheel_seconds INTEGER NOT NULL,"
    " mail TEXT NOT NULL, mail_key TEXT NOT NULL UNIQUE,"
    " nickname TEXT NOT NULL, nickname_key TEXT NOT NULL UNIQUE,"
    " profile_img TEXT NOT NULL, custom_img TEXT NOT NULL, is_premium INTEGER NOT NULL,"
    " rockets TEXT NOT NULL, uploaded_img TEXT NOT NULL);"
    "CREATE INDEX users_best ON users (high_score DESC, id);"
    "CREATE TABLE pictures (name TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
    " content_type TEXT NOT NULL, bytes BLOB NOT NULL);",
};

// Public methods take the mutex, directly or through `transaction`, while the private lookup and
// write helpers expect it to be held. The mutex is not recursive, so a transaction body must call
// the helpers and never another public method.
class SqliteStorage final : public Storage {
 private:
  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : "unknown error";
      // The message is allocated by SQLite and has to be released with its own function, after the
      // text has been copied.
      sqlite3_free(error);
      throw StorageError("sqlite: " + why);
    }
  }

  // Runs the body under the lock and commits whatever it returns, including `false` or `nullopt`.
  // Only an exception rolls back, so a body that must undo its writes has to throw.
  template <typename F>
  auto transaction(F&& body) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock at the start, so what the body reads cannot be changed by
    // another connection before it writes.
    exec("BEGIN IMMEDIATE");
    try {
      auto result = body();
      exec("COMMIT");
      return result;
    } catch (...) {
      exec("ROLLBACK");
      throw;
    }
  }

 public:
 public:
  explicit SqliteStorage(const std::string& dataDir) {
    std::filesystem::create_directories(dataDir);
    const std::string path = (std::filesystem::path(dataDir) / "nimbra-server.sqlite").string();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      // A failed open can still leave a handle that holds the error text. The text is copied
      // before the close that frees it; a null handle means SQLite could not allocate one.
      const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open " + path + ": " + why);
    }
    // Waits up to 5000 ms for a lock held by another connection, which the mutex cannot cover. It
    // is set first so that the journal switch and the migrations wait too.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode this syncs less often: a power cut may lose the latest commits but does not
    // corrupt the database.
    exec("PRAGMA synchronous=NORMAL");
    migrate();
  }
  ~SqliteStorage() override { sqlite3_close(db_); }

  std::optional<UserRecord> registerUser(const NewUser& user) override {
    return transaction([&]() -> std::optional<UserRecord> {
      // A known mail returns the stored record unchanged, so registering twice creates no second
      // user.
      if (auto found = byMail(user.mail)) return found;
      return insert(recordFor(user), user.nicknameCandidates);
    });
  }

  std::optional<UserRecord> signIn(const ProgressUpdate& update, const NewUser& ifNew) override {
    return transaction([&]() -> std::optional<UserRecord> {
      std::optional<UserRecord> found = byMail(update.mail);
      // An id of 0 means the caller claims no account. Any other id must own the mail: id 7 with a
      // mail stored for user 9, or for nobody, gives `nullopt` and writes nothing.
      if (update.id != 0 && (!found || found->id != update.id)) return std::nullopt;
      if (!found) return insert(recordFor(update), ifNew.nicknameCandidates);
      const UserRecord merged = mergeProgress(*found, update);
      writeProgress(merged);
      return merged;
    });
  }

  bool updateProgress(const ProgressUpdate& update) override {
    return transaction([&] {
      std::optional<UserRecord> found = byMail(update.mail);
      if (!found || found->id != update.id) return false;
      // Starts from the stored row and overwrites the progress fields, unlike `signIn`, which
      // merges. A lower high score therefore replaces a higher one here.
      UserRecord next = *found;
      next.millisActive = update.millisActive;
      next.rockets = update.rockets;
      next.astroNum = update.astroNum;
      next.highScore = update.highScore;
      next.unlockedLvl = update.unlockedLvl;
      next.wheelStatus = update.wheelStatus;
      next.spinnedWheelSeconds = update.spinnedWheelSeconds;
      next.loginMethod = update.loginMethod;
      next.chosenRocket = update.chosenRocket;
      next.isPremium = update.isPremium;
      // An empty or "none" picture keeps the stored one.
      if (!update.profileImg.empty() && update.profileImg != "none") {
        next.profileImg = update.profileImg;
      }
      writeProgress(next);
      return true;
    });
  }

  NicknameResult setNickname(int32_t id, const std::string& nickname) override {
    return transaction([&] {
      Statement s(db_, "UPDATE users SET nickname = ?, nickname_key = ? WHERE id = ?");
      s.bind(nickname).bind(foldCase(nickname)).bind(id);
      try {
        s.step();
      } catch (const Statement::Conflict&) {
        // The conflict undoes only this UPDATE. The surrounding transaction stays usable and
        // commits with nothing changed.
        return NicknameResult::Taken;
      }
      // Counts rows matched by the WHERE, even if the values stay the same, so setting one's
      // current nickname again reports Changed. Zero means the id does not exist.
      return sqlite3_changes(db_) == 1 ? NicknameResult::Changed : NicknameResult::NoSuchUser;
    });
  }

  bool storePicture(int32_t id, const std::string& name, const StoredPicture& picture) override {
    return transaction([&] {
      std::optional<UserRecord> found = byId(id);
      if (!found) return false;
      // Keeps at most one picture per user. The old row goes first, and if the insert then fails,
      // the rollback brings it back.
      Statement drop(db_, "DELETE FROM pictures WHERE user_id = ?");
      drop.bind(id).step();
      Statement add(
          db_, "INSERT INTO pictures (name, user_id, content_type, bytes) VALUES (?, ?, ?, ?)");
      add.bind(name).bind(id).bind(picture.contentType).bindBlob(picture.bytes).step();
      Statement show(db_, "UPDATE users SET custom_img = ?, uploaded_img = ? WHERE id = ?");
      show.bind(name).bind(name).bind(id).step();
      return true;
    });
  }

  std::optional<std::string> activatePicture(int32_t id) override {
    return transaction([&]() -> std::optional<std::string> {
      std::optional<UserRecord> found = byId(id);
      if (!found) return std::nullopt;
      if (!found->uploadedImg.empty()) {
        Statement show(db_, "UPDATE users SET custom_img = uploaded_img WHERE id = ?");
        show.bind(id).step();
      }
      // An empty string means the user exists but has no uploaded picture; `nullopt` means there
      // is no such user.
      return found->uploadedImg;
    });
  }

  bool removePicture(int32_t id) override {
    return transaction([&] {
      // Only the shown picture is reset. `uploaded_img` and the stored bytes stay, so
      // `activatePicture` can bring the picture back.
      Statement s(db_, "UPDATE users SET custom_img = 'none' WHERE id = ?");
      s.bind(id).step();
      return sqlite3_changes(db_) == 1;
    });
  }

  std::optional<StoredPicture> picture(const std::string& name) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT content_type, bytes FROM pictures WHERE name = ?");
    s.bind(name);
    if (!s.step()) return std::nullopt;
    return StoredPicture{s.text(0), s.text(1)};
  }

  std::vector<UserRecord> bestUsers(int limit) override {
    std::lock_guard lock(mutex_);
    // Equal scores are ordered by the lower id, which keeps the ranking stable; the `users_best`
    // index has this same order. The temporary SQL string lives until the constructor has compiled
    // it.
    Statement s(db_, (std::string("SELECT ") + USER_COLUMNS +
                      " FROM users ORDER BY high_score DESC, id LIMIT ?")
                         .c_str());
    s.bind(limit);
    std::vector<UserRecord> users;
    while (s.step()) users.push_back(s.user());
    return users;
  }

  std::optional<UserRecord> user(int32_t id) override {
    std::lock_guard lock(mutex_);
    return byId(id);
  }

 private:
  void migrate() {
    std::lock_guard lock(mutex_);
    exec("BEGIN IMMEDIATE");
    try {
      exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int64_t version = 0;
      {
        Statement s(db_, "SELECT MAX(version) FROM schema_version");
        // MAX over an empty table still yields one row holding NULL, which reads as 0, so a new
        // database starts from the first migration.
        if (s.step()) version = s.integer(0);
      }
      const int64_t known = static_cast<int64_t>(std::size(MIGRATIONS));
      // With one known migration, a stored version of 2 is refused rather than used with a schema
      // this code does not know.
      if (version > known) throw StorageError("database schema is newer than this server");
      for (int64_t v = version; v < known; ++v) {
        exec(MIGRATIONS[v]);
        Statement s(db_, "INSERT INTO schema_version (version) VALUES (?)");
        // Recorded in the same transaction as the migration itself, so a failure leaves neither
        // the tables nor the version behind.
        s.bind(v + 1).step();
      }
      exec("COMMIT");
    } catch (...) {
      exec("ROLLBACK");
      throw;
    }
  }

  std::optional<UserRecord> byMail(const std::string& mail) {
    Statement s(db_,
                (std::string("SELECT ") + USER_COLUMNS + " FROM users WHERE mail_key = ?").c_str());
    // Matches the folded key, not the mail as typed; `insert` stores the key with the same
    // function, and the two must stay in step.
    s.bind(foldCase(mail));
    if (!s.step()) return std::nullopt;
    return s.user();
  }

  std::optional<UserRecord> byId(int32_t id) {
    Statement s(db_, (std::string("SELECT ") + USER_COLUMNS + " FROM users WHERE id = ?").c_str());
    s.bind(id);
    if (!s.step()) return std::nullopt;
    return s.user();
  }

  // Inserts with the first free nickname of the list; nullopt when all are taken.
  std::optional<UserRecord> insert(UserRecord record, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      record.nickname = name;
      Statement s(db_,
                  "INSERT INTO users (astro_num, high_score, unlocked_lvl, chosen_rocket,"
                  " wheel_status, login_method, millis_created, millis_active,"
                  " spinned_wheel_seconds, mail, mail_key, nickname, nickname_key, profile_img,"
                  " custom_img, is_premium, rockets, uploaded_img)"
                  " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
      s.bind(record.astroNum).bind(record.highScore).bind(record.unlockedLvl);
      s.bind(record.chosenRocket).bind(record.wheelStatus).bind(record.loginMethod);
      s.bind(record.millisCreated).bind(record.millisActive).bind(record.spinnedWheelSeconds);
      s.bind(record.mail).bind(foldCase(record.mail)).bind(name).bind(foldCase(name));
      s.bind(record.profileImg).bind(record.customImg).bind(record.isPremium);
      s.bind(record.rockets).bind(record.uploadedImg);
      try {
        // RETURNING hands back the new id as a row. The loop after it steps the statement to its
        // end before the commit.
        if (s.step()) record.id = static_cast<int32_t>(s.integer(0));
        while (s.step()) {
        }
        return record;
      } catch (const Statement::Conflict&) {
        // The mail is looked up first inside this transaction, so the nickname is what clashed.
      }
    }
    return std::nullopt;
  }

  void writeProgress(const UserRecord& r) {
    // Leaves mail, nickname, creation time and the custom and uploaded pictures alone, so changes
    // to those fields in the record are not saved here.
    Statement s(db_,
                "UPDATE users SET astro_num = ?, high_score = ?, unlocked_lvl = ?,"
                " chosen_rocket = ?, wheel_status = ?, login_method = ?, millis_active = ?,"
                " spinned_wheel_seconds = ?, profile_img = ?, is_premium = ?, rockets = ?"
                " WHERE id = ?");
    s.bind(r.astroNum).bind(r.highScore).bind(r.unlockedLvl).bind(r.chosenRocket);
    s.bind(r.wheelStatus).bind(r.loginMethod).bind(r.millisActive).bind(r.spinnedWheelSeconds);
    s.bind(r.profileImg).bind(r.isPremium).bind(r.rockets).bind(r.id);
    s.step();
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::string& dataDir) {
  return std::make_unique<SqliteStorage>(dataDir);
}

}  // namespace nimbra::server
