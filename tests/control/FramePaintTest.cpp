// Frame paints (stepping and play) copy only the rows a frame changed:
// what the window then shows equals a whole paint, one to one and
// stretched; they do copy only those rows; and everything else that may
// have left the window showing something else gets a whole paint.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ControlFixtures.h"
#include "platform/application.h"

using namespace ctl;

namespace {

constexpr int kBar = 3;  // rows of the moving bar

// A fixed background with a bar of kBar rows that moves down two rows a
// frame: every frame after the first changes a few rows only. With
// `paletteAt` > 0, the image of that index (frame paletteAt + 1) also
// brings a new palette; with `stillAt` > 0, a frame without chunks, which
// changes nothing, comes before that image.
Bytes MovingBar(int width, int height, int frames, int paletteAt = 0, int stillAt = 0) {
  FlicWriter w(width, height);
  const std::vector<Rgb> first = TestPalette();
  const std::vector<Rgb> second = TestPalette(101);
  for (int k = 0; k < frames; ++k) {
    if (k > 0 && k == stillAt) w.AddFrame(std::vector<Chunk>{});
    Image image(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.at(x, y) = static_cast<std::uint8_t>((x * 3) ^ y);
    for (int y = 2 * k; y < 2 * k + kBar && y < height; ++y)
      for (int x = 0; x < width; ++x) image.at(x, y) = 250;
    const std::vector<Rgb>* palette = k == 0 ? &first : k == paletteAt ? &second : nullptr;
    w.AddImageFrame(image, palette);
  }
  w.AddRingFrame();
  return w.Build();
}

std::vector<std::uint32_t> Pixels(const Stage& stage) {
  const platform::Framebuffer fb = stage.Frame();
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < fb.height; ++y)
    pixels.insert(pixels.end(), fb.pixels + y * fb.pitch, fb.pixels + y * fb.pitch + fb.width);
  return pixels;
}

// The lines of the form's framebuffer that hold something else than the
// sentinel, in the control's columns [0, width).
std::vector<int> PaintedLines(const Stage& stage, int width) {
  const platform::Framebuffer fb = stage.Frame();
  std::vector<int> lines;
  for (int y = 0; y < fb.height; ++y) {
    for (int x = Stage::kLeft; x < Stage::kLeft + width && x < fb.width; ++x) {
      if (fb.pixels[y * fb.pitch + x] != kSentinel) {
        lines.push_back(y - Stage::kTop);
        break;
      }
    }
  }
  return lines;
}

// A control on a shown form, on a MovingBar file, with the paint cycle
// caught up: the state a host's UI loop leaves between frames. OnPaint
// stays unset (a host that draws there gets whole paints).
class FramePaint : public ::testing::Test {
 protected:
  void Open(const Bytes& file, int width, int height, bool stretch) {
    file_ = std::make_unique<testsupport::TempFile>(file);
    stage_.control->OnPaint = nullptr;
    stage_.control->SetStretchable(stretch);
    if (stretch) stage_.control->SetBounds(Stage::kLeft, Stage::kTop, width, height);
    stage_.form->Show();
    OpenFile(*stage_.control, file_->path());
    platform::Application->ProcessMessages();
  }

