/*
 * Walks UTF-8 text one character at a time and adds up how many UTF-16 units each would take. The
 * public functions share one strict decoder, which reports zero bytes for invalid input; they must
 * stop there, since a step of zero would never advance.
 */
#include "game/core/utf16.h"

#include <cstdint>

namespace utf16 {
namespace {

struct Decoded {
  std::size_t bytes = 0;  // 0 = invalid
  std::size_t units = 0;
};

// Decodes one character at `i`, refusing overlong forms, surrogates and values past U+10FFFF.
Decoded decodeAt(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  if (b0 < 0x80) return {1, 1};
  std::size_t need;
  std::uint32_t cp;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
  } else {
    return {};
  }
  if (i + need >= s.size()) return {};  // the character is cut off
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return {};
  if (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return {};
  // Characters from U+10000 up need a surrogate pair, hence two units for four bytes.
  return {need + 1, cp >= 0x10000 ? std::size_t{2} : std::size_t{1}};
}

}  // namespace

std::optional<std::size_t> length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = decodeAt(utf8, i);
    if (d.bytes == 0) return std::nullopt;
    units += d.units;
    i += d.bytes;
  }
  return units;
}

std::size_t lengthOrBytes(std::string_view utf8) {
  const auto n = length(utf8);
  return n ? *n : utf8.size();
}

std::optional<std::size_t> bytesForUnits(std::string_view utf8, std::size_t start,
                                         std::size_t units) {
  if (start > utf8.size()) return std::nullopt;
  std::size_t i = start;
  std::size_t taken = 0;
  while (taken < units) {
    if (i >= utf8.size()) return std::nullopt;
    const Decoded d = decodeAt(utf8, i);
    // For "a", U+1F680, "b", three units from 0 take 5 bytes, but two units would split the pair
    // and give none.
    if (d.bytes == 0 || taken + d.units > units) return std::nullopt;
    taken += d.units;
    i += d.bytes;
  }
  return i - start;
}

}  // namespace utf16
