// PNG output: what WritePng writes decodes, through libpng, to the pixels
// it was given; failures say which file and why.
#include "apps/zoetra/tools/Png.h"

#include "apps/zoetra/tools/OutputFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"

namespace {

// Round-trips pixels through the PNG writers and back through ReadPng, then compares size and
// bytes with what went in. The first two tests skip when the writer has no libpng, as nothing
// could be decoded. The failure test has no such skip, so the error must name the file in either
// build.
TEST(Png, WritesPixelsThatDecodeUnchanged) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  apptest::TempDir dir;
  // With an empty path the picture would be written to the root folder, so the test stops here.
  ASSERT_FALSE(dir.path().empty());
  // Odd sizes, so a row-length slip would show.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{33, 17}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // Values wrap at 256 and 37 is odd, so neighbouring rows differ: at width 7 a row is 21 bytes,
    // and a byte is 9 more than the one above it, modulo 256.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::string path = dir.path() + "/picture.png";
    std::string error;
    ASSERT_TRUE(zoetra::tools::WritePng(path, width, height, rgb.data(), &error)) << error;
    const apptest::DecodedPng png = apptest::ReadPng(path);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.rgb, rgb);
  }
}

// A frame as a paletted PNG (its indexes and colours as they are) or as
// RGB: both decode to the frame's colours.
TEST(Png, FramesDecodeToTheirColoursPalettedOrRgb) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  zoetra::tools::IndexedPicture picture;
  picture.width = 13;
  picture.height = 5;
  // 29 is odd, so the 65 indexes are all different even after wrapping.
  for (int i = 0; i < 13 * 5; ++i) picture.indexes.push_back(static_cast<std::uint8_t>(i * 29));
  for (int i = 0; i < 768; ++i) picture.colours[i] = static_cast<std::uint8_t>(i * 11 + 3);
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : picture.indexes) {
    // Index 29, the second pixel, takes colour bytes 87 to 89, which are 192, 203 and 214.
    rgb.insert(rgb.end(), picture.colours.begin() + index * 3, picture.colours.begin() + index * 3 + 3);
  }
  apptest::TempDir dir;
  for (const auto& [colours, colourType] :
       {std::pair{zoetra::tools::PngColours::Paletted, 3}, std::pair{zoetra::tools::PngColours::Rgb, 2}}) {
    SCOPED_TRACE(colourType);
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(zoetra::tools::EncodePng(picture, colours, &bytes, &error)) << error;
    ASSERT_GT(bytes.size(), 26u);
    // The signature (8), chunk length and type (4 + 4), and width and height (4 + 4) come first,
    // so bit depth is byte 24 and colour type byte 25.
    EXPECT_EQ(bytes[24], 8);  // bits a sample
    EXPECT_EQ(bytes[25], colourType);
    const std::string path = dir.path() + "/frame.png";
    ASSERT_TRUE(zoetra::tools::WriteWholeFile(path, bytes, true, &error)) << error;
    const apptest::DecodedPng png = apptest::ReadPng(path);
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 13);
    EXPECT_EQ(png.height, 5);
    EXPECT_EQ(png.rgb, rgb);
  }
}

TEST(Png, FailsWithTheFileAndTheCause) {
  const std::uint8_t pixel[3] = {1, 2, 3};
  std::string error;
  const std::string missing = "/nonexistent-folder-of-zoetra/picture.png";
  EXPECT_FALSE(zoetra::tools::WritePng(missing, 1, 1, pixel, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;

  apptest::TempDir dir;
  // Text left from the first failure must not count for the second.
  error.clear();
  // The folder exists here, so the zero width is what has to be refused.
  EXPECT_FALSE(zoetra::tools::WritePng(dir.path() + "/empty.png", 0, 5, pixel, &error));
  EXPECT_NE(error.find("empty.png"), std::string::npos) << error;
}

}  // namespace
