#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/log.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "nimbra-prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path storeFile() const { return dir_ / "prefs.sqlite"; }

  fs::path dir_;
};

// Collects every log line while alive.
class LogCapture {
 public:
  LogCapture() {
    previous_ = setLogSink([this](LogLevel level, std::string_view text) {
      lines_.push_back({level, std::string(text)});
    });
  }
  ~LogCapture() { setLogSink(std::move(previous_)); }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& [level, text] : lines_)
      if (level == LogLevel::Error) out.push_back(text);
    return out;
  }

 private:
  LogSink previous_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// "prefs.sqlite.damaged-<unix seconds>", as the player would find it in the data folder.
bool isDamagedName(const std::string& name) {
  const std::string prefix = "prefs.sqlite.damaged-";
  if (name.rfind(prefix, 0) != 0) return false;
  const std::string seconds = name.substr(prefix.size());
  return seconds.size() >= 10 && seconds.find_first_not_of("0123456789") == std::string::npos &&
         std::abs(std::stoll(seconds) - static_cast<long long>(std::time(nullptr))) < 60;
}

std::string garbage(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// The entries every round-trip check stores: each kind at its awkward values, and keys that would
// break a store that pasted them into SQL.
const std::map<std::string, PrefValue>& sampleEntries() {
  static const std::map<std::string, PrefValue> entries = {
      {"zero", std::int64_t{0}},
      {"minInt", std::int64_t{std::numeric_limits<std::int32_t>::min()}},
      {"maxInt", std::int64_t{std::numeric_limits<std::int32_t>::max()}},
      {"tenth", 0.1},
      {"wholeReal", 3.0},  // must stay a real, not become the integer 3
      {"tiny", -1e-300},
      {"infinite", std::numeric_limits<double>::infinity()},
      {"emptyText", std::string()},
      {"digitsText", std::string("123")},  // must stay text
      {"unicode", std::string("Ђ ω ü \xF0\x9F\x9A\x80")},
      {"withNul", std::string("a\0b", 3)},
      {"longText", std::string(200000, 'x')},
      {"'); DROP TABLE prefs; --", std::string("quoted key")},
      {"ключ", std::int64_t{-7}},
      {"", std::int64_t{42}},
  };
  return entries;
}

void storeAll(Prefs& prefs, const std::map<std::string, PrefValue>& entries) {
  for (const auto& [key, value] : entries) {
    bool ok = false;
    if (auto* i = std::get_if<std::int64_t>(&value)) ok = prefs.setInt(key, std::int32_t(*i));
    if (auto* d = std::get_if<double>(&value)) ok = prefs.setFloat(key, *d);
    if (auto* s = std::get_if<std::string>(&value)) ok = prefs.setString(key, *s);
    EXPECT_TRUE(ok) << key;
  }
}

void expectAll(const Prefs& prefs, const std::map<std::string, PrefValue>& entries) {
  EXPECT_EQ(prefs.all(), entries);
  for (const auto& [key, value] : entries) {
    EXPECT_TRUE(prefs.hasKey(key)) << key;
    if (auto* i = std::get_if<std::int64_t>(&value)) {
      EXPECT_EQ(prefs.getInt(key, 5), *i) << key;
    } else if (auto* d = std::get_if<double>(&value)) {
      EXPECT_EQ(prefs.getFloat(key, 5.5), *d) << key;
    } else {
      EXPECT_EQ(prefs.getString(key, "?"), std::get<std::string>(value)) << key;
    }
  }
}

TEST_F(PrefsTest, KindsRoundTripAndSurviveReopen) {
  {
    Prefs prefs(dir_ / "nested" / "folder");
    EXPECT_EQ(prefs.path(), dir_ / "nested" / "folder" / "prefs.sqlite");
    storeAll(prefs, sampleEntries());
    expectAll(prefs, sampleEntries());
  }
  Prefs reopened(dir_ / "nested" / "folder");
  EXPECT_FALSE(reopened.movedAside());
  expectAll(reopened, sampleEntries());
}

TEST_F(PrefsTest, InMemoryStoresAreSeparateAndLeaveNoFile) {
  auto a = Prefs::inMemory();
  auto b = Prefs::inMemory();
  EXPECT_TRUE(a->path().empty());
  storeAll(*a, sampleEntries());
  expectAll(*a, sampleEntries());
  EXPECT_TRUE(b->all().empty());
  EXPECT_FALSE(b->hasKey("zero"));
}

TEST_F(PrefsTest, MissingOrOtherKindReadsTheDefault) {
  Prefs prefs(dir_);
  ASSERT_TRUE(prefs.setInt("int", 9));
  ASSERT_TRUE(prefs.setFloat("real", 2.5));
  ASSERT_TRUE(prefs.setString("text", "7"));
  for (const char* key : {"missing", "int", "real", "text"}) {
    const std::string k = key;
    SCOPED_TRACE(k);
    EXPECT_EQ(prefs.getInt(k, -1), k == "int" ? 9 : -1);
    EXPECT_EQ(prefs.getFloat(k, -1.5), k == "real" ? 2.5 : -1.5);
    EXPECT_EQ(prefs.getString(k, "dflt"), k == "text" ? "7" : "dflt");
  }
  // Storing another kind under a key replaces the kind, too.
  ASSERT_TRUE(prefs.setString("int", "now text"));
  EXPECT_EQ(prefs.getInt("int", -1), -1);
  EXPECT_EQ(prefs.getString("int"), "now text");
}

TEST_F(PrefsTest, DeleteAndHasKeyAreDurable) {
  {
    Prefs prefs(dir_);
    storeAll(prefs, {{"a", std::int64_t{1}}, {"b", 2.0}, {"c", std::string("3")}});
    EXPECT_TRUE(prefs.deleteKey("b"));
    EXPECT_TRUE(prefs.deleteKey("never there"));
    EXPECT_FALSE(prefs.hasKey("b"));
    EXPECT_EQ(prefs.getFloat("b", 8.0), 8.0);
    EXPECT_TRUE(prefs.hasKey("a"));
  }
  {
    Prefs prefs(dir_);
    EXPECT_EQ(prefs.all(),
              (std::map<std::string, PrefValue>{{"a", std::int64_t{1}}, {"c", std::string("3")}}));
    EXPECT_TRUE(prefs.deleteAll());
    EXPECT_TRUE(prefs.all().empty());
  }
  Prefs prefs(dir_);
  EXPECT_TRUE(prefs.all().empty());
  EXPECT_FALSE(prefs.hasKey("a"));
}

// Builds a real store with enough entries to span many pages and returns its bytes.
std::string realStoreBytes(const fs::path& dir) {
  {
    Prefs prefs(dir);
    for (int i = 0; i < 300; ++i) prefs.setString("key" + std::to_string(i), std::string(200, 'v'));
  }
  return readBytes(dir / "prefs.sqlite");
}

void makeForeignDatabase(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(PrefsTest, UnreadableStoreIsMovedAsideAndReplaced) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& dir);
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const fs::path& d) { writeBytes(d / "prefs.sqlite", garbage(8192, 1)); }},
      {"garbage with side files",
       [](const fs::path& d) {
         writeBytes(d / "prefs.sqlite", garbage(5000, 2));
         writeBytes(d / "prefs.sqlite-wal", garbage(3000, 3));
         writeBytes(d / "prefs.sqlite-shm", garbage(32768, 4));
       }},
      {"store cut inside its header",
       [](const fs::path& d) { writeBytes(d / "prefs.sqlite", realStoreBytes(d).substr(0, 60)); }},
      {"store cut after its first page",
       [](const fs::path& d) {
         writeBytes(d / "prefs.sqlite", realStoreBytes(d).substr(0, 4096));
       }},
      {"store cut halfway",
       [](const fs::path& d) {
         const std::string bytes = realStoreBytes(d);
         ASSERT_GT(bytes.size(), 16384u);
         writeBytes(d / "prefs.sqlite", bytes.substr(0, bytes.size() / 2));
       }},
      {"store with a damaged page",
       [](const fs::path& d) {
         std::string bytes = realStoreBytes(d);
         bytes.replace(4096 * 2, 4096, garbage(4096, 5));
         writeBytes(d / "prefs.sqlite", bytes);
       }},
      {"store with keys out of order",
       [](const fs::path& d) {
         std::string bytes = realStoreBytes(d);
         bytes[bytes.find("key150") + 2] = 'z';
         writeBytes(d / "prefs.sqlite", bytes);
       }},
      {"prefs table of another layout",
       [](const fs::path& d) {
         makeForeignDatabase(d / "prefs.sqlite",
                             "CREATE TABLE prefs (key INTEGER, value TEXT, extra);"
                             "INSERT INTO prefs VALUES (1, 'x', 2);");
       }},
      {"another program's database",
       [](const fs::path& d) {
         makeForeignDatabase(d / "prefs.sqlite",
                             "CREATE TABLE songs (title TEXT);"
                             "INSERT INTO songs VALUES ('kept');");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(dir_);
    std::map<std::string, std::string> before;
    for (const char* suffix : {"", "-wal", "-shm"})
      if (fs::exists(storeFile().string() + suffix))
        before[suffix] = readBytes(storeFile().string() + suffix);

    LogCapture log;
    Prefs prefs(dir_);
    ASSERT_TRUE(prefs.movedAside());
    const fs::path aside = *prefs.movedAside();
    EXPECT_EQ(aside.parent_path(), dir_);
    EXPECT_TRUE(isDamagedName(aside.filename().string())) << aside;
    for (const auto& [suffix, bytes] : before)
      EXPECT_TRUE(readBytes(aside.string() + suffix) == bytes) << "changed: " << aside << suffix;

    const auto errors = log.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(storeFile().string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(aside.string()), std::string::npos) << errors[0];

    EXPECT_TRUE(prefs.all().empty());
    EXPECT_TRUE(prefs.setInt("fresh", 1));
    EXPECT_EQ(prefs.getInt("fresh"), 1);
  }
}

