// SetBounds and the surface, and Paint checked pixel by pixel in the form's
// framebuffer: one to one, stretched, a control larger than its surface,
// no file open, and OnPaint drawing over the frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ControlFixtures.h"
#include "platform/gdi.h"

using namespace ctl;

namespace {

// --- SetBounds ------------------------------------------------------------------

TEST(Bounds, AMoveKeepsTheSurface) {
  // A 128 x 128 file, the control's own size, leaves its picture on the
  // surface when ejected: no file is open, and the picture shows whether
  // the surface was made anew.
  const Image picture = Pattern(128, 128);
  testsupport::TempFile file(Animation(128, 128, 1).Build());
  TZoetra z(nullptr);
  OpenFile(z, file.path());
  z.Eject();
  const TFlicSurface& s = z.GetSurface();
  std::uint8_t* pixels = s.Pixels();
  ASSERT_TRUE(SurfaceShows(s, picture));
  struct Move {
    int left, top;
  } moves[] = {{20, 30}, {-7, 0}, {0, -100000}, {1 << 20, 5}};
  for (const Move& m : moves) {
    SCOPED_TRACE(std::to_string(m.left) + "," + std::to_string(m.top));
    z.SetBounds(m.left, m.top, 128, 128);
    EXPECT_EQ(z.Left(), m.left);
    EXPECT_EQ(z.Top(), m.top);
    // A resize would make a new, zero-filled bitmap.
    EXPECT_EQ(s.Pixels(), pixels);
    EXPECT_TRUE(SurfaceShows(s, picture));
    EXPECT_EQ(s.ReadWidth(), 128);
    EXPECT_EQ(s.ReadHeight(), 128);
  }
}

TEST(Bounds, WithoutAFileEverySizeChangeResizesTheSurface) {
  TZoetra z(nullptr);
  struct Step {
    const char* what;
    int width, height;
  } steps[] = {
      {"larger", 300, 200}, {"smaller", 17, 9},  {"width only", 40, 9},
      {"height only", 40, 61}, {"square", 1, 1}, {"back", 128, 128},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    z.SetBounds(3, 4, st.width, st.height);
    EXPECT_EQ(z.Width(), st.width);
    EXPECT_EQ(z.Height(), st.height);
    EXPECT_EQ(z.GetSurface().ReadWidth(), st.width);
    EXPECT_EQ(z.GetSurface().ReadHeight(), st.height);
  }
  // The Width and Height setters pass through SetBounds.
  z.SetWidth(50);
  EXPECT_EQ(z.GetSurface().ReadWidth(), 50);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 128);
  z.SetHeight(20);
  EXPECT_EQ(z.GetSurface().ReadWidth(), 50);
  EXPECT_EQ(z.GetSurface().ReadHeight(), 20);
}

TEST(Bounds, WhileAFileIsOpenTheSurfaceKeepsTheAnimationSize) {
  const Image picture = Pattern(24, 10);
  testsupport::TempFile file(Animation(24, 10, 2).Build());
  for (bool stretchable : {false, true}) {
    SCOPED_TRACE(stretchable ? "stretchable" : "one to one");
    TZoetra z(nullptr);
    z.SetStretchable(stretchable);
    OpenFile(z, file.path());
    ASSERT_TRUE(SurfaceShows(z.GetSurface(), picture));
    std::uint8_t* pixels = z.GetSurface().Pixels();
    const int sizes[][2] = {{100, 50}, {5, 3}, {24, 50}, {300, 10}};
    for (const auto& size : sizes) {
      z.SetBounds(1, 2, size[0], size[1]);
      EXPECT_EQ(z.Width(), size[0]);
      EXPECT_EQ(z.Height(), size[1]);
      EXPECT_EQ(z.GetSurface().ReadWidth(), 24);
      EXPECT_EQ(z.GetSurface().ReadHeight(), 10);
      EXPECT_EQ(z.GetSurface().Pixels(), pixels);
    }
    EXPECT_TRUE(SurfaceShows(z.GetSurface(), picture));
    // Rendering on still writes inside the animation-sized surface.
    z.RenderNextFrame();
    EXPECT_TRUE(SurfaceShows(z.GetSurface(), Pattern(24, 10, 1)));
    // After the file is gone, size changes reach the surface again.
    z.Eject();
    z.SetBounds(0, 0, 33, 22);
    EXPECT_EQ(z.GetSurface().ReadWidth(), 33);
    EXPECT_EQ(z.GetSurface().ReadHeight(), 22);
  }
}

