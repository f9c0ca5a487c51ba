// The sample animations against expected.tsv (frame digests agreed by
// independent decoders), and the damaged samples against the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Expected {
  int frame = 0;
  std::string indexMd5;
  std::string paletteMd5;  // "-" where no palette is agreed
};

using ExpectedTable = std::map<std::string, std::vector<Expected>>;

// file <TAB> frame <TAB> index_md5 <TAB> palette_md5, after a header line.
const ExpectedTable& Table() {
  static const ExpectedTable table = [] {
    ExpectedTable t;
    const std::string dir = testsupport::SamplesDir();
    if (dir.empty()) return t;
    std::ifstream in(dir + "/expected.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string file;
      Expected e;
      if (fields >> file >> e.frame >> e.indexMd5 >> e.paletteMd5) t[file].push_back(e);
    }
    return t;
  }();
  return table;
}

std::vector<std::string> Names(const ExpectedTable& table) {
  std::vector<std::string> names;
  for (const auto& [name, frames] : table) names.push_back(name);
  if (names.empty()) names.push_back("");  // one test that reports the skip
  return names;
}

std::vector<std::string> MalformedNames() {
  std::vector<std::string> names;
  const std::string dir = testsupport::SamplesDir();
  std::error_code ec;
  if (!dir.empty())
    for (const auto& entry : fs::directory_iterator(dir + "/malformed", ec))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  if (names.empty()) names.push_back("");
  return names;
}

std::string SamplePath(const std::string& name) {
  const std::string dir = testsupport::SamplesDir();
  for (const char* folder : {"real", "generated"}) {
    const std::string path = dir + "/" + folder + "/" + name;
    if (fs::exists(path)) return path;
  }
  return "";
}

// Test names may hold letters, digits and underscores only.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.empty() ? "NoSamples" : info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class FrameDigests : public testing::TestWithParam<std::string> {};

TEST_P(FrameDigests, EveryListedFrameMatches) {
  if (GetParam().empty()) return testsupport::MissingSamples();
  const std::string path = SamplePath(GetParam());
  ASSERT_FALSE(path.empty()) << GetParam() << " is listed in expected.tsv but not in real/ or generated/";

  const std::vector<zoetra::tools::FrameDigest> got = zoetra::tools::FrameMd5(path);
  for (const Expected& e : Table().at(GetParam())) {
    ASSERT_GE(e.frame, 1);
    ASSERT_LE(static_cast<size_t>(e.frame), got.size())
        << "frame " << e.frame << " is listed, but only " << got.size() << " were digested";
    const zoetra::tools::FrameDigest& d = got[static_cast<size_t>(e.frame - 1)];
    ASSERT_EQ(d.frame, e.frame);
    ASSERT_EQ(d.indexMd5, e.indexMd5) << "first mismatch: frame " << e.frame << " (index plane)";
    if (e.paletteMd5 != "-") {
      ASSERT_EQ(d.paletteMd5, e.paletteMd5) << "first mismatch: frame " << e.frame << " (palette)";
    }
  }
  // The last digest is the ring frame (listed or not), which turns the
  // picture back into frame 1; a file without one shows frame 1 again.
  EXPECT_EQ(got.back().indexMd5, got.front().indexMd5) << "ring frame";
  EXPECT_EQ(got.back().paletteMd5, got.front().paletteMd5) << "ring frame";
}

INSTANTIATE_TEST_SUITE_P(Samples, FrameDigests, testing::ValuesIn(Names(Table())), TestName);

class DamagedFiles : public testing::TestWithParam<std::string> {};

// Opens, renders two whole loops, paints and closes; the sanitizer build is
// what catches a read or write outside a buffer.
TEST_P(DamagedFiles, OpenRenderTwoLoopsAndCloseCleanly) {
  if (GetParam().empty()) return testsupport::MissingSamples();
  const std::string path = testsupport::SamplesDir() + "/malformed/" + GetParam();

  TZoetra player(nullptr);
  player.FileName = path;
  player.Open();
  ASSERT_TRUE(player.GetOpened()) << "ErrorCode " << player.ErrorCode;
  EXPECT_EQ(player.GetStatus(), ZoetraStatus::Loaded);
  EXPECT_LE(player.GetFileSize(), static_cast<std::int64_t>(fs::file_size(path)));

  for (int i = 0; i < 2 * player.GetFlicFrames(); ++i) player.RenderNextFrame();
  player.Paint();
  player.Close();
  EXPECT_FALSE(player.GetOpened());
  EXPECT_EQ(player.FileData(), nullptr);
  EXPECT_EQ(player.GetFileSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, DamagedFiles, testing::ValuesIn(MalformedNames()), TestName);

}  // namespace
