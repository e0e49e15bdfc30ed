// RGBA pictures of the giant letters: an antialiased scanline fill of regions, and a small PNG
// encoder, so the art is cut from the very paths the walls are made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/letters/geometry.h"

namespace letters {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr bool operator==(const Rgba&) const = default;
};

// Straight (not premultiplied) alpha, four bytes R, G, B, A per pixel in memory order, rows from
// the top of the picture down: what a renderer uploads as a 32-bit RGBA texture.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;

  RgbaImage() = default;
  RgbaImage(int w, int h, Rgba fill = {0, 0, 0, 0});
  bool empty() const { return width == 0 || height == 0; }
  Rgba at(int x, int y) const;
  void set(int x, int y, Rgba c);
};

// Where a picture lies in the plane: `area` is the world rectangle it covers, and the picture has
// `pixelsPerUnit` pixels per world unit in both directions.
struct PixelFrame {
  Bounds area;
  double pixelsPerUnit = 100;
  int width() const;
  int height() const;
  // World to picture coordinates (x right, y down, in pixels).
  Point toPixel(Point world) const;
};

// Coverage in [0, 1] of every pixel of the frame by the region, rows from the top: exact across
// each scanline, sixteen samples down each pixel.
std::vector<float> coverage(const PixelFrame& frame, const Paths& region,
                            FillRule rule = FillRule::NON_ZERO);
// Paints `colour` over the picture where the region covers it (the usual "over" blend).
void fillRegion(RgbaImage& image, const PixelFrame& frame, const Paths& region, Rgba colour,
                FillRule rule = FillRule::NON_ZERO);

// Paints `source` over the picture with its top-left corner at pixel (x, y); what falls outside
// is clipped.
void blitOver(RgbaImage& image, const RgbaImage& source, int x, int y);

std::vector<std::uint8_t> encodePng(const RgbaImage& image);
// Throws std::runtime_error naming the file when it cannot be written.
void writePng(const std::string& path, const RgbaImage& image);

// A picture shrunk by an integer factor (box filter), for previews.
RgbaImage downscale(const RgbaImage& image, int factor);

}  // namespace letters
