// What a small file can make the control touch: a huge picture whose
// frames are only BLACK chunks costs no memory beyond the (lazily mapped)
// surface, because a fresh surface is already clear.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "Zoetra/Zoetra.h"
#include "FlicWriter/FlicWriter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZoetraInside.h"

namespace {

using flicwriter::Chunk;
using flicwriter::FlicWriter;
using flicwriter::TempFile;

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Memory, BlackFramesOnAHugePictureTouchNoPixelMemory) {
  FlicWriter writer(30000, 30000);  // 900 MB of pixels
  writer.AddFrame({Chunk::Black(), Chunk::Black()});
  writer.AddFrame({Chunk::Black()});
  TempFile file(writer.Build());

  const long before = PeakResidentKb();
  TZoetra player(nullptr);
  player.SetStretchable(true);  // no window of that size
  player.FileName = file.path();
  player.Open();
  ASSERT_EQ(player.GetStatus(), ZoetraStatus::Loaded);
  ASSERT_NE(player.GetSurface().Pixels(), nullptr);
  for (int i = 0; i < 4; ++i) player.Step();
  EXPECT_EQ(player.ErrorCode, 0);
  EXPECT_EQ(player.GetSurface().ReadPixel(29999, 29999), 0);
  EXPECT_LT(PeakResidentKb() - before, 200 * 1024) << "kilobytes";
}

}  // namespace