TEST_F(PrefsTest, SoundStoresAreNotMovedAside) {
  // An empty file is what a crash just after creating the store leaves: it is a valid, empty store.
  writeBytes(storeFile(), "");
  {
    LogCapture log;
    Prefs prefs(dir_);
    EXPECT_FALSE(prefs.movedAside());
    EXPECT_TRUE(log.errors().empty());
    ASSERT_TRUE(prefs.setString("k", "v"));
  }
  Prefs prefs(dir_);
  EXPECT_FALSE(prefs.movedAside());
  EXPECT_EQ(prefs.getString("k"), "v");
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
}

TEST_F(PrefsTest, DamagedFilesSetAsideInTheSameSecondAreAllKept) {
  std::vector<fs::path> moved;
  for (unsigned i = 0; i < 3; ++i) {
    writeBytes(storeFile(), garbage(4096, 10 + i));
    LogCapture log;
    Prefs prefs(dir_);
    ASSERT_TRUE(prefs.movedAside());
    moved.push_back(*prefs.movedAside());
  }
  for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(readBytes(moved[i]) == garbage(4096, 10 + i)) << i;
}

TEST_F(PrefsTest, StoreThatCannotBeMadeThrows) {
  writeBytes(dir_ / "file", "not a folder");
  try {
    Prefs prefs(dir_ / "file" / "data");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find((dir_ / "file" / "data").string()), std::string::npos)
        << e.what();
  }
}

