// What a small file can make the control touch: a huge picture whose
// frames are only BLACK chunks costs no memory beyond the (lazily mapped)
// surface, because a fresh surface is already clear.
//
// The peak resident size is a high-water mark: one that an earlier test of
// the same program raised would hide any growth here. So it is measured in
// a fresh run of this program (a death test of the "threadsafe" style
// starts one) in which nothing but this measurement runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "flic/Writer.h"
#include "Zoetra/Zoetra.h"
#include "tests/support/TestSupport.h"

namespace {

using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using testsupport::TempFile;

constexpr long kAllowedKb = 200 * 1024;

// The peak resident size of this process image (VmHWM): unlike ru_maxrss,
// which a process keeps across exec, it starts afresh in the child.
long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Opens the file, steps through it, and ends the process: status 0 when the
// peak grew by less than kAllowedKb, else 1; 2 when the control misbehaved.
[[noreturn]] void OpenAndStepInThisProcess(const std::string& path) {
  const long before = PeakResidentKb();
  if (before < 0) {
    std::fprintf(stderr, "no VmHWM in /proc/self/status\n");
    std::_Exit(2);
  }
  {
    TZoetra player(nullptr);
    player.SetStretchable(true);  // no window of that size
    player.FileName = path;
    player.Open();
    if (player.GetStatus() != ZoetraStatus::Loaded || player.GetSurface().Pixels() == nullptr) {
      std::fprintf(stderr, "the file did not open with a surface\n");
      std::_Exit(2);
    }
    for (int i = 0; i < 4; ++i) player.Step();
    if (player.ErrorCode != 0 || player.GetSurface().ReadPixel(29999, 29999) != 0) {
      std::fprintf(stderr, "error code %d after the steps\n", player.ErrorCode);
      std::_Exit(2);
    }
  }
  const long grown = PeakResidentKb() - before;
  std::fprintf(stderr, "the peak grew by %ld kB\n", grown);
  std::_Exit(grown < kAllowedKb ? 0 : 1);
}

TEST(Memory, BlackFramesOnAHugePictureTouchNoPixelMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FlicWriter writer(30000, 30000);  // 900 MB of pixels
  writer.AddFrame({Chunk::Black(), Chunk::Black()});
  writer.AddFrame({Chunk::Black()});
  const TempFile file(writer.Build());
  EXPECT_EXIT(OpenAndStepInThisProcess(file.path()), testing::ExitedWithCode(0),
              "the peak grew by")
      << "allowed: less than " << kAllowedKb << " kB";
}

}  // namespace
