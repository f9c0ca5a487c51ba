// `zoetra export` of the damaged samples. Here, not in the export suite,
// as it is slow under ThreadSanitizer and has no threads of its own to
// show.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "apps/zoetra/tools/Gif.h"
#include "tests/app/AppRun.h"
#include "tests/export/GifRead.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// However damaged, a file exports as the control plays it, or is refused
// in one line; what is written decodes. Samples whose header claims a
// picture above 32 megapixels are left out: each costs seconds under the
// sanitizers, in coding pixels no file byte drew.
TEST(ExportCommand, MalformedSamplesEndCleanly) {
  if (testsupport::SamplesDir().empty()) return testsupport::MissingSamples();
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  for (const auto& entry : fs::directory_iterator(testsupport::SamplesDir() + "/malformed")) {
    SCOPED_TRACE(entry.path().filename().string());
    const testsupport::Bytes bytes = testsupport::ReadFileBytes(entry.path().string());
    if (bytes.size() >= 12 &&
        std::int64_t{testsupport::Peek16(bytes, 8)} * testsupport::Peek16(bytes, 10) > (32 << 20)) {
      continue;
    }
    apptest::TempDir dir;
    const std::string out = dir.path() + "/out.gif";
    const apptest::RunResult run = apptest::RunZoetra({"export", entry.path().string(), out});
    if (run.exitCode == 1) {
      EXPECT_EQ(apptest::Lines(run.err).size(), 1u) << run.err;
      continue;
    }
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const exporttest::DecodedGif gif = exporttest::ReadGif(out, false);
    EXPECT_TRUE(gif.ok) << gif.error;
    EXPECT_FALSE(gif.images.empty());
  }
}

}  // namespace
