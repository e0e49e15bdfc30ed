// The shared engine: PostgreSQL through libpq. The server keeps no state of its own, so any number
// of server processes can share one database; each holds a small pool of connections.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "storage_common.h"

namespace nimbra::server {
namespace {

// Thrown by Connection::check for a unique-key clash. It is not a StorageError, so
// onLiveConnection lets it pass and `transaction` or setNickname can handle it.
struct Conflict {};

// One query's result; text columns unless the query asked for binary.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  int rows() const { return PQntuples(r_); }
  // Copies by the length libpq reports, so zero bytes inside a binary picture survive.
  std::string text(int row, int column) const {
    return std::string(PQgetvalue(r_, row, column),
                       static_cast<size_t>(PQgetlength(r_, row, column)));
  }
  int64_t integer(int row, int column) const {
    return std::strtoll(PQgetvalue(r_, row, column), nullptr, 10);
  }
  PGresult* get() const { return r_; }
  int64_t affected() const { return std::strtoll(PQcmdTuples(r_), nullptr, 10); }
  // The column numbers follow the order of USER_COLUMNS, so a change there must be matched here.
  UserRecord user(int row) const {
    UserRecord u;
    u.id = static_cast<int32_t>(integer(row, 0));
    u.astroNum = static_cast<int32_t>(integer(row, 1));
    u.highScore = static_cast<int32_t>(integer(row, 2));
    u.unlockedLvl = static_cast<int32_t>(integer(row, 3));
    u.chosenRocket = static_cast<int32_t>(integer(row, 4));
    u.wheelStatus = static_cast<int32_t>(integer(row, 5));
    u.loginMethod = static_cast<int32_t>(integer(row, 6));
    u.millisCreated = integer(row, 7);
    u.millisActive = integer(row, 8);
    u.spinnedWheelSeconds = integer(row, 9);
    u.mail = text(row, 10);
    u.nickname = text(row, 11);
    u.profileImg = text(row, 12);
    u.customImg = text(row, 13);
    u.isPremium = static_cast<int32_t>(integer(row, 14));
    u.rockets = text(row, 15);
    u.uploadedImg = text(row, 16);
    return u;
  }

 private:
  PGresult* r_;
};

// Query parameters, all sent as text except blobs (binary).
class Params {
 public:
  // Calls chain, and their order fixes the numbers: the first value added is $1, the next $2.
  Params& add(int64_t value) { return push(std::to_string(value), 0); }
  Params& add(const std::string& text) { return push(text, 0); }
  Params& addBlob(const std::string& bytes) { return push(bytes, 1); }

  std::vector<std::string> values;
  std::vector<int> formats;

 private:
  Params& push(std::string value, int format) {
    values.push_back(std::move(value));
    formats.push_back(format);
    return *this;
  }
};

std::string withoutTrailingNewlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// What the database said, as the log shows it: severity, SQLSTATE and the message itself. The
// detail lines are left out: they may quote the row a statement was about (mails and all).
// Libpq's own messages (the connection was lost ...) carry no such fields and quote nothing.
std::string describe(const PGresult* r, PGconn* conn) {
  const char* primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  if (!primary) {
    std::string text = r ? PQresultErrorMessage(r) : "";
    if (text.empty() && conn) text = PQerrorMessage(conn);
    return withoutTrailingNewlines(text);
  }
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  std::string text = severity ? severity : "ERROR";
  if (state) text += std::string(" ") + state;
  return text + ": " + primary;
}

// Libpq hands what the database says outside an answer (a warning, the notice that a connection
// is being closed) to a receiver that writes it to standard error; here it goes to the log.
void receiveNotice(void* log, const PGresult* r) {
  if (!log) return;
  // The nonlocalized severity is read because the ordinary one may be translated, which would
  // break the comparisons below. NOTICE, LOG and a missing severity become "info".
  const char* severity = PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED);
  const std::string s = severity ? severity : "";
  const char* level = s == "ERROR" || s == "FATAL" || s == "PANIC" ? "error"
                      : s == "WARNING"                             ? "warning"
                                                                   : "info";
  static_cast<Log*>(log)->message(level, "PostgreSQL says", describe(r, nullptr));
}

// The password of a connection string, or empty. A string libpq cannot read is refused without
// repeating libpq's message, which quotes the part it could not read.
std::string passwordOf(const std::string& url) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    if (error) PQfreemem(error);
    throw StorageError(
        "cannot read the PostgreSQL connection string (a malformed %-escape, an unknown option "
        "or a missing \"=\"); it is not repeated here since it may hold a password");
  }
  std::string password;
  for (const PQconninfoOption* o = options; o->keyword; ++o) {
    if (std::string(o->keyword) == "password" && o->val) password = o->val;
  }
  PQconninfoFree(options);
  return password;
}

