// Pictures that `zoetra make` takes in: PNG files (libpng) and animated
// GIFs (giflib), and the colour indexes of pictures given as colours.
// Builds without either library still link; reading then fails with a
// message that says so.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/zoetra/tools/Picture.h"

struct GifFileType;

namespace zoetra::tools {

// The largest picture make takes in: 64 Mpixels, about 200 MB a frame of
// colours (a file of a few bytes can claim a picture of gigabytes).
constexpr std::int64_t kMaxInputPixels = std::int64_t{1} << 26;

// A picture read from a file: colour indexes and a palette (paletted), or
// R, G, B a pixel.
struct InputPicture {
  int width = 0;
  int height = 0;
  bool paletted = false;
  std::vector<std::uint8_t> pixels;  // a byte a pixel (paletted) or three
  Colours palette{};                 // paletted: entries past paletteSize are 0
  int paletteSize = 0;
};

// What kind of file a path holds, from its first bytes.
enum class InputKind { Unreadable, Png, Gif, Flic, Other };
InputKind SniffInput(const std::string& path, std::string* error);

// A PNG file: a paletted one keeps its indexes and palette; any other is
// read as R, G, B, a colour with alpha put over black. False, with *error
// naming the file and the cause, when it cannot be read.
bool ReadPng(const std::string& path, InputPicture* picture, std::string* error);

// The frames of an animated GIF as a viewer shows them: each image put over
// the picture before it (its transparent pixels leaving that one), then
// disposed of as it asks (kept, the area cleared to black, or the picture
// before it restored). Delays in ms; those of 0 or 10 ms show for 100 ms, as
// browsers show them.
class GifFrames {
 public:
  GifFrames() = default;
  ~GifFrames();
  GifFrames(const GifFrames&) = delete;
  GifFrames& operator=(const GifFrames&) = delete;

  // Reads the screen and every frame's delay (the images are passed over).
  bool Open(const std::string& path, std::string* error);
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<int>& DelaysMs() const { return delays_; }
  // The next frame's picture, R, G, B a pixel; false at the end (*error
  // empty) or on damage (*error set).
  bool Next(std::vector<std::uint8_t>* rgb, std::string* error);

 private:
  bool Start(std::string* error);
  bool Failed(std::string* error, const std::string& doing);

  std::string path_;
  GifFileType* gif_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  std::vector<int> delays_;
  std::vector<std::uint8_t> canvas_, saved_;
  int disposal_ = 0;  // of the image shown last
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// Gives pictures of colours their indexes and palettes, one frame after
// another: a colour the frame before had keeps its index, and a new one
// takes an index whose colour this frame does not use, so that palettes
// and indexes change only where the colours do.
class Palettizer {
 public:
  // False when the picture has more than 256 colours; *colours is then
  // their number.
  bool Convert(const std::uint8_t* rgb, int width, int height, IndexedPicture* out, int* colours);
  // A frame given with its own indexes and palette comes between.
  void Follow(const Colours& palette) { palette_ = palette; }
  // The number of distinct colours of a picture.
  static int CountColours(const std::uint8_t* rgb, std::size_t pixels);

 private:
  Colours palette_{};
};

}  // namespace zoetra::tools
