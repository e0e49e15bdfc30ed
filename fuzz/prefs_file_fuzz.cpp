// The preferences store is a file on the player's device, and whatever lies there is opened at
// start: any bytes must give a store that reads and takes writes (a damaged file moved aside),
// never a crash and never a failure to start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = [] {
    eng::setLogSink([](eng::LogLevel, std::string_view) {});
    const fs::path shm =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return shm / ("nimbra-prefs-fuzz-" + std::to_string(getpid()));
  }();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "prefs.sqlite", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string why;
  auto prefs = eng::Prefs::openOrKeepInMemory(dir, &why);
  if (!prefs) __builtin_trap();
  // Whatever it holds reads back without trouble, by every kind of read.
  for (const auto& [key, value] : prefs->all()) {
    (void)value;
    prefs->kindOf(key);
    prefs->getInt(key);
    prefs->getFloat(key);
    prefs->getString(key);
  }
  // And the game can go on saving: a write is seen by the next read.
  prefs->setString("highScore", "fuzz");
  if (prefs->getString("highScore") != "fuzz") __builtin_trap();
  prefs->setInt("unlockedLvl", 7);
  if (prefs->getInt("unlockedLvl") != 7) __builtin_trap();
  prefs.reset();
  fs::remove_all(dir, ec);
  return 0;
}