// --- Paint ------------------------------------------------------------------------

class PaintTest : public ::testing::Test {
 protected:
  static constexpr int kW = 24;
  static constexpr int kH = 10;

  void SetUp() override {
    picture = Pattern(kW, kH);
    palette = TestPalette();
  }

  // The colour of picture pixel (x, y) as the framebuffer holds it.
  std::uint32_t Expected(int x, int y) const { return Pixel32(palette[picture.at(x, y)]); }

  // Pixels of the control-relative rectangle [0, w) x [0, h) that differ from
  // picture pixel (x / scale, y / scale).
  int Mismatches(const Stage& stage, int w, int h, int scale) const {
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) bad += stage.InControl(x, y) != Expected(x / scale, y / scale);
    return bad;
  }

  Image picture;
  std::vector<Rgb> palette;
  testsupport::TempFile file{Animation(kW, kH, 2).Build()};
};

TEST_F(PaintTest, OneToOne) {
  Stage stage;
  OpenFile(*stage.control, file.path());
  ASSERT_EQ(stage.control->Width(), kW);
  stage.FillFramebuffer();
  stage.control->Paint();
  // The top line of the picture at the control's top, each index through
  // the colour table, nothing outside the control.
  EXPECT_EQ(Mismatches(stage, kW, kH, 1), 0);
  EXPECT_EQ(stage.InControl(0, 0), Expected(0, 0));
  EXPECT_EQ(stage.InControl(kW - 1, kH - 1), Expected(kW - 1, kH - 1));
  EXPECT_EQ(stage.ChangedOutside(kW, kH), 0);
}

TEST_F(PaintTest, OneToOneFollowsTheColourTable) {
  // The palette changes in frame 2: the same indexes show the new colours.
  const std::vector<Rgb> second = TestPalette(90);
  FlicWriter w(kW, kH);
  w.AddFrame({Palette256(palette), Chunk::ByteRunFrom(picture)});
  w.AddFrame({Palette256(second)});
  testsupport::TempFile twoPalettes(w.Build());
  Stage stage;
  OpenFile(*stage.control, twoPalettes.path());
  stage.control->RenderNextFrame();
  stage.FillFramebuffer();
  stage.control->Paint();
  int bad = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) bad += stage.InControl(x, y) != Pixel32(second[picture.at(x, y)]);
  EXPECT_EQ(bad, 0);
}

TEST_F(PaintTest, StretchedTwiceEachPixelCoversTwoByTwo) {
  for (int scale : {2, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Stage stage;
    TZoetra& z = *stage.control;
    z.SetStretchable(true);
    z.SetBounds(Stage::kLeft, Stage::kTop, kW * scale, kH * scale);
    OpenFile(z, file.path());
    EXPECT_EQ(z.Width(), kW * scale);
    EXPECT_EQ(z.Height(), kH * scale);
    EXPECT_EQ(z.GetSurface().ReadWidth(), kW);
    EXPECT_EQ(z.GetSurface().ReadHeight(), kH);
    stage.FillFramebuffer();
    z.Paint();
    EXPECT_EQ(Mismatches(stage, kW * scale, kH * scale, scale), 0);
    EXPECT_EQ(stage.ChangedOutside(kW * scale, kH * scale), 0);
  }
}

TEST_F(PaintTest, StretchableControlResizedWhileOpenStretchesOverTheNewSize) {
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());  // one to one: the control becomes 24 x 10
  z.SetStretchable(true);
  z.SetBounds(Stage::kLeft, Stage::kTop, kW * 2, kH * 2);
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(Mismatches(stage, kW * 2, kH * 2, 2), 0);
}

