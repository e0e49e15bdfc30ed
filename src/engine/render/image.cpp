/*
 * Turns encoded pictures into rows of RGBA bytes and back, with SDL_image as the codec. Loading
 * runs from loadImage through decodeImage to detail::imageFromSurface, which copies the pixels out
 * of SDL's memory. Saving runs from savePng through encodePng, which gathers the whole PNG in a
 * vector by way of VectorSink before a file is opened. Failures come back as an empty image, empty
 * bytes or false, with the reason in an optional error string that loadImage and savePng extend
 * with the path.
 */
#include "engine/render/image.h"

#include "engine/asset_file.h"
#include "engine/render/sdl_util.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace eng {

namespace {

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which
// the cast cuts to 255.
std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

// The caller keeps ownership of the surface it passes; only the converted copy made here is freed
// here.
Image detail::imageFromSurface(SDL_Surface* surface, std::string* error) {
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) {
    setError(error, std::string("cannot convert the picture: ") + SDL_GetError());
    return {};
  }
  Image img;
  img.width = rgba->w;
  img.height = rgba->h;
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  SDL_LockSurface(rgba);
  // Rows are copied one by one because SDL may pad them: pitch can be larger than width * 4, while
  // Image stores its rows without gaps.
  for (int y = 0; y < img.height; ++y)
    std::memcpy(
        &img.rgba[static_cast<std::size_t>(y) * img.width * 4],
        static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
        static_cast<std::size_t>(img.width) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return img;
}

namespace {

// An SDL_RWops that appends everything written to a byte vector (SDL has none built in).
struct VectorSink {
  static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(self(rw).size()); }
  // Moving past the end is allowed: the next write grows the vector from there and the gap is
  // filled with zeros. A target below zero is refused and leaves the position as it was.
  static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? pos(rw) : size(rw);
    Sint64 p = base + offset;
    if (p < 0) return SDL_SetError("seek before the start");
    pos(rw) = p;
    return p;
  }
  static size_t read(SDL_RWops*, void*, size_t, size_t) { return 0; }
  static size_t write(SDL_RWops* rw, const void* data, size_t size, size_t num) {
    auto& v = self(rw);
    std::size_t n = size * num;
    std::size_t at = static_cast<std::size_t>(pos(rw));
    // Grows only when the write ends past the current size, so writing after a seek back replaces
    // bytes in place: with 100 bytes stored, 4 bytes written at position 8 leave the size at 100.
    if (v.size() < at + n) v.resize(at + n);
    std::memcpy(v.data() + at, data, n);
    pos(rw) += static_cast<Sint64>(n);
    return num;
  }
  // Frees the SDL_RWops alone; the vector and the position it points to are locals of encodePng.
  static int close(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
  }
  static std::vector<std::uint8_t>& self(SDL_RWops* rw) {
    return *static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
  }
  static Sint64& pos(SDL_RWops* rw) { return *static_cast<Sint64*>(rw->hidden.unknown.data2); }
};

}  // namespace

// A zero or negative size allocates nothing and runs no loop, and empty() is then true.
Image::Image(int w, int h, Color fill) : width(w), height(h) {
  rgba.resize(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPixel(x, y, fill);
}

Color Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
  // Four bytes per pixel, row after row: in an image 10 wide, (3, 2) starts at byte (2 * 10 + 3) *
  // 4 = 92.
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Image::setPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
}

Image decodeImage(const std::vector<std::uint8_t>& bytes, std::string* error) {
  if (bytes.empty()) {
    setError(error, "no picture data");
    return {};
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL_image close rw, on failure as well, so rw must not be closed again here.
  SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!s) {
    setError(error, std::string("not a readable picture: ") + IMG_GetError());
    return {};
  }
  Image img = detail::imageFromSurface(s, error);
  SDL_FreeSurface(s);
  return img;
}

