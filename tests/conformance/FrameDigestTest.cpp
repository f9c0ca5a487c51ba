// The digests framemd5 prints keep the previous frame's where a frame left
// the picture or the colours as they were; they must be the digests of
// what the control shows all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flic/Writer.h"
#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "tests/support/TestSupport.h"

namespace {

using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

constexpr int kW = 17;  // odd: DELTA_FLC's last-pixel opcode
constexpr int kH = 9;

zoetra::flic::PalettePacket Colours(int skip, std::vector<Rgb> colours) {
  zoetra::flic::PalettePacket packet;
  packet.skip = skip;
  packet.colours = std::move(colours);
  return packet;
}

// Frames that change everything, one row, one colour, or nothing at all
// (no chunks, a postage stamp, a BLACK on a clear picture, an unknown
// chunk), in an order that also shows a reuse gone stale.
std::vector<zoetra::flic::Frame> VariedFrames() {
  const Image a = testsupport::Pattern(kW, kH, 0);
  Image b = a;
  for (int x = 0; x < kW; ++x) b.at(x, 4) = static_cast<std::uint8_t>(200 + x);
  Image c = b;
  c.at(kW - 1, 0) = 7;
  const Image black(kW, kH, 0);
  std::vector<Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 3, static_cast<std::uint8_t>(255 - i)};
  return {
      {{Chunk::Color256({Colours(0, palette)}), Chunk::ByteRunFrom(a)}},
      {{}},
      {{Chunk::PStamp()}},
      {{Chunk::DeltaFlcFrom(a, b)}},
      {{Chunk::Color256({Colours(9, {{1, 2, 3}})})}},
      {{Chunk::DeltaFliFrom(b, c), Chunk::Color64({Colours(0, {{60, 61, 62}})})}},
      {{Chunk::Raw(5, {1, 2, 3})}},
      {{Chunk::Black()}},
      {{Chunk::Black()}},
      {{Chunk::FliCopy(a)}},
      {{Chunk::Black(), Chunk::Color256({Colours(255, {{9, 9, 9}})})}},
  };
}

TEST(FrameDigestReuse, KeptDigestsAreTheDigestsOfWhatTheControlShows) {
  FlicWriter writer(kW, kH);
  for (zoetra::flic::Frame& frame : VariedFrames()) writer.AddFrame(std::move(frame));
  writer.Frames(25);  // past the last record play wraps to the second frame
  const testsupport::TempFile file(writer.Build());

  // The digests framemd5 prints, and the control stepping beside them.
  const std::vector<zoetra::tools::FrameDigest> digests = zoetra::tools::FrameMd5(file.path());
  TZoetra looked(nullptr);
  looked.FileName = file.path();
  looked.Open();
  ASSERT_EQ(looked.GetStatus(), ZoetraStatus::Loaded);
  ASSERT_EQ(digests.size(), 26u);
  for (std::size_t i = 0; i < digests.size(); ++i) {
    const zoetra::tools::FrameDigest& digest = digests[i];
    SCOPED_TRACE("frame " + std::to_string(digest.frame));
    if (i > 0) looked.Step();
    const std::vector<std::uint8_t> plane = zoetra::tools::IndexPlane(looked);
    const std::vector<std::uint8_t> rgb = zoetra::tools::PaletteBytes(looked);
    EXPECT_EQ(digest.frame, static_cast<int>(i) + 1);
    EXPECT_EQ(digest.indexMd5, zoetra::tools::Md5Hex(plane.data(), plane.size()));
    EXPECT_EQ(digest.paletteMd5, zoetra::tools::Md5Hex(rgb.data(), rgb.size()));
  }
  EXPECT_NE(digests[3].indexMd5, digests[2].indexMd5)
      << "the file must change pictures for the test to mean anything";
}

}  // namespace