// Resumes the search after the asterisks it wrote: with the secret "*", "a*b" becomes "a***b" and
// the search goes on at index 4, where going back to 1 would never end. An empty secret matches
// everywhere, so it returns first.
std::string masked(std::string text, const std::string& secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

// Owns one PGconn and turns a failed statement into an exception. It has no lock of its own:
// PostgresStorage lends it to one thread at a time.
class Connection {
 public:
  Connection(const std::string& url, Log* log) {
    const std::string password = passwordOf(url);
    conn_ = PQconnectdb(url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // PQconnectdb hands back an object even when connecting fails, so it must be finished here
      // too. The message lives inside that object and is copied before PQfinish.
      const std::string why = masked(withoutTrailingNewlines(PQerrorMessage(conn_)), password);
      PQfinish(conn_);
      throw StorageError("cannot connect to PostgreSQL: " + why);
    }
    // Kept by PQreset, so a connection made again reports the same way.
    PQsetNoticeReceiver(conn_, receiveNotice, log);
    try {
      exec("SET client_min_messages = warning");
    } catch (...) {
      PQfinish(conn_);  // the destructor of an object never made does not run
      throw;
    }
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Tells what libpq last noticed, without asking the server; a connection lost while idle still
  // counts as healthy until a statement fails on it.
  bool healthy() const { return PQstatus(conn_) == CONNECTION_OK; }
  // Reconnects with the parameters of the first connection; any open transaction is lost. Failure
  // is not thrown, so it shows only in healthy() afterwards.
  void reset() { PQreset(conn_); }

  // Several statements without parameters (schema changes).
  void script(const char* sql) {
    // PQexec takes several statements in one string, which PQexecParams refuses. It stops at the
    // first failure and returns that error.
    Result result(PQexec(conn_, sql));
    check(result);
  }

  Result exec(const std::string& sql, const Params& params = {}, bool binaryResult = false) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    // The arrays only point into `params`, which must live until the call returns. Text values
    // rely on the closing zero of std::string; the lengths matter for binary ones. With null
    // parameter types the server infers them from the SQL.
    for (const std::string& v : params.values) {
      values.push_back(v.data());
      lengths.push_back(static_cast<int>(v.size()));
    }
    Result result(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), lengths.data(), params.formats.data(),
                               binaryResult ? 1 : 0));
    check(result);
    return result;
  }

 private:
  void check(const Result& result) {
    PGresult* r = result.get();
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::string(state) == "23505") throw Conflict();
    throw StorageError("PostgreSQL: " + describe(r, conn_));
  }
  PGconn* conn_ = nullptr;
};

// Entry v takes the schema from version v to v + 1, and migrate() skips the steps a database
// already has. New steps therefore go at the end, and applied ones stay as they are.
const char* const MIGRATIONS[] = {
    // 1: users, their pictures and the leaderboard's index.
    "CREATE TABLE users ("
    " id INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
    " astro_num INTEGER NOT NULL, high_score INTEGER NOT NULL, unlocked_lvl INTEGER NOT NULL,"
    " chosen_rocket INTEGER NOT NULL, wheel_status INTEGER NOT NULL,"
    " login_method INTEGER NOT NULL, millis_created BIGINT NOT NULL,"
    " millis_active BIGINT NOT NULL, spinned_wheel_seconds BIGINT NOT NULL,"
    " mail TEXT NOT NULL, mail_key TEXT NOT NULL UNIQUE,"
    " nickname TEXT NOT NULL, nickname_key TEXT NOT NULL UNIQUE,"
    " profile_img TEXT NOT NULL, custom_img TEXT NOT NULL, is_premium INTEGER NOT NULL,"
    " rockets TEXT NOT NULL, uploaded_img TEXT NOT NULL);"
    "CREATE INDEX users_best ON users (high_score DESC, id);"
    "CREATE TABLE pictures (name TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
    " content_type TEXT NOT NULL, bytes BYTEA NOT NULL);"
    "CREATE INDEX pictures_user ON pictures (user_id);",
};

// The trailing space matters: callers append WHERE or ORDER BY directly.
const std::string SELECT_USER = std::string("SELECT ") + USER_COLUMNS + " FROM users ";