Image loadImage(const std::filesystem::path& path, std::string* error) {
  AssetBytes read = readAsset(path);
  if (!read.ok()) {
    setError(error, "cannot open '" + path.string() + "': it " + read.error);
    return {};
  }
  std::string why;
  Image img = decodeImage(read.bytes, &why);
  if (img.empty()) {
    // Built piecewise: GCC 12 warns falsely (-Wrestrict) on a chain of + starting with a literal.
    std::string text = path.string();
    text.insert(0, 1, '\'');
    text += "': ";
    text += why;
    setError(error, std::move(text));
  }
  return img;
}

std::vector<std::uint8_t> encodePng(const Image& image, bool withAlpha, std::string* error) {
  // The fields are public and can disagree, so the byte count is checked before SDL gets a bare
  // pointer with these dimensions.
  if (image.empty() ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    setError(error, "no picture to encode");
    return {};
  }
  // The surface borrows the pixels; with RGB output they are repacked first.
  std::vector<std::uint8_t> rgb;
  SDL_Surface* s = nullptr;
  if (withAlpha) {
    s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()),
                                           image.width, image.height, 32, image.width * 4,
                                           SDL_PIXELFORMAT_RGBA32);
  } else {
    rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0, n = static_cast<std::size_t>(image.width) * image.height; i < n; ++i)
      std::memcpy(&rgb[i * 3], &image.rgba[i * 4], 3);
    // This surface points into rgb rather than copying it, which is why rgb is declared outside
    // the branch: it must live until the PNG is written.
    s = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), image.width, image.height, 24,
                                           image.width * 3, SDL_PIXELFORMAT_RGB24);
  }
  if (!s) {
    setError(error, std::string("cannot wrap the pixels: ") + SDL_GetError());
    return {};
  }
  std::vector<std::uint8_t> out;
  Sint64 pos = 0;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    SDL_FreeSurface(s);
    setError(error, "out of memory");
    return {};
  }
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = VectorSink::size;
  rw->seek = VectorSink::seek;
  rw->read = VectorSink::read;
  rw->write = VectorSink::write;
  rw->close = VectorSink::close;
  rw->hidden.unknown.data1 = &out;
  rw->hidden.unknown.data2 = &pos;
  // The 1 closes rw during the call, so nothing keeps the addresses of out and pos once this
  // function returns.
  int rc = IMG_SavePNG_RW(s, rw, 1);
  SDL_FreeSurface(s);
  if (rc != 0) {
    setError(error, std::string("PNG encoding failed: ") + IMG_GetError());
    return {};
  }
  return out;
}

namespace {

// Writes all of `bytes` to `file` and closes it; the error names the cause (errno) when any part,
// the final flush and the close included, fails.
bool writeAllAndClose(std::FILE* file, const std::vector<std::uint8_t>& bytes, std::string* why) {
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  // Saved before fclose, which may overwrite errno with a value of its own.
  const int cause = errno;
  // A separate statement, so the file is closed even when the write failed.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) return true;
  const int shown = written ? errno : cause;
  *why = shown != 0 ? std::strerror(shown) : "nothing more could be written";
  return false;
}

}  // namespace

bool savePng(const Image& image, const std::filesystem::path& path, bool withAlpha,
             std::string* error) {
  auto failed = [&](const std::string& why) {
    setError(error, "cannot write '" + path.string() + "': " + why);
    return false;
  };
  std::string why;
  // The PNG is complete in memory before the path is touched, so an encoding failure leaves an
  // existing file as it was.
  auto bytes = encodePng(image, withAlpha, &why);
  if (bytes.empty()) return failed(why);

  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(status)) return failed("it is a folder");
  // A device or a pipe is written as it is: a temporary file beside it and a rename would put a
  // plain file in its place.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) return failed(std::strerror(errno));
    return writeAllAndClose(file, bytes, &why) || failed(why);
  }

  std::filesystem::path tmp = path;
  tmp += ".part";
  std::FILE* file = std::fopen(tmp.string().c_str(), "wb");
  if (!file) return failed(std::strerror(errno));
  if (!writeAllAndClose(file, bytes, &why)) {
    std::filesystem::remove(tmp, ec);
    return failed(why);
  }
  // The temporary file is in the same folder as the target, so the rename stays on one file system
  // and replaces an existing picture in one step.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return failed(ec.message());
  }
  return true;
}

}  // namespace eng
