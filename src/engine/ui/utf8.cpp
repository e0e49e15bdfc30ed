/*
 * Converts between UTF-8 and code points and answers letter and case questions from one small
 * table. Decoding never fails: each byte that cannot start a valid sequence becomes U+FFFD and
 * reading resumes at the next byte. Encoding makes the same replacement for values that are not
 * characters.
 */
#include "engine/ui/utf8.h"

namespace eng::ui::utf8 {

std::u32string decode(std::string_view s) {
  std::u32string out;
  // A code point takes at least one byte, so the byte count is enough room.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A stray continuation byte, or a sequence cut off by the end of the string, uses up one byte
    // only.
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask leaves the lead byte's payload: C3 A9 starts as 3, then (3 << 6) | 0x29 gives 0xE9.
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t MIN_FOR_LEN[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, so it yields two U+FFFD, one for
    // each byte.
    if (!ok || c < MIN_FOR_LEN[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) append(out, c);
  return out;
}

std::size_t countCodePoints(std::string_view s) {
  return decode(s).size();
}

std::size_t utf16Length(std::u32string_view cps) {
  std::size_t n = 0;
  // Code points from 0x10000 up need a surrogate pair in UTF-16.
  for (char32_t c : cps) n += c >= 0x10000 ? 2 : 1;
  return n;
}

bool isDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// Case pairs as [first lower, last lower, distance to the upper case]; one table serves both
// directions.
namespace {
struct CaseRange {
  char32_t lo, hi;
  char32_t shift;
};
constexpr CaseRange CASE_RANGES[] = {
    {0x61, 0x7A, 0x20},    // a-z
    {0xE0, 0xF6, 0x20},    // Latin-1 à-ö
    {0xF8, 0xFE, 0x20},    // Latin-1 ø-þ
    {0x3B1, 0x3C1, 0x20},  // Greek α-ρ
    {0x3C3, 0x3C9, 0x20},  // Greek σ-ω (final ς has no upper form of its own here)
    {0x430, 0x44F, 0x20},  // Cyrillic а-я
    {0x450, 0x45F, 0x50},  // Cyrillic ѐ-џ (ђ ј љ њ ћ џ of Serbian)
};
}  // namespace

bool isLower(char32_t c) {
  // Final sigma and sharp s are lower case but stand outside the paired ranges.
  if (c == 0x3C2 || c == 0xDF) return true;
  for (const auto& r : CASE_RANGES)
    if (c >= r.lo && c <= r.hi) return true;
  return false;
}

bool isUpper(char32_t c) {
  for (const auto& r : CASE_RANGES)
    if (c >= r.lo - r.shift && c <= r.hi - r.shift) return true;
  return false;
}

bool isLetter(char32_t c) {
  // The extra Greek range admits accented letters such as 0x3AC, which the case table does not
  // hold; 0x387 is punctuation.
  return isLower(c) || isUpper(c) || (c >= 0x386 && c <= 0x3CE && c != 0x387);
}

char32_t toUpper(char32_t c) {
  // Both sigmas share one capital, so final sigma comes back from toLower as 0x3C3.
  if (c == 0x3C2) return 0x3A3;
  for (const auto& r : CASE_RANGES)
    if (c >= r.lo && c <= r.hi) return c - r.shift;
  return c;
}

char32_t toLower(char32_t c) {
  for (const auto& r : CASE_RANGES)
    if (c >= r.lo - r.shift && c <= r.hi - r.shift) return c + r.shift;
  return c;
}

}  // namespace eng::ui::utf8
