/*
 * Turns closed outlines into antialiased RGBA pixels and writes those pixels out as a PNG.
 * PixelFrame maps world points to pixel space, coverage() reduces a region to one fraction per
 * pixel, and fillRegion() feeds each fraction to blend(), which blitOver() also uses to lay one
 * picture on another. For output, encodePng() filters and compresses the rows in memory, and
 * writePng() puts the result on disk. Pixels stay in straight alpha throughout, so blend() and
 * downscale() both have to weigh colours by alpha themselves.
 */
#include "content/letters/raster.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace letters {
namespace {

// Sample lines per pixel row; each adds 1/16 to a pixel it fully crosses, so a horizontal wall has
// its coverage rounded to sixteenths.
constexpr int SUBSAMPLES = 16;

// One non-horizontal side of a path, stored top end first. Since y0 is strictly less than y1, the
// division in coverage() that finds a crossing can't be by zero.
struct Edge {
  double x0, y0, x1, y1;  // pixel coordinates, y0 < y1
  int dir;                // +1 or -1: winding contribution
};

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The length counts only the data, while the checksum covers the type and the data but not the
// length, hence `start` is taken after the length is written. `type` must hold at least four
// characters.
void appendChunk(std::vector<std::uint8_t>& out, const char* type,
                 const std::vector<std::uint8_t>& data) {
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. Ties must
// go to a, then b, then c, because a PNG decoder repeats the same choice. With a = 100, b = 50, c
// = 60 the estimate is 90 and the distances are 10, 40 and 30, so a wins.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// "Over" blend of `colour` with its alpha times `cover` onto one straight-alpha pixel.
void blend(std::uint8_t* p, Rgba colour, float cover) {
  const float src = cover * (colour.a * (1.0f / 255.0f));
  // Leaving here also keeps outA above zero for the divisions below.
  if (src <= 0) return;
  if (src >= 1) {
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = 255;
    return;
  }
  const float dst = p[3] * (1.0f / 255.0f);
  const float outA = src + dst * (1 - src);
  // The two shares add up to 1. Half cover of an opaque colour on a clear pixel gives take = 1 and
  // alpha 128, so the colour stays pure; on an opaque pixel each side gets one half, and 200 over
  // 100 becomes 150.
  const float keep = dst * (1 - src) / outA, take = src / outA;
  auto mix = [&](std::uint8_t s, std::uint8_t d) {
    return static_cast<std::uint8_t>(s * take + d * keep + 0.5f);
  };
  p[0] = mix(colour.r, p[0]);
  p[1] = mix(colour.g, p[1]);
  p[2] = mix(colour.b, p[2]);
  p[3] = static_cast<std::uint8_t>(outA * 255 + 0.5f);
}

}  // namespace

RgbaImage::RgbaImage(int w, int h, Rgba fill) : width(w), height(h) {
  if (w < 0 || h < 0) throw std::invalid_argument("a picture cannot have a negative size");
  // Widening before the multiplication keeps the size of a large picture from overflowing int. A
  // zero side is allowed and leaves no pixels.
  pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = fill.r;
    pixels[i + 1] = fill.g;
    pixels[i + 2] = fill.b;
    pixels[i + 3] = fill.a;
  }
}

