/*
 * Makes sound clips from WAV or Ogg files, from memory or from generated samples, and keeps their
 * encoded bytes with channels, rate and length. load reads a whole file and passes it to
 * fromMemory, which picks the format by the leading bytes and probes it. loadWhenPlayed reads just
 * the header of a plain WAV and leaves the sound on disk until bytes() is called; releaseBytes
 * returns a clip with a file to that condition. PcmBuilder gathers float samples, and fromSamples
 * turns them into a 16-bit WAV in memory, so generated and loaded clips are held alike.
 */
#include "engine/audio_clip.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/asset_file.h"
#include "engine/log.h"
#include "engine/math.h"

namespace eng {
namespace {

// Atomic, so clips made on different threads still get different ids.
std::atomic<std::uint64_t> g_nextId{1};

// WAV numbers are stored low byte first whatever the machine's own order: 0x12345678 becomes 78 56
// 34 12.
void putU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
std::uint32_t getU32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would
  // overflow a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t getU64(const std::uint8_t* p) {
  return getU32(p) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}

// Writes a 44-byte header and then the samples. One second of mono at 8000 Hz has 16000 data bytes
// and makes a file of 16044. Two bytes a sample keep the data chunk even, so it needs no padding
// byte.
std::vector<std::uint8_t> encodeWav(const std::vector<std::int16_t>& pcm, int channels, int rate) {
  std::vector<std::uint8_t> b;
  auto dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own field and the tag before it: 44 - 8 = 36 header bytes.
  putU32(b, 36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putU32(b, 16);
  putU16(b, 1);  // PCM
  putU16(b, static_cast<std::uint16_t>(channels));
  putU32(b, static_cast<std::uint32_t>(rate));
  // Bytes per second, then bytes per frame: 176400 and 4 for stereo at 44100 Hz.
  putU32(b, static_cast<std::uint32_t>(rate * channels * 2));
  putU16(b, static_cast<std::uint16_t>(channels * 2));
  putU16(b, 16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  putU32(b, dataBytes);
  for (std::int16_t s : pcm) putU16(b, static_cast<std::uint16_t>(s));
  return b;
}

struct Info {
  int channels = 0;
  int rate = 0;
  double length = 0;
};

bool probeWav(const std::vector<std::uint8_t>& bytes, Info& info, std::string& error) {
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec wav;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 makes SDL close the reader whether or not loading works, so it is not closed here.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) {
    error = std::string("not a readable WAV (") + SDL_GetError() + ")";
    return false;
  }
  // Uses the format SDL decoded to, which can differ from the file's own. With 16-bit stereo a
  // frame is 4 bytes, so 176400 bytes at 44100 Hz last 1 second.
  int frameBytes = SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels;
  info.channels = wav.channels;
  info.rate = wav.freq;
  info.length =
      frameBytes > 0 && wav.freq > 0 ? static_cast<double>(len) / frameBytes / wav.freq : 0.0;
  SDL_FreeWAV(buf);
  return true;
}

// The length of an Ogg stream is the last page's granule position over the sample rate of the
// first stream's header; no decoding needed, so clips have their length without a sound device.
bool probeOgg(const std::vector<std::uint8_t>& b, Info& info, std::string& error) {
  const std::size_t n = b.size();
  // A page header has 27 fixed bytes. Testing the version byte as well rules out some chance
  // matches of the four letters inside sound data.
  auto pageAt = [&](std::size_t i) {
    return i + 27 <= n && std::memcmp(&b[i], "OggS", 4) == 0 && b[i + 4] == 0;
  };
  if (!pageAt(0)) {
    error = "not an Ogg stream";
    return false;
  }
  // Byte 26 counts the entries of the segment table, and the first packet starts right after that
  // table.
  std::size_t segments = b[26];
  std::size_t packet = 27 + segments;
  // 19 bytes is the basic Opus header; the Vorbis fields read below end sooner, so this one check
  // covers both.
  if (packet + 19 > n) {
    error = "Ogg stream cut short";
    return false;
  }
  // Identifies the stream, so that the last page of another stream in the file is not taken for
  // this one's.
  std::uint32_t serial = getU32(&b[14]);
  std::uint64_t preSkip = 0;
  if (b[packet] == 1 && std::memcmp(&b[packet + 1], "vorbis", 6) == 0) {
    info.channels = b[packet + 11];
    info.rate = static_cast<int>(getU32(&b[packet + 12]));
  } else if (std::memcmp(&b[packet], "OpusHead", 8) == 0) {
    info.channels = b[packet + 9];
    // Opus counts these leading samples in its positions but does not play them: a final position
    // of 48312 with 312 to skip is 1 second.
    preSkip = b[packet + 10] | (b[packet + 11] << 8);
    info.rate = 48000;  // Opus always plays at 48 kHz, whatever rate the input had
  } else {
    error = "an Ogg stream that is neither Vorbis nor Opus";
    return false;
  }
  if (info.rate <= 0 || info.channels <= 0) {
    error = "an Ogg stream with a broken header";
    return false;
  }
  // Walks back from the last place a page header fits. The index is unsigned, so the end test sits
  // at the bottom, before it could wrap below 0.
  for (std::size_t i = n >= 27 ? n - 27 : 0;; --i) {
    if (pageAt(i) && getU32(&b[i + 14]) == serial) {
      std::uint64_t granule = getU64(&b[i + 6]);
      // All ones means that no packet ends on this page; the search goes on to an earlier one.
      if (granule != ~0ull) {
        info.length = static_cast<double>(granule > preSkip ? granule - preSkip : 0) / info.rate;
        return true;
      }
    }
    if (i == 0) break;
  }
  error = "an Ogg stream without a final position";
  return false;
}

// The whole file in one read. Empty with `error` set when it cannot be read.
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
  AssetBytes read = readAsset(path);
  out = std::move(read.bytes);
  if (!read.ok()) error = "cannot open the file: it " + read.error;
  return read.ok();
}

std::uint16_t getU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// What the header of a PCM WAV says, read from the file without its sound: the chunks are walked
// up to the data chunk. False (and nothing known) for anything else, compressed WAVs included.
bool probeWavHeader(const std::string& path, Info& info) {
  AssetFile file(path);
  std::vector<std::uint8_t> riff;
  if (!file.read(0, 12, riff) || riff.size() < 12 || std::memcmp(riff.data(), "RIFF", 4) != 0 ||
      std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
    return false;
  const std::uint64_t fileSize = file.size();
  std::uint64_t at = 12;
  int channels = 0, rate = 0, blockAlign = 0;
  std::vector<std::uint8_t> head, fmt;
  while (at + 8 <= fileSize) {
    if (!file.read(at, 8, head) || head.size() < 8) return false;
    std::uint64_t size = getU32(head.data() + 4);
    if (std::memcmp(head.data(), "fmt ", 4) == 0) {
      // The first 16 bytes hold all that is needed; a longer format chunk is stepped over by its
      // stated size.
      if (size < 16 || !file.read(at + 8, 16, fmt) || fmt.size() < 16) return false;
      const std::uint16_t tag = getU16(fmt.data());
      constexpr std::uint16_t PCM = 1, FLOAT = 3;
      // loadWhenPlayed answers false by loading the whole file, so other encodings are left to
      // SDL.
      if (tag != PCM && tag != FLOAT) return false;
      channels = getU16(fmt.data() + 2);
      rate = static_cast<int>(getU32(fmt.data() + 4));
      blockAlign = getU16(fmt.data() + 12);
    } else if (std::memcmp(head.data(), "data", 4) == 0) {
      // Also refuses a data chunk that comes before the format chunk, as the counts are still 0
      // then.
      if (channels <= 0 || rate <= 0 || blockAlign <= 0) return false;
      // A data chunk that claims more than the file holds plays what is there.
      std::uint64_t bytes = std::min(size, fileSize - (at + 8));
      info.channels = channels;
      info.rate = rate;
      // The whole-number division drops an unfinished last frame: 10 bytes in frames of 4 count as
      // 2.
      info.length = static_cast<double>(bytes / static_cast<std::uint64_t>(blockAlign)) / rate;
      return true;
    }
    // Chunks are padded to an even length, so one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

// "sfx/jump.old.wav" gives "jump.old". A leading dot is not an extension, so ".wav" stays whole.
std::string baseName(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  std::string f = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = f.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? f : f.substr(0, dot);
}

}  // namespace

AudioClip::AudioClip() : id_(g_nextId++) {}

std::shared_ptr<AudioClip> AudioClip::load(const std::string& path, std::string* error) {
  std::vector<std::uint8_t> bytes;
  std::string e;
  std::shared_ptr<AudioClip> clip;
  if (readWholeFile(path, bytes, e)) clip = fromMemory(baseName(path), std::move(bytes), &e);
  // Marks the clip as having a file to read again, which releaseBytes depends on.
  if (clip) clip->path_ = path;
  if (!clip) {
    e = "sound '" + path + "': " + e;
    logError(e);
    if (error) *error = e;
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::loadWhenPlayed(const std::string& path, std::string* error) {
  Info info;
  // A missing file ends up here too, and load then reports it.
  if (!probeWavHeader(path, info)) return load(path, error);
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = baseName(path);
  clip->format_ = Format::Wav;
  clip->channels_ = info.channels;
  clip->frequency_ = info.rate;
  clip->length_ = info.length;
  // While this is set the sound is not in memory; path_ stays set for good.
  clip->deferredPath_ = path;
  clip->path_ = path;
  return clip;
}

void AudioClip::releaseBytes() const {
  // A clip without a file could not get its bytes back, so it keeps them. Empty bytes may mean
  // that an earlier read failed, and that clip is not set up to try again.
  if (path_.empty() || !deferredPath_.empty() || bytes_.empty()) return;
  // Swapping gives the memory back, where clear() would keep the capacity. References from bytes()
  // see an empty vector afterwards.
  std::vector<std::uint8_t>().swap(bytes_);
  deferredPath_ = path_;
}

const std::vector<std::uint8_t>& AudioClip::bytes() const {
  if (deferredPath_.empty()) return bytes_;
  std::string path = std::move(deferredPath_);
  // Cleared before the read, so a failure is logged once and later calls return the empty bytes
  // without trying the disk again.
  deferredPath_.clear();
  std::string e;
  Info now;
  // The file may have changed since its header was read, so it is probed again and must match the
  // channels and rate already given out. The length is not compared.
  if (!readWholeFile(path, bytes_, e)) {
    logError("sound '" + path + "': " + e + "; it plays nothing");
  } else if (!(format_ == Format::Wav ? probeWav(bytes_, now, e) : probeOgg(bytes_, now, e)) ||
             now.channels != channels_ || now.rate != frequency_) {
    logError("sound '" + path + "' changed since it was opened; it plays nothing");
    bytes_.clear();
  }
  return bytes_;
}

std::shared_ptr<AudioClip> AudioClip::fromMemory(std::string name, std::vector<std::uint8_t> bytes,
                                                 std::string* error) {
  Info info;
  std::string e;
  Format format;
  // The content decides the format; the name's extension plays no part.
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
    format = Format::Wav;
    if (!probeWav(bytes, info, e)) {
      if (error) *error = e;
      return nullptr;
    }
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    format = Format::Ogg;
    if (!probeOgg(bytes, info, e)) {
      if (error) *error = e;
      return nullptr;
    }
  } else {
    if (error) *error = bytes.empty() ? "the file is empty" : "neither a WAV nor an OGG file";
    return nullptr;
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->format_ = format;
  clip->channels_ = info.channels;
  clip->frequency_ = info.rate;
  clip->length_ = info.length;
  clip->bytes_ = std::move(bytes);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::fromSamples(std::string name,
                                                  const std::vector<float>& samples, int channels,
                                                  int sampleRate) {
  if (channels < 1 || channels > 8)
    throw std::invalid_argument("clip '" + name + "': " + std::to_string(channels) +
                                " channels (1 to 8 allowed)");
  if (sampleRate < 1000 || sampleRate > 384000)
    throw std::invalid_argument("clip '" + name + "': a rate of " + std::to_string(sampleRate) +
                                " Hz (1000 to 384000 allowed)");
  // Relies on the channel check above, which rules out a division by zero.
  if (samples.size() % static_cast<std::size_t>(channels) != 0)
    throw std::invalid_argument("clip '" + name + "': " + std::to_string(samples.size()) +
                                " samples do not make whole frames of " + std::to_string(channels) +
                                " channels");
  std::vector<std::int16_t> pcm;
  pcm.reserve(samples.size());
  for (float s : samples) {
    // NaN and infinities become silence, and clamping keeps the result within 16 bits.
    float v = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps both sides equal: -1 becomes -32767, and 0.5 becomes 16384 after
    // rounding.
    pcm.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0f)));
  }
  std::shared_ptr<AudioClip> clip(new AudioClip());
  clip->name_ = std::move(name);
  clip->format_ = Format::Wav;
  clip->channels_ = channels;
  clip->frequency_ = sampleRate;
  clip->length_ =
      static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) / sampleRate;
  clip->bytes_ = encodeWav(pcm, channels, sampleRate);
  return clip;
}

bool AudioClip::save(const std::string& path, std::string* error) const {
  // A sound still on disk is read before the output is opened, so a clip can be saved over its own
  // file.
  const std::vector<std::uint8_t>& b = bytes();
  if (b.empty()) {
    if (error) *error = "sound '" + path + "': the clip has no sound to write";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // Closing flushes what is buffered, so a full disk shows up in the test below.
  if (out) out.close();
  if (!out) {
    if (error) *error = "sound '" + path + "': cannot write the file";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- PcmBuilder

PcmBuilder::PcmBuilder(int sampleRate, int channels) : rate_(sampleRate), channels_(channels) {}

PcmBuilder& PcmBuilder::tone(float hz, double seconds, float amplitude) {
  auto n = static_cast<std::size_t>(std::llround(std::max(seconds, 0.0) * rate_));
  // Radians per frame: 441 Hz at a rate of 44100 takes 100 frames for one wave.
  double step = 2 * PI * static_cast<double>(hz) / rate_;
  for (std::size_t i = 0; i < n; ++i) {
    auto v = static_cast<float>(amplitude * std::sin(phase_));
    phase_ += step;
    for (int c = 0; c < channels_; ++c) samples_.push_back(v);
  }
  // The phase carries on, so two tones in a row join without a click.
  phase_ = std::fmod(phase_, 2 * PI);
  return *this;
}

// Leaves the phase alone, so a tone after the gap starts at the point of the wave where the last
// one stopped.
PcmBuilder& PcmBuilder::silence(double seconds) {
  auto n = static_cast<std::size_t>(std::llround(std::max(seconds, 0.0) * rate_));
  samples_.insert(samples_.end(), n * static_cast<std::size_t>(std::max(channels_, 0)), 0.0f);
  return *this;
}

// Takes one value per frame and repeats it for all channels. Values beyond -1..1 are kept until
// fromSamples clamps them.
PcmBuilder& PcmBuilder::frames(const std::vector<float>& values) {
  for (float v : values)
    for (int c = 0; c < channels_; ++c) samples_.push_back(v);
  return *this;
}

double PcmBuilder::length() const {
  // The constructor accepts any numbers, so zero or less is caught here; build throws for them
  // through fromSamples.
  return channels_ > 0 && rate_ > 0
             ? static_cast<double>(samples_.size() / static_cast<std::size_t>(channels_)) / rate_
             : 0.0;
}

std::shared_ptr<AudioClip> PcmBuilder::build(std::string name) const {
  return AudioClip::fromSamples(std::move(name), samples_, channels_, rate_);
}

}  // namespace eng
