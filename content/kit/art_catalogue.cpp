/*
 * Reads the art manifest into a checked list of pictures and makes sprites from it on demand.
 * Loading refuses a malformed entry at once, so lookups can rely on names being unique and sizes
 * and densities being positive. Paths, sprites and world sizes all go through the throwing lookup,
 * and finished sprites are kept in a map for later calls.
 */
#include "content/kit/art_catalogue.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "content/assets.h"
#include "engine/asset_file.h"

namespace content::kit {
namespace {

using nlohmann::json;

std::runtime_error broken(const std::filesystem::path& manifest, const std::string& why) {
  return std::runtime_error("art manifest " + manifest.string() + ": " + why);
}

// The index identifies an entry whose name could not be read. Name is read first, so a failure in
// a later field can already report it. Only "border" and "for" may be absent; a border that is
// present must have four numbers.
ArtEntry readEntry(const json& j, const std::filesystem::path& manifest, std::size_t index) {
  const std::string where = "picture " + std::to_string(index);
  if (!j.is_object()) throw broken(manifest, where + " is not an object");
  ArtEntry e;
  try {
    e.name = j.at("name").get<std::string>();
    e.file = j.at("file").get<std::string>();
    const json& size = j.at("size");
    e.width = size.at(0).get<int>();
    e.height = size.at(1).get<int>();
    const json& pivot = j.at("pivot");
    e.pivot = {pivot.at(0).get<float>(), pivot.at(1).get<float>()};
    e.pixelsPerUnit = j.at("ppu").get<float>();
    if (j.contains("border")) {
      const json& b = j.at("border");
      for (std::size_t i = 0; i < 4; ++i) e.border[i] = b.at(i).get<int>();
      e.hasBorder = true;
    }
    e.purpose = j.value("for", std::string());
  } catch (const json::exception& ex) {
    throw broken(manifest, where + " (" + (e.name.empty() ? "unnamed" : "'" + e.name + "'") +
                               "): " + ex.what());
  }
  if (e.name.empty()) throw broken(manifest, where + " has an empty name");
  if (e.width <= 0 || e.height <= 0) throw broken(manifest, "'" + e.name + "' has no size");
  if (!(e.pixelsPerUnit > 0)) throw broken(manifest, "'" + e.name + "' has no pixels per unit");
  return e;
}

}  // namespace

// If loading throws, the static stays uninitialised and the next call tries again.
const ArtCatalogue& ArtCatalogue::instance() {
  static const ArtCatalogue catalogue = load(assetPath("art/art.json"));
  return catalogue;
}

ArtCatalogue ArtCatalogue::load(const std::filesystem::path& manifest) {
  const eng::AssetBytes read = eng::readAsset(manifest);
  if (!read.ok()) throw broken(manifest, read.error + " (was the art built?)");
  json j;
  try {
    j = json::parse(read.bytes.begin(), read.bytes.end());
  } catch (const json::exception& ex) {
    throw broken(manifest, std::string("is not JSON: ") + ex.what());
  }
  // The order matters: the type and the key are checked before j["pictures"], which would throw on
  // a non-object and insert a null for a missing key.
  if (!j.is_object() || !j.contains("pictures") || !j["pictures"].is_array()) {
    throw broken(manifest, "has no list of pictures");
  }
  ArtCatalogue c;
  c.manifest_ = manifest;
  for (std::size_t i = 0; i < j["pictures"].size(); ++i) {
    ArtEntry e = readEntry(j["pictures"][i], manifest, i);
    // Looks only at entries already added, so the second of two equal names is the one that
    // throws.
    if (c.find(e.name)) throw broken(manifest, "'" + e.name + "' is listed twice");
    c.entries_.push_back(std::move(e));
  }
  return c;
}

// The pointer refers into the catalogue's own list and is valid only as long as the catalogue
// lives; an unknown name gives null.
const ArtEntry* ArtCatalogue::find(std::string_view name) const {
  for (const ArtEntry& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

const ArtEntry& ArtCatalogue::entry(std::string_view name) const {
  if (const ArtEntry* e = find(name)) return *e;
  throw std::runtime_error("art: no picture named '" + std::string(name) + "' in " +
                           manifest_.string());
}

// File names are relative to the manifest, not to the working directory: "a.png" listed in
// art/art.json becomes art/a.png.
std::filesystem::path ArtCatalogue::path(std::string_view name) const {
  return manifest_.parent_path() / entry(name).file;
}

std::shared_ptr<const eng::Sprite> ArtCatalogue::sprite(std::string_view name) const {
  return sprite(name, entry(name).pixelsPerUnit);
}

std::shared_ptr<const eng::Sprite> ArtCatalogue::sprite(std::string_view name,
                                                        float pixelsPerUnit) const {
  const ArtEntry& e = entry(name);
  // Written as a negated comparison so that NaN is refused along with zero and negative densities.
  if (!(pixelsPerUnit > 0)) {
    throw std::runtime_error("art: picture '" + e.name + "' asked for at a density of " +
                             std::to_string(pixelsPerUnit));
  }
  // Density is part of the key, so one picture asked for at 100 and at 50 gives two sprites, the
  // second twice as large in the world.
  auto key = std::make_pair(e.name, pixelsPerUnit);
  if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
  std::string error;
  std::shared_ptr<eng::Texture> texture = eng::Texture::load(path(name), &error);
  if (!texture) throw std::runtime_error("art: picture '" + e.name + "' does not load: " + error);
  // World sizes are computed from the manifest, so a PNG of other dimensions would be drawn at a
  // size the layout does not expect.
  if (texture->width() != e.width || texture->height() != e.height) {
    throw std::runtime_error("art: picture '" + e.name + "' is " +
                             std::to_string(texture->width()) + "x" +
                             std::to_string(texture->height()) + ", the manifest says " +
                             std::to_string(e.width) + "x" + std::to_string(e.height));
  }
  auto s = eng::Sprite::create(std::move(texture), {}, e.pivot, pixelsPerUnit);
  // Stored only after every check has passed, so a failed load is not remembered and a later call
  // tries the file again.
  sprites_.emplace(key, s);
  return s;
}

// Holds for sprites at the manifest's density only: 250 pixels at 100 per unit are 2.5 units wide,
// whatever density a sprite was requested with.
eng::Vec2 ArtCatalogue::worldSize(std::string_view name) const {
  const ArtEntry& e = entry(name);
  return {e.width / e.pixelsPerUnit, e.height / e.pixelsPerUnit};
}

}  // namespace content::kit
