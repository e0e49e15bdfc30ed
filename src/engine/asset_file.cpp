#include "engine/asset_file.h"

#include <SDL.h>

#include <algorithm>
#include <system_error>

namespace eng {

AssetFile::AssetFile(const std::filesystem::path& path) {
  // A folder opens as a file on some systems and then reads as nothing: tell it apart first. On
  // the phone a packed asset is not seen here at all (not_found), and SDL finds it in the app.
  std::error_code ec;
  const auto kind = std::filesystem::status(path, ec).type();
  if (kind != std::filesystem::file_type::regular &&
      kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::none) {
    error_ = "is not a file";
    return;
  }
  rw_ = SDL_RWFromFile(path.string().c_str(), "rb");
  if (!rw_) {
    error_ = kind == std::filesystem::file_type::regular ? "cannot be read" : "is missing";
    return;
  }
  const Sint64 size = SDL_RWsize(rw_);
  if (size < 0) {
    error_ = "cannot be read";
    return;
  }
  size_ = static_cast<std::uint64_t>(size);
}

AssetFile::~AssetFile() {
  if (rw_) SDL_RWclose(rw_);
}

bool AssetFile::read(std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!rw_) return false;
  if (offset >= size_ || count == 0) return true;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
  if (SDL_RWseek(rw_, static_cast<Sint64>(offset), RW_SEEK_SET) < 0) {
    error_ = "cannot be read";
    return false;
  }
  out.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = SDL_RWread(rw_, out.data() + got, 1, count - got);
    if (n == 0) break;
    got += n;
  }
  if (got < count) {
    // Shorter than it said: cut while we read it, or a read error.
    out.clear();
    error_ = "cannot be read";
    return false;
  }
  return true;
}

bool AssetFile::readRest(std::uint64_t offset, std::vector<std::uint8_t>& out) {
  if (!read(offset, static_cast<std::size_t>(size_ > offset ? size_ - offset : 0), out))
    return false;
  if (SDL_RWseek(rw_, static_cast<Sint64>(offset + out.size()), RW_SEEK_SET) < 0) return true;
  std::uint8_t more[4096];
  for (std::size_t n; (n = SDL_RWread(rw_, more, 1, sizeof more)) > 0;)
    out.insert(out.end(), more, more + n);
  return true;
}

AssetBytes readAsset(const std::filesystem::path& path) {
  AssetBytes result;
  AssetFile file(path);
  if (!file.ok() || !file.readRest(0, result.bytes)) {
    result.bytes.clear();
    result.error = file.error();
  }
  return result;
}

}  // namespace eng
