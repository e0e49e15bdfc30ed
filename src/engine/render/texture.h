// Textures (pixels the renderer uploads on first use, shared and cached by path) and sprites
// (a region of a texture with a pivot and a scale in pixels per world unit).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/render/bounds.h"
#include "engine/render/image.h"

namespace eng {

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // A PNG file through the cache: the same path gives the same texture. The size is known at
  // once; the pixels are decoded when first needed (headless runs without pictures never pay for
  // them). Null, with `error` set and a log line, when the file is missing or not a picture.
  static std::shared_ptr<Texture> load(const std::filesystem::path& path,
                                       std::string* error = nullptr);
  // Pixels made in code (text, screenshots, downloaded pictures); not cached.
  static std::shared_ptr<Texture> fromImage(Image image, std::string name = {});
  // Drops every cached texture nobody else holds (e.g. after a scene unload).
  static void purgeCache();
  static void clearCache();
  static std::size_t cacheSize();
  // Textures made with fromImage that are alive now, wherever they are held.
  static std::size_t madeCount();

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }
  // Unique for the life of the process; the renderer keys its uploads by it.
  std::uint64_t id() const { return id_; }
  // The pixels (decoded now if not yet). Empty when the file turned out to be broken.
  const Image& image() const;

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  ~Texture();

 private:
  struct Private {};

 public:
  Texture(Private, std::string name, int w, int h);

 private:
  std::string name_;
  std::filesystem::path path_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t id_ = 0;
  bool made_ = false;  // by fromImage
  mutable bool decoded_ = false;
  mutable Image image_;
};

// Region of a texture drawn as a quad. `rect` is in texture pixels from the top-left; the pivot
// is a fraction of the region from its bottom-left ((0.5, 0.5) is the centre) and is where the
// object's position lands.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const PixelRect&) const = default;
};

class Sprite {
 public:
  static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

  // The whole texture when `rect` is left empty.
  static std::shared_ptr<const Sprite> create(std::shared_ptr<Texture> texture, PixelRect rect = {},
                                              Vec2 pivot = {0.5f, 0.5f},
                                              float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);

  const std::shared_ptr<Texture>& texture() const { return texture_; }
  PixelRect rect() const { return rect_; }
  Vec2 pivot() const { return pivot_; }
  float pixelsPerUnit() const { return pixelsPerUnit_; }
  // Size in world units at scale 1.
  Vec2 size() const { return {rect_.w / pixelsPerUnit_, rect_.h / pixelsPerUnit_}; }
  // The quad in the object's own space: the pivot is the origin.
  Bounds bounds() const;

 private:
  std::shared_ptr<Texture> texture_;
  PixelRect rect_;
  Vec2 pivot_;
  float pixelsPerUnit_ = DEFAULT_PIXELS_PER_UNIT;
};

}  // namespace eng