// Lowers the process's file-size limit, which makes every write past it fail as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_;
};

// The size of the largest file in `dir`: a file-size limit at it lets nothing grow.
std::uintmax_t largestFile(const fs::path& dir) {
  std::uintmax_t largest = 0;
  for (const auto& e : fs::directory_iterator(dir))
    largest = std::max(largest, fs::file_size(e.path()));
  return largest;
}

TEST_F(PrefsTest, WritesTheDiskRefusesLiveInMemoryAndReachItOnceItTakesWritesAgain) {
  {
    Prefs prefs(dir_);
    ASSERT_TRUE(prefs.setString("big", "old"));
    ASSERT_TRUE(prefs.setFloat("volume", 0.5));
    EXPECT_FALSE(prefs.takeWriteFailureNotice()) << "nothing has failed yet";
    LogCapture log;
    {
      FileSizeLimit limit(largestFile(dir_) + 8192);
      EXPECT_FALSE(prefs.setString("big", std::string(1 << 20, 'n')));
      EXPECT_EQ(log.errors().size(), 1u);
      // The run goes on with what the player did, and hears of the trouble once.
      EXPECT_EQ(prefs.getString("big"), std::string(1 << 20, 'n'));
      EXPECT_TRUE(prefs.hasUnsaved());
      EXPECT_TRUE(prefs.takeWriteFailureNotice());
      EXPECT_FALSE(prefs.takeWriteFailureNotice());
      // On the disk the old value is still whole: the refused write left nothing half done.
      EXPECT_EQ(Prefs(dir_).getString("big"), "old");
      EXPECT_FALSE(prefs.setString("big2", std::string(1 << 20, 'o')));
      EXPECT_FALSE(prefs.takeWriteFailureNotice()) << "the same trouble is not news twice";
      EXPECT_EQ(prefs.all().at("big2"), PrefValue(std::string(1 << 20, 'o')));
    }
    // SQLite cannot keep a NaN; it is refused and the old value stays, in memory too.
    EXPECT_FALSE(prefs.setFloat("volume", std::nan("")));
    EXPECT_EQ(prefs.getFloat("volume"), 0.5);
    // The next write that reaches the disk brings the kept ones along.
    EXPECT_TRUE(prefs.setString("after", "works again"));
    EXPECT_FALSE(prefs.hasUnsaved());
    {
      FileSizeLimit limit(largestFile(dir_));
      EXPECT_FALSE(prefs.setString("big", std::string(2 << 20, 'm')));
      EXPECT_FALSE(prefs.takeWriteFailureNotice()) << "told once a run, however it flickers";
    }
    EXPECT_TRUE(prefs.setString("big", "last"));
  }
  Prefs prefs(dir_);
  EXPECT_FALSE(prefs.movedAside());
  EXPECT_EQ(prefs.getString("big"), "last");
  EXPECT_EQ(prefs.getString("after"), "works again");
  EXPECT_EQ(prefs.getString("big2"), std::string(1 << 20, 'o'));
  EXPECT_EQ(prefs.getFloat("volume"), 0.5);
}

