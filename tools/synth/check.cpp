/*
 * Compares the generated WAV files with their manifest entries, and the manifest with the
 * catalogue, and returns the disagreements as text. Control runs from checkFolder, which reads
 * sounds.json and compares the lists, through checkSound, which loads and decodes one file, to
 * judgeAudio, which measures the samples. Problems are collected so that one run shows many of
 * them; a stage returns early only when the next has nothing usable to work on. selfTest drives
 * the same functions with files it builds itself and recognises problems by parts of their
 * wording, so a changed message may need a changed test.
 */
#include "check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "catalogue.h"

namespace synth {

namespace {

// Thresholds, in full-scale units.
constexpr double MIN_PEAK = 0.1;      // -20 dBFS: anything quieter is a mistake
constexpr double MIN_RMS = 0.004;     // -48 dBFS over the whole sound
constexpr double CLIP_LEVEL = 0.999;  // a sample this loud has hit the rail
// One sample in 2000: a mono sound of 22050 frames may have 11 samples at the rail, and the
// twelfth is reported.
constexpr double MAX_CLIPPED_SHARE = 0.0005;
constexpr double EDGE_LEVEL = 0.02;  // a one-shot must start and end quieter than this
constexpr double SEAM_FLOOR = 0.01;  // a jump this small is inaudible even in silence
constexpr double SEAM_FACTOR = 3.0;  // ... otherwise no bigger than the steps around it
// About 1.5 ms. judgeAudio also derives its minimum length from this, two windows or 128 frames.
constexpr std::size_t SEAM_WINDOW = 64;
constexpr double SEAM_MIN_LEVEL = 0.15;  // around the seam, at least this share of the loop's rms
// In seconds, about 66 frames at 44100 Hz. The frame count itself is compared exactly.
constexpr double LENGTH_TOLERANCE = 0.0015;

// Four decimals keep values near the smallest thresholds, such as 0.0015 s or 0.004 rms, readable
// in a message.
std::string fmt(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

// Both samples of a pair must lie in [from, to), so the step across the loop seam is left out. A
// range with fewer than two samples gives 0.
double largestStep(const Buffer& ch, std::size_t from, std::size_t to) {
  double m = 0.0;
  for (std::size_t i = from; i + 1 < to && i + 1 < ch.size(); ++i) {
    m = std::max(m, static_cast<double>(std::fabs(ch[i + 1] - ch[i])));
  }
  return m;
}

// The end is clamped to the buffer, and an empty range gives 0 instead of a division by zero.
double rmsOf(const Buffer& ch, std::size_t from, std::size_t to) {
  double sum = 0.0;
  to = std::min(to, ch.size());
  if (to <= from) return 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(ch[i]) * ch[i];
  return std::sqrt(sum / double(to - from));
}

}  // namespace

// Measures the samples against the thresholds above and the entry's claims. Sums are divided by
// frames() times the channel count, so the channels must be equally long.
std::vector<std::string> judgeAudio(const Audio& audio, const ManifestEntry& entry) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& what) { problems.push_back(entry.file + ": " + what); };
  if (audio.sampleRate != SAMPLE_RATE) {
    problem("sample rate " + std::to_string(audio.sampleRate) + ", expected " +
            std::to_string(SAMPLE_RATE));
  }
  if (static_cast<int>(audio.channels.size()) != entry.channels) {
    problem(std::to_string(audio.channels.size()) + " channels, the manifest says " +
            std::to_string(entry.channels));
  }
  if (entry.kind != "music" && audio.channels.size() != 1) problem("effects must be mono");
  // The only early return here. Later steps divide by the frame count, take front() and back(),
  // and subtract SEAM_WINDOW from the unsigned length, which would wrap on a shorter sound.
  if (audio.channels.empty() || audio.frames() < SEAM_WINDOW * 2) {
    problem("too short to be a sound");
    return problems;
  }
  const std::size_t n = audio.frames();
  if (n != entry.frames) {
    problem(std::to_string(n) + " frames, the manifest says " + std::to_string(entry.frames));
  }
  // Uses the file's own rate, so 22050 frames at 22050 Hz last 1 s, not 0.5 s. The lower bound of
  // 1 keeps a zero or negative rate from spoiling the division.
  double seconds = double(n) / std::max(1, audio.sampleRate);
  if (std::fabs(seconds - entry.seconds) > LENGTH_TOLERANCE) {
    problem("lasts " + fmt(seconds) + " s, the manifest says " + fmt(entry.seconds) + " s");
  }

