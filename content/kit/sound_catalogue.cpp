/*
 * Turns the JSON manifest into a checked list of entries and loads audio clips only when they are
 * asked for. load() fills the list once, using find() on the part read so far to refuse
 * duplicates; after that no method changes it, so the pointers from find() and ofKind() hold while
 * the catalogue lives. clip() resolves its key through find() and keeps what it loads in a cache
 * that grows even on a const catalogue.
 */
#include "content/kit/sound_catalogue.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "content/assets.h"
#include "engine/asset_file.h"

namespace content::kit {
namespace {

using nlohmann::json;

std::runtime_error broken(const std::filesystem::path& manifest, const std::string& why) {
  return std::runtime_error("sound manifest " + manifest.string() + ": " + why);
}

}  // namespace

const SoundCatalogue& SoundCatalogue::instance() {
  // If load() throws, the static stays uninitialised and the next call reads the manifest again.
  static const SoundCatalogue catalogue = load(assetPath("sounds/sounds.json"));
  return catalogue;
}

SoundCatalogue SoundCatalogue::load(const std::filesystem::path& manifest) {
  const eng::AssetBytes read = eng::readAsset(manifest);
  if (!read.ok()) throw broken(manifest, read.error + " (were the sounds built?)");
  json j;
  try {
    j = json::parse(read.bytes.begin(), read.bytes.end());
  } catch (const json::exception& ex) {
    throw broken(manifest, std::string("is not JSON: ") + ex.what());
  }
  if (!j.is_object() || !j.contains("sounds") || !j["sounds"].is_array()) {
    throw broken(manifest, "has no list of sounds");
  }
  SoundCatalogue c;
  c.manifest_ = manifest;
  for (std::size_t i = 0; i < j["sounds"].size(); ++i) {
    const json& s = j["sounds"][i];
    SoundEntry e;
    try {
      // The keys read with at() must be present, though "identifier" may be null; those read with
      // value() fall back to a default, but a wrong type still throws.
      e.file = s.at("file").get<std::string>();
      if (!s.at("identifier").is_null()) e.identifier = s.at("identifier").get<std::string>();
      e.kind = s.at("kind").get<std::string>();
      e.index = s.at("index").get<int>();
      e.seconds = s.value("seconds", 0.0);
      e.loop = s.value("loop", false);
      e.description = s.value("description", std::string());
    } catch (const json::exception& ex) {
      throw broken(manifest, "sound " + std::to_string(i) + ": " + ex.what());
    }
    if (e.file.empty()) throw broken(manifest, "sound " + std::to_string(i) + " has no file");
    // An empty identifier is not looked up, as it would match any earlier entry without one. File
    // names and identifiers share one key space, so a file named like an earlier identifier is
    // refused too.
    if (c.find(e.file) || (!e.identifier.empty() && c.find(e.identifier))) {
      throw broken(manifest, "'" + e.file + "' is listed twice");
    }
    c.entries_.push_back(std::move(e));
  }
  return c;
}

const SoundEntry* SoundCatalogue::find(std::string_view key) const {
  for (const SoundEntry& e : entries_)
    if (e.identifier == key || e.file == key) return &e;
  return nullptr;
}

std::vector<const SoundEntry*> SoundCatalogue::ofKind(std::string_view kind) const {
  std::vector<const SoundEntry*> out;
  for (const SoundEntry& e : entries_)
    if (e.kind == kind) out.push_back(&e);
  // Entries with equal indexes keep their manifest order. Gaps in the indexes are closed up: 0, 2,
  // 5 come back at positions 0, 1, 2.
  std::stable_sort(out.begin(), out.end(),
                   [](const SoundEntry* a, const SoundEntry* b) { return a->index < b->index; });
  return out;
}

std::shared_ptr<const eng::AudioClip> SoundCatalogue::clip(std::string_view key) const {
  const SoundEntry* e = find(key);
  if (!e) {
    throw std::runtime_error("sounds: no sound '" + std::string(key) + "' in " +
                             manifest_.string());
  }
  // Keyed by file, not by the caller's key, so asking by identifier and by file name gives the
  // same clip.
  if (auto it = clips_.find(e->file); it != clips_.end()) return it->second;
  std::string error;
  std::shared_ptr<const eng::AudioClip> c =
      eng::AudioClip::load((manifest_.parent_path() / e->file).string(), &error);
  // A failed load is not cached, so a later call tries the file again.
  if (!c) throw std::runtime_error("sounds: '" + e->file + "' does not load: " + error);
  clips_.emplace(e->file, c);
  return c;
}

}  // namespace content::kit
