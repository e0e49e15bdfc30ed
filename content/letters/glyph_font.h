// The font the giant letters are cut from, read with FreeType: glyph outlines flattened into
// closed paths in em units (1 = the font's em, y up).
#pragma once

#include <memory>
#include <string>

#include "content/letters/geometry.h"

namespace letters {

// The letters' typeface and the Debian package that ships it.
inline constexpr const char* LETTER_FONT_FILE = "DejaVuSans-Bold.ttf";
inline constexpr const char* LETTER_FONT_PACKAGE = "fonts-dejavu-core";

struct GlyphOutline {
  Paths contours;  // as the font draws them, curves flattened, not yet united
  FillRule rule = FillRule::NON_ZERO;
  double advance = 0;  // how far the pen moves after this glyph
};

class GlyphFont {
 public:
  // Throws std::runtime_error naming the file when FreeType cannot open it.
  explicit GlyphFont(const std::string& file);
  ~GlyphFont();
  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;

  // The letters' font, found in the standard font folders and opened once.
  static const GlyphFont& standard();
  // Looks for `fileName` in the standard font folders; throws std::runtime_error naming the
  // folders searched and `package` when it is not there.
  static std::string findFontFile(const std::string& fileName = LETTER_FONT_FILE,
                                  const std::string& package = LETTER_FONT_PACKAGE);

  const std::string& file() const { return file_; }
  bool hasGlyph(char32_t c) const;
  // Throws std::runtime_error when the font has no glyph for c.
  GlyphOutline outline(char32_t c) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string file_;
};

}  // namespace letters