  double peak = 0.0, sum = 0.0;
  std::size_t clipped = 0;
  for (const Buffer& ch : audio.channels) {
    for (float s : ch) {
      double a = std::fabs(s);
      peak = std::max(peak, a);
      sum += a * a;
      clipped += a >= CLIP_LEVEL;
    }
  }
  double rms = std::sqrt(sum / double(n * audio.channels.size()));
  // Both measures are needed: a single sample of 0.5 among 22050 silent ones passes the peak test,
  // but its rms is only about 0.0034.
  if (peak < MIN_PEAK || rms < MIN_RMS) {
    problem("silent or nearly so (peak " + fmt(peak) + ", rms " + fmt(rms) + ")");
  }
  double clippedShare = double(clipped) / double(n * audio.channels.size());
  if (clippedShare > MAX_CLIPPED_SHARE) {
    problem("clips: " + std::to_string(clipped) + " samples at full scale");
  }

  for (std::size_t c = 0; c < audio.channels.size(); ++c) {
    const Buffer& ch = audio.channels[c];
    std::string where = audio.channels.size() > 1 ? (c == 0 ? " (left)" : " (right)") : "";
    if (entry.loop) {
      // Played round and round, the last sample is followed by the first: that step must be
      // no bigger than the ones the sound itself takes on either side of the seam.
      double jump = std::fabs(ch.front() - ch.back());
      // Takes the steepest step within 64 samples on either side of the seam, so a bright or loud
      // loop is allowed a larger jump than a smooth one.
      double around =
          std::max(largestStep(ch, n - SEAM_WINDOW, n), largestStep(ch, 0, SEAM_WINDOW));
      // The floor matters for very smooth loops: with steps of 0.001 the factor alone would allow
      // only 0.003, yet jumps up to 0.01 pass.
      if (jump > std::max(SEAM_FLOOR, SEAM_FACTOR * around)) {
        problem("clicks at the loop seam" + where + ": jumps " + fmt(jump) + " where steps are " +
                fmt(around));
      }
      // A loop that fades out and in again is not seamless: it drops out once a round.
      std::size_t half = std::min(samplesFor(0.05), n / 2);
      // Adds up both ends of the loop, 2205 samples each for 0.05 s. Loops under 0.1 s use half
      // their length, so the two ranges don't overlap.
      double seamSum = 0.0;
      for (std::size_t i = 0; i < half; ++i) {
        seamSum += double(ch[i]) * ch[i] + double(ch[n - 1 - i]) * ch[n - 1 - i];
      }
      double seamRms = std::sqrt(seamSum / double(2 * half));
      double wholeRms = rmsOf(ch, 0, n);
      // The limit is relative to this channel's own level, so a quiet but steady loop passes. A
      // wholly silent channel passes too, since 0 is not below 0; the overall level test above
      // deals with silence.
      if (seamRms < SEAM_MIN_LEVEL * wholeRms) {
        problem("fades out at the loop seam" + where + " (rms " + fmt(seamRms) + " there, " +
                fmt(wholeRms) + " overall)");
      }
    } else {
      if (std::fabs(ch.front()) > EDGE_LEVEL) problem("starts with a click" + where);
      // The last sample alone could happen to fall on a zero crossing of a sounding wave, so the
      // rms of the last 5 ms is tested as well. The inner min keeps the unsigned start index from
      // wrapping.
      if (std::fabs(ch.back()) > EDGE_LEVEL ||
          rmsOf(ch, n - std::min(n, samplesFor(0.005)), n) > EDGE_LEVEL) {
        problem("ends with a click" + where + " (it stops while still sounding)");
      }
    }
  }
  return problems;
}

// A file that can't be read or decoded gives exactly one problem, because there are no samples to
// judge.
std::vector<std::string> checkSound(const std::filesystem::path& folder,
                                    const ManifestEntry& entry) {
  std::vector<std::uint8_t> bytes;
  if (!readFile(folder / entry.file, bytes)) return {entry.file + ": missing or unreadable"};
  Audio audio;
  std::string error;
  if (!decodeWav(bytes, audio, error)) return {entry.file + ": not a valid WAV: " + error};
  std::vector<std::string> problems = judgeAudio(audio, entry);
  // The fingerprint covers the raw file bytes, header included, so it notices changes too small
  // for the measurements. It is compared even when judgeAudio has already complained.
  if (fingerprint(bytes) != entry.fnv1a64) {
    problems.push_back(entry.file + ": contents differ from the manifest's fingerprint");
  }
  return problems;
}

