// The server's storage: one small interface, two engines (SQLite embedded, PostgreSQL shared by
// any number of server processes). Every operation is one transaction and safe to call from any
// request thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server_log.h"

namespace nimbra::server {

// One player as the server keeps it. `uploadedImg` is the last picture the player uploaded (kept
// so that "activate" can bring it back); `customImg` is the one shown ("none" when removed).
struct UserRecord {
  int32_t id = 0;
  int32_t astroNum = 0;
  int32_t highScore = 0;
  int32_t unlockedLvl = 4;
  int32_t chosenRocket = 0;
  int32_t wheelStatus = 0;
  int32_t loginMethod = -1;
  int64_t millisCreated = 0;
  int64_t millisActive = 0;
  int64_t spinnedWheelSeconds = 0;
  std::string mail;
  std::string nickname;
  std::string profileImg;
  std::string customImg;
  int32_t isPremium = 0;
  std::string rockets = "1_0";
  std::string uploadedImg;
};

// The progress a client sends with "loginUserSet.php" (the server keeps its own nickname).
struct ProgressUpdate {
  int32_t id = 0;
  std::string mail;
  int64_t millisActive = 0;
  std::string rockets;
  int32_t astroNum = 0;
  int32_t highScore = 0;
  int32_t unlockedLvl = 4;
  int32_t wheelStatus = 0;
  int64_t spinnedWheelSeconds = 0;
  int32_t loginMethod = -1;
  int32_t chosenRocket = 0;
  int32_t isPremium = 0;
  std::string profileImg;
};

struct NewUser {
  int32_t loginMethod = -1;
  std::string mail;
  std::vector<std::string> nicknameCandidates;  // tried in order until one is free
  int64_t millisCreated = 0;
  std::string rockets;
  int32_t isPremium = 0;
  std::string profileImg;
};

struct StoredPicture {
  std::string contentType;
  std::string bytes;
};

enum class NicknameResult { Changed, Taken, NoSuchUser };

// A storage engine failed (database unreachable, disk full ...): the request gets HTTP 500.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // The record with this mail (compared without case), created from `user` when there is none.
  // Fails (nullopt) only when every nickname candidate is taken.
  virtual std::optional<UserRecord> registerUser(const NewUser& user) = 0;
  // Sign-in keeping progress: with an id, the record whose id and mail both match; with id 0, the
  // record of that mail. The stored progress and the sent progress are merged (the better of the
  // two is kept). A mail never seen before with id 0 makes a new record; nullopt when id and mail
  // do not belong together.
  virtual std::optional<UserRecord> signIn(const ProgressUpdate& update, const NewUser& ifNew) = 0;
  // Silent update and sign-out: overwrites the progress of the record whose id and mail both
  // match. False when there is none.
  virtual bool updateProgress(const ProgressUpdate& update) = 0;
  virtual NicknameResult setNickname(int32_t id, const std::string& nickname) = 0;
  // Stores a checked picture under `name` and shows it; the previous upload of the user goes.
  virtual bool storePicture(int32_t id, const std::string& name, const StoredPicture& picture) = 0;
  // Shows the last uploaded picture again: its name, or empty text when the user has none.
  virtual std::optional<std::string> activatePicture(int32_t id) = 0;
  virtual bool removePicture(int32_t id) = 0;
  virtual std::optional<StoredPicture> picture(const std::string& name) = 0;
  // The best users: highest high score first, the older record first on a tie.
  virtual std::vector<UserRecord> bestUsers(int limit) = 0;
  virtual std::optional<UserRecord> user(int32_t id) = 0;
};

// `dataDir` holds the SQLite database; `postgresUrl` (a libpq connection string) selects the
// shared PostgreSQL instead. Both create and migrate their schema on first use. What PostgreSQL
// says besides the answers (warnings, the notice that it is closing a connection) goes to `log`
// (dropped when null); the connection string is never repeated in an error, as it may hold a
// password.
std::unique_ptr<Storage> openSqliteStorage(const std::string& dataDir);
std::unique_ptr<Storage> openPostgresStorage(const std::string& url, int connections, Log* log);

// Merge rules of a sign-in that keeps progress: counters take the larger value, rocket flags are
// joined, the wheel follows the later spin.
UserRecord mergeProgress(UserRecord stored, const ProgressUpdate& sent);
// Lower-case ASCII: the key under which nicknames and mails are unique.
std::string foldCase(const std::string& text);

}  // namespace nimbra::server