TEST_F(PrefsTest, AFolderThatCannotTakeAStoreGivesOneInMemoryThatSaysSo) {
  writeBytes(dir_ / "file", "not a folder");
  struct Case {
    const char* what;
    fs::path dataDir;
    rlim_t fileSizeLimit;
  };
  const Case cases[] = {
      {"the folder cannot be made", dir_ / "file" / "data", RLIM_INFINITY},
      {"the disk is full", dir_ / "fresh", 0},
  };
  for (const Case& c : cases) {
    std::string why;
    std::unique_ptr<Prefs> prefs;
    {
      std::optional<FileSizeLimit> limit;
      if (c.fileSizeLimit != RLIM_INFINITY) limit.emplace(c.fileSizeLimit);
      LogCapture log;
      prefs = Prefs::openOrKeepInMemory(c.dataDir, &why);
      EXPECT_EQ(log.errors().size(), 1u) << c.what;
    }
    ASSERT_TRUE(prefs) << c.what;
    EXPECT_FALSE(prefs->durable()) << c.what;
    EXPECT_NE(why.find(c.dataDir.string()), std::string::npos) << c.what << ": " << why;
    EXPECT_TRUE(prefs->takeWriteFailureNotice()) << c.what;
    EXPECT_FALSE(prefs->takeWriteFailureNotice()) << c.what;
    prefs->setInt("autoLoadLvl", 4);
    EXPECT_EQ(prefs->getInt("autoLoadLvl"), 4) << c.what;
    EXPECT_FALSE(prefs->takeWriteFailureNotice()) << c.what;
  }
  // A folder that works gives the real store, with nothing to tell.
  auto prefs = Prefs::openOrKeepInMemory(dir_ / "fine");
  EXPECT_TRUE(prefs->durable());
  EXPECT_FALSE(prefs->takeWriteFailureNotice());
  EXPECT_TRUE(fs::exists(dir_ / "fine" / "prefs.sqlite"));
}

