/*
 * Checks how regions become pixels and how pixels become PNG files. Coverage and fills are
 * compared with areas worked out by hand, on frames of one pixel per unit. Encoded images are read
 * back by a small decoder written here on zlib alone, so the encoder is not judged by its own
 * code. The file test writes to disk and feeds the bytes through the same decoder, and also covers
 * a write that cannot succeed.
 */
#include "content/letters/raster.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace letters;

Path rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// PNG stores its numbers high byte first. Each byte is widened before the shift, since a plain
// byte would become a signed int and 0x80 << 24 does not fit in one.
std::uint32_t bigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

// A reader for what a PNG decoder needs from our files: chunks with their CRCs, one zlib stream,
// 8-bit RGBA rows with any of the five filters.
RgbaImage decodePng(const std::vector<std::uint8_t>& png) {
  const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(signature, signature + 8, png.begin()));
  std::size_t at = 8;
  int w = 0, h = 0;
  std::vector<std::uint8_t> packed;
  bool ended = false;
  // Even an empty chunk takes 12 bytes: 4 each for length, type and CRC.
  while (at + 12 <= png.size() && !ended) {
    const std::uint32_t len = bigEndian(&png[at]);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    const std::uint8_t* data = &png[at + 8];
    // The CRC covers the type and the data but not the length, hence the start at byte 4 and the 4
    // extra bytes.
    const uLong crc = crc32(0L, &png[at + 4], len + 4);
    EXPECT_EQ(crc, bigEndian(data + len)) << type;
    if (type == "IHDR") {
      w = static_cast<int>(bigEndian(data));
      h = static_cast<int>(bigEndian(data + 4));
      EXPECT_EQ(data[8], 8);
      EXPECT_EQ(data[9], 6);
    } else if (type == "IDAT") {
      // The chunks are pieces of one zlib stream and may split it anywhere, so they are joined
      // before unpacking.
      packed.insert(packed.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  EXPECT_TRUE(ended);
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  // Each row is one filter byte followed by its pixels: an image of 37 x 23 unpacks to (148 + 1) *
  // 23 = 3427 bytes.
  std::vector<std::uint8_t> raw((stride + 1) * h);
  uLongf rawSize = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
  // Unpacking sets rawSize to the bytes really written, so this catches a stream that ends early.
  EXPECT_EQ(rawSize, raw.size());
  RgbaImage img(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t type = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &img.pixels[y * stride];
    const std::uint8_t* up = y > 0 ? &img.pixels[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // The left, upper and upper-left bytes, one pixel being 4 bytes. They come from rows already
      // decoded, so the order must be top down and left to right; neighbours off the picture count
      // as 0.
      const int a = i >= 4 ? out[i - 4] : 0, b = up ? up[i] : 0, c = (up && i >= 4) ? up[i - 4] : 0;
      int pred = 0;
      if (type == 1) pred = a;
      if (type == 2) pred = b;
      if (type == 3) pred = (a + b) / 2;
      // Takes the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b =
      // 20, c = 12 the target is 18, the distances are 8, 2 and 6, and b wins.
      if (type == 4) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
      }
      // The sum wraps modulo 256, as the filter's subtraction did: 250 + 10 gives 4.
      out[i] = static_cast<std::uint8_t>(in[i] + pred);
    }
  }
  return img;
}

TEST(LetterRaster, CoverageIsExactOnStraightEdgesAndHonoursHoles) {
  // 10 x 10 pixels over [0, 10]^2; a square from 2.5 to 7.5 with a hole from 4 to 6.
  const PixelFrame frame{{0, 0, 10, 10}, 1};
  // Wound clockwise, against the square, so the two cancel inside it.
  const Path hole = {{4, 4}, {4, 6}, {6, 6}, {6, 4}};
  const std::vector<float> c = coverage(frame, {rect(2.5, 2.5, 7.5, 7.5), hole});
  auto at = [&](int x, int row) { return c[row * 10 + x]; };
  EXPECT_FLOAT_EQ(at(3, 3), 1.0f);
  EXPECT_NEAR(at(2, 5), 0.5f, 1e-4);   // half across the left edge
  EXPECT_NEAR(at(2, 2), 0.25f, 1e-4);  // a corner pixel
  EXPECT_FLOAT_EQ(at(4, 4), 0.0f);     // in the hole (picture rows run down: row 4 is y 5..6)
  EXPECT_FLOAT_EQ(at(0, 0), 0.0f);
  double sum = 0;
  for (float v : c) sum += v;
  EXPECT_NEAR(sum, 25 - 4, 1e-3);  // the area, in pixels
}

TEST(LetterRaster, FillBlendsOverWhatIsThere) {
  const PixelFrame frame{{0, 0, 4, 2}, 1};
  RgbaImage img(4, 2, {0, 0, 255, 255});
  fillRegion(img, frame, {rect(0, 0, 2, 2)}, {255, 0, 0, 255});
  fillRegion(img, frame, {rect(1, 0, 4, 2)}, {0, 255, 0, 128});
  EXPECT_EQ(img.at(0, 0), (Rgba{255, 0, 0, 255}));
  // Alpha 128 keeps 127/255 of what was there: red 255 becomes 127 and green comes in at 128.
  EXPECT_EQ(img.at(1, 1), (Rgba{127, 128, 0, 255}));
  EXPECT_EQ(img.at(3, 0), (Rgba{0, 128, 127, 255}));
  // The picture must have the frame's size; 3 x 2 does not match 4 x 2.
  RgbaImage wrong(3, 2);
  EXPECT_THROW(fillRegion(wrong, frame, {rect(0, 0, 1, 1)}, {}), std::invalid_argument);
}

TEST(LetterRaster, PngRoundTripsEveryPixel) {
  // Gradients and noise so every row filter gets chosen somewhere.
  RgbaImage img(37, 23);
  unsigned seed = 12345;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // A fixed seed and wrapping unsigned arithmetic give the same noise on every run. The top
      // byte is used because the low bits of such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      const auto n = static_cast<std::uint8_t>(seed >> 24);
      img.set(
          x, y,
          {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 11),
           y % 3 == 0 ? n : static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(255 - x)});
    }
  }
  const RgbaImage back = decodePng(encodePng(img));
  EXPECT_EQ(back.width, img.width);
  EXPECT_EQ(back.height, img.height);
  EXPECT_EQ(back.pixels, img.pixels);
  EXPECT_THROW(encodePng(RgbaImage()), std::invalid_argument);
}

