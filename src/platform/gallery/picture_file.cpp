/*
 * Loads a chosen file whole after checking its kind, size and leading bytes. Every refusal returns
 * with problem set and bytes empty, so a caller needs to test problem alone.
 */
#include "platform/gallery/picture_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace gallery {

bool looksLikePicture(const std::vector<std::uint8_t>& b) {
  static constexpr std::uint8_t PNG[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() >= sizeof PNG && std::equal(std::begin(PNG), std::end(PNG), b.begin())) return true;
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

PictureFile readPictureFile(const std::filesystem::path& path) {
  PictureFile out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    out.problem = "That picture could not be read";
    return out;
  }
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    out.problem = "That picture could not be read";
    return out;
  }
  // A file of exactly 16777216 bytes (16 << 20) still passes; one byte more is refused before any
  // memory is taken for it.
  if (size > MAX_PICTURE_FILE_BYTES) {
    out.problem = "That picture is too big";
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  out.bytes.resize(static_cast<std::size_t>(size));
  // An empty file skips the read and is refused below, having no signature.
  if (size > 0 &&
      !in.read(reinterpret_cast<char*>(out.bytes.data()), static_cast<std::streamsize>(size))) {
    out.bytes.clear();
    out.problem = "That picture could not be read";
    return out;
  }
  if (!looksLikePicture(out.bytes)) {
    out.bytes.clear();
    out.problem = "Pick a PNG or JPEG picture";
  }
  return out;
}

}  // namespace gallery
