// 16-bit PCM WAV files: the synth writes them and the checker reads them back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp.h"

namespace synth {

// Decoded audio, one vector per channel, samples in [-1, 1].
struct Audio {
  int sampleRate = SAMPLE_RATE;
  std::vector<Buffer> channels;
  std::size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// The exact bytes of a WAV file (RIFF header, fmt and data chunks) for the audio.
std::vector<std::uint8_t> encodeWav(const Audio& audio);
// Reads a 16-bit PCM WAV; on failure returns false and says why in `error`.
bool decodeWav(const std::vector<std::uint8_t>& bytes, Audio& audio, std::string& error);

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
// Writes through a temporary file and a rename, so a half-written file never looks finished.
bool writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error);

// FNV-1a, 64 bits: a fingerprint the manifest keeps so a changed byte is noticed.
std::uint64_t fnv1a64(const std::vector<std::uint8_t>& bytes);
// The same as 16 lower-case hex digits, as the manifest writes it.
std::string fingerprint(const std::vector<std::uint8_t>& bytes);

}  // namespace synth
