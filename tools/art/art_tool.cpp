// Build-time helper for the game's pictures.
//   check MANIFEST SOURCE_DIR ART_DIR   every listed picture was drawn at its size and shows
//   something sheet MANIFEST ART_DIR OUT.svg      one SVG with every picture as a labelled tile
//   (for review)
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// One manifest entry as the tools need it.
struct Picture {
  std::string name;
  // Relative to SOURCE_DIR; `file` below is relative to ART_DIR.
  std::string source;
  std::string file;
  // Both sizes stay 0 when the manifest's "size" is malformed, which is how check() knows to skip
  // the entry.
  int width = 0;
  int height = 0;
  std::string use;
};

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file gives an empty string, so nothing but a file that cannot be opened gives
  // nullopt.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the manifest and reports every malformed entry, so one run lists all mistakes at once.
bool loadManifest(const fs::path& path, std::vector<Picture>& out,
                  std::vector<std::string>& errors) {
  auto text = readFile(path);
  // False is returned only when the manifest as a whole is unusable. Mistakes in single entries go
  // to `errors` and the result is still true, so a caller has to look at both.
  if (!text) {
    errors.push_back(path.string() + ": cannot be read");
    return false;
  }
  json doc = json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("pictures") ||
      !doc["pictures"].is_array()) {
    errors.push_back(path.string() + ": not a JSON object with a \"pictures\" list");
    return false;
  }
  const std::regex namePattern("[a-z0-9_]+");
  for (size_t i = 0; i < doc["pictures"].size(); ++i) {
    const json& e = doc["pictures"][i];
    const std::string where = "picture " + std::to_string(i);
    // Returns an empty string after recording the mistake, so later code can test for empty and
    // need not report it again. contains() is false for an entry that is not an object, and it has
    // to come before e[key], which must not be used on a const value for a missing key.
    auto text = [&](const char* key) -> std::string {
      if (!e.contains(key) || !e[key].is_string() || e[key].get<std::string>().empty()) {
        errors.push_back(where + ": \"" + key + "\" must be a non-empty text");
        return {};
      }
      return e[key].get<std::string>();
    };
    Picture p;
    p.name = text("name");
    p.source = text("source");
    p.file = text("file");
    p.use = text("for");
    // Messages use the name when there is one, and otherwise the position, as in "picture 3".
    const std::string label = p.name.empty() ? where : "\"" + p.name + "\"";
    if (!p.name.empty() && !std::regex_match(p.name, namePattern)) {
      errors.push_back(label + ": name must be lower-case letters, digits and underscores");
    }
    // The order of the tests matters: get<int>() throws on a value that is not a number, so the
    // type checks come first. [128, 64] passes, while [128.0, 64] is refused because it is not
    // written as an integer.
    if (!e.contains("size") || !e["size"].is_array() || e["size"].size() != 2 ||
        !e["size"][0].is_number_integer() || !e["size"][1].is_number_integer() ||
        e["size"][0].get<int>() <= 0 || e["size"][1].get<int>() <= 0) {
      errors.push_back(label + ": \"size\" must be [width, height] in whole pixels");
    } else {
      p.width = e["size"][0].get<int>();
      p.height = e["size"][1].get<int>();
    }
    // Checked here but not stored, as are "ppu" and "border": neither command uses their values.
    if (!e.contains("pivot") || !e["pivot"].is_array() || e["pivot"].size() != 2 ||
        !e["pivot"][0].is_number() || !e["pivot"][1].is_number() ||
        e["pivot"][0].get<double>() < 0 || e["pivot"][0].get<double>() > 1 ||
        e["pivot"][1].get<double>() < 0 || e["pivot"][1].get<double>() > 1) {
      errors.push_back(label + ": \"pivot\" must be [x, y], each 0 to 1");
    }
    if (!e.contains("ppu") || !e["ppu"].is_number() || e["ppu"].get<double>() <= 0) {
      errors.push_back(label + ": \"ppu\" (pixels per world unit) must be a positive number");
    }
    // "border" is optional. The check against the picture's size is left out when the size itself
    // was malformed, so one mistake is not reported twice. At width 64, left 32 and right 32 are
    // refused, while 32 and 31 leave one pixel and pass.
    if (e.contains("border")) {
      const json& b = e["border"];
      bool ok = b.is_array() && b.size() == 4 && std::all_of(b.begin(), b.end(), [](const json& v) {
                  return v.is_number_integer() && v.get<int>() >= 0;
                });
      // Left + right and bottom + top must leave a middle to stretch.
      if (ok && p.width > 0 &&
          (b[0].get<int>() + b[2].get<int>() >= p.width ||
           b[1].get<int>() + b[3].get<int>() >= p.height)) {
        ok = false;
      }
      if (!ok) {
        errors.push_back(
            label + ": \"border\" must be [left, bottom, right, top] pixels that leave a middle");
      }
    }
    // Malformed entries are kept too, so that check() counts them and can still find duplicate
    // names and files among them.
    out.push_back(p);
  }
  return true;
}

