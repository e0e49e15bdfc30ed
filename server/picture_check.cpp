#include "picture_check.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nimbra::server {
namespace {

bool sideOk(long width, long height) {
  return width > 0 && height > 0 && width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE;
}

std::optional<CheckedPicture> checkPng(const std::string& bytes, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    *why = std::string("not a readable PNG: ") + image.message;
    return std::nullopt;
  }
  if (!sideOk(image.width, image.height)) {
    png_image_free(&image);
    *why = "picture too large";
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *why = std::string("broken PNG: ") + image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  return CheckedPicture{"image/png", "png", static_cast<int>(image.width),
                        static_cast<int>(image.height)};
}

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

std::optional<CheckedPicture> checkJpeg(const std::string& bytes, std::string* why) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = jpegFail;
  error.base.emit_message = jpegQuiet;
  error.message[0] = '\0';
  // Nothing with a destructor lives across setjmp: the row buffer belongs to the decoder.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    *why = std::string("broken JPEG: ") + error.message;
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!sideOk(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    *why = "picture too large";
    return std::nullopt;
  }
  jpeg_start_decompress(&info);
  JSAMPARRAY rows = (*info.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
      info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
  // A file cut short decodes with grey rows and a warning; that is a broken upload too.
  const bool truncated = error.base.num_warnings > 0;
  jpeg_finish_decompress(&info);
  CheckedPicture checked{"image/jpeg", "jpg", static_cast<int>(info.image_width),
                         static_cast<int>(info.image_height)};
  jpeg_destroy_decompress(&info);
  if (truncated) {
    *why = "broken JPEG: data missing";
    return std::nullopt;
  }
  return checked;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<CheckedPicture> checkPicture(const std::string& bytes, std::string* why) {
  static constexpr unsigned char PNG_MAGIC[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof PNG_MAGIC && std::memcmp(bytes.data(), PNG_MAGIC, 8) == 0) {
    return checkPng(bytes, why);
  }
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 &&
      static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return checkJpeg(bytes, why);
  }
  *why = "not a PNG or JPEG file";
  return std::nullopt;
}

std::optional<std::string> decodeBase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after "="
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    const unsigned triple =
        (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out += static_cast<char>((triple >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((triple >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(triple & 0xFF);
  }
  return out;
}

}  // namespace nimbra::server
