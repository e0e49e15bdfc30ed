// Reading the game's assets (pictures, sounds, fonts, manifests): every read of a file that ships
// with the game goes through here. On the desktop an asset is a plain file; on the phone a
// relative path names a file packed in the app, which SDL's file reader opens from there. The
// player's own files (preferences, settings, pictures they pick) are not assets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SDL_RWops;

namespace eng {

// One asset opened for reading. `error` says why it could not be opened or read, as the end of a
// sentence that starts with its name: "is missing", "is not a file", "cannot be read".
class AssetFile {
 public:
  explicit AssetFile(const std::filesystem::path& path);
  ~AssetFile();
  AssetFile(const AssetFile&) = delete;
  AssetFile& operator=(const AssetFile&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Its size in bytes (0 when it could not be opened).
  std::uint64_t size() const { return size_; }
  // Up to `count` bytes from `offset` (fewer near the end, none past it). False, with error()
  // set, when the reading itself fails.
  bool read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out);
  // From `offset` to the end, reading on if the file grew meanwhile.
  bool readRest(std::uint64_t offset, std::vector<std::uint8_t>& out);

 private:
  SDL_RWops* rw_ = nullptr;
  std::uint64_t size_ = 0;
  std::string error_;
};

struct AssetBytes {
  std::vector<std::uint8_t> bytes;
  std::string error;  // as AssetFile::error(); empty when read
  bool ok() const { return error.empty(); }
};

// The whole of an asset in one read.
AssetBytes readAsset(const std::filesystem::path& path);

}  // namespace eng
