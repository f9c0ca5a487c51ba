// The demo animation (see Demo.h), drawn in colour indexes and encoded with
// the FLIC writer.
#include "apps/zoetra/Demo.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace zoetra::app {
namespace {

// Palette layout, shared by both palettes.
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 1;
// The index blocks must stay apart: the ball takes 8 to 23, the rings 32 to 95, the bar 100 and
// 101. Pixels hold indexes, so a second palette with the same layout recolours the whole picture
// without redrawing it.
constexpr std::uint8_t kBallDark = 8;  // 16 shades, darkest first
constexpr int kBallShades = 16;
constexpr std::uint8_t kRingFirst = 32;  // 64 colours, one cycle
constexpr int kRingColours = 64;
constexpr std::uint8_t kBarFill = 100;
constexpr std::uint8_t kBarTrack = 101;

constexpr double kPi = 3.14159265358979323846;
constexpr int kBallRadius = 16;
constexpr int kBarTop = 188;
constexpr int kBarBottom = 194;  // exclusive
constexpr int kBarLeft = 10;
constexpr int kBarRight = 310;  // exclusive

struct Theme {
  zoetra::flic::Rgb ringA, ringB;  // the rings swing between these
  zoetra::flic::Rgb ballDark, ballLight;
  zoetra::flic::Rgb bar, track;
};

constexpr Theme kDusk = {{60, 20, 90},    {250, 140, 60},  {60, 0, 0},
                         {255, 200, 160}, {255, 240, 170}, {40, 20, 50}};
constexpr Theme kSea = {{10, 30, 90},    {60, 200, 190},  {60, 40, 0},
                        {255, 240, 150}, {190, 250, 255}, {10, 25, 50}};

// Gives a at t = 0 and b at t = 1. t has to stay within 0 to 1, or a channel could leave 0 to 255
// and wrap in the cast. Channels 60 and 250 at t = 0.5 give 155.
zoetra::flic::Rgb Mix(zoetra::flic::Rgb a, zoetra::flic::Rgb b, double t) {
  auto channel = [t](int x, int y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

std::vector<zoetra::flic::Rgb> PaletteOf(const Theme& theme) {
  std::vector<zoetra::flic::Rgb> palette(256);
  palette[kBlack] = {0, 0, 0};
  palette[kWhite] = {255, 255, 255};
  // Dividing by 15, not 16, makes the last shade exactly ballLight.
  for (int i = 0; i < kBallShades; ++i)
    palette[kBallDark + i] = Mix(theme.ballDark, theme.ballLight, i / double(kBallShades - 1));
  for (int i = 0; i < kRingColours; ++i) {
    // Runs from 0 at i = 0 to 1 at i = 32 and back, so entry 63 lies next to entry 0 in colour and
    // the rings show no seam where the index wraps.
    const double swing = 0.5 - 0.5 * std::cos(2 * kPi * i / kRingColours);
    palette[kRingFirst + i] = Mix(theme.ringA, theme.ringB, swing);
  }
  palette[kBarFill] = theme.bar;
  palette[kBarTrack] = theme.track;
  return palette;
}

// 5 x 7 capitals, one string a row.
struct Glyph {
  char letter;
  const char* rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
};

// x1 and y1 are exclusive. The rectangle is clipped to the image, and one that is empty or wholly
// outside draws nothing.
void Fill(zoetra::flic::Image& image, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, image.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, image.width); ++x) image.at(x, y) = colour;
}

void DrawText(zoetra::flic::Image& image, const char* text, int x, int y, int scale,
              std::uint8_t colour) {
  // Five columns and a blank one make a step of 6. A character without a glyph draws nothing but
  // still takes its step.
  for (; *text; ++text, x += 6 * scale) {
    for (const Glyph& glyph : kGlyphs) {
      if (glyph.letter != *text) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
          if (glyph.rows[row][col] == '#')
            Fill(image, x + col * scale, y + row * scale, x + (col + 1) * scale,
                 y + (row + 1) * scale, colour);
    }
  }
}

// What stays: rings round a point below the middle, the title with its
// shadow, the bar's empty track.
zoetra::flic::Image Background() {
  zoetra::flic::Image image(kDemoWidth, kDemoHeight);
  for (int y = 0; y < kDemoHeight; ++y) {
    for (int x = 0; x < kDemoWidth; ++x) {
      // Stretching y by 1.3 makes the rings wider than they are high. A colour covers 1.5 units of
      // distance, so the cycle repeats every 96: the pixel at x = 256, y = 130 is back at index
      // 32.
      const double distance = std::hypot(x - 160.0, (y - 130.0) * 1.3);
      image.at(x, y) =
          static_cast<std::uint8_t>(kRingFirst + static_cast<int>(distance / 1.5) % kRingColours);
    }
  }
  const int scale = 3;
  // Six letters of 6 columns, less the blank column after the last: 105 pixels, which puts left at
  // 107.
  const int width = 6 * 6 * scale - scale;
  const int left = (kDemoWidth - width) / 2;
  // The shadow goes first, so that the white letters cover it where they overlap.
  DrawText(image, "ZOETRA", left + 2, 12, scale, kBlack);
  DrawText(image, "ZOETRA", left, 10, scale, kWhite);
  Fill(image, kBarLeft, kBarTop, kBarRight, kBarBottom, kBarTrack);
  return image;
}

// A ball lit from the upper left.
void DrawBall(zoetra::flic::Image& image, int cx, int cy) {
  // The direction towards the light. y grows downwards, so a negative ly is up; norm scales the
  // vector to length 1 below.
  const double lx = -0.5, ly = -0.6, lz = 0.62;
  const double norm = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (int dy = -kBallRadius; dy <= kBallRadius; ++dy) {
    for (int dx = -kBallRadius; dx <= kBallRadius; ++dx) {
      const double nx = dx / double(kBallRadius);
      const double ny = dy / double(kBallRadius);
      const double rr = nx * nx + ny * ny;
      if (rr > 1.0) continue;
      const double nz = std::sqrt(1.0 - rr);
      // Where the surface faces away from the light the product is negative, and the ball keeps
      // its darkest shade.
      const double light = std::max(0.0, (nx * lx + ny * ly + nz * lz) / norm);
      // Full light would give 16, one past the last shade, hence the min. Light 0.5 gives shade 8.
      const int shade = std::min(kBallShades - 1, static_cast<int>(light * kBallShades));
      const int x = cx + dx;
      const int y = cy + dy;
      if (x >= 0 && x < image.width && y >= 0 && y < image.height)
        image.at(x, y) = static_cast<std::uint8_t>(kBallDark + shade);
    }
  }
}

// Frame t of 0 .. kDemoFrames - 1; the motion repeats after kDemoFrames.
zoetra::flic::Image FrameImage(const zoetra::flic::Image& background, int t) {
  // Each frame starts from a fresh copy of the background, so the ball's former place needs no
  // erasing.
  zoetra::flic::Image image = background;
  const double phase = t / double(kDemoFrames);
  // Goes 0 to 1 and back to 0 over the loop, which takes cx from 30 to 290 and back.
  const double across = phase < 0.5 ? 2 * phase : 2 - 2 * phase;
  const int cx = 30 + static_cast<int>(std::lround(260 * across));
  // Three bounces a loop, since the sine's absolute value peaks three times. cy stays within 54 to
  // 164, so with its radius of 16 the ball clears both the title and the bar.
  const int cy = 164 - static_cast<int>(std::lround(110 * std::fabs(std::sin(3 * kPi * phase))));
  DrawBall(image, cx, cy);
  // Multiplying before dividing keeps the integer steps exact: 4 pixels at t = 0, all 300 at t =
  // 74.
  const int filled = (kBarRight - kBarLeft) * (t + 1) / kDemoFrames;
  Fill(image, kBarLeft, kBarTop, kBarLeft + filled, kBarBottom, kBarFill);
  return image;
}

}  // namespace

