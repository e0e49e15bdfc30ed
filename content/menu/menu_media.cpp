/*
 * Turns bare art and sound names into asset paths and hands them to the engine's loaders. Slice
 * borders take another route: the first request parses the whole manifest into a table, and later
 * requests only look names up in it. A picture that fails to load comes back as null or an empty
 * name, and an unusable manifest as an empty table, so callers need no error path of their own.
 */
#include "content/menu/menu_media.h"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "content/assets.h"
#include "engine/asset_file.h"
#include "engine/log.h"

namespace content::menu {

std::shared_ptr<const eng::Sprite> sprite(const std::string& name, float pixelsPerUnit) {
  auto texture = eng::Texture::load(assetPath("art/" + name + ".png"));
  if (!texture) return nullptr;
  // More pixels per unit make a smaller sprite: 400 pixels span 4 units at 100, but 2 at 200.
  return eng::Sprite::create(texture, {}, {0.5f, 0.5f}, pixelsPerUnit);
}

std::string uiSprite(const std::string& name) {
  auto texture = eng::Texture::load(assetPath("art/" + name + ".png"));
  return texture ? texture->name() : std::string();
}

namespace {

using Borders = std::unordered_map<std::string, eng::ui::SliceBorder>;

// Read once: the manifest is written by the build beside the pictures and never changes while
// the game runs.
Borders readBorders() {
  Borders out;
  auto path = assetPath("art/art.json");
  const eng::AssetBytes read = eng::readAsset(path);
  if (!read.ok()) {
    eng::logWarning("menu: the art manifest " + path.string() + " " + read.error +
                    "; panels are drawn stretched");
    return out;
  }
  // The last argument turns parse exceptions off; broken JSON comes back as a discarded value,
  // tested next.
  auto doc = nlohmann::json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.contains("pictures") || !doc["pictures"].is_array()) {
    eng::logWarning("menu: " + path.string() +
                    " is not an art manifest; panels are drawn stretched");
    return out;
  }
  for (const auto& p : doc["pictures"]) {
    if (!p.is_object() || !p.contains("border")) continue;
    // The JSON default keeps whatever type is there, so a missing or non-text name reaches the
    // is_string check below instead of throwing.
    const auto& name = p.value("name", nlohmann::json());
    const auto& b = p["border"];
    // The size test must stay: all_of alone would accept an empty array, and b[0] to b[3] are read
    // below.
    bool numbers = b.is_array() && b.size() == 4 &&
                   std::all_of(b.begin(), b.end(), [](const auto& v) { return v.is_number(); });
    if (!name.is_string() || !numbers) {
      eng::logWarning("menu: " + path.string() + ": a border must be [left, bottom, right, top]; " +
                      "skipped " + p.dump());
      continue;
    }
    // If two entries share a name, the later one wins.
    out[name.get<std::string>()] = {b[0].get<float>(), b[1].get<float>(), b[2].get<float>(),
                                    b[3].get<float>()};
  }
  return out;
}

}  // namespace

eng::ui::SliceBorder sliceBorder(const std::string& name) {
  // Built on the first call and kept, so a failed read is not retried and its warning is not
  // repeated.
  static const Borders borders = readBorders();
  auto it = borders.find(name);
  return it == borders.end() ? eng::ui::SliceBorder{} : it->second;
}

std::shared_ptr<const eng::AudioClip> sound(const std::string& name) {
  return eng::AudioClip::load(assetPath("sounds/" + name + ".wav").string());
}

std::shared_ptr<const eng::AudioClip> music(const std::string& name) {
  return eng::AudioClip::loadWhenPlayed(assetPath("sounds/" + name + ".wav").string());
}

}  // namespace content::menu