// Only an unreadable or unparsable manifest ends the check early. After that, problems with the
// lists come first and those of the individual sounds follow.
std::vector<std::string> checkFolder(const std::filesystem::path& folder) {
  std::ifstream in(folder / "sounds.json", std::ios::binary);
  if (!in) return {(folder / "sounds.json").string() + ": missing or unreadable"};
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ManifestEntry> entries;
  int rate = 0;
  std::string error;
  if (!readManifest(text.str(), entries, rate, error)) return {"sounds.json: " + error};

  std::vector<std::string> problems;
  if (rate != SAMPLE_RATE) problems.push_back("sounds.json: sample rate " + std::to_string(rate));

  // The manifest must say exactly what the catalogue holds: nothing missing, nothing stale.
  std::set<std::string> listed;
  // insert reports false for a name already in the set, so the first occurrence passes and each
  // repeat is reported.
  for (const ManifestEntry& e : entries) {
    if (!listed.insert(e.file).second)
      problems.push_back("sounds.json: " + e.file + " listed twice");
  }
  // From catalogue to manifest: finds sounds that were left out or whose details have changed.
  // With a duplicated name, only the first entry is compared.
  for (const CatalogueEntry& s : catalogue()) {
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const ManifestEntry& e) { return e.file == s.file; });
    if (it == entries.end()) {
      problems.push_back("sounds.json: " + std::string(s.file) + " is missing");
      continue;
    }
    // Length, channel count and fingerprint have no counterpart in a catalogue entry; checkSound
    // holds those against the file.
    if (it->identifier != s.identifier || it->kind != kindName(s.kind) || it->index != s.index ||
        it->loop != s.loop) {
      problems.push_back("sounds.json: " + it->file + " does not match the catalogue");
    }
  }
  // The opposite direction: finds manifest entries the catalogue no longer has.
  for (const ManifestEntry& e : entries) {
    bool known = std::any_of(catalogue().begin(), catalogue().end(),
                             [&](const CatalogueEntry& s) { return e.file == s.file; });
    if (!known) problems.push_back("sounds.json: " + e.file + " is not in the catalogue");
  }

  // Every slot the game fills must have exactly one sound.
  auto expectSlots = [&](const std::string& kind, const std::vector<int>& slots) {
    for (int slot : slots) {
      auto count = std::count_if(entries.begin(), entries.end(), [&](const ManifestEntry& e) {
        return e.kind == kind && e.index == slot;
      });
      // One test covers both an empty slot and a shared one; the count in the message tells them
      // apart.
      if (count != 1) {
        problems.push_back("sounds.json: " + std::to_string(count) + " sounds for " + kind + " " +
                           std::to_string(slot));
      }
    }
  };
  // The expected slots are written out here rather than taken from the catalogue, so a change in
  // the game's lists has to be made here too.
  std::vector<int> clips;
  for (int i = 0; i < 20; ++i) clips.push_back(i);
  expectSlots("clip", clips);
  // Slots 4 and 5 are not in the list, so sounds given those numbers cause no message from this
  // step.
  expectSlots("source", {0, 1, 2, 3, 6, 7, 8, 9});
  expectSlots("music", {0, 1});

  // Sounds reported above, including unknown ones, still have their files checked.
  for (const ManifestEntry& e : entries) {
    std::vector<std::string> p = checkSound(folder, e);
    problems.insert(problems.end(), p.begin(), p.end());
  }
  return problems;
}

namespace {

// Starts at phase zero, so the first sample is 0 and passes the edge test. The end is left
// unfaded, which the click cases depend on.
Buffer tone(double hz, double seconds, double amp) {
  Buffer b(samplesFor(seconds));
  for (std::size_t i = 0; i < b.size(); ++i)
    b[i] = static_cast<float>(amp * std::sin(TWO_PI * hz * secondsOf(i)));
  return b;
}

// Leaves sampleRate at the value Audio itself starts with.
Audio monoAudio(Buffer b) {
  Audio a;
  a.channels.push_back(std::move(b));
  return a;
}

// Takes its claims from the audio and bytes given, so an entry agrees with its file until a case
// alters one of them. The seconds assume SAMPLE_RATE, whatever rate the audio states.
ManifestEntry entryFor(const std::string& file, const Audio& a, bool loop,
                       const std::vector<std::uint8_t>& bytes) {
  ManifestEntry e;
  e.file = file;
  e.kind = "clip";
  e.frames = a.frames();
  e.seconds = secondsOf(a.frames());
  e.channels = static_cast<int>(a.channels.size());
  e.loop = loop;
  e.fnv1a64 = fingerprint(bytes);
  return e;
}

}  // namespace

