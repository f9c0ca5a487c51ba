// web_fixtures OUTDIR: the small FLIC files of the web tests, written with
// the project's FLIC writer.
//   steps.flc      8 frames of 24 x 16, a bar moving a column a frame over
//                  a background, its own colours, a ring frame; speed 40
//   steps.fli      the same in the FLI layout, speed 2 (1/70 s: 29 ms)
//   nocolour.flc   3 frames and no colour chunk: shown in the colours a
//                  new control starts from
//   truncated.flc  steps.flc cut inside frame 5: plays as far as it goes
//   histeps.flc    a hi-colour file (depth 24) of steps.flc's size: a bar
//                  moving over lines 2 to 13 (the only lines its deltas
//                  change), a gradient behind it, a ring frame
//   hitruncated.flc  histeps.flc cut inside frame 5
// and the hi-colour files of tests/support/VariantFixtures.h (depths 15,
// 16 and 24 in the FLC and FLH layouts, every chunk such a file holds).
#include <cstdio>
#include <string>
#include <vector>

#include "flic/Writer.h"
#include "tests/support/VariantFixtures.h"

using namespace zoetra::flic;

namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;
constexpr int kFrames = 8;

// Frame k: background colour 1, a bar of colour 2 in columns 2k and 2k+1,
// and colour 3 + k in the top-left pixel, so that no two frames match.
Image StepPicture(int k) {
  Image image(kWidth, kHeight, 1);
  for (int y = 2; y < kHeight - 2; ++y) {
    image.at(2 * k, y) = 2;
    image.at(2 * k + 1, y) = 2;
  }
  image.at(0, 0) = static_cast<std::uint8_t>(3 + k);
  return image;
}

std::vector<Rgb> StepColours() {
  std::vector<Rgb> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>(i * 13)};
  }
  colours[1] = {20, 40, 160};
  colours[2] = {250, 200, 10};
  return colours;
}

FlicWriter Steps(bool fli) {
  FlicWriter writer(kWidth, kHeight, fli);
  writer.Speed(fli ? 2 : 40);
  const std::vector<Rgb> colours = StepColours();
  for (int k = 0; k < kFrames; ++k) writer.AddImageFrame(StepPicture(k), k == 0 ? &colours : nullptr);
  writer.AddRingFrame();
  return writer;
}

// Frame k of histeps.flc: a gradient, and a bar in columns 2k and 2k+1 of
// lines 2 to 13 whose colour changes with k.
RgbImage HiStepPicture(int k) {
  RgbImage image(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.at(x, y) = XrgbOf(static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 15), 90);
  for (int y = 2; y < kHeight - 2; ++y) {
    image.at(2 * k, y) = XrgbOf(250, static_cast<std::uint8_t>(200 - 20 * k), 7);
    image.at(2 * k + 1, y) = XrgbOf(1, 2, static_cast<std::uint8_t>(255 - k));
  }
  return image;
}

FlicWriter HiSteps() {
  FlicWriter writer(kWidth, kHeight);
  writer.Depth(24).Speed(40);
  for (int k = 0; k < kFrames; ++k) writer.AddTrueColourFrame(HiStepPicture(k), FlicPixels::Bgr24);
  writer.AddRingFrame();
  return writer;
}

bool Write(const std::string& path, const Bytes& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: web_fixtures OUTDIR\n"), 2;
  const std::string dir = argv[1];

  const FlicWriter stepsWriter = Steps(false);
  const Bytes steps = stepsWriter.Build();
  FlicWriter noColour(kWidth, kHeight);
  noColour.Frames(3);  // and the ring frame
  Image before = StepPicture(0);
  noColour.AddFrame({Chunk::ByteRunFrom(before)});
  for (int k = 1; k < 3; ++k) {
    const Image after = StepPicture(k * 3);
    noColour.AddFrame({Chunk::DeltaFlcFrom(before, after)});
    before = after;
  }
  noColour.AddFrame({Chunk::DeltaFlcFrom(before, StepPicture(0))});

  const Bytes truncated(steps.begin(), steps.begin() + stepsWriter.FrameOffset(4) + 20);

  const FlicWriter hiStepsWriter = HiSteps();
  const Bytes hiSteps = hiStepsWriter.Build();
  const Bytes hiTruncated(hiSteps.begin(), hiSteps.begin() + hiStepsWriter.FrameOffset(4) + 20);

  bool ok = Write(dir + "/steps.flc", steps) && Write(dir + "/steps.fli", Steps(true).Build()) &&
            Write(dir + "/nocolour.flc", noColour.Build()) && Write(dir + "/truncated.flc", truncated) &&
            Write(dir + "/histeps.flc", hiSteps) && Write(dir + "/hitruncated.flc", hiTruncated);
  for (const testsupport::VariantFixture& f : testsupport::VariantFixtures())
    if (f.trueColour) ok = ok && Write(dir + "/" + f.name, f.bytes);
  if (!ok) return std::fprintf(stderr, "web_fixtures: cannot write to %s\n", dir.c_str()), 1;
  return 0;
}
