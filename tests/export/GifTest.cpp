// The GIF encoder: the changed region of a frame, images coded by several
// threads at once and written in order, read back with giflib.
#include "apps/zoetra/tools/Gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "tests/app/AppRun.h"
#include "tests/export/GifRead.h"

namespace {

using zoetra::tools::Colours;
using zoetra::tools::GifRegion;
using zoetra::tools::IndexedPicture;

IndexedPicture Picture(int width, int height, std::uint8_t fill = 0) {
  IndexedPicture p;
  p.width = width;
  p.height = height;
  p.indexes.assign(static_cast<std::size_t>(width) * height, fill);
  for (int i = 0; i < 768; ++i) p.colours[i] = static_cast<std::uint8_t>(i * 7);
  return p;
}

void Set(IndexedPicture& p, int x, int y, std::uint8_t index) {
  p.indexes[static_cast<std::size_t>(y) * p.width + x] = index;
}

TEST(GifRegion, IsTheBoxAroundThePixelsThatShowAnotherColour) {
  const IndexedPicture before = Picture(13, 9);
  struct Case {
    const char* what;
    void (*change)(IndexedPicture&);
    GifRegion region;
  };
  const Case cases[] = {
      {"nothing", [](IndexedPicture&) {}, {}},
      {"one pixel", [](IndexedPicture& p) { Set(p, 4, 3, 1); }, {4, 3, 1, 1}},
      {"two corners", [](IndexedPicture& p) {
         Set(p, 0, 8, 1);
         Set(p, 12, 0, 1);
       }, {0, 0, 13, 9}},
      {"the last column", [](IndexedPicture& p) {
         Set(p, 12, 5, 2);
         Set(p, 12, 6, 2);
       },
       {12, 5, 1, 2}},
      // Other colours: only what the pixels show counts.
      {"an unused colour", [](IndexedPicture& p) { p.colours[3 * 200] ^= 1; }, {}},
      {"the colour in use", [](IndexedPicture& p) { p.colours[0] ^= 1; }, {0, 0, 13, 9}},
      {"new index, same colour",
       [](IndexedPicture& p) {
         std::copy_n(p.colours.begin(), 3, p.colours.begin() + 3 * 9);  // 9 shows as 0 does
         p.colours[3 * 250] ^= 1;
         Set(p, 2, 2, 9);
         Set(p, 7, 1, 3);
       },
       {7, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    IndexedPicture after = before;
    c.change(after);
    EXPECT_EQ(zoetra::tools::ChangedRegion(before, after), c.region) << c.what;
  }
}

// Frames coded on threads of their own and written in order decode, each
// image over the one before, to every frame's picture and colours.
TEST(GifAnimation, ImagesCodedOnThreadsDecodeToEveryFrame) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  std::vector<std::shared_ptr<const IndexedPicture>> frames;
  IndexedPicture picture = Picture(37, 11, 4);
  frames.push_back(std::make_shared<const IndexedPicture>(picture));
  for (int f = 1; f < 6; ++f) {
    for (int x = f; x < 3 * f; ++x) Set(picture, x, f, static_cast<std::uint8_t>(f * 40));
    if (f == 4) picture.colours[4 * 3] = 255;  // a local colour table
    frames.push_back(std::make_shared<const IndexedPicture>(picture));
  }
  const Colours global = frames[0]->colours;
  std::vector<std::vector<std::uint8_t>> images(frames.size());
  std::vector<std::string> errors(frames.size());
  std::vector<std::thread> threads;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    threads.emplace_back([&, f] {
      const GifRegion region = f == 0 ? GifRegion{0, 0, 37, 11}
                                      : zoetra::tools::ChangedRegion(*frames[f - 1], *frames[f]);
      zoetra::tools::EncodeGifImage(*frames[f], region, global, &images[f], &errors[f]);
    });
  }
  for (std::thread& t : threads) t.join();

  apptest::TempDir dir;
  const std::string path = dir.path() + "/a.gif";
  std::string error;
  {
    zoetra::tools::OutputFile file;
    zoetra::tools::GifAnimation gif(&file);
    ASSERT_TRUE(file.Create(path, &error)) << error;
    ASSERT_TRUE(gif.Start(37, 11, global, 2, &error)) << error;
    for (std::size_t f = 0; f < frames.size(); ++f) {
      ASSERT_EQ(errors[f], "");
      ASSERT_TRUE(gif.AddFrame(images[f], frames[f], 40, &error)) << error;
    }
    ASSERT_TRUE(gif.Finish(&error)) << error;
    ASSERT_TRUE(file.Commit(false, &error)) << error;
  }
  const exporttest::DecodedGif decoded = exporttest::ReadGif(path);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.loops, 1);  // plays twice
  ASSERT_EQ(decoded.images.size(), frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    std::vector<std::uint8_t> rgb;
    for (const std::uint8_t index : frames[f]->indexes) {
      rgb.insert(rgb.end(), frames[f]->colours.begin() + index * 3,
                 frames[f]->colours.begin() + index * 3 + 3);
    }
    EXPECT_TRUE(decoded.images[f].screen == rgb);
    EXPECT_EQ(decoded.images[f].localColours, f >= 4);
    EXPECT_TRUE(std::equal(decoded.images[f].colours.begin(), decoded.images[f].colours.end(),
                           frames[f]->colours.begin()));
    EXPECT_EQ(decoded.images[f].delay, 4);
  }
}

TEST(GifAnimation, RefusesARegionOutsideThePicture) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  const IndexedPicture picture = Picture(5, 5);
  for (const GifRegion& region : {GifRegion{}, GifRegion{4, 0, 2, 1}, GifRegion{0, -1, 1, 1}}) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(zoetra::tools::EncodeGifImage(picture, region, picture.colours, &out, &error));
    EXPECT_TRUE(out.empty());
  }
}

}  // namespace
