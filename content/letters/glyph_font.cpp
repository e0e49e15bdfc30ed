/*
 * Locates a font file, opens it with FreeType from bytes held in memory and turns single glyphs
 * into closed polylines. outline() loads a glyph in font units and lets FreeType walk it through
 * the callbacks of Flattener, which collects contours already scaled to the em. The contours come
 * out as drawn, with their fill rule, and buildLetter() unites them afterwards. Glyph queries lock
 * the one face they share, since loading a glyph overwrites the face's glyph slot.
 */
#include "content/letters/glyph_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/asset_file.h"

namespace letters {
namespace {

// Curves are flattened to within this fraction of the em: about a hundredth of a pixel on a
// letter filling the reference screen.
constexpr double FLATTEN_TOLERANCE_EM = 1.0 / 8000.0;
// The cap bites only when the deviation exceeds 64 * 64 = 4096 tolerances, which is about half an
// em.
constexpr int MAX_CURVE_STEPS = 64;

// Pads to at least four digits: 'A' gives U+0041. Even eight hex digits fit the buffer.
std::string hexCode(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

// Receives one glyph's outline as a series of callbacks. FreeType starts each contour with a move,
// so contours.back() exists by the time lines and curves arrive.
struct Flattener {
  double emScale;    // font units to em
  double tolerance;  // in font units
  Paths contours;
  // The pen position, kept in font units while the contours are in em. FreeType passes a curve's
  // control and end points but not its start, which is read from here.
  Point last;

  Point toPoint(const FT_Vector* v) const {
    return {static_cast<double>(v->x), static_cast<double>(v->y)};
  }
  void add(Point p) {
    contours.back().push_back(p * emScale);
    last = p;
  }
  // Splitting a curve into n even steps divides its deviation by n squared, hence the square root.
  // With a tolerance of 0.256 and a deviation of 10, the root is 6.25 and 7 steps are used. A
  // straight curve has deviation 0 and still needs one step to reach its end.
  int steps(double deviation) const {
    const int n = static_cast<int>(std::ceil(std::sqrt(deviation / tolerance)));
    return std::clamp(n, 1, MAX_CURVE_STEPS);
  }
  static double length(Point p) { return std::sqrt(p.x * p.x + p.y * p.y); }

  // FreeType takes plain C function pointers, so the callbacks are static and get the object
  // through user. Returning 0 continues the walk; another value would abort it.
  static int moveTo(const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    self->contours.emplace_back();
    self->add(self->toPoint(to));
    return 0;
  }
  static int lineTo(const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    self->add(self->toPoint(to));
    return 0;
  }
  static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    const Point p0 = self->last, p1 = self->toPoint(control), p2 = self->toPoint(to);
    // A quadratic's flattening error with n even steps is |p0 - 2 p1 + p2| / (8 n^2).
    const int n = self->steps(length(p0 - p1 * 2 + p2) / 8);
    // Starts at 1 because the start point is already in the contour. At i = n, u is 0 and the
    // curve lands on its end point. p0 is a copy because add() moves last at each step.
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      self->add(p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t));
    }
    return 0;
  }
  static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* self = static_cast<Flattener*>(user);
    const Point p0 = self->last, p1 = self->toPoint(c1), p2 = self->toPoint(c2),
                p3 = self->toPoint(to);
    // A cubic's second derivative is at most 6 times the larger of these two lengths, and a
    // chord's error is at most an eighth of that over n squared, hence the factor 3/4 below.
    const double dev = std::max(length(p0 - p1 * 2 + p2), length(p1 - p2 * 2 + p3));
    const int n = self->steps(dev * 3 / 4);
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      self->add(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
    }
    return 0;
  }
};

// The system folders come first, so the packaged font wins over a copy a user may have.
std::vector<std::filesystem::path> fontFolders() {
  std::vector<std::filesystem::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
  // An empty variable is treated like an unset one; otherwise the joined path would be relative to
  // the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    folders.emplace_back(std::filesystem::path(xdg) / "fonts");
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    folders.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    folders.emplace_back(std::filesystem::path(home) / ".fonts");
  }
  return folders;
}

}  // namespace

struct GlyphFont::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // FreeType reads the face from these bytes for as long as it is open.
  std::vector<std::uint8_t> bytes;
  mutable std::mutex mutex;  // a FreeType face serves one caller at a time
};