// Neither this nor set() checks its range: x must be in 0 to width - 1 and y in 0 to height - 1.
Rgba RgbaImage::at(int x, int y) const {
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void RgbaImage::set(int x, int y, Rgba c) {
  std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

// Rounds up so that a partly covered last column still gets a pixel, yet forgives rounding noise:
// 299.2 becomes 300, while 300.0000001 stays 300. An area without width still gives one pixel.
int PixelFrame::width() const {
  return std::max(1, static_cast<int>(std::ceil(area.width() * pixelsPerUnit - 1e-6)));
}

int PixelFrame::height() const {
  return std::max(1, static_cast<int>(std::ceil(area.height() * pixelsPerUnit - 1e-6)));
}

// The top edge of the area, maxY, becomes picture y 0, and the result is fractional, so the walls
// keep their position within a pixel.
Point PixelFrame::toPixel(Point world) const {
  return {(world.x - area.minX) * pixelsPerUnit, (area.maxY - world.y) * pixelsPerUnit};
}

// Walks the sample lines from top to bottom with a list of the edges that cross the current one.
// Each filled span adds its exact width to the pixels it touches, and the row's sums are then
// turned into coverage.
std::vector<float> coverage(const PixelFrame& frame, const Paths& region, FillRule rule) {
  const int w = frame.width(), h = frame.height();
  std::vector<float> cover(static_cast<std::size_t>(w) * h, 0.0f);

  std::vector<Edge> edges;
  for (const Path& path : region) {
    for (std::size_t i = 0, n = path.size(); i < n; ++i) {
      const Point a = frame.toPixel(path[i]);
      // The modulo joins the last point to the first, so a path need not repeat its starting
      // point.
      const Point b = frame.toPixel(path[(i + 1) % n]);
      if (a.y == b.y) continue;
      // Picture y runs down, so a path going up in the plane goes down here: flip the sign to
      // keep the plane's winding.
      if (a.y < b.y) {
        edges.push_back({a.x, a.y, b.x, b.y, -1});
      } else {
        edges.push_back({b.x, b.y, a.x, a.y, +1});
      }
    }
  }
  // Ordered by upper end, the edges can enter the active list through one index that only moves
  // forward.
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });

  // `partial` holds what belongs to a single pixel, `running` the changes of a level that carries
  // on to the right, so a long span costs four writes rather than one per pixel. A span that ends
  // at the right border writes at index w, which is why the arrays are longer than the row.
  std::vector<float> partial(static_cast<std::size_t>(w) + 2);
  std::vector<float> running(static_cast<std::size_t>(w) + 2);
  std::vector<std::pair<double, int>> crossings;
  std::vector<const Edge*> active;
  std::size_t next = 0;
  const float weight = 1.0f / SUBSAMPLES;

  auto addSpan = [&](double xa, double xb) {
    xa = std::clamp(xa, 0.0, static_cast<double>(w));
    xb = std::clamp(xb, 0.0, static_cast<double>(w));
    if (xb <= xa) return;
    const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
    if (ia == ib) {
      partial[ia] += static_cast<float>(xb - xa) * weight;
      return;
    }
    // From 1.25 to 3.5, pixel 1 gets 0.75 of the weight, pixel 2 all of it through the running
    // level, and pixel 3 gets 0.5.
    partial[ia] += static_cast<float>(ia + 1 - xa) * weight;
    running[ia + 1] += weight;
    running[ib] -= weight;
    partial[ib] += static_cast<float>(xb - ib) * weight;
  };

  for (int row = 0; row < h; ++row) {
    std::fill(partial.begin(), partial.end(), 0.0f);
    std::fill(running.begin(), running.end(), 0.0f);
    for (int s = 0; s < SUBSAMPLES; ++s) {
      const double y = row + (s + 0.5) / SUBSAMPLES;
      while (next < edges.size() && edges[next].y0 <= y) active.push_back(&edges[next++]);
      // An edge counts from y0 up to but not including y1, so a sample line through a corner where
      // two edges meet end to end crosses the outline once, not twice.
      std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
      crossings.clear();
      for (const Edge* e : active) {
        if (e->y0 > y) continue;
        const double t = (y - e->y0) / (e->y1 - e->y0);
        crossings.emplace_back(e->x0 + t * (e->x1 - e->x0), e->dir);
      }
      std::sort(crossings.begin(), crossings.end());
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        // Under the non-zero rule a counter-clockwise outer makes the winding -1 past its left
        // wall, and a clockwise hole brings it back to 0, so the hole stays empty.
        const bool inside = rule == FillRule::EVEN_ODD ? (winding & 1) != 0 : winding != 0;
        if (inside) addSpan(crossings[i].first, crossings[i + 1].first);
      }
    }
    float run = 0;
    float* out = &cover[static_cast<std::size_t>(row) * w];
    for (int x = 0; x < w; ++x) {
      run += running[x];
      // The clamp removes small float errors from the sums.
      out[x] = std::clamp(run + partial[x], 0.0f, 1.0f);
    }
  }
  return cover;
}

void fillRegion(RgbaImage& image, const PixelFrame& frame, const Paths& region, Rgba colour,
                FillRule rule) {
  if (image.width != frame.width() || image.height != frame.height()) {
    throw std::invalid_argument("the picture does not match its frame");
  }
  // The whole region is measured before anything is painted, so under the non-zero rule
  // overlapping paths of equal direction don't blend twice where they overlap.
  const std::vector<float> cover = coverage(frame, region, rule);
  for (std::size_t i = 0; i < cover.size(); ++i) {
    blend(&image.pixels[i * 4], colour, cover[i]);
  }
}

