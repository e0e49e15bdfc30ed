// The game's HTTP takes its CA file and time-outs from the deployment settings file.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "engine/http.h"

namespace {

// Builds the headless game twice over a throwaway directory, first with a settings file and then
// without one, and reads the HTTP options back from each game's world. The first run proves the
// file's values arrive, the second proves the defaults.
TEST(AppHttp, TheSettingsFileSetsTheCaFileAndTheTimeOuts) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("nimbra_app_http_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "data");
  std::ofstream(dir / "game.toml") << "[server]\nca_file = \"ca.pem\"\n"
                                      "connect_timeout_seconds = 4\ntimeout_seconds = 12\n";
  {
    app::Options o;
    o.headless = true;
    o.dataDir = dir / "data";
    o.settingsFile = dir / "game.toml";
    app::App game(o);
    const eng::HttpOptions& http = eng::Http::of(game.world()).options();
    // The relative name is resolved against the settings file's own directory, not the data
    // directory below it.
    EXPECT_EQ(http.caFile, dir / "ca.pem");
    // The file gives seconds, the options hold milliseconds: 4 becomes 4000.
    EXPECT_EQ(http.connectTimeoutMs, 4000);
    EXPECT_EQ(http.totalTimeoutMs, 12000);
  }
  {
    app::Options o;
    o.headless = true;
    o.dataDir = dir / "data";
    app::App game(o);
    const eng::HttpOptions& http = eng::Http::of(game.world()).options();
    EXPECT_TRUE(http.caFile.empty());
    EXPECT_EQ(http.connectTimeoutMs, 10000);
    EXPECT_EQ(http.totalTimeoutMs, 30000);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
