/*
 * Settles on one assets folder and checks that what the game needs from it is whole. The folder is
 * looked up on first use and then kept in a single static slot, which setAssetsDir can overwrite
 * at any time, so a call to it should come before paths are handed out. missingAssets walks both
 * manifests and the fonts, reading a few bytes at the start of each file and, for pictures, at the
 * end, and gathers one line per problem. missingAssetsMessage turns those lines into the text
 * shown to the player.
 */
#include "content/assets.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "content/kit/art_catalogue.h"
#include "content/kit/sound_catalogue.h"
#include "content/letters/glyph_font.h"
#include "engine/asset_file.h"
#include "engine/program_folder.h"
#include "engine/render/text_mesh.h"

namespace content {
namespace {

// An optional, because an empty path is a valid choice: only "nothing chosen yet" starts the
// search.
std::optional<std::filesystem::path>& chosen() {
  static std::optional<std::filesystem::path> dir;
  return dir;
}

std::filesystem::path findAssetsDir() {
  // A variable set to "" counts as unset. Any other value is taken without looking, so a wrong
  // folder shows up in missingAssets instead of falling through to another one.
  if (const char* env = std::getenv("NIMBRA_ASSETS_DIR"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path program = eng::programFolder();
  if (!program.empty()) {
    // Installed: bin/nimbra (or games/nimbra) beside share/nimbra, wherever the prefix is. A
    // damaged installed folder is still the one to report, so its mere presence decides.
    const std::filesystem::path installed = program.parent_path() / "share" / "nimbra";
    if (std::filesystem::is_directory(installed, ec)) return installed;
    // Programs in the build tree sit at several depths (the game, tests, tools, benchmarks):
    // the nearest "assets" folder above the program wins.
    for (auto dir = program; !dir.empty(); dir = dir.parent_path()) {
      // Asks for assets/art, so an unrelated folder that is merely called "assets" is passed over.
      if (std::filesystem::is_directory(dir / "assets" / "art", ec)) return dir / "assets";
      // The parent of a root folder is that root itself, never empty, so without this the loop
      // would not end.
      if (dir == dir.parent_path()) break;
    }
  }
  return NIMBRA_BUILD_ASSETS_DIR;
}

}  // namespace

const std::filesystem::path& assetsDir() {
  if (!chosen()) chosen() = findAssetsDir();
  return *chosen();
}

void setAssetsDir(std::filesystem::path dir) {
  chosen() = std::move(dir);
}

std::filesystem::path assetPath(std::string_view relative) {
  return assetsDir() / relative;
}

namespace {

// The first bytes of an asset, as many as there are up to `count`.
std::string head(eng::AssetFile& file, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  file.read(0, count, bytes);
  return {bytes.begin(), bytes.end()};
}

// The last bytes of an asset (fewer when it is shorter).
std::string tail(eng::AssetFile& file, std::size_t count) {
  const std::uint64_t size = file.size();
  std::vector<std::uint8_t> bytes;
  // The sizes are unsigned: for a file shorter than `count` the subtraction would wrap to a huge
  // offset.
  file.read(size > count ? size - count : 0, count, bytes);
  return {bytes.begin(), bytes.end()};
}

// Starts at the highest byte: 24 08 00 00 (hex) gives 0x0824 = 2084. The caller makes sure that
// four bytes exist from `at` on.
std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::string checkPicture(const kit::ArtEntry& e, const std::filesystem::path& folder) {
  const std::string shown = "art/" + e.file;
  eng::AssetFile file(folder / e.file);
  if (!file.ok()) return shown + " " + file.error();
  // The signature, then the header chunk with the picture's width and height.
  static const std::string SIGNATURE = "\x89PNG\r\n\x1a\n";
  const std::string bytes = head(file, 24);
  // 24 bytes are the signature (8), the chunk's length and type (4 + 4), width and height (4 + 4).
  // Testing the size first keeps the reads at 16 and 20 in range.
  if (bytes.size() < 24 || bytes.compare(0, 8, SIGNATURE) != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return shown + " is not a PNG picture";
  // A picture cut short (an interrupted copy) no longer ends with its closing chunk.
  static const std::string END = std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  if (tail(file, END.size()) != END) return shown + " is cut short";
  const auto w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
  if (w != static_cast<std::uint32_t>(e.width) || h != static_cast<std::uint32_t>(e.height))
    return shown + " is " + std::to_string(w) + "x" + std::to_string(h) + ", the manifest says " +
           std::to_string(e.width) + "x" + std::to_string(e.height);
  return {};
}

std::string checkSound(const kit::SoundEntry& e, const std::filesystem::path& folder) {
  const std::string shown = "sounds/" + e.file;
  eng::AssetFile file(folder / e.file);
  if (!file.ok()) return shown + " " + file.error();
  const std::string bytes = head(file, 12);
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return shown + " is not a WAV sound";
  // The RIFF size leaves out its own 8-byte start: a field of 36 needs a file of at least 44
  // bytes. The sum is made in 64 bits, since a field near the 32-bit limit would wrap and pass.
  if (std::uint64_t{littleEndian32(bytes, 4)} + 8 > file.size()) return shown + " is cut short";
  return {};
}

std::string checkFont(const std::filesystem::path& path) {
  eng::AssetFile file(path);
  if (!file.ok()) return "the font " + path.string() + " " + file.error();
  // An empty or shorter file gives a shorter string, which equals none of the three.
  const std::string bytes = head(file, 4);
  if (bytes != std::string("\0\1\0\0", 4) && bytes != "OTTO" && bytes != "true")
    return "the font " + path.string() + " is not a TrueType or OpenType font";
  return {};
}

constexpr const char* FONT_HINT = "install the fonts (scripts/deps.sh)";
constexpr std::size_t MOST_PROBLEMS_SHOWN = 8;

}  // namespace

std::vector<std::string> missingAssets() {
  std::vector<std::string> problems;
  // Drops empty strings, the checks' answer for "nothing wrong", so their results can be passed
  // straight in.
  auto note = [&problems](std::string why) {
    if (!why.empty()) problems.push_back(std::move(why));
  };
  const std::filesystem::path& dir = assetsDir();
  std::error_code ec;
  // (On the phone the folder is the app's packed assets, no folder on disk: the manifests tell.)
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    note("the assets folder " + dir.string() + " does not exist");
  } else {
    try {
      const kit::ArtCatalogue art = kit::ArtCatalogue::load(dir / "art" / "art.json");
      for (const kit::ArtEntry& e : art.entries()) note(checkPicture(e, dir / "art"));
    } catch (const std::exception& e) {
      note(e.what());
    }
    // A try of its own, so an unreadable art manifest costs one line and the sounds are still
    // checked.
    try {
      const kit::SoundCatalogue sounds = kit::SoundCatalogue::load(dir / "sounds" / "sounds.json");
      for (const kit::SoundEntry& e : sounds.entries()) note(checkSound(e, dir / "sounds"));
    } catch (const std::exception& e) {
      note(e.what());
    }
  }
  // Fonts lie outside the assets folder, so they are checked even when that folder does not exist.
  for (const char* font : {eng::TextMesh::DEFAULT_FONT, eng::TextMesh::DEFAULT_BOLD_FONT})
    if (std::string why = checkFont(font); !why.empty()) note(why + "; " + FONT_HINT);
  try {
    note(checkFont(letters::GlyphFont::findFontFile()));
  } catch (const std::exception& e) {
    note(e.what());
  }
  return problems;
}

std::string missingAssetsMessage(const std::vector<std::string>& problems) {
  std::string text = "the game's assets are missing or damaged in " + assetsDir().string() + ":\n";
  for (std::size_t i = 0; i < problems.size() && i < MOST_PROBLEMS_SHOWN; ++i)
    text += "  " + problems[i] + "\n";
  // With 11 problems, 8 are listed and this line says "... and 3 more".
  if (problems.size() > MOST_PROBLEMS_SHOWN)
    text += "  ... and " + std::to_string(problems.size() - MOST_PROBLEMS_SHOWN) + " more\n";
  if (assetsDir().filename() == "nimbra" && assetsDir().parent_path().filename() == "share") {
    text += "They came with the installed game: install it again";
  } else {
    text +=
        "The pictures and sounds are made when the game is built: start it with scripts/play.sh, "
        "which builds them into build/release/assets";
  }
  if (const char* env = std::getenv("NIMBRA_ASSETS_DIR"); env && *env)
    text +=
        ", or point NIMBRA_ASSETS_DIR (now '" + std::string(env) + "') at a built assets folder";
  return text;
}

}  // namespace content