TEST(LetterRaster, WritePngReplacesTheFileOrFailsCleanly) {
  const auto dir = std::filesystem::path(NIMBRA_BINARY_DIR) / "letter_raster_test";
  // Files left by an earlier run could otherwise satisfy or upset the checks below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "a.png").string();
  writePng(file, RgbaImage(3, 2, {1, 2, 3, 4}));
  writePng(file, RgbaImage(5, 4, {9, 8, 7, 6}));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(decodePng(bytes).pixels, RgbaImage(5, 4, {9, 8, 7, 6}).pixels);
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));

  const std::string missing = (dir / "no such folder" / "b.png").string();
  try {
    writePng(missing, RgbaImage(1, 1));
    FAIL() << "a write into a missing folder succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
}

TEST(LetterRaster, DownscaleAveragesByAlpha) {
  RgbaImage img(2, 2, {0, 0, 0, 0});
  img.set(0, 0, {200, 100, 50, 255});
  // Alpha is 255 / 4 = 63.75, rounded to 64. Red weighted by alpha stays 200, where a plain
  // average would give 50.
  const RgbaImage small = downscale(img, 2);
  ASSERT_EQ(small.width, 1);
  // A transparent neighbour lowers the alpha but does not darken the colour.
  EXPECT_EQ(small.at(0, 0), (Rgba{200, 100, 50, 64}));
  EXPECT_THROW(downscale(img, 0), std::invalid_argument);
}

}  // namespace
