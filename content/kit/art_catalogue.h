// The game's pictures by name: the manifest the build writes beside the PNGs (art.json), read
// once, and sprites cut from it with the manifest's pivot and pixels per unit.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/render/texture.h"

namespace content::kit {

struct ArtEntry {
  std::string name;
  std::string file;  // under the manifest's folder
  int width = 0, height = 0;
  eng::Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100;
  bool hasBorder = false;
  std::array<int, 4> border{};  // 9-slice: left, bottom, right, top
  std::string purpose;
};

class ArtCatalogue {
 public:
  // The manifest of the assets folder (content::assetsDir()), read on first use. Throws
  // std::runtime_error naming the file when it is missing or broken.
  static const ArtCatalogue& instance();
  // Any manifest, e.g. a broken one in a test. Throws as above.
  static ArtCatalogue load(const std::filesystem::path& manifest);

  const std::filesystem::path& manifest() const { return manifest_; }
  const std::vector<ArtEntry>& entries() const { return entries_; }
  const ArtEntry* find(std::string_view name) const;
  // Throws std::runtime_error naming the picture and the manifest when there is none.
  const ArtEntry& entry(std::string_view name) const;
  std::filesystem::path path(std::string_view name) const;

  // The whole picture as a sprite with the manifest's pivot and density, made once and shared.
  // Throws std::runtime_error naming the picture when it is not listed or its file does not load.
  std::shared_ptr<const eng::Sprite> sprite(std::string_view name) const;
  // The same picture at another density: objects the game keeps at a fixed scale (the token at
  // 0.08, the rocket at ROCKET_SCALE) still show the size the picture was drawn for.
  std::shared_ptr<const eng::Sprite> sprite(std::string_view name, float pixelsPerUnit) const;
  // Its size in world units at the manifest's density.
  eng::Vec2 worldSize(std::string_view name) const;

 private:
  std::filesystem::path manifest_;
  std::vector<ArtEntry> entries_;
  mutable std::map<std::pair<std::string, float>, std::shared_ptr<const eng::Sprite>> sprites_;
};

inline const ArtCatalogue& art() {
  return ArtCatalogue::instance();
}

}  // namespace content::kit
