// Listens to the generated folder the way a careful person would: every sound is there, is a
// proper WAV of the stated length, is audible, does not clip, and does not click where it
// starts, ends or loops.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "manifest.h"
#include "wav.h"

namespace synth {

// What is wrong with one decoded sound, judged against its manifest entry (empty: nothing).
std::vector<std::string> judgeAudio(const Audio& audio, const ManifestEntry& entry);
// The same for the file on disk, including its header, length and fingerprint.
std::vector<std::string> checkSound(const std::filesystem::path& folder,
                                    const ManifestEntry& entry);
// The whole folder: the manifest, agreement with the catalogue, and every sound in it.
std::vector<std::string> checkFolder(const std::filesystem::path& folder);
// Feeds the checker deliberately broken sounds and folders; returns how many it misjudged.
int selfTest(const std::filesystem::path& workFolder);

}  // namespace synth
