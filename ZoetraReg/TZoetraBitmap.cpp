// The palette bitmap TZOETRA, drawn in code at first use.
//
// Resource form of a device-independent bitmap: BITMAPINFOHEADER (40 bytes),
// a 16-entry RGBQUAD colour table with the standard 16 colours, then the
// rows bottom-up, two pixels a byte (the left one in the high nibble), each
// row 12 bytes (24 pixels, already a multiple of 4). All integers are
// little-endian.
#include <array>
#include <cstddef>
#include <vector>

#include "ZoetraReg/ZoetraReg.h"

namespace {

constexpr int Size = 24;
constexpr int RowBytes = Size / 2;
constexpr int HeaderBytes = 40;
constexpr int PaletteBytes = 16 * 4;

// Indexes of the standard 16-colour table.
enum : std::uint8_t { Black = 0, Silver = 7, Aqua = 14, White = 15 };

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr std::array<Rgb, 16> StandardColours = {{
    {0, 0, 0},        // black
    {128, 0, 0},      // maroon
    {0, 128, 0},      // green
    {128, 128, 0},    // olive
    {0, 0, 128},      // navy
    {128, 0, 128},    // purple
    {0, 128, 128},    // teal
    {192, 192, 192},  // silver
    {128, 128, 128},  // grey
    {255, 0, 0},      // red
    {0, 255, 0},      // lime
    {255, 255, 0},    // yellow
    {0, 0, 255},      // blue
    {255, 0, 255},    // fuchsia
    {0, 255, 255},    // aqua
    {255, 255, 255},  // white
}};

// The picture, x from the left and y from the top. A light grey border
// round the film strip (columns 3 to 20, rows 1 to 22); two columns of
// sprocket holes (2 x 2, every 4 rows) near its edges; two frames of
// 10 x 8 pixels between them, checkered in 2 x 2 squares.
bool InFrame(int x, int y, int& cellX, int& cellY) {
  if (x < 7 || x > 16) return false;
  const int top = (y >= 3 && y <= 10) ? 3 : (y >= 13 && y <= 20) ? 13 : -1;
  if (top < 0) return false;
  cellX = (x - 7) / 2;
  cellY = (y - top) / 2;
  return true;
}

std::uint8_t PixelAt(int x, int y) {
  if (x < 3 || x > 20 || y < 1 || y > 22) return Silver;
  const bool holeColumn = x == 4 || x == 5 || x == 18 || x == 19;
  if (holeColumn && y >= 3 && y <= 20 && (y - 3) % 4 < 2) return Silver;
  int cellX = 0;
  int cellY = 0;
  if (InFrame(x, y, cellX, cellY))
    return (cellX + cellY) % 2 == 0 ? Aqua : White;
  return Black;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::vector<std::uint8_t> BuildBitmap() {
  std::vector<std::uint8_t> out;
  out.reserve(HeaderBytes + PaletteBytes + RowBytes * Size);
  Put32(out, HeaderBytes);      // biSize
  Put32(out, Size);             // biWidth
  Put32(out, Size);             // biHeight: positive, rows bottom-up
  Put16(out, 1);                // biPlanes
  Put16(out, 4);                // biBitCount
  Put32(out, 0);                // biCompression: BI_RGB
  Put32(out, RowBytes * Size);  // biSizeImage
  Put32(out, 0);                // biXPelsPerMeter
  Put32(out, 0);                // biYPelsPerMeter
  Put32(out, 16);               // biClrUsed
  Put32(out, 0);                // biClrImportant: all
  for (const Rgb& c : StandardColours) {
    out.insert(out.end(), {c.b, c.g, c.r, 0});
  }
  for (int y = Size - 1; y >= 0; --y) {
    for (int x = 0; x < Size; x += 2) {
      out.push_back(
          static_cast<std::uint8_t>(PixelAt(x, y) << 4 | PixelAt(x + 1, y)));
    }
  }
  return out;
}

}  // namespace

std::span<const std::uint8_t> ZoetraReg::TZoetraBitmap() {
  static const std::vector<std::uint8_t> bitmap = BuildBitmap();
  return bitmap;
}