zoetra::flic::Bytes DemoAnimation() {
  const zoetra::flic::Image background = Background();
  const std::vector<zoetra::flic::Rgb> dusk = PaletteOf(kDusk);
  const std::vector<zoetra::flic::Rgb> sea = PaletteOf(kSea);

  zoetra::flic::FlicWriter writer(kDemoWidth, kDemoHeight);
  writer.Speed(40).Frames(kDemoFrames);
  const zoetra::flic::Image first = FrameImage(background, 0);
  writer.AddImageFrame(first, &dusk);
  // Holds the latest picture; after the loop it is frame 75's, the one the ring frame's delta
  // starts from.
  zoetra::flic::Image last = first;
  for (int t = 1; t < kDemoFrames; ++t) {
    last = FrameImage(background, t);
    // t counts from 0 and kDemoPaletteFrame from 1, so the sea palette goes in at t = 37.
    writer.AddImageFrame(last, t + 1 == kDemoPaletteFrame ? &sea : nullptr);
  }
  // The ring frame brings back frame 1's palette as well as its picture, so
  // every loop looks like the first.
  writer.AddFrame(
      {zoetra::flic::Chunk::Color256({{0, dusk}}), zoetra::flic::Chunk::DeltaFlcFrom(last, first)});
  return writer.Build();
}

std::string WriteDemoAnimation(const std::string& path) {
  zoetra::flic::Bytes bytes;
  // The animation is built before the file is opened, because "wb" empties a file that is already
  // there.
  try {
    bytes = DemoAnimation();
  } catch (const std::exception& e) {
    return e.what();
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot create \"" + path + "\"";
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may fail to reach the disk only here, so the close is checked too. It also runs
  // after a failed write, which frees the handle.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return "cannot write \"" + path + "\"";
  return "";
}

ScratchDemo::ScratchDemo() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zoetra-demo-XXXXXX.flc";
  // Replaces the X's in name itself and creates the file; 4 is the length of the ".flc" suffix it
  // must keep.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) throw std::runtime_error("cannot create a scratch file in " + name);
  ::close(fd);
  const std::string error = WriteDemoAnimation(name);
  // A destructor does not run for an object whose constructor throws, so the file is removed here.
  if (!error.empty()) {
    ::unlink(name.c_str());
    throw std::runtime_error(error);
  }
  path_ = name;
}

ScratchDemo::~ScratchDemo() { ::unlink(path_.c_str()); }

}  // namespace zoetra::app