void blitOver(RgbaImage& image, const RgbaImage& source, int x, int y) {
  // A negative offset skips source pixels instead: with y = -3 the first row read is 3, and it
  // lands on row 0.
  for (int sy = std::max(0, -y); sy < source.height && sy + y < image.height; ++sy) {
    for (int sx = std::max(0, -x); sx < source.width && sx + x < image.width; ++sx) {
      blend(&image.pixels[(static_cast<std::size_t>(sy + y) * image.width + sx + x) * 4],
            source.at(sx, sy), 1.0f);
    }
  }
}

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
  if (image.empty()) throw std::invalid_argument("cannot encode an empty picture");
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  // Each row gets the filter that leaves the smallest sum of bytes (the usual heuristic).
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * image.height);
  std::vector<std::uint8_t> zero(stride, 0), candidate(stride), best(stride);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* cur = &image.pixels[y * stride];
    // The row above the first one counts as all zeros, as do the pixels left of the first column.
    const std::uint8_t* up = y > 0 ? &image.pixels[(y - 1) * stride] : zero.data();
    long bestScore = -1;
    std::uint8_t bestType = 0;
    for (std::uint8_t type = 0; type <= 4; ++type) {
      long score = 0;
      for (std::size_t i = 0; i < stride; ++i) {
        const int a = i >= 4 ? cur[i - 4] : 0, b = up[i], c = i >= 4 ? up[i - 4] : 0;
        int pred = 0;
        switch (type) {
          case 1:
            pred = a;
            break;
          case 2:
            pred = b;
            break;
          case 3:
            pred = (a + b) / 2;
            break;
          case 4:
            pred = paeth(a, b, c);
            break;
          default:
            break;
        }
        // The difference wraps modulo 256, which the decoder undoes by adding the same prediction
        // back.
        candidate[i] = static_cast<std::uint8_t>(cur[i] - pred);
        // Bytes count by their distance from zero as signed values: 250 stands for -6 and scores
        // 6.
        score += candidate[i] < 128 ? candidate[i] : 256 - candidate[i];
      }
      if (bestScore < 0 || score < bestScore) {
        bestScore = score;
        bestType = type;
        // The swap saves a copy; the old buffer that `candidate` receives is fully overwritten by
        // the next filter. On a tie the earlier filter stays.
        best.swap(candidate);
      }
    }
    raw.push_back(bestType);
    raw.insert(raw.end(), best.begin(), best.end());
  }

  // An upper bound for the compressed size; compress2() replaces it with the real length, to which
  // the buffer is then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
      Z_OK) {
    throw std::runtime_error("zlib could not compress the picture");
  }
  packed.resize(packedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  appendBigEndian(header, static_cast<std::uint32_t>(image.width));
  appendBigEndian(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive, no interlace
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  return png;
}

void writePng(const std::string& path, const RgbaImage& image) {
  // Encoding comes first, so a picture that can't be encoded touches no file.
  const std::vector<std::uint8_t> png = encodePng(image);
  // Written beside the target and renamed, so a failed write never leaves half a picture.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write the picture " + path);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes the buffered bytes, so a late write error shows up in the check below,
    // before the rename.
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      throw std::runtime_error("cannot write the picture " + path);
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    throw std::runtime_error("cannot write the picture " + path);
  }
}

RgbaImage downscale(const RgbaImage& image, int factor) {
  if (factor < 1) throw std::invalid_argument("the shrink factor must be at least 1");
  if (factor == 1) return image;
  // Columns and rows left over by the division are dropped: 10 pixels at factor 4 give 2. A side
  // shorter than the factor still gives one pixel, averaged from what exists.
  RgbaImage out(std::max(1, image.width / factor), std::max(1, image.height / factor));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      int n = 0;
      for (int dy = 0; dy < factor; ++dy) {
        for (int dx = 0; dx < factor; ++dx) {
          const int sx = x * factor + dx, sy = y * factor + dy;
          if (sx >= image.width || sy >= image.height) continue;
          const Rgba c = image.at(sx, sy);
          // Colours weighted by alpha so transparent pixels do not darken the edges.
          sum[0] += c.r * c.a;
          sum[1] += c.g * c.a;
          sum[2] += c.b * c.a;
          sum[3] += c.a;
          ++n;
        }
      }
      Rgba c{0, 0, 0, 0};
      // A fully clear block stays at zero and avoids dividing by no alpha. Colour is divided by
      // the alpha sum but alpha by the pixel count: two opaque red pixels and two clear ones give
      // full red at alpha 128.
      if (sum[3] > 0) {
        c.r = static_cast<std::uint8_t>(std::lround(sum[0] / sum[3]));
        c.g = static_cast<std::uint8_t>(std::lround(sum[1] / sum[3]));
        c.b = static_cast<std::uint8_t>(std::lround(sum[2] / sum[3]));
        c.a = static_cast<std::uint8_t>(std::lround(sum[3] / n));
      }
      out.set(x, y, c);
    }
  }
  return out;
}

}  // namespace letters