  Stage stage_{220, 160};
  std::unique_ptr<testsupport::TempFile> file_;
};

struct Geometry {
  const char* name;
  int picWidth, picHeight;
  bool stretch;
  int width, height;  // the control's, when stretched
};

TEST_F(FramePaint, ShowsWhatAWholePaintShowsFrameAfterFrame) {
  const Geometry cases[] = {
      {"one to one", 40, 30, false, 0, 0},
      {"one to one, past the form's edge", 40, 200, false, 0, 0},
      {"stretched twice", 40, 30, true, 80, 60},
      {"stretched by odd ratios", 40, 30, true, 101, 77},
      {"shrunk", 40, 30, true, 23, 11},
      {"stretched past the form's edge", 40, 30, true, 300, 300},
  };
  for (const Geometry& g : cases) {
    SCOPED_TRACE(g.name);
    Open(MovingBar(g.picWidth, g.picHeight, 12), g.width, g.height, g.stretch);
    TZoetra& z = *stage_.control;
    for (int step = 0; step < 15; ++step) {  // round the ring and on
      SCOPED_TRACE(step);
      z.Step();
      const std::vector<std::uint32_t> framePaint = Pixels(stage_);
      z.Paint();
      ASSERT_EQ(framePaint, Pixels(stage_)) << "the frame paint left something else showing";
    }
  }
}

TEST_F(FramePaint, CopiesOnlyTheRowsTheFrameChanged) {
  for (bool stretch : {false, true}) {
    SCOPED_TRACE(stretch ? "stretched twice" : "one to one");
    Open(MovingBar(40, 30, 12, /*paletteAt=*/0, /*stillAt=*/3), 80, 60, stretch);
    TZoetra& z = *stage_.control;
    z.Step();  // frame 2: the bar moves from lines 0-2 to lines 2-4
    stage_.FillFramebuffer();
    z.Step();  // frame 3: lines 2-6 change
    const int scale = stretch ? 2 : 1;
    std::vector<int> expected;
    for (int y = 2 * scale; y < 7 * scale; ++y) expected.push_back(y);
    EXPECT_EQ(PaintedLines(stage_, 40 * scale), expected);

    // A frame that changes nothing (frame 4 has no chunks) paints nothing.
    stage_.FillFramebuffer();
    z.Step();
    ASSERT_TRUE(z.GetFrameRows().Empty());
    EXPECT_TRUE(PaintedLines(stage_, 40 * scale).empty());
    // The frame after it paints its rows again: lines 4-8, where the bar
    // moves from lines 4-6 to lines 6-8.
    z.Step();
    expected.clear();
    for (int y = 4 * scale; y < 9 * scale; ++y) expected.push_back(y);
    EXPECT_EQ(PaintedLines(stage_, 40 * scale), expected);
  }
}

struct Trigger {
  const char* name;
  std::function<void(Stage&)> before;  // runs between the frames
};

TEST_F(FramePaint, AWholePaintWhereTheWindowMayShowSomethingElse) {
  const Trigger triggers[] = {
      {"a move", [](Stage& s) { s.control->SetLeft(Stage::kLeft + 1); }},
      {"a resize", [](Stage& s) { s.control->SetWidth(41); }},
      {"Stretchable changed",
       [](Stage& s) { s.control->SetStretchable(!s.control->GetStretchable()); }},
      {"hidden, shown again",
       [](Stage& s) {
         s.control->SetVisible(false);
         s.control->Step();  // painted while hidden: nothing reached the window
         s.control->SetVisible(true);
       }},
      {"the form asks for a paint", [](Stage& s) { s.form->Invalidate(); }},
      {"the control asks for a paint", [](Stage& s) { s.control->Invalidate(); }},
      {"a host that draws in OnPaint", [](Stage& s) {
         s.control->OnPaint = [](platform::TObject*) {};
         s.control->Step();
       }},
  };
  for (const Trigger& t : triggers) {
    SCOPED_TRACE(t.name);
    Open(MovingBar(40, 30, 12), 40, 30, false);
    TZoetra& z = *stage_.control;
    z.Step();
    t.before(stage_);
    stage_.FillFramebuffer();
    z.Step();
    EXPECT_EQ(PaintedLines(stage_, z.Width()).size(), static_cast<size_t>(z.Height()))
        << "only part of the picture was painted";
    z.OnPaint = nullptr;
  }
}

TEST_F(FramePaint, APaletteChangeAndAnotherFilePaintWhole) {
  Open(MovingBar(40, 30, 12, /*paletteAt=*/2), 40, 30, false);
  TZoetra& z = *stage_.control;
  z.Step();
  stage_.FillFramebuffer();
  z.Step();  // frame 3, new colours everywhere
  EXPECT_EQ(PaintedLines(stage_, 40).size(), 30u);

  // Another file at the same size whose frame 1 draws nothing (no chunks:
  // Open paints nothing) and whose frame 2 changes a few rows of the
  // blank picture: the first frame paint of it is whole, as the window
  // still shows the other file.
  FlicWriter blankFirst(40, 30);
  Image bar(40, 30);
  for (int x = 0; x < 40; ++x) bar.at(x, 7) = 9;
  blankFirst.AddFrame(std::vector<zoetra::flic::Chunk>{});
  blankFirst.AddFrame({zoetra::flic::Chunk::DeltaFlcFrom(Image(40, 30), bar)});
  const testsupport::TempFile other(blankFirst.Build());
  OpenFile(z, other.path());
  ASSERT_FALSE(stage_.form->NeedsPaint() || z.PaintPending());
  stage_.FillFramebuffer();
  z.Step();
  EXPECT_EQ(PaintedLines(stage_, 40).size(), 30u);
}

}  // namespace
