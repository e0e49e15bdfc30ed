// The real program when its surroundings fail: a data folder that cannot keep the store, assets
// that are missing or damaged, pictures asked for where they cannot be written.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;

struct WorkDir {
  fs::path path;
  WorkDir() {
    std::string pattern = (fs::temp_directory_path() / "nimbra_faults_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The driver's answers among the lines (log lines, when they are mixed in, start otherwise).
std::vector<Json> answers(const ProgramRun& run) {
  std::vector<Json> out;
  for (const std::string& line : run.lines)
    if (!line.empty() && line.front() == '{') out.push_back(Json::parse(line));
  return out;
}

bool isCharacterDevice(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(ProgramFaults, AStoreThatCannotBeWrittenIsToldInTheGameAndPlayGoesOnFromMemory) {
  WorkDir work;
  std::ofstream(work.path / "file") << "a file where the data folder's parent should be";
  struct Case {
    const char* what;
    fs::path dataDir;
    ProgramRunOptions run;
  };
  // Both fail for root too: no folder can be made under a file, and with the file-size limit
  // at 0 the kernel refuses every write to a file (the log then comes with the answers).
  const Case cases[] = {
      {"a folder that cannot be made", work.path / "file" / "data", {}},
      {"a full disk", work.path / "fresh", {"trap '' XFSZ; ulimit -f 0;", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun r = runProgram("--headless --script - --data-dir '" + c.dataDir.string() + "'",
                              "step 60\nstate\nstep 30\nback\nstep 2\nstate\n"
                              "back\nstep 2\nstate\n"
                              "touch begin 540 700\nstep 5\ntouch move 300 700\nstep 20\n"
                              "touch end\nstate\nprefs\n",
                              work.path, c.run);
    EXPECT_EQ(r.exitCode, 0) << readFile(work.path / "stderr.txt");
    const std::vector<Json> a = answers(r);
    ASSERT_EQ(a.size(), 16u) << readFile(work.path / "stderr.txt");
    // The first start goes on into the first level, and the player is told once, over the
    // sign-in question; the level waits under both.
    EXPECT_EQ(a[1]["scenes"], Json::array({0, 3, 4}));
    EXPECT_EQ(a[1]["currentLevel"], 4);
    EXPECT_EQ(a[1]["errorDialog"], "Your progress could not be saved");
    EXPECT_EQ(a[1]["localIdentityDialog"], true);
    EXPECT_EQ(a[1]["runGame"], false);
    // The back key answers the dialog on top first: the message, then the question.
    EXPECT_EQ(a[5]["errorDialog"], nullptr);
    EXPECT_EQ(a[5]["localIdentityDialog"], true);
    EXPECT_EQ(a[5]["runGame"], false);
    EXPECT_EQ(a[8]["localIdentityDialog"], false);
    EXPECT_EQ(a[8]["user"]["askToLogin"], 1) << "progress lives in memory";
    // Still playable: the level runs and nothing else pops up.
    EXPECT_EQ(a[14]["runGame"], true);
    EXPECT_EQ(a[14]["scenes"], Json::array({0, 3, 4}));
    EXPECT_EQ(a[14]["errorDialog"], nullptr);
    EXPECT_EQ(a[15]["prefs"]["autoLoadLvl"], 0);
  }
  EXPECT_TRUE(fs::is_regular_file(work.path / "file"));
}

TEST(ProgramFaults, MissingOrDamagedAssetsStopWithOneMessageSayingWhatAndHow) {
  WorkDir work;
  const fs::path built = NIMBRA_BINARY_DIR "/assets";
  auto copyOfAssets = [&](const std::string& name) {
    const fs::path to = work.path / name;
    fs::copy(built, to, fs::copy_options::recursive);
    return to;
  };
  const fs::path noManifest = copyOfAssets("no_manifest");
  fs::remove(noManifest / "art" / "art.json");
  const fs::path noPicture = copyOfAssets("no_picture");
  fs::remove(noPicture / "art" / "rocket_03.png");
  const fs::path cutSound = copyOfAssets("cut_sound");
  fs::resize_file(cutSound / "sounds" / "ice.wav", 100);

  struct Case {
    fs::path assets;
    std::string says;
  };
  const std::vector<Case> cases = {
      {work.path / "nowhere", "the assets folder " + (work.path / "nowhere").string()},
      {noManifest, "art.json"},
      {noPicture, "art/rocket_03.png is missing"},
      {cutSound, "sounds/ice.wav is cut short"},
  };
  for (const Case& c : cases) {
    // The desktop player and the headless runner alike.
    for (const std::string mode : {"--headless --frames 5", ""}) {
      SCOPED_TRACE(c.assets.string() + " " + mode);
      ProgramRun r = runProgram(mode + " --data-dir '" + (work.path / "data").string() + "'", "",
                                work.path, {"NIMBRA_ASSETS_DIR='" + c.assets.string() + "'"});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_TRUE(r.lines.empty());
      const std::string err = readFile(work.path / "stderr.txt");
      EXPECT_THAT(err, HasSubstr(c.says));
      EXPECT_THAT(err, HasSubstr("scripts/play.sh"));
      EXPECT_THAT(err, HasSubstr("NIMBRA_ASSETS_DIR"));
      EXPECT_THAT(err, Not(HasSubstr("[error]"))) << "one message, not a trail of errors";
    }
  }
  EXPECT_FALSE(fs::exists(work.path / "data")) << "nothing starts before the assets are there";
}

TEST(ProgramFaults, ACleanStartLogsNoErrorLine) {
  WorkDir work;
  ProgramRun r = runProgram("--headless --script - --data-dir '" + (work.path / "d").string() + "'",
                            "step 60\nstate\n", work.path);
  EXPECT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(Json::parse(r.lines[1])["currentLevel"], 4);
  EXPECT_THAT(readFile(work.path / "stderr.txt"), Not(HasSubstr("[error]")));
}

// A device that is always full. As root a mistaken rename could put a plain file in place of
// /dev/full itself, so root gets a node of its own in `dir`; anybody else cannot harm /dev/full.
fs::path fullDevice(const fs::path& dir) {
  if (geteuid() != 0) return "/dev/full";
  const fs::path own = dir / "full";
  if (mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return {};
  // A folder mounted without devices refuses it; then there is none to try.
  const int fd = open(own.c_str(), O_WRONLY);
  if (fd < 0) return {};
  const bool full = write(fd, "x", 1) < 0 && errno == ENOSPC;
  close(fd);
  return full ? own : fs::path();
}

TEST(ProgramFaults, ScreenshotErrorsNameTheRealCause) {
  WorkDir work;
  const fs::path full = fullDevice(work.path);
  if (full.empty()) GTEST_SKIP() << "no device that is always full can be made here";
  struct Case {
    fs::path path;
    std::string answer;  // empty: ok
  };
  const std::vector<Case> cases = {
      {work.path, "cannot write '" + work.path.string() + "': it is a folder"},
      {full, "cannot write '" + full.string() + "': No space left on device"},
      {work.path / "shot.jpg", "only PNG pictures are written"},
      {work.path / "no" / "shot.png", "No such file or directory"},
      {work.path / "shot.PNG", ""},
  };
  std::string script = "step 2\n";
  for (const Case& c : cases) script += "screenshot " + c.path.string() + "\n";
  ProgramRun r =
      runProgram("--headless --scene 99 --script - --data-dir '" + (work.path / "d").string() + "'",
                 script, work.path);
  ASSERT_EQ(r.lines.size(), cases.size() + 1) << readFile(work.path / "stderr.txt");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Json a = Json::parse(r.lines[i + 1]);
    SCOPED_TRACE(cases[i].path.string());
    EXPECT_EQ(a["ok"], cases[i].answer.empty()) << a.dump();
    if (!cases[i].answer.empty()) {
      EXPECT_THAT(a.value("error", ""), HasSubstr(cases[i].answer));
    }
  }
  EXPECT_TRUE(isCharacterDevice(full)) << "the device is written, never replaced";
  EXPECT_FALSE(fs::exists(work.path / "shot.jpg"));
  EXPECT_TRUE(fs::is_regular_file(work.path / "shot.PNG"));
}

}  // namespace