// The destructor does not run when a constructor throws, so each failure below releases by hand
// what FreeType has opened so far. The bytes are stored in impl_ before the face is opened because
// FreeType does not copy them.
GlyphFont::GlyphFont(const std::string& file) : impl_(std::make_unique<Impl>()), file_(file) {
  if (FT_Init_FreeType(&impl_->library) != 0) {
    throw std::runtime_error("FreeType could not be initialised");
  }
  eng::AssetBytes read = eng::readAsset(file);
  impl_->bytes = std::move(read.bytes);
  // A failed read short-circuits here, so FreeType is not given its bytes, and the message then
  // adds the read error.
  if (!read.ok() ||
      FT_New_Memory_Face(impl_->library, impl_->bytes.data(),
                         static_cast<FT_Long>(impl_->bytes.size()), 0, &impl_->face) != 0) {
    FT_Done_FreeType(impl_->library);
    throw std::runtime_error("cannot open the font file " + file +
                             (read.ok() ? std::string() : ": it " + read.error));
  }
  // A font with only bitmaps opens successfully but could not supply any contours.
  if (!FT_IS_SCALABLE(impl_->face)) {
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->library);
    throw std::runtime_error("the font file " + file + " has no outlines");
  }
}

// The face goes before its library, which would otherwise destroy it first. The bytes outlive
// both, since impl_ is released after this body.
GlyphFont::~GlyphFont() {
  FT_Done_Face(impl_->face);
  FT_Done_FreeType(impl_->library);
}

// The static is initialised once even with concurrent first calls. If finding or opening the font
// throws, the next call tries again.
const GlyphFont& GlyphFont::standard() {
  static const GlyphFont font(findFontFile());
  return font;
}

std::string GlyphFont::findFontFile(const std::string& fileName, const std::string& package) {
  std::string searched;
  for (const std::filesystem::path& folder : fontFolders()) {
    // Recorded before the folder is checked, so the error message also names folders that do not
    // exist.
    searched += (searched.empty() ? "" : ", ") + folder.string();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    auto it = std::filesystem::recursive_directory_iterator(
        folder, std::filesystem::directory_options::skip_permission_denied, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path().string();
    }
  }
  throw std::runtime_error("the letter font " + fileName + " was not found in " + searched +
                           "; install the Debian package " + package + " (scripts/deps.sh)");
}

// Index 0 is FreeType's answer for a character the font does not map. A true result does not rule
// out outline() throwing on a glyph that fails to load.
bool GlyphFont::hasGlyph(char32_t c) const {
  std::lock_guard lock(impl_->mutex);
  return FT_Get_Char_Index(impl_->face, c) != 0;
}

GlyphOutline GlyphFont::outline(char32_t c) const {
  // Held until the return, because the outline and metrics read below live in the face's shared
  // glyph slot.
  std::lock_guard lock(impl_->mutex);
  FT_Face face = impl_->face;
  const FT_UInt index = FT_Get_Char_Index(face, c);
  if (index == 0) throw std::runtime_error("the font " + file_ + " has no glyph " + hexCode(c));
  // FT_LOAD_NO_SCALE delivers font units, so no character size has to be set and dividing by the
  // em is the only scaling.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    throw std::runtime_error("the font " + file_ + " has no outline for glyph " + hexCode(c));
  }
  // The fallback prevents a division by zero when the face reports no em size.
  const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048;
  Flattener flat{1.0 / unitsPerEm, FLATTEN_TOLERANCE_EM * unitsPerEm, {}, {}};
  // Zero initialisation also clears the shift and delta fields, so coordinates reach the callbacks
  // unaltered.
  FT_Outline_Funcs funcs{};
  funcs.move_to = &Flattener::moveTo;
  funcs.line_to = &Flattener::lineTo;
  funcs.conic_to = &Flattener::conicTo;
  funcs.cubic_to = &Flattener::cubicTo;
  FT_Outline* outline = &face->glyph->outline;
  if (FT_Outline_Decompose(outline, &funcs, &flat) != 0) {
    throw std::runtime_error("cannot read the outline of glyph " + hexCode(c) + " in " + file_);
  }
  GlyphOutline result;
  for (Path& p : flat.contours) {
    // The decomposer closes each contour by repeating its first point.
    if (p.size() > 1 && p.front() == p.back()) p.pop_back();
    // One or two points enclose no area, so such contours are left out; a blank glyph returns no
    // contours but keeps its advance.
    if (p.size() >= 3) result.contours.push_back(std::move(p));
  }
  // The advance is in font units too: 1024 in a 2048-unit em gives 0.5.
  result.advance = static_cast<double>(face->glyph->metrics.horiAdvance) / unitsPerEm;
  result.rule =
      (outline->flags & FT_OUTLINE_EVEN_ODD_FILL) ? FillRule::EVEN_ODD : FillRule::NON_ZERO;
  return result;
}

}  // namespace letters