// Width / height of an SVG as its root element declares it (viewBox first, as rsvg scales it).
std::optional<double> svgAspect(const std::string& svg) {
  size_t start = svg.find("<svg");
  if (start == std::string::npos) return std::nullopt;
  size_t end = svg.find('>', start);
  if (end == std::string::npos) return std::nullopt;
  // Only the root tag is searched, so sizes on shapes inside the drawing cannot match.
  const std::string tag = svg.substr(start, end - start);
  std::smatch m;
  const std::string num = "([-+]?[0-9]*\\.?[0-9]+)";
  if (std::regex_search(tag, m,
                        std::regex("viewBox=\"\\s*" + num + "[\\s,]+" + num + "[\\s,]+" + num +
                                   "[\\s,]+" + num + "\\s*\""))) {
    // Groups 1 and 2 are the viewBox's origin, 3 and 4 its width and height: "0 0 200 100" gives
    // 2. A viewBox with a zero or negative size falls through to the attributes below.
    double w = std::stod(m[3]), h = std::stod(m[4]);
    if (w > 0 && h > 0) return w / h;
  }
  std::smatch mw, mh;
  // The leading white space keeps "stroke-width" from matching. Only plain numbers and px are
  // accepted, so "100%" or "10mm" ends in nullopt.
  if (std::regex_search(tag, mw, std::regex("\\swidth=\"" + num + "(px)?\"")) &&
      std::regex_search(tag, mh, std::regex("\\sheight=\"" + num + "(px)?\""))) {
    double w = std::stod(mw[1]), h = std::stod(mh[1]);
    if (w > 0 && h > 0) return w / h;
  }
  return std::nullopt;
}

// Loads a PNG as 32-bit RGBA so the alpha can be read the same way for every source format.
SDL_Surface* loadRgba(const fs::path& path) {
  // The caller owns the returned surface and must free it. Null means that loading or converting
  // failed, with the reason in IMG_GetError().
  SDL_Surface* raw = IMG_Load(path.string().c_str());
  if (!raw) return nullptr;
  // RGBA32 means the bytes lie in memory as R, G, B, A on either byte order, so check() can read
  // alpha as the fourth byte.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return rgba;
}

