// Uploaded pictures are decoded through before they are kept: any bytes must be accepted as a
// PNG or JPEG of a sane size or refused with a reason, never a crash; and the Base64 they
// travel in is read strictly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "picture_check.h"

using namespace nimbra::server;

namespace {

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  PictureProblem problem;
  const auto picture = checkPicture(bytes, &problem);
  if (picture) {
    if (picture->width < 1 || picture->height < 1 || picture->width > MAX_PICTURE_SIDE ||
        picture->height > MAX_PICTURE_SIDE ||
        long{picture->width} * picture->height > MAX_PICTURE_PIXELS)
      __builtin_trap();
    const bool png = bytes.rfind("\x89PNG", 0) == 0;
    const bool jpeg = bytes.rfind("\xff\xd8", 0) == 0;
    if (!(picture->contentType == "image/png" && png) &&
        !(picture->contentType == "image/jpeg" && jpeg))
      __builtin_trap();
  } else if (problem.why.empty()) {
    __builtin_trap();
  }

  const auto decoded = decodeBase64(bytes);
  if (decoded) {
    if (bytes.size() % 4 != 0 || decoded->size() > bytes.size() / 4 * 3) __builtin_trap();
    for (const char c : bytes)
      if (!isBase64Char(c)) __builtin_trap();
  }
  return 0;
}
