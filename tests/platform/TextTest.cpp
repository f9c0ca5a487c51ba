// The canvas's text: the built-in font's glyphs in the font colour over
// what is there, whole-number scaling, and clipping to the control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/windows.h"

using namespace platform;

namespace {

constexpr std::uint32_t kBackground = 0x00123456;

// A shown form whose control paints nothing but what the test draws on
// its canvas; the form's framebuffer is read back.
class Sheet : public ::testing::Test {
 protected:
  class Blank : public TCustomControl {
   public:
    using TCustomControl::TCustomControl;
  };

  void SetUp() override {
    form_.Color = 0x00563412;  // kBackground as 0x00BBGGRR
    control_->SetParent(&form_);
    control_->SetBounds(10, 5, 40, 20);
    form_.Show();
  }
  void TearDown() override { delete control_; }

  TCanvas& Canvas() { return *control_->Canvas(); }

  std::uint32_t At(int x, int y) const {
    Framebuffer fb;
    EXPECT_TRUE(GetFramebuffer(form_.Handle(), &fb));
    return fb.pixels[static_cast<std::size_t>(y) * fb.pitch + x];
  }

  // The dots of the framebuffer in the colour, as rows of '#' and '.'.
  std::vector<std::string> Dots(int x0, int y0, int width, int height, std::uint32_t colour) {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + height; ++y) {
      std::string row;
      for (int x = x0; x < x0 + width; ++x) row += At(x, y) == colour ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  TForm form_{nullptr, 80, 40, "text"};
  Blank* control_ = new Blank(nullptr);
};

TEST_F(Sheet, DrawsTheGlyphsInTheFontColourOverWhatIsThere) {
  Canvas().Font()->Color = 0x0000FF;  // red
  Canvas().TextOut(1, 2, "Hi");
  const std::vector<std::string> expected = {
      "#...#...#..",  // H, a dot's gap, then i
      "#...#......",  //
      "#...#..##..",  //
      "#####...#..",  //
      "#...#...#..",  //
      "#...#...#..",  //
      "#...#..###.",  //
      "...........",  // no descenders
      "...........",
  };
  // The control sits at (10, 5); the text at (1, 2) in it.
  EXPECT_EQ(Dots(11, 7, 11, 9, 0x00FF0000), expected);
  EXPECT_EQ(At(11, 8 + 9), kBackground) << "under the glyphs, nothing is drawn";
  EXPECT_EQ(At(12, 7), kBackground) << "inside H, the background stays";
}

TEST_F(Sheet, MeasuresAndScalesByWholeNumbers) {
  EXPECT_EQ(Canvas().TextWidth("frame"), 30);
  EXPECT_EQ(Canvas().TextHeight("frame"), 10);
  Canvas().Font()->Size = 16;
  EXPECT_EQ(Canvas().TextWidth("frame"), 60);
  EXPECT_EQ(Canvas().TextHeight("frame"), 20);

  Canvas().Font()->Color = 0x00FF00;  // green
  Canvas().TextOut(0, 0, "-");  // the dash: dots 0-4 of row 3
  EXPECT_EQ(Dots(10, 5 + 6, 12, 2, 0x0000FF00),
            (std::vector<std::string>{"##########..", "##########.."}));
  EXPECT_EQ(At(10, 5 + 5), kBackground);
  EXPECT_EQ(At(10, 5 + 8), kBackground);
}

TEST_F(Sheet, AnythingButPrintableAsciiIsABox) {
  Canvas().Font()->Color = 0xFFFFFF;
  Canvas().TextOut(0, 0, "\x01");
  Canvas().TextOut(6, 0, "\xC3");
  const std::vector<std::string> box = {
      "#####.#####", "#...#.#...#", "#...#.#...#", "#...#.#...#",
      "#...#.#...#", "#...#.#...#", "#####.#####",
  };
  EXPECT_EQ(Dots(10, 5, 11, 7, 0x00FFFFFF), box);
}

TEST_F(Sheet, StaysInsideTheControl) {
  Canvas().Font()->Color = 0xFFFFFF;
  Canvas().Font()->Size = 24;  // three times: 15 x 21 a glyph
  Canvas().TextOut(30, 10, "MMMM");
  Canvas().TextOut(-1000000000, -1000000000, std::string(1000, 'W'));
  Canvas().TextOut(2000000000, 2000000000, "W");
  int outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= 10 && x < 50 && y >= 5 && y < 25;
      outside += !inside && At(x, y) != kBackground;
    }
  EXPECT_EQ(outside, 0) << "dots drawn outside the control";
  EXPECT_EQ(At(40 + 0, 15), 0x00FFFFFFu) << "M's first column, inside";
}

}  // namespace
