// The game's sounds and tunes: the manifest the synthesiser writes beside the WAV files
// (sounds.json), read once, and clips loaded on first use and shared.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_clip.h"

namespace content::kit {

struct SoundEntry {
  std::string file;
  std::string identifier;  // the constant, e.g. "SOUND_ICE"; empty when the sound has none
  std::string kind;        // "clip", "source" or "music": which list of the game it fills
  int index = 0;           // its place in that list
  double seconds = 0;
  bool loop = false;
  std::string description;
};

class SoundCatalogue {
 public:
  // The manifest of the assets folder (content::assetsDir()), read on first use. Throws
  // std::runtime_error naming the file when it is missing or broken.
  static const SoundCatalogue& instance();
  static SoundCatalogue load(const std::filesystem::path& manifest);

  const std::filesystem::path& manifest() const { return manifest_; }
  const std::vector<SoundEntry>& entries() const { return entries_; }
  // By constant ("SOUND_ICE") or by file name ("ice.wav").
  const SoundEntry* find(std::string_view identifierOrFile) const;
  // The entries of one list, ordered by index (the sound board's clips, sources, the tunes).
  std::vector<const SoundEntry*> ofKind(std::string_view kind) const;

  // The clip, loaded on first use and shared afterwards. Throws std::runtime_error naming the
  // sound when it is not listed or its file does not load.
  std::shared_ptr<const eng::AudioClip> clip(std::string_view identifierOrFile) const;

 private:
  std::filesystem::path manifest_;
  std::vector<SoundEntry> entries_;
  mutable std::map<std::string, std::shared_ptr<const eng::AudioClip>> clips_;
};

inline const SoundCatalogue& sounds() {
  return SoundCatalogue::instance();
}

}  // namespace content::kit
