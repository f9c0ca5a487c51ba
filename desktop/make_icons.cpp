// make_icons OUTDIR: the player's icon, OUTDIR/SIZExSIZE/apps/zoetra.png for
// each size of the hicolor theme we fill, drawn from the control's palette
// bitmap TZOETRA (ZoetraReg) at build time.
//
// The bitmap's background colour (its bottom-left pixel's, as a designer's
// palette bitmaps have it) becomes transparent, so the sprocket holes show
// through. The film strip left is scaled up by whole pixels
// (nearest-neighbour: it is pixel art) as large as fits, and centred. The
// 16-pixel icon is the one size below the strip's own; it is area-averaged
// down instead (stb_image_resize), as dropping whole rows would lose
// sprocket holes.
#include <png.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "ZoetraReg/ZoetraReg.h"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// 4 bytes a pixel, R, G, B, A, the top line first.
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t* At(int x, int y) { return pixels.data() + Offset(x, y); }
  const std::uint8_t* At(int x, int y) const { return pixels.data() + Offset(x, y); }
  std::size_t Offset(int x, int y) const { return (static_cast<std::size_t>(y) * width + x) * 4; }
};

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

// The bitmap in resource form: a 40-byte BITMAPINFOHEADER of a 4-bit
// bottom-up picture, its colour table (B, G, R, 0 each), then the rows, two
// pixels a byte, each row padded to 4 bytes. False when it is not that.
bool DecodeBitmap(std::span<const std::uint8_t> bitmap, Rgba* out) {
  if (bitmap.size() < 40 || Little(bitmap, 0, 4) != 40 || Little(bitmap, 14, 2) != 4) return false;
  const int width = static_cast<int>(Little(bitmap, 4, 4));
  const int height = static_cast<int>(Little(bitmap, 8, 4));
  const std::uint32_t used = Little(bitmap, 32, 4);
  const std::size_t colours = used == 0 ? 16 : used;
  const std::size_t stride = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
  const std::size_t rows = 40 + colours * 4;
  if (width <= 0 || width > 256 || height <= 0 || height > 256 || colours > 16 ||
      bitmap.size() < rows + stride * static_cast<std::size_t>(height)) {
    return false;
  }
  out->width = width;
  out->height = height;
  out->pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = rows + stride * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t pair = bitmap[row + static_cast<std::size_t>(x) / 2];
      const std::size_t index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
      if (index >= colours) return false;
      const std::size_t entry = 40 + index * 4;
      std::uint8_t* pixel = out->At(x, y);
      pixel[0] = bitmap[entry + 2];
      pixel[1] = bitmap[entry + 1];
      pixel[2] = bitmap[entry];
      pixel[3] = 255;
    }
  }
  return true;
}

// The background made transparent, and the picture cropped to what is left.
Rgba CutOut(Rgba picture) {
  const std::vector<std::uint8_t> background(picture.At(0, picture.height - 1),
                                             picture.At(0, picture.height - 1) + 3);
  int left = picture.width, top = picture.height, right = -1, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      std::uint8_t* pixel = picture.At(x, y);
      if (std::equal(background.begin(), background.end(), pixel)) {
        std::fill(pixel, pixel + 4, 0);
        continue;
      }
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return picture;  // nothing but background
  Rgba cut;
  cut.width = right - left + 1;
  cut.height = bottom - top + 1;
  cut.pixels.resize(static_cast<std::size_t>(cut.width) * cut.height * 4);
  for (int y = 0; y < cut.height; ++y) {
    std::copy_n(picture.At(left, top + y), cut.width * 4, cut.At(0, y));
  }
  return cut;
}

// The picture on a transparent size x size square, centred.
Rgba Centred(const Rgba& picture, int size) {
  Rgba square;
  square.width = square.height = size;
  square.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
  const int left = (size - picture.width) / 2;
  const int top = (size - picture.height) / 2;
  for (int y = 0; y < picture.height; ++y) {
    std::copy_n(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width * 4,
                picture.width * 4, square.At(left, top + y));
  }
  return square;
}

// Whole pixels, as large as fits; or, for a square smaller than the
// picture, the picture area-averaged down to fit.
bool Icon(const Rgba& strip, int size, Rgba* icon) {
  const int scale = size / std::max(strip.width, strip.height);
  Rgba scaled;
  if (scale >= 1) {
    scaled.width = strip.width * scale;
    scaled.height = strip.height * scale;
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 4);
    for (int y = 0; y < scaled.height; ++y) {
      for (int x = 0; x < scaled.width; ++x) {
        std::copy_n(strip.At(x / scale, y / scale), 4, scaled.At(x, y));
      }
    }
  } else {
    const double shrink = static_cast<double>(size) / std::max(strip.width, strip.height);
    scaled.width = std::max(1, static_cast<int>(strip.width * shrink + 0.5));
    scaled.height = std::max(1, static_cast<int>(strip.height * shrink + 0.5));
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * scaled.height * 4);
    if (!stbir_resize_uint8_generic(strip.pixels.data(), strip.width, strip.height, 0,
                                    scaled.pixels.data(), scaled.width, scaled.height, 0, 4, 3, 0,
                                    STBIR_EDGE_CLAMP, STBIR_FILTER_BOX, STBIR_COLORSPACE_LINEAR,
                                    nullptr)) {
      return false;
    }
  }
  *icon = Centred(scaled, size);
  return true;
}

bool WriteRgbaPng(const std::string& path, const Rgba& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr)) return true;
  std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), image.message);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons OUTDIR\n");
    return 2;
  }
  Rgba bitmap;
  if (!DecodeBitmap(ZoetraReg::TZoetraBitmap(), &bitmap)) {
    std::fprintf(stderr, "make_icons: the bitmap TZOETRA is not a 4-bit bitmap\n");
    return 1;
  }
  const Rgba strip = CutOut(bitmap);
  for (const int size : kSizes) {
    const std::string side = std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
      std::fprintf(stderr, "make_icons: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
      return 1;
    }
    Rgba icon;
    if (!Icon(strip, size, &icon)) {
      std::fprintf(stderr, "make_icons: out of memory scaling the %d-pixel icon\n", size);
      return 1;
    }
    if (!WriteRgbaPng((folder / "zoetra.png").string(), icon)) return 1;
  }
  return 0;
}
