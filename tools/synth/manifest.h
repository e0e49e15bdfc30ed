// sounds.json: what was generated, for the game's content and for the checker.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace synth {

struct ManifestEntry {
  std::string file;
  std::string identifier;  // empty when the sound has no constant (written as null)
  std::string kind;        // "clip", "source" or "music"
  int index = 0;
  double seconds = 0.0;
  std::size_t frames = 0;
  int channels = 1;
  bool loop = false;
  std::string fnv1a64;  // 16 hex digits of the file's bytes
  std::string description;
};

std::string writeManifest(const std::vector<ManifestEntry>& entries, int sampleRate);
// Reads what writeManifest wrote; anything else gets a clear error and returns false.
bool readManifest(const std::string& text, std::vector<ManifestEntry>& entries, int& sampleRate,
                  std::string& error);

}  // namespace synth
