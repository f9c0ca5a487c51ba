// The windowed player's on-screen line and progress bar (PlayerOverlay.h),
// drawn into a form in memory: readable over any picture, growing with the
// window, and the bar's target and frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/PlayerOverlay.h"
#include "platform/controls.h"
#include "platform/windows.h"

namespace {

using zoetra::app::OverlayState;

// 0x00RRGGBB from the stand-in's 0x00BBGGRR.
std::uint32_t Rgb(std::uint32_t bgr) {
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// A picture of one colour, width x height, with the overlay drawn over it.
struct Drawn {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // The colours inside [left, right) x [top, bottom).
  std::set<std::uint32_t> ColoursIn(int left, int top, int right, int bottom) const {
    std::set<std::uint32_t> colours;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) colours.insert(at(x, y));
    return colours;
  }
};

Drawn DrawOver(std::uint32_t pictureBgr, int width, int height, const OverlayState& state) {
  platform::TForm form(nullptr, width, height, "overlay");
  platform::TCustomControl control(nullptr);
  control.SetParent(&form);
  control.SetBounds(0, 0, width, height);
  platform::TCanvas& canvas = *control.Canvas();
  canvas.Brush()->Color = static_cast<platform::TColor>(pictureBgr);
  canvas.FillRect({0, 0, width, height});
  zoetra::app::DrawOverlay(canvas, width, height, state);
  std::vector<std::uint8_t> rgb;
  EXPECT_TRUE(platform::FramebufferRgb(form.Handle(), width, height, &rgb));
  Drawn drawn{width, height, {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    drawn.pixels.push_back((std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) |
                           rgb[i + 2]);
  control.SetParent(nullptr);
  return drawn;
}

TEST(PlayerOverlay, TheLineNamesTheFrameTheLoopTheStateAndTheSpeed) {
  struct Case {
    OverlayState state;
    const char* text;
  };
  const Case cases[] = {
      {{3, 27, 1, ZoetraStatus::Loaded, 0}, "frame 3/27   loop 1   stopped   1x"},
      {{27, 27, 12, ZoetraStatus::Playing, 3}, "frame 27/27   loop 12   playing   8x"},
      {{1, 1, 2, ZoetraStatus::Paused, -3}, "frame 1/1   loop 2   paused   1/8x"},
      {{5, 9, 1, ZoetraStatus::Playing, -1}, "frame 5/9   loop 1   playing   1/2x"},
  };
  for (const Case& c : cases) EXPECT_EQ(zoetra::app::OverlayText(c.state), c.text);
}

// Over a white picture and a black one alike, the text's box shows only
// the box's black and the text's white, and the bar only its outline, its
// track and its played part: nothing of the picture shows through, and
// each part differs from what is next to it.
TEST(PlayerOverlay, ReadsOnAWhitePictureAndOnABlackOne) {
  const OverlayState state{9, 27, 1, ZoetraStatus::Playing, 0};
  const std::uint32_t box = Rgb(zoetra::app::kOverlayBox), text = Rgb(zoetra::app::kOverlayText);
  const std::uint32_t outline = Rgb(zoetra::app::kOverlayBarOutline), track = Rgb(zoetra::app::kOverlayBarLeft),
                      done = Rgb(zoetra::app::kOverlayBarDone);
  ASSERT_NE(box, text);
  ASSERT_NE(outline, track);
  ASSERT_NE(track, done);
  ASSERT_NE(outline, done);
  for (const std::uint32_t picture : {0x00FFFFFFu, 0x00000000u, 0x00F8F8F8u}) {
    SCOPED_TRACE("picture " + std::to_string(picture));
    const Drawn d = DrawOver(picture, 320, 200, state);
    // The box: 6 dots in from the corner, the text's 34 cells of 6 x 10
    // and 3 dots all round.
    const int right = 6 + 34 * 6 + 2 * 3, bottom = 6 + 10 + 2 * 3;
    EXPECT_EQ(d.ColoursIn(6, 6, right, bottom), (std::set<std::uint32_t>{box, text}));
    EXPECT_EQ(d.at(right, bottom), picture) << "the box is larger than its text";
    // The bar: 8 rows, the outline one of them all round, 9/27 of the
    // track's 318 columns played.
    EXPECT_EQ(d.ColoursIn(0, 192, 320, 193), std::set<std::uint32_t>{outline});
    EXPECT_EQ(d.ColoursIn(0, 199, 320, 200), std::set<std::uint32_t>{outline});
    EXPECT_EQ(d.ColoursIn(1, 193, 1 + 106, 199), std::set<std::uint32_t>{done});
    EXPECT_EQ(d.ColoursIn(1 + 106, 193, 319, 199), std::set<std::uint32_t>{track});
    EXPECT_EQ(d.at(0, 191), picture) << "the bar is taller than 8 rows";
  }
}

// The text and the bar grow by whole numbers with the picture shown, as
// long as both its width and its height hold 320 x 200 that many times.
TEST(PlayerOverlay, GrowsWithThePicture) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {{64, 40, 1},   {320, 200, 1},   {639, 400, 1},  {640, 400, 2},
                        {640, 200, 1}, {960, 600, 3},   {1728, 1080, 5}, {3840, 2160, 8},
                        {8000, 8000, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    EXPECT_EQ(zoetra::app::OverlayScale(c.width, c.height), c.scale);
  }
  // At twice the size, the text's cells are 12 x 20 and the bar 16 rows.
  const Drawn d = DrawOver(0x00FFFFFF, 640, 400, {1, 1, 1, ZoetraStatus::Paused, 0});
  const std::uint32_t box = Rgb(zoetra::app::kOverlayBox);
  const int right = 12 + 32 * 12 + 2 * 6, bottom = 12 + 20 + 2 * 6;  // 32 characters
  EXPECT_EQ(d.at(right - 1, bottom - 1), box);
  EXPECT_EQ(d.at(right, bottom - 1), 0x00FFFFFFu);
  EXPECT_EQ(d.at(0, 400 - 16), Rgb(zoetra::app::kOverlayBarOutline));
  EXPECT_EQ(d.at(0, 400 - 17), 0x00FFFFFFu);
}

// The bar's target is its bottom 24 rows (times the scale), and a press
// at a column goes to the frame whose share of the width holds it.
TEST(PlayerOverlay, TheBarsTargetAndTheFrameUnderAPress) {
  EXPECT_FALSE(zoetra::app::OnOverlayBar(320, 200, 175));
  EXPECT_TRUE(zoetra::app::OnOverlayBar(320, 200, 176));
  EXPECT_TRUE(zoetra::app::OnOverlayBar(320, 200, 199));
  EXPECT_FALSE(zoetra::app::OnOverlayBar(320, 200, 200));
  EXPECT_FALSE(zoetra::app::OnOverlayBar(640, 400, 351));
  EXPECT_TRUE(zoetra::app::OnOverlayBar(640, 400, 352));
  struct Case {
    int width, frames, x, frame;
  };
  const Case cases[] = {
      {320, 27, 0, 1},   {320, 27, 11, 1},   {320, 27, 12, 2},  {320, 27, 160, 14},
      {320, 27, 319, 27}, {320, 27, 400, 27}, {320, 27, -5, 1},  {320, 1, 200, 1},
      {10, 1000, 9, 901}, {0, 27, 0, 1},      {320, 0, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " of " + std::to_string(c.width));
    EXPECT_EQ(zoetra::app::OverlayBarFrame(c.width, c.frames, c.x), c.frame);
  }
}

}  // namespace