// Marks a file immutable while alive: then not even root may write it (the file system must
// support the flag and the process may lack the right to set it; `ok` says whether it took).
class ImmutableFile {
 public:
  explicit ImmutableFile(const fs::path& file) : file_(file) {
    ok = std::system(("chattr +i '" + file_.string() + "' 2>/dev/null").c_str()) == 0;
  }
  ~ImmutableFile() {
    if (ok && std::system(("chattr -i '" + file_.string() + "'").c_str()) != 0)
      ADD_FAILURE() << "could not make " << file_ << " writable again";
  }
  bool ok = false;

 private:
  fs::path file_;
};

TEST_F(PrefsTest, AStoreThatCanOnlyBeReadIsReadAndItsWritesLiveInMemory) {
  // A store of an older kind (not yet in WAL mode) that this run may not change.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storeFile().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) "
                         "WITHOUT ROWID; INSERT INTO prefs VALUES ('astronauts', 42)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ImmutableFile readOnly(storeFile());
  if (!readOnly.ok) GTEST_SKIP() << "files cannot be made immutable here";

  std::string why;
  auto prefs = Prefs::openOrKeepInMemory(dir_, &why);
  EXPECT_NE(why.find("readonly"), std::string::npos) << why;
  EXPECT_FALSE(prefs->durable());
  EXPECT_TRUE(prefs->takeWriteFailureNotice());
  EXPECT_EQ(prefs->getInt("astronauts"), 42) << "what the player has is still read";
  EXPECT_FALSE(prefs->setInt("astronauts", 43));
  EXPECT_EQ(prefs->getInt("astronauts"), 43);
  EXPECT_FALSE(prefs->takeWriteFailureNotice()) << "told once";
}

TEST_F(PrefsTest, KindsAreToldAndCopiesKeepAnyKindBlobsIncluded) {
  {
    Prefs prefs(dir_);
    ASSERT_TRUE(prefs.setString("text", "t"));
  }
  // A value the game never writes, put there by another program.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storeFile().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "INSERT INTO prefs VALUES ('blob', x'00ff10')", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  Prefs prefs(dir_);
  ASSERT_TRUE(prefs.setInt("int", 3));
  ASSERT_TRUE(prefs.setFloat("real", 0.5));
  EXPECT_EQ(prefs.kindOf("int"), Prefs::Kind::Int);
  EXPECT_EQ(prefs.kindOf("real"), Prefs::Kind::Float);
  EXPECT_EQ(prefs.kindOf("text"), Prefs::Kind::Text);
  EXPECT_EQ(prefs.kindOf("blob"), Prefs::Kind::Other);
  EXPECT_EQ(prefs.kindOf("none"), Prefs::Kind::Missing);
  for (const char* key : {"int", "real", "text", "blob"}) {
    EXPECT_TRUE(prefs.copyKey(key, std::string(key) + "_kept")) << key;
    EXPECT_EQ(prefs.kindOf(std::string(key) + "_kept"), prefs.kindOf(key)) << key;
  }
  EXPECT_EQ(prefs.getFloat("real_kept"), 0.5);
  LogCapture log;
  EXPECT_FALSE(prefs.copyKey("none", "none_kept"));
  EXPECT_EQ(log.errors().size(), 1u);
  EXPECT_FALSE(prefs.hasKey("none_kept"));
}

// The text stored beside counter n: long enough to span several pages, so a half-written value
// could not pass for a whole one.
std::string counterText(std::int32_t n) {
  std::string text;
  const std::string piece = std::to_string(n) + ";";
  while (text.size() < 16000) text += piece;
  return text;
}

// The counter a stored text spells, or nothing when the text is not a whole counterText (an unset
// text spells 0).
std::optional<std::int32_t> counterOfText(const std::string& text) {
  if (text.empty()) return 0;
  const std::size_t end = text.find(';');
  if (end == std::string::npos || end == 0 || end > 10) return std::nullopt;
  const std::int32_t n = std::atoi(text.substr(0, end).c_str());
  if (n <= 0 || text != counterText(n)) return std::nullopt;
  return n;
}

