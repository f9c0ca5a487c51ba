// PNG output: what WritePng writes decodes, through libpng, to the pixels
// it was given; failures say which file and why.
#include "apps/zoetra/tools/Png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"

namespace {

TEST(Png, WritesPixelsThatDecodeUnchanged) {
  if (!tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  apptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // Odd sizes, so a row-length slip would show.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{33, 17}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string path = dir.path() + "/picture.png";
    std::string error;
    ASSERT_TRUE(tools::WritePng(path, width, height, rgb.data(), &error)) << error;
    const apptest::DecodedPng png = apptest::ReadPng(path);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.rgb, rgb);
  }
}

TEST(Png, FailsWithTheFileAndTheCause) {
  const std::uint8_t pixel[3] = {1, 2, 3};
  std::string error;
  const std::string missing = "/nonexistent-folder-of-zoetra/picture.png";
  EXPECT_FALSE(tools::WritePng(missing, 1, 1, pixel, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  apptest::TempDir dir;
  error.clear();
  EXPECT_FALSE(tools::WritePng(dir.path() + "/empty.png", 0, 5, pixel, &error));
  EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
}

}  // namespace
