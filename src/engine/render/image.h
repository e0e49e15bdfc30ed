// Pixels in memory (8-bit RGBA, rows top to bottom) and their PNG form: textures are made from
// them and screenshots are saved from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  Image() = default;
  Image(int w, int h, Color fill = Color::clear());
  bool empty() const { return width <= 0 || height <= 0; }
  Color pixel(int x, int y) const;  // (0, 0) is the top-left
  void setPixel(int x, int y, Color c);
};

// Decodes a PNG (or any format SDL_image reads, JPEG included) into RGBA. On failure the image
// is empty and `error` says why.
Image decodeImage(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
Image loadImage(const std::filesystem::path& path, std::string* error = nullptr);

// PNG bytes of the image; with `withAlpha` false the file is RGB (screenshots). Empty on failure.
std::vector<std::uint8_t> encodePng(const Image& image, bool withAlpha = true,
                                    std::string* error = nullptr);
// Writes through a temporary file and a rename, so a failed write never leaves half a picture
// under the final name. Returns false with `error` set on failure.
bool savePng(const Image& image, const std::filesystem::path& path, bool withAlpha = true,
             std::string* error = nullptr);

}  // namespace eng
