#include "engine/render/ui_text.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "engine/log.h"
#include "engine/render/sdl_util.h"
#include "engine/render/text_mesh.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/utf8.h"

namespace eng::detail {

namespace {

constexpr const char* SYSTEM_FONT_DIR = "/usr/share/fonts/truetype/dejavu/";
// Best fit measures the same texts at the same sizes every frame; beyond this many remembered
// answers the memo starts over rather than grow with every score the game ever showed.
constexpr std::size_t MAX_MEASURES = 4096;
// A picture that could not be sized is asked for again after this long (a downloaded profile
// picture may arrive later under the same name), not every frame.
constexpr auto RETRY_MISSING = std::chrono::seconds(2);
constexpr int MAX_MEASURE_SIZE = 512;

int widthOf(TTF_Font* font, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Appends the lines of one paragraph (no '\n' in it).
void wrapParagraph(TTF_Font* font, std::string_view para, float wrapWidth,
                   std::vector<TextLine>& out) {
  if (wrapWidth <= 0) {
    std::string line(para);
    out.push_back({line, widthOf(font, line)});
    return;
  }
  std::string line;
  int lineW = 0;
  auto flush = [&] {
    out.push_back({line, lineW});
    line.clear();
    lineW = 0;
  };
  std::size_t i = 0;
  bool first = true;
  while (i <= para.size()) {
    std::size_t sp = para.find(' ', i);
    std::string word(
        para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i));
    std::string candidate = first ? word : line + " " + word;
    int candW = widthOf(font, candidate);
    if (first || candW <= wrapWidth) {
      line = std::move(candidate);
      lineW = candW;
    } else {
      flush();
      line = word;
      lineW = widthOf(font, line);
    }
    first = false;
    // A word wider than a whole line is cut between characters, as many as fit on each line.
    while (lineW > wrapWidth && line.find(' ') == std::string::npos) {
      std::u32string cps = ui::utf8::decode(line);
      if (cps.size() < 2) break;
      std::size_t lo = 1, hi = cps.size() - 1;
      while (lo < hi) {
        std::size_t mid = (lo + hi + 1) / 2;
        if (widthOf(font, ui::utf8::encode(std::u32string_view(cps).substr(0, mid))) <= wrapWidth)
          lo = mid;
        else
          hi = mid - 1;
      }
      line = ui::utf8::encode(std::u32string_view(cps).substr(0, lo));
      lineW = widthOf(font, line);
      flush();
      line = ui::utf8::encode(std::u32string_view(cps).substr(lo));
      lineW = widthOf(font, line);
    }
    if (sp == std::string_view::npos) break;
    i = sp + 1;
  }
  flush();
}

Vec2 realMeasure(std::string_view text, const std::string& font, int fontSize, float wrapWidth) {
  if (text.empty() || fontSize <= 0) return {0, 0};
  using Key = std::tuple<std::string, std::string, int, float>;
  static auto& memo = *new std::map<Key, Vec2>;
  Key key{std::string(text), font, fontSize, wrapWidth};
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  // Sizes past what is ever drawn are measured at the largest and scaled: no font is opened at
  // every size a best-fit search might try.
  int size = std::min(fontSize, MAX_MEASURE_SIZE);
  float scale = static_cast<float>(fontSize) / static_cast<float>(size);
  TTF_Font* f = cachedFont(uiFontPath(font), size);
  Vec2 result;
  if (f) {
    TextLayout l = layoutText(f, text, wrapWidth > 0 ? wrapWidth / scale : 0);
    result = {static_cast<float>(l.width) * scale,
              static_cast<float>(l.lines.size()) * static_cast<float>(l.lineSkip) * scale};
  } else {
    // No font at all: the layout still needs an answer.
    result = {0.5f * fontSize * static_cast<float>(ui::utf8::countCodePoints(text)),
              1.2f * static_cast<float>(fontSize)};
  }
  if (memo.size() >= MAX_MEASURES) memo.clear();
  memo.emplace(std::move(key), result);
  return result;
}

std::optional<Vec2> realSpriteSize(const std::string& sprite) {
  using Clock = std::chrono::steady_clock;
  static auto& missing = *new std::unordered_map<std::string, Clock::time_point>;
  auto now = Clock::now();
  if (auto it = missing.find(sprite); it != missing.end()) {
    if (now - it->second < RETRY_MISSING) return std::nullopt;
    missing.erase(it);
  }
  auto tex = Texture::load(sprite);
  if (!tex) {
    missing[sprite] = now;
    return std::nullopt;
  }
  return Vec2{static_cast<float>(tex->width()), static_cast<float>(tex->height())};
}

int g_measureUsers = 0;

}  // namespace

const std::string& uiFontPath(const std::string& name) {
  static auto& resolved = *new std::unordered_map<std::string, std::string>;
  if (auto it = resolved.find(name); it != resolved.end()) return it->second;
  std::string path = TextMesh::DEFAULT_FONT;
  std::error_code ec;
  if (!name.empty()) {
    if (std::filesystem::is_regular_file(name, ec)) {
      path = name;
    } else if (name.find('/') == std::string::npos &&
               std::filesystem::is_regular_file(SYSTEM_FONT_DIR + name + ".ttf", ec)) {
      path = SYSTEM_FONT_DIR + name + ".ttf";
    } else {
      logWarning("text: no font named '" + name + "', using the default one");
    }
  }
  return resolved.emplace(name, path).first->second;
}

TextLayout layoutText(TTF_Font* font, std::string_view text, float wrapWidth) {
  TextLayout out;
  if (!font) return out;
  out.lineSkip = TTF_FontLineSkip(font);
  out.fontHeight = TTF_FontHeight(font);
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    wrapParagraph(
        font,
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start),
        wrapWidth, out.lines);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (const TextLine& l : out.lines) out.width = std::max(out.width, l.width);
  return out;
}

void acquireUiMeasures() {
  if (g_measureUsers++ > 0) return;
  ui::setTextMeasurer(realMeasure);
  ui::setSpriteSizeResolver(realSpriteSize);
}

void releaseUiMeasures() {
  if (g_measureUsers <= 0 || --g_measureUsers > 0) return;
  ui::setTextMeasurer(nullptr);
  ui::setSpriteSizeResolver(nullptr);
}

}  // namespace eng::detail
