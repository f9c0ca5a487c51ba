// What the decoders draw into and what they draw with: a picture of colour
// indexes, seen through a view the caller owns, and the 256 colours of the
// palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "flic/Export.h"

namespace zoetra::flic {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 256 colours, 8 bits a component (COLOR_64's 6-bit components are
// widened by a shift of 2 as they are decoded): 768 bytes R, G, B.
using Palette = std::array<Rgb, 256>;
static_assert(sizeof(Palette) == 768, "a palette is its 768 bytes");

// A palette from its 768 bytes R, G, B.
inline Palette PaletteOf(const std::uint8_t* rgb) {
  Palette palette;
  std::memcpy(palette.data(), rgb, sizeof palette);
  return palette;
}

// A picture of colour indexes that decoders write: FLIC line y (0 is the
// top line) starts at pixels + y * stride, and holds width bytes. The
// stride may be negative (a bottom-up buffer) and is at least width in
// size; the buffer holds height lines of |stride| bytes. A view without
// pixels holds nothing: decoders read their data and draw nothing. A
// view smaller than the file's picture holds its top left corner.
struct PictureView {
  std::uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::uint8_t* Line(std::int32_t y) const { return pixels + y * stride; }
  bool Holds() const { return pixels != nullptr && width > 0 && height > 0; }
};

// The header's picture, by which chunks are read: BYTE_RUN covers width
// pixels a line, deltas stop at the last line, DELTA_FLC's last-pixel
// opcode writes pixel width - 1.
struct FlicGeometry {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Lines first to last of a picture; empty when first > last.
struct LineRange {
  std::int32_t first = 0;
  std::int32_t last = -1;

  bool Empty() const { return first > last; }
  // Widens the range to take in lines from to to.
  void Take(std::int32_t from, std::int32_t to) {
    if (Empty()) {
      first = from;
      last = to;
      return;
    }
    if (from < first) first = from;
    if (to > last) last = to;
  }
  void Take(const LineRange& other) {
    if (!other.Empty()) Take(other.first, other.last);
  }
  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// A picture of true colours that decoders of hi-colour files write: each
// pixel a 32-bit 0x00RRGGBB value (XRGB; its top byte is written as 0),
// FLIC line y starting at pixels + y * stride, the stride counted in
// pixels, negative for a bottom-up buffer, at least width in size. As for
// PictureView, a view without pixels holds nothing, and a smaller one the
// top left corner.
struct RgbPictureView {
  std::uint32_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::uint32_t* Line(std::int32_t y) const { return pixels + y * stride; }
  bool Holds() const { return pixels != nullptr && width > 0 && height > 0; }
};

// An XRGB pixel from 8-bit channels, and its channels.
constexpr std::uint32_t XrgbOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}
constexpr Rgb RgbOf(std::uint32_t xrgb) {
  return {static_cast<std::uint8_t>(xrgb >> 16), static_cast<std::uint8_t>(xrgb >> 8),
          static_cast<std::uint8_t>(xrgb)};
}

// A picture of true colours in memory of its own: width x height XRGB
// pixels, top line first, no padding; it starts all black (0).
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  RgbImage() = default;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, 0) {}
  std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  RgbPictureView View() { return {pixels.data(), width, width, height}; }
  // The pixels as bytes R, G, B, top line first: what framemd5 digests.
  std::vector<std::uint8_t> RgbBytes() const {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (std::uint32_t p : pixels) {
      rgb.push_back(static_cast<std::uint8_t>(p >> 16));
      rgb.push_back(static_cast<std::uint8_t>(p >> 8));
      rgb.push_back(static_cast<std::uint8_t>(p));
    }
    return rgb;
  }
  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// A picture of colour indexes in memory of its own: width x height bytes,
// top line first, no padding; it starts all 0, as a decoder expects.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  Image() = default;
  Image(int w, int h, std::uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  PictureView View() { return {pixels.data(), width, width, height}; }
  friend bool operator==(const Image&, const Image&) = default;
};

}  // namespace zoetra::flic
