/*
 * Converts between sample buffers and the bytes of a 16-bit WAV file, moves such bytes to and from
 * disk, and hashes them. Encoding and decoding work purely in memory, so the file functions never
 * need to know the format. Both directions share the little-endian layout and the 32767 scale, and
 * changing one without the other would break the round trip. Failures come back as false, with a
 * reason in `error` where the function takes one, rather than as exceptions thrown here.
 */
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace synth {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Low half first, which keeps the whole value little-endian as RIFF requires: 0x11223344 is
// written as 44 33 22 11.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// No bounds check here or in get32 and tagIs; the caller must already know that the bytes exist.
std::uint32_t get16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return get16(b, at) | (get16(b, at + 2) << 16);
}

bool tagIs(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
  return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

// Frame count comes from the first channel, so the other channels must be at least as long. Stereo
// has a block align of 4, so 100 frames make 400 data bytes and a 444-byte file.
std::vector<std::uint8_t> encodeWav(const Audio& audio) {
  const std::uint32_t channels = static_cast<std::uint32_t>(audio.channels.size());
  const std::uint32_t frames = static_cast<std::uint32_t>(audio.frames());
  const std::uint32_t blockAlign = channels * 2;
  const std::uint32_t dataBytes = frames * blockAlign;
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8, plus the
  // data.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // integer PCM
  put16(out, channels);
  put32(out, static_cast<std::uint32_t>(audio.sampleRate));
  put32(out, static_cast<std::uint32_t>(audio.sampleRate) * blockAlign);
  put16(out, blockAlign);
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (std::uint32_t f = 0; f < frames; ++f) {
    for (const Buffer& ch : audio.channels) {
      // Clamping comes before scaling because a louder sample would not fit 16 bits. Full scale
      // maps to 32767 and -32767, so both polarities are treated alike.
      double x = std::clamp(static_cast<double>(ch[f]), -1.0, 1.0);
      auto v = static_cast<std::int16_t>(std::lround(x * 32767.0));
      put16(out, static_cast<std::uint16_t>(v));
    }
  }
  return out;
}

// Walks the chunks in file order and stops at the first data chunk. `audio` is written only after
// every check has passed, so a failed call leaves it as it was.
bool decodeWav(const std::vector<std::uint8_t>& bytes, Audio& audio, std::string& error) {
  if (bytes.size() < 12 || !tagIs(bytes, 0, "RIFF") || !tagIs(bytes, 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  std::uint32_t channels = 0, rate = 0, bits = 0, format = 0, blockAlign = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  // A chunk header takes 8 bytes, a tag and a size; fewer left over than that ends the walk.
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = get32(bytes, at + 4);
    std::size_t body = at + 8;
    if (tagIs(bytes, at, "fmt ")) {
      // Longer format chunks are accepted, but only their first 16 bytes are read.
      if (size < 16 || body + 16 > bytes.size()) {
        error = "format chunk is cut short";
        return false;
      }
      format = get16(bytes, body);
      channels = get16(bytes, body + 2);
      rate = get32(bytes, body + 4);
      blockAlign = get16(bytes, body + 12);
      bits = get16(bytes, body + 14);
      haveFormat = true;
    } else if (tagIs(bytes, at, "data")) {
      if (!haveFormat) {
        error = "data chunk before the format chunk";
        return false;
      }
      if (format != 1 || bits != 16) {
        error = "not 16-bit integer PCM";
        return false;
      }
      // The zero-channel test also keeps the block align from being zero, which the remainder and
      // division below rely on. The sample offsets assume two tightly packed bytes per channel.
      if (channels == 0 || blockAlign != channels * 2 || rate == 0) {
        error = "inconsistent format chunk";
        return false;
      }
      if (body + size > bytes.size()) {
        error = "data chunk is cut short (" + std::to_string(bytes.size() - body) + " of " +
                std::to_string(size) + " bytes)";
        return false;
      }
      if (size % blockAlign != 0) {
        error = "data chunk ends inside a frame";
        return false;
      }
      std::size_t frames = size / blockAlign;
      audio.sampleRate = static_cast<int>(rate);
      audio.channels.assign(channels, Buffer(frames, 0.0F));
      for (std::size_t f = 0; f < frames; ++f) {
        for (std::uint32_t c = 0; c < channels; ++c) {
          // The cast to a signed type restores negative samples: 0xFFFF becomes -1, not 65535.
          auto v = static_cast<std::int16_t>(get16(bytes, body + f * blockAlign + c * 2));
          audio.channels[c][f] = static_cast<float>(v / 32767.0);
        }
      }
      return true;
    }
    // Unknown chunks are skipped. RIFF pads odd-sized chunks to an even length, so a 5-byte body
    // moves the position on by 6.
    at = body + size + (size & 1U);
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

// Replaces whatever `bytes` held; an empty file counts as success and gives an empty vector.
bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error) {
  std::filesystem::path temp = path;
  // The temporary file sits beside the target, because a rename cannot be relied on across file
  // systems.
  temp += ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + temp.string();
      return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Flushing first makes a write error that was still buffered show up in the check below. The
    // enclosing block then closes the file before the rename, which Windows needs.
    out.flush();
    if (!out) {
      error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
    // The message has to be built before this call, because the removal overwrites `ec`.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// The byte is mixed in before the multiplication, which is what sets FNV-1a apart from FNV-1. The
// product wraps modulo 2^64 by design, and empty input returns the starting value.
std::uint64_t fnv1a64(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string fingerprint(const std::vector<std::uint8_t>& bytes) {
  // Sixteen digits and the terminator. Zero padding keeps the text the same length for small
  // hashes.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(fnv1a64(bytes)));
  return buf;
}

}  // namespace synth
