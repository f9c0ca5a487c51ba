// TFileStream and FileExists on real files in a scratch directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system.h"
#include "tests/support/PipeFeeder.h"
#include "tests/support/TestSupport.h"

using platform::EFOpenError;
using platform::EReadError;
using platform::FileExists;
using platform::fmOpenRead;
using platform::TFileStream;
using testsupport::Feeder;

namespace {

// Each test works in its own directory under the system temp path, named from the process id and
// the test's name, so tests running in separate processes at the same time do not touch each
// other's files. SetUp creates it and TearDown removes it with whatever the test left inside.
class FileStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zoetra-system-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    const std::string path = (dir_ / name).string();
    // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes the
    // file, so a caller can open the returned path at once and find all the bytes. Binary mode
    // keeps the content unchanged.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// Turns the outcome of an open into a string that can be compared: the exception's message, or an
// empty string when the open succeeded. Only EFOpenError is caught; another exception type would
// fail the calling test.
std::string OpenErrorOf(const std::string& path) {
  try {
    TFileStream stream(path, fmOpenRead);
  } catch (const EFOpenError& error) {
    return error.what();
  }
  return "";
}

}  // namespace

TEST_F(FileStreamTest, ReadsFromPositionAndStopsAtTheEnd) {
  const std::string path = Write("short.bin", "hello world");
  TFileStream stream(path, fmOpenRead);
  EXPECT_EQ(stream.FileName(), path);
  EXPECT_EQ(stream.Size(), 11);

  char buffer[64] = {};
  EXPECT_EQ(stream.Read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(stream.Position(), 5);

  // A request past the end copies what there is, and leaves the rest of the
  // buffer alone.
  std::fill(std::begin(buffer), std::end(buffer), '#');
  // Five of the 11 bytes are already taken, so a request for 64 yields 6. The seventh character
  // compared below must still be the '#' filler.
  EXPECT_EQ(stream.Read(buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 7), " world#");
  EXPECT_EQ(stream.Position(), 11);

  EXPECT_EQ(stream.Read(buffer, 4), 0);
  // A position past the end is accepted as it is: reading there gives 0 bytes, and the position
  // stays at 100 instead of being pulled back to 11.
  stream.SetPosition(100);
  EXPECT_EQ(stream.Read(buffer, 4), 0);
  EXPECT_EQ(stream.Position(), 100);

  stream.SetPosition(6);
  EXPECT_EQ(stream.Read(buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
}

TEST_F(FileStreamTest, ReadsALargeBlockWhole) {
  std::string content(3 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  TFileStream stream(Write("large.bin", content), fmOpenRead);
  // Ten bytes more than the file holds, so a single Read must gather all 3,145,728 bytes and then
  // stop at the end, not return after a partial transfer.
  std::string buffer(content.size() + 10, 'x');
  EXPECT_EQ(stream.Read(buffer.data(), static_cast<int>(buffer.size())),
            static_cast<int>(content.size()));
  EXPECT_EQ(buffer.substr(0, content.size()), content);
}

TEST_F(FileStreamTest, RefusesWhatCannotBeOpened) {
  // POSIX lets a directory be opened read-only, so a successful open call alone would not produce
  // this refusal.
  EXPECT_EQ(OpenErrorOf(dir_.string()),
            "Cannot open file \"" + dir_.string() + "\": Is a directory");
  const std::string missing = Path("missing.fli");
  EXPECT_EQ(OpenErrorOf(missing),
            "Cannot open file \"" + missing + "\": No such file or directory");
}

TEST_F(FileStreamTest, RefusesAnUnreadableFileUnlessRoot) {
  // Root bypasses permission bits, so mode 0 would not stop the open and the expected message
  // would not appear.
  if (testsupport::PermissionsAreIgnored()) return testsupport::SkipAsRoot();
  const std::string path = Write("locked.fli", "FLIC");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_EQ(OpenErrorOf(path), "Cannot open file \"" + path + "\": Permission denied");
}

TEST_F(FileStreamTest, ReadErrorNamesTheFileAndTheCause) {
  // Opens, but every read at offset 0 fails with an I/O error.
  const std::string path = "/proc/self/mem";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent";
  TFileStream stream(path, fmOpenRead);
  char buffer[4];
  try {
    stream.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no EReadError";
  } catch (const EReadError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read file \"" + path + "\": Input/output error");
  }
  // A failed read leaves the position where it was.
  EXPECT_EQ(stream.Position(), 0);
}

TEST_F(FileStreamTest, ReadsABlockToTheEndOrTheLimit) {
  const std::string path = Write("block.bin", "0123456789");
  TFileStream stream(path, fmOpenRead);
  EXPECT_FALSE(stream.IsStream());
  stream.SetPosition(2);
  // From position 2, five bytes end at 7. That leaves three for the next request of 100, and then
  // an empty block with a null pointer.
  platform::TFileBlock block = stream.ReadBlock(5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), block.size), "23456");
  EXPECT_EQ(stream.Position(), 7);
  block = stream.ReadBlock(100);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), block.size), "789");
  block = stream.ReadBlock(100);
  EXPECT_EQ(block.size, 0);
  EXPECT_EQ(block.bytes, nullptr);
}

