// Uploaded pictures: only PNG and JPEG files that decode completely and are of a sane size.
#pragma once

#include <optional>
#include <string>

namespace nimbra::server {

inline constexpr int MAX_PICTURE_SIDE = 4096;

struct CheckedPicture {
  std::string contentType;  // "image/png" or "image/jpeg"
  std::string extension;    // "png" or "jpg"
  int width = 0;
  int height = 0;
};

// Decodes the whole file; nullopt (with `why` filled) for anything else or a broken file.
std::optional<CheckedPicture> checkPicture(const std::string& bytes, std::string* why);

// Standard Base64 with padding, strictly: nullopt on any other character or a bad length.
std::optional<std::string> decodeBase64(const std::string& text);

}  // namespace nimbra::server