int check(const fs::path& manifest, const fs::path& sourceDir, const fs::path& artDir) {
  std::vector<Picture> pictures;
  std::vector<std::string> errors;
  // The result can be ignored here: an unusable manifest leaves an error and no pictures, and
  // either makes the exit code 1.
  loadManifest(manifest, pictures, errors);

  std::set<std::string> names, files, sources;
  for (const Picture& p : pictures) {
    // insert() reports in `second` whether the value was new, so a repeat is noticed at its second
    // listing.
    if (!p.name.empty() && !names.insert(p.name).second) {
      errors.push_back("\"" + p.name + "\": name listed twice");
    }
    if (!p.file.empty() && !files.insert(p.file).second) {
      errors.push_back("\"" + p.name + "\": file " + p.file + " listed twice");
    }
    // The mistakes behind these values are in `errors` already. Height is set together with width,
    // so this also keeps the division by height below from meeting a zero.
    if (p.source.empty() || p.file.empty() || p.width <= 0) continue;
    // Recorded before the file is read, so a drawing that cannot be read is not also reported as
    // unlisted. Several pictures may share one drawing.
    sources.insert(p.source);

    auto svg = readFile(sourceDir / p.source);
    if (!svg) {
      errors.push_back("\"" + p.name + "\": source " + p.source + " cannot be read");
      continue;
    }
    // A manifest size of another shape than the drawing would stretch the picture.
    auto aspect = svgAspect(*svg);
    // The cast avoids integer division, which would turn 100 / 200 into 0. The shapes may differ
    // by 1%: a drawing twice as wide as high fits 101x50 (2.02, about 0.99% off) but not 103x50
    // (2.06, about 2.9% off).
    double wanted = static_cast<double>(p.width) / p.height;
    if (!aspect) {
      errors.push_back("\"" + p.name + "\": " + p.source + " declares no viewBox or size");
    } else if (std::fabs(*aspect / wanted - 1.0) > 0.01) {
      std::ostringstream msg;
      msg << "\"" << p.name << "\": " << p.source << " is drawn " << *aspect
          << " wide per unit of height, the manifest asks for " << wanted;
      errors.push_back(msg.str());
    }

    SDL_Surface* img = loadRgba(artDir / p.file);
    if (!img) {
      errors.push_back("\"" + p.name + "\": " + (artDir / p.file).string() +
                       " is missing or not a picture (" + IMG_GetError() + ")");
      continue;
    }
    // A wrong size does not end the checks for this picture: the scan below goes by the image's
    // own size.
    if (img->w != p.width || img->h != p.height) {
      errors.push_back("\"" + p.name + "\": " + p.file + " is " + std::to_string(img->w) + "x" +
                       std::to_string(img->h) + ", the manifest says " + std::to_string(p.width) +
                       "x" + std::to_string(p.height));
    }
    bool visible = false;
    SDL_LockSurface(img);
    for (int y = 0; y < img->h && !visible; ++y) {
      // `pitch` is the length of a row in bytes and may be more than four times the width, so rows
      // cannot be found from the width alone.
      const auto* row = static_cast<const Uint8*>(img->pixels) + y * img->pitch;
      for (int x = 0; x < img->w; ++x) {
        // Alpha is the fourth of four bytes, and a single pixel above 0 is enough to count as
        // visible.
        if (row[x * 4 + 3] != 0) {
          visible = true;
          break;
        }
      }
    }
    SDL_UnlockSurface(img);
    SDL_FreeSurface(img);
    if (!visible) errors.push_back("\"" + p.name + "\": " + p.file + " is fully transparent");
  }

  // A drawing nobody lists would silently never reach the game.
  std::error_code ec;
  // With the error_code, a folder that cannot be opened gives no entries, and the reason is
  // reported after the loop. Subfolders are not entered.
  for (const auto& entry : fs::directory_iterator(sourceDir, ec)) {
    if (entry.path().extension() == ".svg" && !sources.count(entry.path().filename().string())) {
      errors.push_back(entry.path().filename().string() + " is not listed in the manifest");
    }
  }
  if (ec) errors.push_back(sourceDir.string() + ": " + ec.message());

  for (const std::string& e : errors) std::cerr << "art: " << e << "\n";
  std::cout << pictures.size() << " pictures listed, " << errors.size() << " problems\n";
  // An empty list counts as a failure too, even when the manifest is well formed.
  return errors.empty() && !pictures.empty() ? 0 : 1;
}

