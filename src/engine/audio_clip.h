// Sound clips: a WAV or OGG sound (loaded from a file, or made from PCM samples in memory by our
// synthesiser tools and tests) with its length, shared by sources and mixers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
 public:
  enum class Format { Wav, Ogg };

  // A WAV or OGG (Vorbis or Opus) file. On failure: null, the reason in `error` and the log.
  static std::shared_ptr<AudioClip> load(const std::string& path, std::string* error = nullptr);
  // The same, but a PCM WAV only has its header read now (channels, rate, length): the sound
  // itself is read the first time it is needed (played on a sound device, saved), so long tunes
  // that may never play cost neither start-up time nor memory. Other files load at once. Should
  // the file be gone or changed by then, the clip has no sound (logged) and plays nothing.
  static std::shared_ptr<AudioClip> loadWhenPlayed(const std::string& path,
                                                   std::string* error = nullptr);
  static std::shared_ptr<AudioClip> fromMemory(std::string name, std::vector<std::uint8_t> bytes,
                                               std::string* error = nullptr);
  // Interleaved samples in -1..1 (clipped), kept as 16-bit PCM. Throws std::invalid_argument on
  // a channel count outside 1..8, a rate outside 1000..384000 Hz or a partial last frame.
  static std::shared_ptr<AudioClip> fromSamples(std::string name, const std::vector<float>& samples,
                                                int channels, int sampleRate);

  const std::string& name() const { return name_; }
  double length() const { return length_; }  // seconds
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  Format format() const { return format_; }
  // The encoded sound as a file holds it (a PCM clip is kept as a WAV); read on the first call for
  // a clip from loadWhenPlayed. Game thread only.
  const std::vector<std::uint8_t>& bytes() const;
  // Whether the sound itself is in memory (false for a loadWhenPlayed clip not needed yet, or
  // one whose bytes were released).
  bool bytesLoaded() const { return deferredPath_.empty(); }
  // Called by a backend that has decoded the sound into a copy of its own: a clip read from a
  // file lets go of its bytes, so a tune is not held twice (bytes() reads them again should
  // anybody ask). A clip made in memory has nowhere to read them from and keeps them.
  void releaseBytes() const;
  // Unique per clip made in this process (backends cache their decoded sound by it).
  std::uint64_t id() const { return id_; }

  // Writes bytes() to a file; false with the reason on failure.
  bool save(const std::string& path, std::string* error = nullptr) const;

 private:
  AudioClip();
  std::string name_;
  double length_ = 0;
  int channels_ = 0;
  int frequency_ = 0;
  Format format_ = Format::Wav;
  mutable std::vector<std::uint8_t> bytes_;
  // The file still to be read by bytes(); empty once read (or for clips loaded at once).
  mutable std::string deferredPath_;
  // The file it came from; empty for clips made in memory.
  std::string path_;
  std::uint64_t id_;
};

// Builds short PCM clips in memory: tones and silences one after the other, e.g.
//   auto beep = PcmBuilder().tone(880, 0.1).silence(0.05).tone(660, 0.1).build("beep");
class PcmBuilder {
 public:
  explicit PcmBuilder(int sampleRate = 22050, int channels = 1);
  PcmBuilder& tone(float hz, double seconds, float amplitude = 0.5f);
  PcmBuilder& silence(double seconds);
  // One value per frame, copied into every channel.
  PcmBuilder& frames(const std::vector<float>& values);
  double length() const;
  const std::vector<float>& samples() const { return samples_; }
  std::shared_ptr<AudioClip> build(std::string name) const;

 private:
  int rate_;
  int channels_;
  std::vector<float> samples_;
  double phase_ = 0;
};

}  // namespace eng
