// A hi-colour file in the control: its frames reach the window in their
// true colours through the same calls as an 8-bit file's (Open, Step,
// Paint, stretched or not), frame paints included, and an 8-bit file opened
// after it is painted through its colours again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ControlFixtures.h"
#include "flic/Decode.h"
#include "platform/application.h"
#include "tests/support/VariantFixtures.h"

using namespace ctl;

namespace {

testsupport::VariantFixture Fixture(const std::string& name) {
  for (auto& f : testsupport::VariantFixtures())
    if (f.name == name) return f;
  ADD_FAILURE() << "no fixture " << name;
  return {};
}

// The file's frames, one loop, from the format library.
std::vector<zoetra::flic::RgbImage> Frames(const Bytes& bytes) {
  zoetra::flic::FlicDecoder decoder(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  zoetra::flic::RgbImage picture(decoder.Width(), decoder.Height());
  std::vector<zoetra::flic::RgbImage> frames;
  for (int f = 0; f <= decoder.Frames(); ++f) {
    decoder.DecodeFrame(picture.View());
    frames.push_back(picture);
  }
  return frames;
}

// The window shows picture at the control's place, each pixel spread over
// scale x scale pixels.
void ExpectShows(const Stage& stage, const zoetra::flic::RgbImage& picture, int scale) {
  for (int y = 0; y < picture.height * scale; ++y)
    for (int x = 0; x < picture.width * scale; ++x)
      ASSERT_EQ(stage.InControl(x, y), picture.at(x / scale, y / scale)) << x << "," << y;
}

TEST(TrueColourPaint, FramesReachTheWindowOneToOneAndStretched) {
  for (const char* name : {"flh16.flh", "flc24.flc", "flx16.flc"}) {
    for (const bool stretch : {false, true}) {
      SCOPED_TRACE(std::string(name) + (stretch ? " stretched" : ""));
      const testsupport::VariantFixture fixture = Fixture(name);
      const std::vector<zoetra::flic::RgbImage> frames = Frames(fixture.bytes);
      const int w = frames[0].width, h = frames[0].height;
      Stage stage;
      stage.control->OnPaint = nullptr;
      stage.control->SetStretchable(stretch);
      if (stretch) stage.control->SetBounds(Stage::kLeft, Stage::kTop, 3 * w, 3 * h);
      stage.form->Show();
      const testsupport::TempFile file(fixture.bytes);
      OpenFile(*stage.control, file.path());
      ASSERT_EQ(stage.control->ErrorCode, ZoetraError::None);
      stage.control->Paint();
      ExpectShows(stage, frames[0], stretch ? 3 : 1);
      for (std::size_t f = 1; f < frames.size(); ++f) {
        platform::Application->ProcessMessages();
        stage.control->Step();  // a frame paint: the rows it changed
        ExpectShows(stage, frames[f], stretch ? 3 : 1);
      }
    }
  }
}

TEST(TrueColourPaint, AnEightBitFileAfterAHiColourOneIsPaintedThroughItsColours) {
  Stage stage;
  stage.control->OnPaint = nullptr;
  stage.form->Show();
  const testsupport::TempFile hi(Fixture("flh24.flh").bytes);
  OpenFile(*stage.control, hi.path());
  EXPECT_TRUE(stage.control->GetSurface().TrueColour());
  const testsupport::VariantFixture games = Fixture("games.flc");
  const testsupport::TempFile eight(games.bytes);
  OpenFile(*stage.control, eight.path());
  EXPECT_FALSE(stage.control->GetSurface().TrueColour());
  stage.control->Paint();
  const TFlicPicture picture = stage.control->GetPicture();
  ASSERT_NE(picture.pixels, nullptr);
  EXPECT_EQ(picture.rgb, nullptr);
  // Frame 1 is colour 0 everywhere, (1, 2, 3).
  EXPECT_EQ(stage.InControl(0, 0), 0x010203u);
  EXPECT_EQ(stage.InControl(5, 3), 0x010203u);
}

}  // namespace