// Runs in the forked child: counts up from the stored counter until killed, reporting each value
// once both of its sets have returned. Touches nothing but the store and the pipe.
[[noreturn]] void countUntilKilled(const fs::path& dir, int reportFd) {
  try {
    Prefs prefs(dir);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (std::int32_t n = prefs.getInt("counter") + 1;; ++n) {
      if (!prefs.setInt("counter", n) || !prefs.setString("text", counterText(n))) _exit(2);
      if (write(reportFd, &n, sizeof n) != sizeof n) _exit(3);
      if (std::chrono::steady_clock::now() > deadline) _exit(4);
    }
  } catch (...) {
    _exit(5);
  }
}

TEST_F(PrefsTest, NothingTornWhenKilledMidWrite) {
  constexpr int KILLS = 1000;
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> randomDelayUs(0, 8000);
  std::uniform_int_distribution<int> shortDelayUs(0, 2000);
  std::uniform_int_distribution<int> wantedReports(1, 2);
  std::int32_t durable = 0;      // the counter the store held when last checked
  std::int32_t durableText = 0;  // and the counter its text spelled
  int roundsWithReports = 0;
  for (int round = 0; round < KILLS; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      countUntilKilled(dir_, fds[1]);
    }
    close(fds[1]);

    std::int32_t reported = durable;
    int reportsThisRound = 0;
    bool pipeOk = true;
    // Takes one report if one arrives within `timeoutMs`; false once the child is gone.
    auto takeReport = [&](int timeoutMs) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return false;
      std::int32_t n = 0;
      if (read(fds[0], &n, sizeof n) != sizeof n) return false;
      pipeOk = pipeOk && n == reported + 1;
      reported = n;
      ++reportsThisRound;
      return true;
    };
    if (round % 2 == 0) {
      // Anywhere, opening and recovery included.
      usleep(static_cast<useconds_t>(randomDelayUs(rng)));
    } else {
      // Just after a set returned, while the next one is being written: most of a set is spent
      // waiting for the disk, and this is where a torn write would happen.
      for (int want = wantedReports(rng); reportsThisRound < want && takeReport(5000);) {
      }
      usleep(static_cast<useconds_t>(shortDelayUs(rng)));
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "child ended on its own, status " << status;
    while (takeReport(0)) {
    }
    close(fds[0]);
    ASSERT_TRUE(pipeOk) << "round " << round << ": reports out of order";
    roundsWithReports += reportsThisRound > 0;

    // The counter is set before its text, so a kill between the two leaves the new counter beside
    // the previous text; anything else means a reported set was lost or a value was torn.
    Prefs prefs(dir_);
    ASSERT_FALSE(prefs.movedAside()) << "round " << round;
    const std::int32_t counter = prefs.getInt("counter");
    ASSERT_TRUE(counter == reported || counter == reported + 1)
        << "round " << round << ": counter " << counter << ", last reported " << reported;
    const std::string text = prefs.getString("text");
    const std::optional<std::int32_t> textNumber = counterOfText(text);
    ASSERT_TRUE(textNumber) << "round " << round << ": torn text starting " << text.substr(0, 40)
                            << " (" << text.size() << " bytes)";
    // The text the store held just before the counter's last set: the last reported one, or
    // whatever was there when this child reported nothing.
    const std::int32_t textBefore = reported > durable ? reported : durableText;
    if (counter == reported + 1) {
      EXPECT_TRUE(*textNumber == counter || *textNumber == textBefore)
          << "round " << round << ": counter " << counter << ", text of " << *textNumber;
    } else {
      EXPECT_EQ(*textNumber, textBefore) << "round " << round << ": counter " << counter;
    }
    durable = counter;
    durableText = *textNumber;
  }
  // Without enough kills landing in the middle of real writes this test would prove nothing.
  EXPECT_GE(roundsWithReports, KILLS / 2);
  EXPECT_GT(durable, KILLS / 2);
}

}  // namespace
}  // namespace eng
