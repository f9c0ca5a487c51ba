// Memory that cannot be had: the picture of the animation, like the file's
// buffer, is the stand-in's error naming the file and the cause, and the
// control is left with no file open.
#include <gtest/gtest.h>

#include <string>

#include "ControlFixtures.h"
#include "platform/system.h"
#include "tests/support/AddressSpaceLimit.h"
#include "tests/support/PipeFeeder.h"

using namespace ctl;

namespace {

constexpr long long kHeadroom = 32 << 20;  // bytes; the picture asks 64 MiB

// What Open of `path` leaves, in words: the error, if any, and the state.
std::string OpenAndTell(TZoetra& z, const std::string& path) {
  z.FileName = path;
  std::string said;
  try {
    z.Open();
  } catch (const platform::EOutOfMemory& e) {
    said = std::string("EOutOfMemory: ") + e.what() + "; ";
  } catch (const std::exception& e) {
    said = std::string("other error: ") + e.what() + "; ";
  }
  return said + "status " + std::to_string(z.GetStatus()) + ", opened " +
         std::to_string(z.GetOpened()) + ", buffer " +
         (z.FileData() ? "held" : "none") + ", file name " + z.FileName;
}

TEST(OutOfMemory, APictureThatCannotBeHadIsAnErrorAndNoFileIsOpen) {
  if (!testsupport::kAddressSpaceLimitWorks) GTEST_SKIP() << testsupport::kAddressSpaceLimitSkip;
  const testsupport::TempFile small(Animation(16, 8, 2).Build());
  FlicWriter huge(8192, 8192);
  huge.AddFrame({Chunk::Black()});
  const testsupport::TempFile big(huge.Build());

  for (const bool stretchable : {false, true}) {
    SCOPED_TRACE(stretchable ? "stretchable" : "not stretchable");
    const std::string said = testsupport::RunWithLittleMemory(kHeadroom, [&] {
      TZoetra z(nullptr);
      z.SetStretchable(stretchable);
      // The limit leaves room for a small file, before and after.
      return OpenAndTell(z, small.path()) + "\n" + OpenAndTell(z, big.path()) + "\n" +
             OpenAndTell(z, small.path());
    });
    const std::string opened = "status 1, opened 1, buffer held, file name " + small.path();
    EXPECT_EQ(said, opened + "\n" + "EOutOfMemory: Out of memory for the 8192 x 8192 picture of \"" +
                        big.path() + "\"; status 0, opened 0, buffer none, file name " +
                        big.path() + "\n" + opened);
  }
}

// A stream that never ends, whose header claims no size, is read until the
// memory for it runs out: the same error, naming the file.
TEST(OutOfMemory, AStreamThatNeverEndsEndsWhenItsMemoryDoes) {
  if (!testsupport::kAddressSpaceLimitWorks) GTEST_SKIP() << testsupport::kAddressSpaceLimitSkip;
  const Bytes header = FlicWriter(8, 8).Size(0).Build();
  testsupport::Feeder feeder(std::string(header.begin(), header.end()), /*endless=*/true);
  const std::string said = testsupport::RunWithLittleMemory(kHeadroom, [&] {
    TZoetra z(nullptr);
    return OpenAndTell(z, feeder.Path());
  });
  EXPECT_EQ(said, "EOutOfMemory: Out of memory reading \"" + feeder.Path() +
                      "\"; status 0, opened 0, buffer none, file name " + feeder.Path());
}

}  // namespace
