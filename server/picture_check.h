// Uploaded pictures: only PNG and JPEG files that decode completely and are of a sane size.
#pragma once

#include <optional>
#include <string>

namespace nimbra::server {

// The game shows a player's picture at most about 300 pixels across, and a file the server takes
// is at most 1 MiB, which holds about 4 megapixels of an ordinary photo: larger pictures are
// refused from their header, before anything is decoded.
inline constexpr int MAX_PICTURE_SIDE = 4096;
inline constexpr long MAX_PICTURE_PIXELS = 2048L * 2048L;
// What the JPEG decoder may hold at once; only a progressive file of the largest size needs this
// much (its coefficients: 2 bytes a sample), a PNG needs a row.
inline constexpr long MAX_JPEG_WORKING_BYTES = 32L << 20;

struct CheckedPicture {
  std::string contentType;  // "image/png" or "image/jpeg"
  std::string extension;    // "png" or "jpg"
  int width = 0;
  int height = 0;
};

struct PictureProblem {
  bool tooLarge = false;  // else it is not a picture, or a broken one
  std::string why;
};

// Decodes the whole file row by row; nullopt (with `problem` filled) for anything else, a broken
// file or one larger than the limits above.
std::optional<CheckedPicture> checkPicture(const std::string& bytes, PictureProblem* problem);

// Standard Base64 with padding, strictly: nullopt on any other character or a bad length.
std::optional<std::string> decodeBase64(const std::string& text);

}  // namespace nimbra::server