// Returns the number of cases with the wrong verdict, so 0 is success. The files it writes stay in
// workFolder.
int selfTest(const std::filesystem::path& workFolder) {
  std::filesystem::create_directories(workFolder);
  int misjudged = 0;
  // A case writes `bytes` as the file and expects the checker to name `expected` (or nothing).
  auto run = [&](const std::string& name, const std::vector<std::uint8_t>& bytes,
                 ManifestEntry entry, const std::string& expected) {
    entry.file = name + ".wav";
    std::string error;
    std::filesystem::path path = workFolder / entry.file;
    // A file left by an earlier run would otherwise be found by the "missing" case, which passes
    // no bytes and so writes nothing.
    std::filesystem::remove(path);
    if (!bytes.empty() && !writeFileAtomically(path, bytes, error)) {
      std::cerr << "self-test: " << error << "\n";
      ++misjudged;
      return;
    }
    std::vector<std::string> problems = checkSound(workFolder, entry);
    // A good sound must give no problems at all. A broken one needs the expected text in at least
    // one problem, and further complaints don't count against it.
    bool ok = expected.empty()
                  ? problems.empty()
                  : std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
                      return p.find(expected) != std::string::npos;
                    });
    std::cout << (ok ? "  ok    " : "  WRONG ") << name;
    for (const std::string& p : problems) std::cout << "\n          " << p;
    std::cout << "\n";
    misjudged += ok ? 0 : 1;
  };

  // 441 Hz fits exactly 441 times into one second: a seamless loop.
  Audio loop = monoAudio(tone(441.0, 1.0, 0.5));
  auto loopBytes = encodeWav(loop);
  run("good_loop", loopBytes, entryFor("", loop, true, loopBytes), "");

  Buffer shot = tone(440.0, 0.5, 0.5);
  // Unfaded, this tone would stop at about -0.03, beyond EDGE_LEVEL. The squared fade-out ends at
  // 0 and leaves at most 0.5 * 0.1 * 0.1 = 0.005 in the last 5 ms.
  fadeIn(shot, 0.005);
  fadeOut(shot, 0.05);
  Audio oneShot = monoAudio(shot);
  auto shotBytes = encodeWav(oneShot);
  run("good_one_shot", shotBytes, entryFor("", oneShot, false, shotBytes), "");

  // The same tone cut 25 samples short: the seam lands mid-cycle.
  Audio cut = loop;
  // A cycle is 100 samples, so the last sample is now about -0.5 and the first is 0. The steps
  // nearby reach 0.031, which allows a jump of only 0.094.
  cut.channels[0].resize(cut.channels[0].size() - 25);
  auto cutBytes = encodeWav(cut);
  run("loop_cut_mid_cycle", cutBytes, entryFor("", cut, true, cutBytes), "clicks at the loop seam");

  // A swell that fades in and out, declared as a loop: it drops out once a round.
  Buffer swell = tone(441.0, 1.0, 0.5);
  // Both ends reach 0, so there is no click to report. The 50 ms at each end have about 0.037 rms
  // together against 0.30 overall, below the limit of 0.15 * 0.30 = 0.045.
  fadeIn(swell, 0.2);
  fadeOut(swell, 0.2);
  Audio faded = monoAudio(swell);
  auto fadedBytes = encodeWav(faded);
  run("faded_loop", fadedBytes, entryFor("", faded, true, fadedBytes),
      "fades out at the loop seam");

  Audio quiet = monoAudio(Buffer(samplesFor(0.5), 0.0F));
  auto quietBytes = encodeWav(quiet);
  run("silent", quietBytes, entryFor("", quiet, false, quietBytes), "silent");

  Buffer square(samplesFor(0.5));
  // The sign changes every 50 samples, which makes a 441 Hz square, and 1.2 lies beyond full
  // scale.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 50) % 2 ? 1.2F : -1.2F;
  fadeIn(square, 0.001);
  // This fade still leaves about 0.13 rms in the last 5 ms, so an end click is reported as well as
  // the clipping.
  fadeOut(square, 0.01);
  Audio loud = monoAudio(square);
  auto loudBytes = encodeWav(loud);
  run("clipped", loudBytes, entryFor("", loud, false, loudBytes), "clips");

  Buffer abrupt = tone(440.0, 0.5, 0.5);
  fadeIn(abrupt, 0.005);
  Audio stop = monoAudio(abrupt);
  auto stopBytes = encodeWav(stop);
  run("stops_while_sounding", stopBytes, entryFor("", stop, false, stopBytes), "ends with a click");

  ManifestEntry longer = entryFor("", oneShot, false, shotBytes);
  // Only the claims grow, by 4410 frames or 0.1 s; the file and its fingerprint still agree.
  longer.frames += 4410;
  longer.seconds += 0.1;
  run("shorter_than_listed", shotBytes, longer, "lasts");

  auto truncated = shotBytes;
  // The header still states the full size. The fingerprint is taken from the shortened bytes, so
  // decoding is what has to fail.
  truncated.resize(truncated.size() - 1000);
  run("truncated", truncated, entryFor("", oneShot, false, truncated), "data chunk is cut short");

  Audio slow = oneShot;
  slow.sampleRate = 22050;
  auto slowBytes = encodeWav(slow);
  ManifestEntry slowEntry = entryFor("", slow, false, slowBytes);
  // entryFor gives 0.5 s for the 22050 frames, but at 22050 Hz they last 1 s. Doubling the claim
  // leaves the rate as the only disagreement.
  slowEntry.seconds *= 2.0;
  run("wrong_rate", slowBytes, slowEntry, "sample rate 22050");

  auto flipped = shotBytes;
  // Flips a single bit, while the entry keeps the fingerprint of the unchanged bytes.
  flipped[flipped.size() / 2] ^= 0x01;
  run("changed_byte", flipped, entryFor("", oneShot, false, shotBytes), "fingerprint");

  run("missing", {}, entryFor("", oneShot, false, shotBytes), "missing");

  // A folder whose manifest lists only one good sound: every other slot is reported empty.
  {
    std::filesystem::path folder = workFolder / "incomplete";
    std::filesystem::create_directories(folder);
    std::string error;
    ManifestEntry e = entryFor("pick_up_astro.wav", oneShot, false, shotBytes);
    e.identifier = "SOUND_PICK_UP_ASTRO";
    // The manifest is written only if the sound was; on failure the error text becomes the sole
    // problem and the case counts as misjudged.
    bool written = writeFileAtomically(folder / e.file, shotBytes, error) &&
                   writeFileAtomically(
                       folder / "sounds.json",
                       [&] {
                         std::string m = writeManifest({e}, SAMPLE_RATE);
                         return std::vector<std::uint8_t>(m.begin(), m.end());
                       }(),
                       error);
    std::vector<std::string> problems =
        written ? checkFolder(folder) : std::vector<std::string>{error};
    bool ok = std::any_of(problems.begin(), problems.end(),
                          [](const std::string& p) {
                            return p.find("game_over.wav is missing") != std::string::npos;
                          }) &&
              std::any_of(problems.begin(), problems.end(),
                          [](const std::string& p) {
                            return p.find("0 sounds for clip 18") != std::string::npos;
                          }) &&
              std::none_of(problems.begin(), problems.end(), [](const std::string& p) {
                // The colon matters: problems of the sound itself begin with the file name and a
                // colon, while a manifest mismatch names the file without one and is allowed here.
                return p.find("pick_up_astro.wav:") != std::string::npos;
              });
    std::cout << (ok ? "  ok    " : "  WRONG ") << "incomplete_manifest (" << problems.size()
              << " problems)\n";
    misjudged += ok ? 0 : 1;
  }
  {
    std::filesystem::path folder = workFolder / "broken_manifest";
    std::filesystem::create_directories(folder);
    std::string error;
    // After the comma a bracket stands where another key should follow, so parsing has to fail.
    std::string bad = "{\"sampleRate\": 44100, \"sounds\": [{\"file\": \"x.wav\",]}";
    writeFileAtomically(folder / "sounds.json", std::vector<std::uint8_t>(bad.begin(), bad.end()),
                        error);
    std::vector<std::string> problems = checkFolder(folder);
    // Exactly one problem shows that checkFolder stopped at the parse error. An unopened manifest
    // is reported with its folder path in front, which this prefix test doesn't accept.
    bool ok = problems.size() == 1 && problems[0].rfind("sounds.json: ", 0) == 0;
    std::cout << (ok ? "  ok    " : "  WRONG ") << "broken_manifest"
              << (problems.empty() ? "" : "\n          " + problems[0]) << "\n";
    misjudged += ok ? 0 : 1;
  }
  return misjudged;
}

}  // namespace synth
