/*
 * Hands out textures shared through one process-wide map keyed by path, and builds sprites on top
 * of them. Loading a PNG reads only its header for the size and leaves the pixels until image()
 * first asks for them; other files are decoded at once. Textures made from pixels in memory bypass
 * the map and are counted while alive. The map owns a reference, so a loaded texture stays until
 * purgeCache or clearCache lets it go.
 */
#include "engine/render/texture.h"

#include <atomic>
#include <cstring>
#include <unordered_map>

#include "engine/asset_file.h"
#include "engine/log.h"

namespace eng {

namespace {

std::atomic<std::uint64_t> g_nextTextureId{1};
// A statistic, like the ids: how many made textures are alive (the census reports it).
std::atomic<std::size_t> g_madeAlive{0};

std::unordered_map<std::string, std::shared_ptr<Texture>>& cache() {
  static std::unordered_map<std::string, std::shared_ptr<Texture>> c;
  return c;
}

std::uint32_t bigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// The size from a PNG's header chunk, without decoding the pixels.
bool pngSize(AssetFile& file, int& w, int& h) {
  static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> bytes;
  // 24 bytes reach just far enough: signature at 0, chunk length at 8, chunk type at 12, width at
  // 16, height at 20.
  if (!file.read(0, 24, bytes) || bytes.size() < 24) return false;
  const unsigned char* head = bytes.data();
  if (std::memcmp(head, SIGNATURE, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  std::uint32_t pw = bigEndian32(head + 16), ph = bigEndian32(head + 20);
  // A side of zero or above 32768 is refused here, which sends load() to the full decode instead.
  if (pw == 0 || ph == 0 || pw > 1u << 15 || ph > 1u << 15) return false;
  w = static_cast<int>(pw);
  h = static_cast<int>(ph);
  return true;
}

}  // namespace

Texture::Texture(Private, std::string name, int w, int h)
    : name_(std::move(name)), width_(w), height_(h), id_(g_nextTextureId++) {}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& path, std::string* error) {
  // Normalising is purely textual: "a/./b.png" and "a/b.png" share an entry, but a relative and an
  // absolute path to one file do not.
  std::string key = path.lexically_normal().string();
  auto& c = cache();
  if (auto it = c.find(key); it != c.end()) return it->second;

  auto fail = [&](const std::string& why) -> std::shared_ptr<Texture> {
    std::string text = "texture '" + path.string() + "': " + why;
    logError(text);
    if (error) *error = text;
    return nullptr;
  };
  AssetFile file(path);
  if (!file.ok()) return fail(file.error() == "is missing" ? "no such file" : file.error());

  int w = 0, h = 0;
  std::shared_ptr<Texture> tex;
  if (pngSize(file, w, h)) {
    tex = std::make_shared<Texture>(Private{}, key, w, h);
    tex->path_ = path;
  } else {
    // Not a PNG we can size from the header: decode now (and fail now if it is no picture).
    std::string why;
    Image img = loadImage(path, &why);
    if (img.empty()) return fail(why);
    tex = std::make_shared<Texture>(Private{}, key, img.width, img.height);
    tex->image_ = std::move(img);
    tex->decoded_ = true;
  }
  // Only successes are stored, so a file that failed is tried, and logged, again on the next call.
  c.emplace(key, tex);
  return tex;
}

std::shared_ptr<Texture> Texture::fromImage(Image image, std::string name) {
  auto tex = std::make_shared<Texture>(Private{}, std::move(name), image.width, image.height);
  tex->image_ = std::move(image);
  tex->decoded_ = true;
  tex->made_ = true;
  ++g_madeAlive;
  return tex;
}

Texture::~Texture() {
  if (made_) --g_madeAlive;
}

std::size_t Texture::madeCount() {
  return g_madeAlive;
}

void Texture::purgeCache() {
  // A use count of 1 means the map holds the last reference.
  auto& c = cache();
  for (auto it = c.begin(); it != c.end();)
    it = it->second.use_count() == 1 ? c.erase(it) : std::next(it);
}

void Texture::clearCache() {
  cache().clear();
}

std::size_t Texture::cacheSize() {
  return cache().size();
}

const Image& Texture::image() const {
  if (!decoded_) {
    // Set before decoding, so a broken file is read and logged once, not on every call.
    decoded_ = true;
    std::string why;
    image_ = loadImage(path_, &why);
    if (image_.empty()) {
      logError("texture '" + name_ + "': " + why);
    } else if (image_.width != width_ || image_.height != height_) {
      logError("texture '" + name_ + "': the file changed size since it was loaded");
      // Callers already rely on the size given at load time, so pixels that no longer match it are
      // dropped.
      image_ = Image{};
    }
  }
  return image_;
}

std::shared_ptr<const Sprite> Sprite::create(std::shared_ptr<Texture> texture, PixelRect rect,
                                             Vec2 pivot, float pixelsPerUnit) {
  auto s = std::make_shared<Sprite>();
  // Must run before the texture is moved away below. A rectangle with just one side empty is kept
  // as given.
  if (texture && rect.w <= 0 && rect.h <= 0) rect = {0, 0, texture->width(), texture->height()};
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : DEFAULT_PIXELS_PER_UNIT;
  return s;
}

Bounds Sprite::bounds() const {
  Vec2 sz = size();
  // A 200x100 pixel region at 100 pixels per unit with pivot (0.5, 0.5) spans (-1, -0.5) to (1,
  // 0.5).
  Vec3 lo{-pivot_.x * sz.x, -pivot_.y * sz.y, 0};
  return {lo, lo + Vec3{sz.x, sz.y, 0}};
}

}  // namespace eng