TEST_F(FileStreamTest, APipeIsReadAsAStreamAndKeepsWhatReadTook) {
  std::string content(300000, '\0');
  // The i / 256 term makes bytes 256 apart differ by one (index 0 gives 0, index 256 gives 1), so
  // a block shifted by 256 bytes would not compare equal.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + i / 256);
  Feeder feeder(content, /*endless=*/false);
  TFileStream stream(feeder.Path(), fmOpenRead);
  EXPECT_TRUE(stream.IsStream());
  EXPECT_EQ(stream.Size(), -1);

  // Positioned reads forward over a gap, then back over what was taken.
  char buffer[8];
  stream.SetPosition(80);
  ASSERT_EQ(stream.Read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), content.substr(80, 4));
  // The stream has already consumed the pipe up to byte 84, and a pipe cannot be rewound, so these
  // two bytes must come from what the stream kept.
  stream.SetPosition(6);
  ASSERT_EQ(stream.Read(buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), content.substr(6, 2));

  // The block from the start holds the kept bytes and all the rest.
  stream.SetPosition(0);
  const platform::TFileBlock block = stream.ReadBlock(1 << 30);
  ASSERT_EQ(block.size, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), block.size), content);
  EXPECT_EQ(stream.Position(), block.size);
  EXPECT_EQ(stream.Read(buffer, 4), 0) << "the stream is spent";
}

TEST_F(FileStreamTest, AStreamThatNeverEndsStopsAtTheLimit) {
  Feeder feeder("header", /*endless=*/true);
  TFileStream stream(feeder.Path(), fmOpenRead);
  feeder.CloseReadEnd();  // the stream holds the pipe open on its own
  char buffer[6];
  ASSERT_EQ(stream.Read(buffer, 6), 6);
  // Going back to 0 means the block must join the six bytes already taken with fresh ones from the
  // pipe, up to exactly 5,242,880.
  stream.SetPosition(0);
  const platform::TFileBlock block = stream.ReadBlock(5 << 20);
  ASSERT_EQ(block.size, 5 << 20);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), 6), "header");
  EXPECT_EQ(block.data()[block.size - 1], 0);
}

// A regular file is mapped, not copied; a pipe is read as ReadBlock reads
// it. A mapped file cut by another program faults past the cut, and a
// guarded read ends there instead of the program.
TEST_F(FileStreamTest, MapsARegularFileAndGuardsItsReadsAgainstACut) {
  const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::string content(4 * kPage, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 1);
  const std::string path = Write("mapped.bin", content);
  TFileStream stream(path, fmOpenRead);
  const platform::TFileBlock block = stream.MapBlock(1 << 30);
  ASSERT_TRUE(block.Mapped());
  ASSERT_EQ(block.size, static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()), block.size), content);
  EXPECT_EQ(block.StillHeld(), block.size);
  EXPECT_EQ(stream.MapBlock(kPage).size, static_cast<std::int64_t>(kPage)) << "up to the limit";

  // Cut to one page and a little: the pages past it fault when read.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kPage + 10)), 0);
  // StillHeld follows the file's present length, while block.size keeps the length at mapping
  // time. With 4096-byte pages this is 4106 against 16384.
  EXPECT_EQ(block.StillHeld(), static_cast<std::int64_t>(kPage + 10));
  // Volatile keeps the compiler from dropping the stores to it, and with them the reads from the
  // mapping that the guards are meant to catch.
  volatile std::uint8_t seen = 0;
  EXPECT_TRUE(platform::GuardedRead([&] { seen = block.data()[kPage + 5]; }));
  EXPECT_EQ(seen, static_cast<std::uint8_t>(content[kPage + 5]));
  bool finished = false;
  EXPECT_FALSE(platform::GuardedRead([&] {
    seen = block.data()[3 * kPage];
    // Reached only if the read above returns; staying false shows that the guard abandons the rest
    // of the work after a fault.
    finished = true;
  }));
  EXPECT_FALSE(finished);
  // Guards nest: the inner one's fault ends the inner work only.
  bool outerFinished = false;
  EXPECT_TRUE(platform::GuardedRead([&] {
    // The first offset that faults: the page holding the cut is still backed up to its end, so
    // with 4096-byte pages reads below 8192 succeed.
    EXPECT_FALSE(platform::GuardedRead([&] { seen = block.data()[2 * kPage]; }));
    outerFinished = true;
  }));
  EXPECT_TRUE(outerFinished);

  Feeder feeder(content, /*endless=*/false);
  TFileStream pipe(feeder.Path(), fmOpenRead);
  const platform::TFileBlock read = pipe.MapBlock(1 << 30);
  EXPECT_FALSE(read.Mapped());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.data()), read.size), content);
}

TEST_F(FileStreamTest, FileExistsForFilesAndDirectories) {
  EXPECT_TRUE(FileExists(Write("a.fli", "x")));
  EXPECT_TRUE(FileExists(Write("empty.fli", "")));
  // A directory counts as existing here, although TFileStream refuses to open one.
  EXPECT_TRUE(FileExists(dir_.string()));
  EXPECT_FALSE(FileExists(Path("missing.fli")));
  EXPECT_FALSE(FileExists(""));
}
