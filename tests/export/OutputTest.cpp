// Output files appear whole or not at all, and replace a file only when
// told to; frame names follow their pattern and refuse what is not one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apps/zoetra/tools/FrameNames.h"
#include "apps/zoetra/tools/OutputFile.h"
#include "tests/app/AppRun.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, with no newline translation, so the comparisons
// are exact.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Counts whatever the directory holds, under any name, so a temporary file left behind shows up
// without the test knowing what it is called.
int FileCount(const std::string& dir) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++count;
  return count;
}

TEST(OutputFile, NothingUnderTheNameUntilCommitted) {
  apptest::TempDir dir;
  const std::string path = dir.path() + "/frame.png";
  std::string error;
  {
    // The inner block ends this object's life before the directory is counted; its destructor does
    // the clean-up being tested.
    zoetra::tools::OutputFile file;
    ASSERT_TRUE(file.Create(path, &error)) << error;
    ASSERT_TRUE(file.Write("abc", 3, &error)) << error;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(file.Size(), 3);
  }  // dropped: the temporary file goes too
  EXPECT_EQ(FileCount(dir.path()), 0);

  zoetra::tools::OutputFile file;
  ASSERT_TRUE(file.Create(path, &error)) << error;
  ASSERT_TRUE(file.Write("abc", 3, &error)) << error;
  // With false, Commit may not replace a file; it succeeds here because the dropped attempt left
  // nothing at path.
  ASSERT_TRUE(file.Commit(false, &error)) << error;
  EXPECT_EQ(ReadAll(path), "abc");
  EXPECT_EQ(FileCount(dir.path()), 1);
}

TEST(OutputFile, ReplacesAFileOnlyWhenTold) {
  apptest::TempDir dir;
  const std::string path = dir.path() + "/frame.png";
  // The unnamed stream is destroyed at the end of this statement, so "old" is flushed and closed
  // before the next write.
  std::ofstream(path) << "old";
  std::string error;
  EXPECT_FALSE(zoetra::tools::WriteWholeFile(path, {'n', 'e', 'w'}, false, &error));
  EXPECT_EQ(error, "\"" + path + "\" exists already");
  EXPECT_EQ(ReadAll(path), "old");
  EXPECT_EQ(FileCount(dir.path()), 1);
  ASSERT_TRUE(zoetra::tools::WriteWholeFile(path, {'n', 'e', 'w'}, true, &error)) << error;
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(FileCount(dir.path()), 1);
}

TEST(OutputFile, FailuresNameTheFileAndTheCause) {
  std::string error;
  // Replacing is allowed here, so the missing folder is the only reason to fail.
  EXPECT_FALSE(zoetra::tools::WriteWholeFile("/nonexistent-folder-of-zoetra/f.png", {1}, true, &error));
  EXPECT_EQ(error, "cannot create \"/nonexistent-folder-of-zoetra/f.png\": No such file or directory");
}

TEST(FrameNames, NumbersAsPrintfWould) {
  struct Case {
    const char* pattern;
    int frame;
    const char* name;
  };
  // The width is a minimum: 12345 keeps its five digits under %04d, while 5 under %3d gets two
  // leading spaces.
  for (const Case& c : {Case{"frame-%04d.png", 7, "frame-0007.png"},
                        Case{"frame-%04d.png", 12345, "frame-12345.png"},
                        Case{"%d.png", 42, "42.png"}, Case{"f%3d", 5, "f  5"},
                        Case{"100%% %02d", 3, "100% 03"}}) {
    std::string error;
    const auto names = zoetra::tools::FrameNames::Parse(c.pattern, &error);
    // Stops the test before names is dereferenced without a value.
    ASSERT_TRUE(names) << c.pattern << ": " << error;
    EXPECT_EQ(names->Name(c.frame), c.name) << c.pattern;
  }
}

TEST(FrameNames, RefusesWhatIsNotOneFrameNumberInAFileName) {
  // In order: no number, two numbers, other conversions, unfinished ones, a flag, a width of 21, a
  // folder, a length modifier.
  for (const char* pattern :
       {"frame.png", "%d%d", "%s.png", "%x", "%", "50%", "%-4d", "%021d", "dir/%d.png", "%ld"}) {
    // Fresh for each pattern, so an earlier message cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(zoetra::tools::FrameNames::Parse(pattern, &error)) << pattern;
    EXPECT_FALSE(error.empty()) << pattern;
  }
}

}  // namespace
