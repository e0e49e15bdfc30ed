/*
 * Checks reading asset files from disk, whole or in part, against real files in a temporary
 * folder. A table runs each path through both AssetFile and readAsset, which must agree on the
 * error text and the size. Reading beyond the end counts as success with fewer bytes; only a file
 * that cannot be opened is an error.
 */
#include "engine/asset_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Folder {
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path path = fs::temp_directory_path() / ("nimbra_assets_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(path / name, std::ios::binary) << bytes;
    return path / name;
  }
};

std::string text(const std::vector<std::uint8_t>& b) {
  return {b.begin(), b.end()};
}

}  // namespace

TEST(AssetFile, ReadsWholeAndPartsAndSaysWhyNot) {
  Folder dir;
  const fs::path tune = dir.write("tune.bin", "RIFF0123WAVEdata");
  const fs::path empty = dir.write("empty.bin", "");
  fs::create_directories(dir.path / "folder.png");

  struct Case {
    const char* what;
    fs::path path;
    std::uint64_t offset;
    std::size_t count;
    std::optional<std::string> part;  // nothing: it cannot be opened
    std::string error;
  };
  const Case cases[] = {
      {"the head", tune, 0, 4, "RIFF", ""},
      {"the middle", tune, 8, 4, "WAVE", ""},
      {"over the end", tune, 12, 100, "data", ""},
      {"past the end", tune, 40, 4, "", ""},
      {"an empty file", empty, 0, 4, "", ""},
      {"no such file", dir.path / "absent.png", 0, 4, std::nullopt, "is missing"},
      {"a folder", dir.path / "folder.png", 0, 4, std::nullopt, "is not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::AssetFile file(c.path);
    EXPECT_EQ(file.ok(), c.part.has_value());
    EXPECT_EQ(file.error(), c.error);
    const eng::AssetBytes whole = eng::readAsset(c.path);
    EXPECT_EQ(whole.error, c.error);
    if (!c.part) {
      EXPECT_TRUE(whole.bytes.empty());
      continue;
    }
    // Old content that read() must replace, not add to.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_TRUE(file.read(c.offset, c.count, out));
    EXPECT_EQ(text(out), *c.part);
    EXPECT_EQ(text(whole.bytes), c.path == tune ? "RIFF0123WAVEdata" : "");
    EXPECT_EQ(file.size(), whole.bytes.size());
  }
  // Reading it again after a part comes out whole (the reader seeks, it does not stream on).
  eng::AssetFile file(tune);
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(file.read(12, 4, out));
  ASSERT_TRUE(file.readRest(0, out));
  EXPECT_EQ(text(out), "RIFF0123WAVEdata");
}

TEST(AssetFile, AFileThatCannotBeOpenedIsToldFromAMissingOne) {
  // Permission bits do not stop root, so the file would open.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Folder dir;
  const fs::path locked = dir.write("locked.png", "x");
  fs::permissions(locked, fs::perms::none);
  EXPECT_EQ(eng::readAsset(locked).error, "cannot be read");
}