// Operations hand a body to `reading` or `transaction`, which borrow a connection through
// withConnection. A body may run more than once, so it must have no outside effect that a repeat
// would spoil. It must not call another public operation either: that would wait for a second
// connection, forever on a pool of one.
class PostgresStorage final : public Storage {
 private:
  template <typename F>
  auto withConnection(F&& body) {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock lock(mutex_);
      available_.wait(lock, [&] { return !idle_.empty(); });
      c = std::move(idle_.back());
      idle_.pop_back();
    }
    // The destructor returns the connection after a result or an exception. Reconnecting can be
    // slow, so it happens before the lock is taken. If it fails, the broken connection goes back
    // all the same, and onLiveConnection tries again for the next borrower.
    struct GiveBack {
      PostgresStorage* self;
      std::unique_ptr<Connection>& c;
      ~GiveBack() {
        if (!c->healthy()) c->reset();
        std::lock_guard lock(self->mutex_);
        self->idle_.push_back(std::move(c));
        self->available_.notify_one();
      }
    } giveBack{this, c};
    return body(*c);
  }

  // A pooled connection the database dropped while it sat idle (the database was restarted)
  // shows it only when used: its first statement fails and it turns bad. Nothing was done on it
  // then, so it is connected afresh and `first` runs once more; a database still down fails as
  // before.
  template <typename F>
  static auto onLiveConnection(Connection& c, F&& first) {
    try {
      return first(c);
    } catch (const StorageError&) {
      if (c.healthy()) throw;
      c.reset();
      if (!c.healthy()) throw;
      return first(c);
    }
  }

  // Reads (one statement, no transaction) on a live connection.
  template <typename F>
  auto reading(F&& body) {
    return withConnection([&](Connection& c) { return onLiveConnection(c, body); });
  }

  // Runs `body` in a transaction; a unique-key clash between two servers racing on the same new
  // mail is retried, since the second attempt then finds the first one's record.
  template <typename F>
  auto transaction(F&& body) {
    return withConnection([&](Connection& c) {
      for (int attempt = 0;; ++attempt) {
        // Only BEGIN is tried again on a fresh connection. A connection lost later fails the
        // operation: the earlier statements went with it, and after a lost COMMIT it is unknown
        // whether it took effect.
        onLiveConnection(c, [](Connection& live) { live.exec("BEGIN"); });
        try {
          // A body that returns nullopt or false still ends in COMMIT.
          auto result = body(c);
          c.exec("COMMIT");
          return result;
        } catch (const Conflict&) {
          c.exec("ROLLBACK");
          // Attempts 0 to 3 make four tries. This throw comes from inside a handler, so the catch
          // below does not roll back a second time.
          if (attempt == 3) throw StorageError("PostgreSQL: repeated unique-key conflict");
        } catch (...) {
          // A broken connection has no transaction left to roll back; trying would throw and hide
          // the first error.
          if (c.healthy()) c.exec("ROLLBACK");
          throw;
        }
      }
    });
  }

 public:
  PostgresStorage(const std::string& url, int connections, Log* log) {
    // Makes at least one connection, because withConnection would wait forever on an empty pool.
    // If a later one fails or migrate() throws, those already made are closed with `idle_`.
    for (int i = 0; i < std::max(1, connections); ++i) {
      idle_.push_back(std::make_unique<Connection>(url, log));
    }
    migrate();
  }

  // A known mail returns its record unchanged and the rest of `user` is ignored. Nothing is
  // written to a found record, so no row lock is taken.
  std::optional<UserRecord> registerUser(const NewUser& user) override {
    return transaction([&](Connection& c) -> std::optional<UserRecord> {
      if (auto found = byMail(c, user.mail, false)) return found;
      return insert(c, recordFor(user), user.nicknameCandidates);
    });
  }

  std::optional<UserRecord> signIn(const ProgressUpdate& update, const NewUser& ifNew) override {
    return transaction([&](Connection& c) -> std::optional<UserRecord> {
      // The lock holds the row from reading to writing. Without it, two sign-ins could both read
      // high score 10, and the one bringing 20 could overwrite the 30 just written by the other. A
      // missing row cannot be locked; there the unique mail_key settles the race.
      std::optional<UserRecord> found = byMail(c, update.mail, true);
      if (update.id != 0 && (!found || found->id != update.id)) return std::nullopt;
      if (!found) return insert(c, recordFor(update), ifNew.nicknameCandidates);
      const UserRecord merged = mergeProgress(*found, update);
      writeProgress(c, merged);
      return merged;
    });
  }

  // Sent values replace the stored ones even when lower, unlike in signIn, so no read comes first.
  // A profile image that is empty or "none" keeps the stored one.
  bool updateProgress(const ProgressUpdate& u) override {
    return transaction([&](Connection& c) {
      Params p;
      p.add(u.millisActive).add(u.rockets).add(u.astroNum).add(u.highScore).add(u.unlockedLvl);
      p.add(u.wheelStatus).add(u.spinnedWheelSeconds).add(u.loginMethod).add(u.chosenRocket);
      p.add(u.isPremium).add(u.profileImg).add(u.id).add(foldCase(u.mail));
      return c.exec(
                  "UPDATE users SET millis_active = $1, rockets = $2, astro_num = $3,"
                  " high_score = $4, unlocked_lvl = $5, wheel_status = $6,"
                  " spinned_wheel_seconds = $7, login_method = $8, chosen_rocket = $9,"
                  " is_premium = $10, profile_img = CASE WHEN $11 IN ('', 'none')"
                  " THEN profile_img ELSE $11 END WHERE id = $12 AND mail_key = $13",
                  p)
                 .affected() == 1;
    });
  }

  NicknameResult setNickname(int32_t id, const std::string& nickname) override {
    return transaction([&](Connection& c) {
      // The clash is caught before `transaction` sees it, which would retry with the same name.
      // COMMIT on a failed transaction makes PostgreSQL roll back without an error, so Taken
      // reaches the caller. Going from "nova" to "Nova" is no clash: the row keeps its own key.
      try {
        Params p;
        p.add(nickname).add(foldCase(nickname)).add(id);
        const Result r =
            c.exec("UPDATE users SET nickname = $1, nickname_key = $2 WHERE id = $3", p);
        return r.affected() == 1 ? NicknameResult::Changed : NicknameResult::NoSuchUser;
      } catch (const Conflict&) {
        // The failed statement spoils the transaction; rolling it back is all that is left.
        return NicknameResult::Taken;
      }
    });
  }

  bool storePicture(int32_t id, const std::string& name, const StoredPicture& picture) override {
    return transaction([&](Connection& c) {
      // Locking the user's row makes two uploads of one user take turns, so the second deletes the
      // picture the first stored. Readers see the old picture until COMMIT, and a failure on the
      // way keeps it.
      if (!byId(c, id, true)) return false;
      c.exec("DELETE FROM pictures WHERE user_id = $1", Params().add(id));
      c.exec("INSERT INTO pictures (name, user_id, content_type, bytes) VALUES ($1, $2, $3, $4)",
             Params().add(name).add(id).add(picture.contentType).addBlob(picture.bytes));
      c.exec("UPDATE users SET custom_img = $1, uploaded_img = $1 WHERE id = $2",
             Params().add(name).add(id));
      return true;
    });
  }

  std::optional<std::string> activatePicture(int32_t id) override {
    return transaction([&](Connection& c) -> std::optional<std::string> {
      std::optional<UserRecord> found = byId(c, id, true);
      if (!found) return std::nullopt;
      if (!found->uploadedImg.empty()) {
        c.exec("UPDATE users SET custom_img = uploaded_img WHERE id = $1", Params().add(id));
      }
      return found->uploadedImg;
    });
  }

  bool removePicture(int32_t id) override {
    // `uploaded_img` and the row in `pictures` stay, which is what activatePicture needs.
    // PostgreSQL counts matched rows, so removing twice still returns true.
    return transaction([&](Connection& c) {
      return c.exec("UPDATE users SET custom_img = 'none' WHERE id = $1", Params().add(id))
                 .affected() == 1;
    });
  }

  std::optional<StoredPicture> picture(const std::string& name) override {
    return reading([&](Connection& c) -> std::optional<StoredPicture> {
      // Binary results bring the picture as raw bytes instead of escaped text. The setting covers
      // both columns, but text reads the same in either format.
      const Result r = c.exec("SELECT content_type, bytes FROM pictures WHERE name = $1",
                              Params().add(name), true);
      if (r.rows() == 0) return std::nullopt;
      return StoredPicture{r.text(0, 0), r.text(0, 1)};
    });
  }

  std::vector<UserRecord> bestUsers(int limit) override {
    return reading([&](Connection& c) {
      const Result r =
          c.exec(SELECT_USER + "ORDER BY high_score DESC, id LIMIT $1", Params().add(limit));
      std::vector<UserRecord> users;
      for (int i = 0; i < r.rows(); ++i) users.push_back(r.user(i));
      return users;
    });
  }

  std::optional<UserRecord> user(int32_t id) override {
    return reading([&](Connection& c) { return byId(c, id, false); });
  }

 private:
  // Runs in one transaction, so a step and its version row appear together or not at all. A new
  // database reads version 0, runs MIGRATIONS[0] and records 1; the next start reads 1 and runs
  // nothing.
  void migrate() {
    withConnection([&](Connection& c) {
      c.exec("BEGIN");
      try {
        // Servers starting together take turns.
        c.exec("SELECT pg_advisory_xact_lock(7202612)");
        c.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const Result r = c.exec("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        const int64_t version = r.integer(0, 0);
        const int64_t known = static_cast<int64_t>(std::size(MIGRATIONS));
        if (version > known) throw StorageError("database schema is newer than this server");
        for (int64_t v = version; v < known; ++v) {
          c.script(MIGRATIONS[v]);
          c.exec("INSERT INTO schema_version (version) VALUES ($1)", Params().add(v + 1));
        }
        c.exec("COMMIT");
      } catch (...) {
        if (c.healthy()) c.exec("ROLLBACK");
        throw;
      }
      return 0;
    });
  }

  // Folds the mail as `insert` does; `mail_key` is unique, so at most one row comes back. With
  // `lock`, it stays locked until the transaction ends.
  std::optional<UserRecord> byMail(Connection& c, const std::string& mail, bool lock) {
    const Result r = c.exec(SELECT_USER + "WHERE mail_key = $1" + (lock ? " FOR UPDATE" : ""),
                            Params().add(foldCase(mail)));
    if (r.rows() == 0) return std::nullopt;
    return r.user(0);
  }

  std::optional<UserRecord> byId(Connection& c, int32_t id, bool lock) {
    const Result r =
        c.exec(SELECT_USER + "WHERE id = $1" + (lock ? " FOR UPDATE" : ""), Params().add(id));
    if (r.rows() == 0) return std::nullopt;
    return r.user(0);
  }

  // Inserts with the first free name: if "nova" is held, {"Nova", "Nova7"} stores "Nova7" under
  // the key "nova7". Looking first matters because a failed INSERT would spoil the transaction. An
  // empty list gives nullopt.
  std::optional<UserRecord> insert(Connection& c, UserRecord record,
                                   const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const Result taken =
          c.exec("SELECT 1 FROM users WHERE nickname_key = $1", Params().add(foldCase(name)));
      if (taken.rows() > 0) continue;
      record.nickname = name;
      Params p;
      p.add(record.astroNum).add(record.highScore).add(record.unlockedLvl);
      p.add(record.chosenRocket).add(record.wheelStatus).add(record.loginMethod);
      p.add(record.millisCreated).add(record.millisActive).add(record.spinnedWheelSeconds);
      p.add(record.mail).add(foldCase(record.mail)).add(name).add(foldCase(name));
      p.add(record.profileImg).add(record.customImg).add(record.isPremium);
      p.add(record.rockets).add(record.uploadedImg);
      // A clash here (another server took the name or the mail just now) retries the whole
      // transaction.
      const Result r = c.exec(
          "INSERT INTO users (astro_num, high_score, unlocked_lvl, chosen_rocket, wheel_status,"
          " login_method, millis_created, millis_active, spinned_wheel_seconds, mail, mail_key,"
          " nickname, nickname_key, profile_img, custom_img, is_premium, rockets, uploaded_img)"
          " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17,"
          " $18) RETURNING id",
          p);
      record.id = static_cast<int32_t>(r.integer(0, 0));
      return record;
    }
    return std::nullopt;
  }

  // Leaves out what a merge does not change: mail, nickname, creation time and the uploaded
  // picture's columns.
  void writeProgress(Connection& c, const UserRecord& r) {
    Params p;
    p.add(r.astroNum).add(r.highScore).add(r.unlockedLvl).add(r.chosenRocket);
    p.add(r.wheelStatus).add(r.loginMethod).add(r.millisActive).add(r.spinnedWheelSeconds);
    p.add(r.profileImg).add(r.isPremium).add(r.rockets).add(r.id);
    c.exec(
        "UPDATE users SET astro_num = $1, high_score = $2, unlocked_lvl = $3,"
        " chosen_rocket = $4, wheel_status = $5, login_method = $6, millis_active = $7,"
        " spinned_wheel_seconds = $8, profile_img = $9, is_premium = $10, rockets = $11"
        " WHERE id = $12",
        p);
  }

  // Guards `idle_` and is not held while a statement runs, so queries on different connections
  // proceed side by side.
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

// Connects the whole pool and migrates before returning, so an unreachable database shows up here
// as StorageError.
std::unique_ptr<Storage> openPostgresStorage(const std::string& url, int connections, Log* log) {
  return std::make_unique<PostgresStorage>(url, connections, log);
}

}  // namespace nimbra::server
