// Files that are not regular files (pipes, /dev/stdin, devices) are read as
// a stream, once: the header, then to the stream's end or to the size the
// header claims, whichever comes first. A stream whose header is no FLIC
// file's is refused after it.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <filesystem>
#include <string>

#include "ControlFixtures.h"
#include "platform/system.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/ZoetraInside.h"

using namespace ctl;
using testsupport::Feeder;

namespace {

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

Bytes Held(const TZoetra& z) {
  return Bytes(z.FileData(), z.FileData() + z.GetFileSize());
}

TEST(StreamOpen, APipeOpensAndPlaysAsTheFileDoes) {
  const Bytes bytes = Animation(24, 10, 4).Build();
  testsupport::TempFile file(bytes);
  Feeder feeder(Text(bytes), /*endless=*/false);
  TZoetra fromFile(nullptr);
  TZoetra fromPipe(nullptr);
  OpenFile(fromFile, file.path());
  OpenFile(fromPipe, feeder.Path());
  EXPECT_EQ(fromPipe.ErrorCode, ZoetraError::None);
  EXPECT_EQ(Held(fromPipe), bytes);
  EXPECT_EQ(Inside(fromPipe).HeaderStream, nullptr);
  for (int frame = 1; frame <= 6; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_TRUE(SurfaceShows(fromPipe.GetSurface(), Pattern(24, 10, (frame - 1) % 4)));
    fromFile.Step();
    fromPipe.Step();
  }
}

TEST(StreamOpen, AStreamThatNeverEndsIsReadToTheSizeItsHeaderClaims) {
  const Bytes bytes = Animation(24, 10, 3).Build();
  Feeder feeder(Text(bytes), /*endless=*/true);
  TZoetra z(nullptr);
  OpenFile(z, feeder.Path());
  EXPECT_EQ(Held(z), bytes);
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

// A stream whose header is no FLIC file's (/dev/zero's is all zeros) is
// refused after it, taking no more: no file is left open.
void ExpectRefused(TZoetra& z, const std::string& path) {
  z.FileName = path;
  z.Open();
  EXPECT_EQ(z.ErrorCode, ZoetraError::NotFlic);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
  EXPECT_FALSE(z.GetOpened());
  EXPECT_EQ(Inside(z).FileBuffer, nullptr);
  EXPECT_EQ(Inside(z).HeaderStream, nullptr);
}

TEST(StreamOpen, AStreamWhoseHeaderIsNoFlicFilesIsRefusedAfterIt) {
  if (std::filesystem::exists("/dev/zero")) {
    TZoetra z(nullptr);
    ExpectRefused(z, "/dev/zero");
  }
  // A pipe that would give more: no more than the header is taken.
  constexpr int kMore = 1000;
  Feeder feeder(std::string(FlicHeaderSize + kMore, '\0'), /*endless=*/false);
  TZoetra z(nullptr);
  ExpectRefused(z, feeder.Path());
  int left = 0;
  ASSERT_EQ(ioctl(feeder.ReadEnd(), FIONREAD, &left), 0);
  EXPECT_GE(left, kMore);
}

}  // namespace