TEST_F(PaintTest, OneToOneLargerThanTheSurfaceCopiesOnlyWhatTheSurfaceHas) {
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());
  z.SetBounds(Stage::kLeft, Stage::kTop, kW * 3, kH * 4);
  ASSERT_EQ(z.GetSurface().ReadWidth(), kW);
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(Mismatches(stage, kW, kH, 1), 0);
  // Right of and below the picture nothing is drawn (and, under the address
  // sanitizer, nothing outside the surface was read).
  EXPECT_EQ(stage.ChangedOutside(kW, kH), 0);
}

TEST_F(PaintTest, WithoutAFileOneToOneCopiesTheClearedSurface) {
  Stage stage;
  TZoetra& z = *stage.control;
  z.SetBounds(Stage::kLeft, Stage::kTop, 40, 30);
  stage.FillFramebuffer();
  z.Paint();
  // The cleared surface shows colour 0 of its table.
  platform::RGBQUAD colours[256];
  ASSERT_EQ(platform::GetDIBColorTable(z.GetSurface().MemDC(), 0, 256, colours), 256u);
  const platform::RGBQUAD c0 = colours[0];
  const std::uint32_t colour0 = (std::uint32_t{c0.rgbRed} << 16) | (std::uint32_t{c0.rgbGreen} << 8) | c0.rgbBlue;
  ASSERT_NE(colour0, kSentinel);
  int bad = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bad += stage.InControl(x, y) != colour0;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(stage.ChangedOutside(40, 30), 0);
}

TEST_F(PaintTest, StretchableWithoutAFileCopiesNothing) {
  Stage stage;
  TZoetra& z = *stage.control;
  z.SetStretchable(true);
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(stage.ChangedOutside(0, 0), 0);
  EXPECT_EQ(stage.paints, 1);  // Paint ran; it just had nothing to copy

  // The same after a file was open and ejected.
  OpenFile(z, file.path());
  z.Eject();
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(stage.ChangedOutside(0, 0), 0);
}

TEST_F(PaintTest, EjectedOneToOneControlKeepsPaintingTheLastFrame) {
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());
  z.Eject();
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(Mismatches(stage, kW, kH, 1), 0);
}

TEST_F(PaintTest, OnPaintRunsAfterTheCopyAndCanDrawOver) {
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());
  z.SetColor(0x00332211);
  z.Font()->Size = 17;
  z.Canvas()->Brush()->Color = platform::clWhite;
  z.Canvas()->Font()->Size = 3;
  platform::TColor brushSeen = -1;
  int fontSeen = -1;
  int calls = 0;
  z.OnPaint = [&](platform::TObject* sender) {
    ++calls;
    EXPECT_EQ(sender, &z);
    brushSeen = z.Canvas()->Brush()->Color;
    fontSeen = z.Canvas()->Font()->Size;
    z.Canvas()->Brush()->Color = platform::RGB(1, 2, 3);
    z.Canvas()->FillRect({2, 1, 6, 4});
  };
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(calls, 1);
  // Paint gave the canvas the control's colour and font before the copy.
  EXPECT_EQ(brushSeen, 0x00332211);
  EXPECT_EQ(fontSeen, 17);
  int bad = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool filled = x >= 2 && x < 6 && y >= 1 && y < 4;
      bad += stage.InControl(x, y) != (filled ? 0x00010203u : Expected(x, y));
    }
  EXPECT_EQ(bad, 0);
}

TEST_F(PaintTest, PaintPutsThePreviousPaletteBack) {
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());
  const platform::HDC dc = z.Canvas()->Handle();
  const platform::HPALETTE before = platform::SelectedPalette(dc);
  z.Paint();
  EXPECT_EQ(platform::SelectedPalette(dc), before);
  EXPECT_NE(before, z.GetSurface().Palette().Handle);
}

TEST_F(PaintTest, HiddenControlDrawsNothing) {
  Stage stage;
  TZoetra& z = *stage.control;
  OpenFile(z, file.path());
  z.SetVisible(false);
  stage.FillFramebuffer();
  z.Paint();
  EXPECT_EQ(stage.ChangedOutside(0, 0), 0);
}

}  // namespace