std::string base64(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 10 bytes give 12 / 3 * 4 = 16.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round to a huge number for inputs shorter
  // than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes become one 24-bit number that is cut into four 6-bit indexes: "Man" gives 19,
    // 22, 5, 46 and so "TWFu". Without the casts, a byte above 127 could be negative and spill
    // ones over the higher bits.
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // One or two bytes are left over. "=" fills the group up to four characters: "M" gives "TQ=="
  // and "Ma" gives "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string xmlEscape(const std::string& s) {
  std::string out;
  // Each character is replaced once and the result is not scanned again, so the "&" of an entity
  // is not escaped a second time. Apostrophes pass unchanged, so the result does not suit an
  // attribute in single quotes.
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The pictures are embedded as data so the sheet renders wherever it is written.
int sheet(const fs::path& manifest, const fs::path& artDir, const fs::path& outSvg) {
  std::vector<Picture> pictures;
  std::vector<std::string> errors;
  // Stricter than check(): one malformed entry stops the sheet, because the layout below divides
  // by each picture's width and height.
  if (!loadManifest(manifest, pictures, errors) || !errors.empty()) {
    for (const std::string& e : errors) std::cerr << "art: " << e << "\n";
    return 1;
  }
  const int COLUMNS = 10, TILE = 220, LABEL = 48, GAP = 12, MARGIN = 30, TITLE = 70;
  // Rounds up, so a part-filled last row gets its space: 23 pictures need (23 + 9) / 10 = 3 rows.
  const int rows = (static_cast<int>(pictures.size()) + COLUMNS - 1) / COLUMNS;
  const int width = MARGIN * 2 + COLUMNS * TILE + (COLUMNS - 1) * GAP;
  // Gaps lie only between rows, hence rows - 1. Three rows give 70 + 60 + 3 * 268 + 2 * 12 = 958.
  const int height = TITLE + MARGIN * 2 + rows * (TILE + LABEL) + (rows - 1) * GAP;

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
      << "width=\"" << width << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << " "
      << height << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#1c1d33\"/>\n"
      << "<text x=\"" << MARGIN << "\" y=\"" << MARGIN + 34
      << "\" font-family=\"DejaVu Sans\" font-weight=\"bold\" font-size=\"36\" fill=\"#ffffff\">"
      << "Nimbra art: " << pictures.size() << " pictures</text>\n";
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    // Fills row by row from the left. Index 23 is column 3 of row 2, so its tile starts at x = 30
    // + 3 * 232 = 726 and y = 100 + 2 * 280 = 660.
    const int col = static_cast<int>(i) % COLUMNS, row = static_cast<int>(i) / COLUMNS;
    const int x = MARGIN + col * (TILE + GAP);
    const int y = TITLE + MARGIN + row * (TILE + LABEL + GAP);
    // A flat mid-tone tile: white pictures and dark outlines both show, and the sheet stays small.
    svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << TILE << "\" height=\"" << TILE
        << "\" rx=\"12\" fill=\"#41457a\"/>\n";
    // An unreadable file becomes a tile marked "missing", and the sheet is still written with exit
    // code 0.
    auto png = readFile(artDir / p.file);
    if (png) {
      // Small pictures stay at their own size so their real detail shows; large ones shrink.
      const double scale =
          std::min(1.0, std::min(double(TILE - 16) / p.width, double(TILE - 16) / p.height));
      // The tile leaves 204 pixels for the picture: 408x204 shrinks by half to 204x102, while
      // 50x50 keeps its size. Using the smaller of the two ratios keeps the shape.
      const double w = p.width * scale, h = p.height * scale;
      svg << "<image x=\"" << x + (TILE - w) / 2 << "\" y=\"" << y + (TILE - h) / 2 << "\" width=\""
          << w << "\" height=\"" << h << "\" xlink:href=\"data:image/png;base64," << base64(*png)
          << "\"/>\n";
    } else {
      svg << "<text x=\"" << x + TILE / 2 << "\" y=\"" << y + TILE / 2
          << "\" text-anchor=\"middle\" font-family=\"DejaVu Sans\" font-size=\"20\" "
          << "fill=\"#ff5a5a\">missing</text>\n";
    }
    // The two text baselines lie 21 and 42 below the tile, inside the 48 that LABEL reserves under
    // it.
    svg << "<text x=\"" << x + TILE / 2 << "\" y=\"" << y + TILE + 21
        << "\" text-anchor=\"middle\" font-family=\"DejaVu Sans\" font-size=\"19\" "
        << "fill=\"#e8ecff\">" << xmlEscape(p.name) << "</text>\n"
        << "<text x=\"" << x + TILE / 2 << "\" y=\"" << y + TILE + 42
        << "\" text-anchor=\"middle\" font-family=\"DejaVu Sans\" font-size=\"15\" "
        << "fill=\"#9aa3d6\">" << p.width << "x" << p.height << "</text>\n";
  }
  svg << "</svg>\n";
  std::ofstream out(outSvg, std::ios::binary);
  out << svg.str();
  // Tested after the write, so a path that could not be opened is caught here too.
  if (!out) {
    std::cerr << "art: cannot write " << outSvg << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: nimbra_art_tool check MANIFEST SOURCE_DIR ART_DIR\n"
      "       nimbra_art_tool sheet MANIFEST ART_DIR OUT.svg\n";
  // Both commands take a mode and three paths, which with the program's name makes five.
  if (argc != 5) {
    std::cerr << usage;
    return 2;
  }
  const std::string mode = argv[1];
  IMG_Init(IMG_INIT_PNG);
  // Stays 2 for an unknown mode, the same code as a wrong number of arguments. The commands
  // themselves return 0 or 1.
  int rc = 2;
  if (mode == "check") {
    rc = check(argv[2], argv[3], argv[4]);
  } else if (mode == "sheet") {
    rc = sheet(argv[2], argv[3], argv[4]);
  } else {
    std::cerr << usage;
  }
  IMG_Quit();
  return rc;
}
