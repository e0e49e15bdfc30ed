// Reading a picture file the player chose: size-capped, and only PNG or JPEG.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gallery {

// Larger files are refused before they are read (the server takes far less).
inline constexpr std::uintmax_t MAX_PICTURE_FILE_BYTES = 16u << 20;

struct PictureFile {
  std::vector<std::uint8_t> bytes;
  // Empty on success; else a sentence for the player.
  std::string problem;
};

PictureFile readPictureFile(const std::filesystem::path& path);
// True when the bytes start as a PNG or a JPEG file does.
bool looksLikePicture(const std::vector<std::uint8_t>& bytes);

}  // namespace gallery
