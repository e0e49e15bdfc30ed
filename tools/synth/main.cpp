// nimbra_synth: writes every sound and tune of the game into a folder, from code alone.
//
//   nimbra_synth OUTDIR              generate the WAV files and OUTDIR/sounds.json
//   nimbra_synth --check DIR         verify a generated folder (exit 1 when anything is wrong)
//   nimbra_synth --self-test WORK    prove the checker catches broken sounds (uses WORK)
//
// The sounds, their files and the game constants they stand for are listed in catalogue.cpp
// and described in docs/sounds.md.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "check.h"
#include "manifest.h"

namespace {

int usage() {
  std::cerr << "usage: nimbra_synth OUTDIR\n"
               "       nimbra_synth --check DIR\n"
               "       nimbra_synth --self-test WORKDIR\n";
  return 2;
}

int generate(const std::filesystem::path& folder) {
  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << "nimbra_synth: cannot create " << folder.string() << ": " << ec.message() << "\n";
    return 1;
  }
  // Every sound is computed on its own from its own seeds, so rendering them side by side
  // changes nothing in the bytes, only the wait.
  const auto& sounds = synth::catalogue();
  std::vector<std::future<synth::Audio>> rendering;
  for (const synth::CatalogueEntry& sound : sounds)
    rendering.push_back(std::async(std::launch::async, sound.make));
  std::vector<synth::ManifestEntry> entries;
  std::uintmax_t total = 0;
  bool failed = false;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    const synth::CatalogueEntry& sound = sounds[i];
    synth::Audio audio;
    try {
      audio = rendering[i].get();
    } catch (const std::exception& ex) {
      std::cerr << "nimbra_synth: " << sound.file << ": " << ex.what() << "\n";
      failed = true;
      continue;
    }
    if (failed) continue;
    std::vector<std::uint8_t> bytes = synth::encodeWav(audio);
    std::string error;
    if (!synth::writeFileAtomically(folder / sound.file, bytes, error)) {
      std::cerr << "nimbra_synth: " << error << "\n";
      return 1;
    }
    synth::ManifestEntry e;
    e.file = sound.file;
    e.identifier = sound.identifier;
    e.kind = synth::kindName(sound.kind);
    e.index = sound.index;
    e.frames = audio.frames();
    e.seconds = synth::secondsOf(audio.frames());
    e.channels = static_cast<int>(audio.channels.size());
    e.loop = sound.loop;
    e.fnv1a64 = synth::fingerprint(bytes);
    e.description = sound.description;
    entries.push_back(e);
    total += bytes.size();
  }
  if (failed) return 1;
  // The manifest goes last: the build treats it as the sign that the folder is complete.
  std::string manifest = synth::writeManifest(entries, synth::SAMPLE_RATE);
  std::string error;
  if (!synth::writeFileAtomically(folder / "sounds.json",
                                  std::vector<std::uint8_t>(manifest.begin(), manifest.end()),
                                  error)) {
    std::cerr << "nimbra_synth: " << error << "\n";
    return 1;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  std::printf("nimbra_synth: %zu sounds, %.1f MB, in %.2f s -> %s\n", entries.size(),
              double(total) / (1024.0 * 1024.0), seconds, folder.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') return generate(args[0]);
  if (args.size() == 2 && args[0] == "--check") {
    std::vector<std::string> problems = synth::checkFolder(args[1]);
    for (const std::string& p : problems) std::cerr << p << "\n";
    if (!problems.empty()) {
      std::cerr << "nimbra_synth: " << problems.size() << " problem(s) in " << args[1] << "\n";
      return 1;
    }
    std::cout << "nimbra_synth: every sound in " << args[1] << " is in order\n";
    return 0;
  }
  if (args.size() == 2 && args[0] == "--self-test") {
    int misjudged = synth::selfTest(args[1]);
    if (misjudged > 0) {
      std::cerr << "nimbra_synth: the checker misjudged " << misjudged << " case(s)\n";
      return 1;
    }
    return 0;
  }
  return usage();
}
