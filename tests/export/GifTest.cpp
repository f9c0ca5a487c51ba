// The GIF encoder: the changed region of a frame, the forms its images
// take, images coded by several threads at once and written in order, read
// back with giflib; the LZW coder; what the colour count reads.
#include "apps/zoetra/tools/Gif.h"
#include "apps/zoetra/tools/GifLzw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "tests/app/AppRun.h"
#include "tests/export/GifRead.h"

namespace {

using zoetra::tools::Colours;
using zoetra::tools::GifRegion;
using zoetra::tools::IndexedPicture;

// Entry k of the table is (21k, 21k + 7, 21k + 14) modulo 256, so index 1 shows (21, 28, 35). As
// 21 is odd, the 256 red values all differ: two indexes show the same colour only where a test
// copies one entry over another. Several tests below count on this.
IndexedPicture Picture(int width, int height, std::uint8_t fill = 0) {
  IndexedPicture p;
  p.width = width;
  p.height = height;
  p.indexes.assign(static_cast<std::size_t>(width) * height, fill);
  for (int i = 0; i < 768; ++i) p.colours[i] = static_cast<std::uint8_t>(i * 7);
  return p;
}

// Pixels lie row by row; x and y must be inside the picture, as nothing here checks them.
void Set(IndexedPicture& p, int x, int y, std::uint8_t index) {
  p.indexes[static_cast<std::size_t>(y) * p.width + x] = index;
}

// Each case changes a copy of one 13 x 9 picture of index 0 and names the region as left, top,
// width, height. The default region, all zero, stands for no visible change.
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
         // The bottom left and top right pixels: neither is the box's own top left corner, so left
         // and top must come from different pixels.
         Set(p, 0, 8, 1);
         Set(p, 12, 0, 1);
       }, {0, 0, 13, 9}},
      {"the last column", [](IndexedPicture& p) {
         // Rows 5 and 6 of column 12 give a box of width 1 and height 2 that ends exactly at the
         // right edge.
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
         // The one visible change. The pixel at (2, 2) has a new index but the old colour, and
         // entry 250 is shown by no pixel, so neither widens the box.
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

// The global table of the frames' colours, as export counts them.
zoetra::tools::GifColourTable TableOf(const std::vector<std::shared_ptr<const IndexedPicture>>& frames) {
  // Adds up one histogram of indexes per frame together with that frame's own colours, since the
  // same index may show different colours in different frames.
  zoetra::tools::GifColourCount count;
  for (const auto& frame : frames) {
    // Zeroed anew for each frame: the loop below adds to it, and counts left from the frame before
    // would be credited to this frame's colours.
    zoetra::tools::IndexCounts counts{};
    for (const std::uint8_t index : frame->indexes) ++counts[index];
    count.Add(frame->colours, counts);
  }
  return count.Table();
}

// The picture as ReadGif composes a screen, three bytes a pixel, so that the two compare directly.
// index * 3 is computed as int, so index 255 reaches bytes 765 to 767 without wrapping.
std::vector<std::uint8_t> Rgb(const IndexedPicture& picture) {
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : picture.indexes) {
    rgb.insert(rgb.end(), picture.colours.begin() + index * 3, picture.colours.begin() + index * 3 + 3);
  }
  return rgb;
}

// Writes frames coded by EncodeGifFrame (on threads of their own when
// threaded) as an animation of 40 ms a frame, and reads it back.
exporttest::DecodedGif WriteAndRead(const std::vector<std::shared_ptr<const IndexedPicture>>& frames,
                                    const zoetra::tools::GifColourTable& table, bool threaded,
                                    std::vector<std::uint8_t>* file = nullptr) {
  // The three vectors have their full size before a thread starts, and each thread writes only
  // element f of each, so no lock is needed. ok holds char because neighbouring elements of a
  // vector<bool> share bytes, which threads could not write independently.
  std::vector<zoetra::tools::GifFrame> coded(frames.size());
  std::vector<std::string> errors(frames.size());
  std::vector<char> ok(frames.size());
  const auto code = [&](std::size_t f) {
    // The first frame has no previous one (null). Each later one is compared with the source
    // picture before it, not with coded output, which is why the frames can be coded in any order.
    ok[f] = zoetra::tools::EncodeGifFrame(f == 0 ? nullptr : frames[f - 1].get(), *frames[f], table,
                                          &coded[f], &errors[f]);
  };
  std::vector<std::thread> threads;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    if (threaded) threads.emplace_back(code, f);
    else code(f);
  }
  // The results may be read only after every thread has ended; without threads the list is empty
  // and this does nothing.
  for (std::thread& t : threads) t.join();
  for (std::size_t f = 0; f < frames.size(); ++f) EXPECT_TRUE(ok[f]) << "frame " << f << ": " << errors[f];
  apptest::TempDir dir;
  const std::string path = dir.path() + "/a.gif";
  std::string error;
  {
    // The animation writes through out, so out is declared first and outlives it. The order is
    // Create, Start, the frames in sequence, Finish, Commit; the scope then closes both before the
    // file is read back.
    zoetra::tools::OutputFile out;
    zoetra::tools::GifAnimation gif(&out);
    EXPECT_TRUE(out.Create(path, &error)) << error;
    // The 2 is the number of plays. The file stores repeats after the first play, so ReadGif
    // reports 1.
    EXPECT_TRUE(gif.Start(frames[0]->width, frames[0]->height, table, 2, &error)) << error;
    for (zoetra::tools::GifFrame& frame : coded) {
      // A frame that coded well but has no bytes showed nothing new: it adds no image, only 40 ms
      // to the time of the image before it.
      if (frame.bytes.empty()) {
        gif.AddUnchangedFrame(40);
      } else {
        EXPECT_TRUE(gif.AddFrame(std::move(frame), 40, &error)) << error;
      }
    }
    EXPECT_TRUE(gif.Finish(&error)) << error;
    EXPECT_TRUE(out.Commit(false, &error)) << error;
  }
  // The raw bytes are for CodeSizes, as the decoded images do not carry their code sizes.
  if (file) {
    std::ifstream in(path, std::ios::binary);
    file->assign(std::istreambuf_iterator<char>(in), {});
  }
  return exporttest::ReadGif(path);
}

// The screen after the last image of each frame (the one with a delay).
std::vector<std::vector<std::uint8_t>> Shown(const exporttest::DecodedGif& gif) {
  // A frame coded as two images has delay 0 on the first, whose screen is a half-drawn state.
  // Images with delays 4, 0, 4 thus give two screens: the first and the third.
  std::vector<std::vector<std::uint8_t>> shown;
  for (const exporttest::GifImage& image : gif.images) {
    if (image.delay != 0) shown.push_back(image.screen);
  }
  return shown;
}

// Frames coded on threads of their own and written in order decode, each
// image over the one before, to every frame's picture; colours that change
// (4 becomes another) stay in the global table while it has room.
TEST(GifAnimation, ImagesCodedOnThreadsDecodeToEveryFrame) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  std::vector<std::shared_ptr<const IndexedPicture>> frames;
  IndexedPicture picture = Picture(37, 11, 4);
  frames.push_back(std::make_shared<const IndexedPicture>(picture));
  // The picture carries its changes on from frame to frame. Frame f sets columns f to 3f - 1 of
  // row f to index 40f: frame 1 sets columns 1 and 2 to 40, frame 5 sets columns 5 to 14 to 200.
  for (int f = 1; f < 6; ++f) {
    for (int x = f; x < 3 * f; ++x) Set(picture, x, f, static_cast<std::uint8_t>(f * 40));
    // Index 4 goes from (84, 91, 98) to (255, 91, 98), so nearly the whole picture changes without
    // a new index. With the five indexes drawn, the frames show 7 colours in all, far below the
    // 256 a table holds.
    if (f == 4) picture.colours[4 * 3] = 255;
    frames.push_back(std::make_shared<const IndexedPicture>(picture));
  }
  const exporttest::DecodedGif decoded = WriteAndRead(frames, TableOf(frames), true);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.loops, 1);  // plays twice
  const auto shown = Shown(decoded);
  ASSERT_EQ(shown.size(), frames.size());
  for (std::size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_TRUE(shown[f] == Rgb(*frames[f]));
  }
  // A delay of 4 on every image (40 ms in hundredths of a second) also shows that no frame was
  // split, since a first part would have 0.
  for (const exporttest::GifImage& image : decoded.images) {
    EXPECT_FALSE(image.localColours);
    EXPECT_EQ(image.delay, 4);
  }
}

// The forms a frame may take, each decoding to every frame exactly.
TEST(GifFrame, EachFormDecodesToTheFrame) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  // make gets a list that holds the first picture; it may alter that one and append others. check
  // gets the file read back and the LZW code size of each image, in file order.
  struct Form {
    const char* what;
    // The frames after a first one of 64 x 48 pixels of index 1.
    void (*make)(std::vector<IndexedPicture>&);
    void (*check)(const exporttest::DecodedGif&, const std::vector<int>& codeSizes);
  };
  const Form forms[] = {
      {"few colours: a global table of them and two-bit codes",
       [](std::vector<IndexedPicture>& f) {
         // Appends a copy of the last picture; from here on back() is the copy, and the first
         // frame keeps its pixels.
         f.push_back(f.back());
         for (int x = 0; x < 64; ++x) Set(f.back(), x, 20, 2);
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>& sizes) {
         ASSERT_EQ(gif.images.size(), 2u);
         for (const auto& image : gif.images) EXPECT_FALSE(image.localColours);
         // Two colours would fit in one bit, but the smallest LZW code size a GIF uses is 2.
         EXPECT_EQ(sizes, (std::vector<int>{2, 2}));
         EXPECT_EQ(gif.images[1].height, 1);
       }},
      {"a few pixels changed across the picture: transparency",
       [](std::vector<IndexedPicture>& f) {
         // This rewrites the first frame itself, with the indexes 0 to 199. Together with 250
         // below, the frames show 201 colours, which leaves room for a transparent index.
         for (int y = 0; y < 48; ++y)
           for (int x = 0; x < 64; ++x) Set(f.back(), x, y, static_cast<std::uint8_t>((x * 7 + y * 13) % 200));
         f.push_back(f.back());
         // 37 is odd, so i * 37 % 64 differs for each i below 64: 40 pixels in 40 different
         // columns. None showed 250 before, so each is a real change.
         for (int i = 0; i < 40; ++i) Set(f.back(), (i * 37) % 64, (i * 11) % 48, 250);
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>&) {
         ASSERT_EQ(gif.images.size(), 2u);
         EXPECT_NE(gif.images[1].transparent, -1);
         // The transparent pixels rely on the earlier image still being on screen, so that image
         // must not be cleared or undone.
         EXPECT_EQ(gif.images[1].disposal, DISPOSE_DO_NOT);
       }},
      {"changes far apart: two images, the first without delay",
       [](std::vector<IndexedPicture>& f) {
         for (int y = 0; y < 48; ++y)
           for (int x = 0; x < 64; ++x) Set(f.back(), x, y, static_cast<std::uint8_t>((x ^ y) & 63));
         f.push_back(f.back());
         for (int y = 0; y < 3; ++y)
           for (int x = 0; x < 3; ++x) {
             // A 3 x 3 square in the top left corner and one in the bottom right. A single box
             // around both would be all 3072 pixels; two boxes hold 18.
             Set(f.back(), x, y, 100);
             Set(f.back(), 61 + x, 45 + y, 101);
           }
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>&) {
         ASSERT_EQ(gif.images.size(), 3u);
         // With no delay between them the two images act as one frame; the time of the frame is on
         // the second.
         EXPECT_EQ(gif.images[1].delay, 0);
         EXPECT_EQ(gif.images[1].width * gif.images[1].height, 9);
         EXPECT_EQ(gif.images[2].width * gif.images[2].height, 9);
       }},
      {"all 256 colours changed: no transparent index is free",
       [](std::vector<IndexedPicture>& f) {
         f.push_back(f.back());
         // Rows 8 to 11 get one pixel of each index, except that pixel 1 gets 0 instead of 1.
         for (int i = 0; i < 256; ++i) Set(f.back(), i % 64, 8 + i / 64, static_cast<std::uint8_t>(i == 1 ? 0 : i));
         Set(f.back(), 0, 0, 1);  // 1 somewhere else: one unchanged pixel of it would do too
         Set(f.back(), 1, 0, 0);
         f.push_back(f.back());
         // i and 255 - i are never equal, and pixel 1 goes from 0 to 254, so all 256 pixels change
         // and between them need every index. A transparent index would have to take the place of
         // a colour that is needed.
         for (int i = 0; i < 256; ++i) Set(f.back(), i % 64, 8 + i / 64, static_cast<std::uint8_t>(255 - i));
         Set(f.back(), 1, 0, 2);
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>& sizes) {
         ASSERT_EQ(gif.images.size(), 3u);
         EXPECT_EQ(gif.images[2].transparent, -1);
         EXPECT_EQ(sizes[2], 8);
       }},
      {"scattered changes in every colour: the rarest drawn after the rest",
       [](std::vector<IndexedPicture>& f) {
         // Replaces the 64 x 48 picture by one of 16384 pixels, so that the changes can lie thinly
         // spread; the loop fills it with bits 24 to 31 of a product, which scatters the indexes.
         f.back() = Picture(256, 64);
         for (std::size_t i = 0; i < f.back().indexes.size(); ++i)
           f.back().indexes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
         f.push_back(f.back());
         // 600 pixels here and there, every index among them, 77 but once.
         for (int i = 0; i < 600; ++i) {
           // i % 255 with 77 skipped runs through 0 to 76 and 78 to 255: 76 stays 76, 77 becomes
           // 78. Up to i = 598 each of these comes at least twice; 77 is placed once, by i = 599.
           const std::uint8_t index = static_cast<std::uint8_t>(i == 599 ? 77 : (i % 255 >= 77 ? i % 255 + 1 : i % 255));
           // Every 27th pixel. The last is 599 * 27 = 16173, below 16384, so the positions do not
           // wrap round and no pixel is set twice.
           f.back().indexes[static_cast<std::size_t>(i) * 27 % f.back().indexes.size()] = index;
         }
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>&) {
         ASSERT_GE(gif.images.size(), 3u);
         // The changed frame takes more than one image: the first leaves out the rarest colour,
         // whose index is then free to mean transparent, and the pixel of that colour follows in a
         // small image at the end.
         EXPECT_EQ(gif.images[1].delay, 0);
         EXPECT_NE(gif.images[1].transparent, -1);  // the rarest colour's index
         EXPECT_EQ(gif.images[1].width * gif.images[1].height, 256 * 64);
         EXPECT_EQ(gif.images.back().width * gif.images.back().height, 1);  // its one pixel
       }},
      {"a colour changed: the new one joins the global table",
       [](std::vector<IndexedPicture>& f) {
         f.push_back(f.back());
         // Red goes from 21 to 149. No pixel has a new index, so a comparison of indexes alone
         // would miss the change.
         f.back().colours[3] ^= 0x80;  // index 1, the whole picture
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>&) {
         ASSERT_EQ(gif.images.size(), 2u);
         EXPECT_FALSE(gif.images[1].localColours);
         EXPECT_EQ(gif.images[1].width * gif.images[1].height, 64 * 48);
       }},
      {"the same frame again and new indexes of the same colours: one image",
       [](std::vector<IndexedPicture>& f) {
         f.push_back(f.back());
         f.push_back(f.back());
         // Entry 9 becomes a copy of entry 1, so the row of 9s set next looks just as before.
         std::copy_n(f.back().colours.begin() + 3, 3, f.back().colours.begin() + 3 * 9);
         for (int x = 0; x < 64; ++x) Set(f.back(), x, 5, 9);
       },
       [](const exporttest::DecodedGif& gif, const std::vector<int>&) {
         ASSERT_EQ(gif.images.size(), 1u);
         // Three frames of 40 ms are 120 ms, or 12 hundredths, all on the single image.
         EXPECT_EQ(gif.images[0].delay, 12);
       }},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.what);
    std::vector<IndexedPicture> pictures{Picture(64, 48, 1)};
    form.make(pictures);
    std::vector<std::shared_ptr<const IndexedPicture>> frames;
    for (const IndexedPicture& p : pictures) frames.push_back(std::make_shared<const IndexedPicture>(p));
    std::vector<std::uint8_t> file;
    const exporttest::DecodedGif decoded = WriteAndRead(frames, TableOf(frames), false, &file);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // Frames that changed nothing add their delay to the one before.
    std::vector<std::vector<std::uint8_t>> expected;
    // Drops a picture equal to the one before it, as such a frame writes no image and so has no
    // screen of its own to compare.
    for (const auto& frame : frames) {
      if (expected.empty() || Rgb(*frame) != expected.back()) expected.push_back(Rgb(*frame));
    }
    EXPECT_TRUE(Shown(decoded) == expected);
    const std::vector<int> sizes = exporttest::CodeSizes(file);
    // CodeSizes returns an empty list when the blocks do not lead to the trailer, so equal counts
    // also show that the file's structure is whole.
    EXPECT_EQ(sizes.size(), decoded.images.size());
    form.check(decoded, sizes);
  }
}

// A frame that shows colours the global table lacks has a local table of
// the colours its image needs, the most used first.
TEST(GifFrame, ColoursBeyondTheGlobalTableGoInALocalOne) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  IndexedPicture first = Picture(32, 16);
  // Each index takes two neighbouring pixels, so the 512 pixels show all 256 colours equally
  // often.
  for (int i = 0; i < 512; ++i) first.indexes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 2);
  IndexedPicture second = first;
  for (int i = 0; i < 768; ++i) second.colours[static_cast<std::size_t>(i)] ^= 0x55;  // 256 new colours
  // Row 3 held the indexes 48 to 63, which are now gone. Index 7 shows 34 times (these 32 and its
  // first two) and each other index left shows twice, so its colour has to come first in the local
  // table.
  for (int x = 0; x < 32; ++x) Set(second, x, 3, 7);
  const std::vector<std::shared_ptr<const IndexedPicture>> frames{
      std::make_shared<const IndexedPicture>(first), std::make_shared<const IndexedPicture>(second)};
  // The table is built from the first picture's 256 colours alone, not with TableOf, so it is
  // already full and has no room for the second picture's.
  const zoetra::tools::Keys keys = zoetra::tools::KeysOf(first.colours);
  const zoetra::tools::GifColourTable firstColours({keys.begin(), keys.end()});
  const exporttest::DecodedGif decoded = WriteAndRead(frames, firstColours, false);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.images.size(), 2u);
  EXPECT_FALSE(decoded.images[0].localColours);
  ASSERT_TRUE(decoded.images[1].localColours);
  EXPECT_TRUE(std::equal(decoded.images[1].colours.begin(), decoded.images[1].colours.begin() + 3,
                         second.colours.begin() + 7 * 3));  // 7 shows most
  EXPECT_TRUE(decoded.images[0].screen == Rgb(first));
  EXPECT_TRUE(decoded.images[1].screen == Rgb(second));
}

// The LZW coder's output read back by giflib, on pixels that fill the
// string table many times over: noise (the table cleared), lines that
// repeat (the full table kept), and runs, in each code size.
TEST(GifLzw, CodesDecodeToThePixels) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  // pixel must return values below values, as the code size is derived from values - 1, the
  // largest index that can occur.
  struct Case {
    const char* what;
    int width, height, values;
    std::uint8_t (*pixel)(int x, int y, int values);
  };
  const Case cases[] = {
      {"noise", 300, 200, 256, [](int x, int y, int v) { return static_cast<std::uint8_t>((x * 7919 + y * 104729 + x * y * 31) % v); }},
      {"noise of four values", 300, 200, 4, [](int x, int y, int v) { return static_cast<std::uint8_t>(((x * 2654435761u) ^ (y * 40503u)) % v); }},
      {"lines that repeat", 640, 100, 256, [](int x, int, int v) { return static_cast<std::uint8_t>((x * x / 7) % v); }},
      {"runs", 500, 300, 64, [](int x, int y, int v) { return static_cast<std::uint8_t>(((x / 37) + (y / 5)) % v); }},
      {"one pixel", 1, 1, 2, [](int, int, int) { return std::uint8_t{1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) pixels.push_back(c.pixel(x, y, c.values));
    const int codeSize = zoetra::tools::GifCodeSize(c.values - 1);
    // The expected size worked out separately: the bits of the largest index, but at least 2. 255
    // gives 8, 63 gives 6, 3 gives 2, and 1, which needs one bit, still gives 2.
    EXPECT_EQ(codeSize, std::max(2, static_cast<int>(std::bit_width(static_cast<unsigned>(c.values - 1)))));
    // A GIF of one image, its colours the gray of each index.
    std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores its 16-bit numbers low byte first: 300 is written as 44, 1.
    const auto put16 = [&](int v) { file.insert(file.end(), {std::uint8_t(v & 255), std::uint8_t(v >> 8)}); };
    put16(c.width);
    put16(c.height);
    // The flags, the background index and the aspect ratio. In 0xF7 the top bit announces a global
    // table and the low three bits, 7, give its length as 2 << 7 = 256 entries, which the loop
    // below must then write in full.
    file.insert(file.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i) file.insert(file.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    file.push_back(0x2C);
    put16(0);
    put16(0);
    put16(c.width);
    put16(c.height);
    // Flags of 0: no local table and lines in plain order, so the image data follows at once.
    file.push_back(0);
    // Appends the whole of the image data: the code size byte, the blocks of codes and their zero
    // terminator. Only the trailer is left to add.
    zoetra::tools::EncodeGifPixels(pixels.data(), pixels.size(), codeSize, &file);
    file.push_back(0x3B);
    EXPECT_EQ(exporttest::CodeSizes(file), std::vector<int>{codeSize});
    apptest::TempDir dir;
    const std::string path = dir.path() + "/one.gif";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on file
    // before ReadGif opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    const exporttest::DecodedGif decoded = exporttest::ReadGif(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.images.size(), 1u);
    std::vector<std::uint8_t> gray;
    // Entry i of the table is the gray (i, i, i), so the red byte of each pixel on screen is the
    // index that was coded.
    for (std::size_t i = 0; i < decoded.images[0].screen.size(); i += 3) gray.push_back(decoded.images[0].screen[i]);
    EXPECT_TRUE(gray == pixels);
  }
}

// An image of few colours that lie high in the global table is coded
// through a local table of its own when that takes fewer bits.
TEST(GifFrame, FewColoursHighInTheGlobalTableGoInALocalOne) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  IndexedPicture first = Picture(64, 48);
  // All 256 colours, 12 pixels of each, so the first image needs 8-bit codes.
  for (std::size_t i = 0; i < first.indexes.size(); ++i) first.indexes[i] = static_cast<std::uint8_t>(i % 256);
  IndexedPicture second = first;
  // A block of 40 x 20 pixels that holds only 250 and 251. None of its pixels showed either
  // before, so the whole block changes.
  for (int y = 10; y < 30; ++y)
    for (int x = 5; x < 45; ++x) Set(second, x, y, static_cast<std::uint8_t>(250 + (x / 4 + y / 3) % 2));
  const std::vector<std::shared_ptr<const IndexedPicture>> frames{
      std::make_shared<const IndexedPicture>(first), std::make_shared<const IndexedPicture>(second)};
  const zoetra::tools::Keys keys = zoetra::tools::KeysOf(first.colours);
  std::vector<std::uint8_t> file;
  const exporttest::DecodedGif decoded =
      WriteAndRead(frames, zoetra::tools::GifColourTable({keys.begin(), keys.end()}), false, &file);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.images.size(), 2u);
  EXPECT_FALSE(decoded.images[0].localColours);
  EXPECT_TRUE(decoded.images[1].localColours);
  // Tables have a power of two entries, so two colours, with or without a transparent index beside
  // them, fit in 4.
  EXPECT_LE(decoded.images[1].tableColours, 4);
  EXPECT_EQ(exporttest::CodeSizes(file), (std::vector<int>{8, 2}));
  EXPECT_TRUE(decoded.images[1].screen == Rgb(second));
}

TEST(GifAnimation, RefusesARegionOutsideThePicture) {
  if (!zoetra::tools::GifAvailable()) GTEST_SKIP() << "built without giflib";
  const IndexedPicture picture = Picture(5, 5);
  IndexedPicture cut = picture;
  // 24 indexes for a picture of 25 pixels: the region fits the stated size, but the last pixel is
  // not there.
  cut.indexes.pop_back();
  const GifRegion whole{0, 0, 5, 5};
  struct Case {
    const IndexedPicture* picture;
    GifRegion region;
  };
  // In order: an empty region; one that ends at column 6 of 5; one that starts above the picture;
  // and a good region of the picture that lacks a pixel.
  for (const Case& c : {Case{&picture, GifRegion{}}, Case{&picture, GifRegion{4, 0, 2, 1}},
                        Case{&picture, GifRegion{0, -1, 1, 1}}, Case{&cut, whole}}) {
    zoetra::tools::GifFrame out;
    // Marks the output, to show that a refused image leaves it untouched. EncodeGifFrame, tested
    // next, instead empties it.
    out.bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(zoetra::tools::EncodeGifImage(*c.picture, c.region, zoetra::tools::GifColourTable(),
                                               &out, &error));
    EXPECT_EQ(out.bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(error.empty());
  }
}

// A frame is coded only from a picture that holds its pixels, after one of
// its size; anything else is an error, never an unchanged frame.
TEST(GifFrame, RefusesPicturesItCannotCode) {
  const IndexedPicture picture = Picture(6, 4, 1);
  IndexedPicture changed = picture;
  Set(changed, 2, 2, 3);
  IndexedPicture cut = changed;
  // 10 of the 24 indexes that 6 x 4 pixels need.
  cut.indexes.resize(10);
  // Zero pixels and zero indexes agree with each other, so a check of the index count alone would
  // let this picture through.
  IndexedPicture empty = Picture(0, 4);
  IndexedPicture wider = Picture(7, 4, 1);
  struct Case {
    const char* what;
    const IndexedPicture* previous;
    const IndexedPicture& current;
  };
  const Case cases[] = {
      {"a first frame without all its pixels", nullptr, cut},
      {"a first frame of no pixels", nullptr, empty},
      {"a frame without all its pixels", &picture, cut},
      {"after a picture without all its pixels", &cut, changed},
      {"after a picture of another size", &wider, changed},
  };
  const zoetra::tools::GifColourTable table({0x000000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zoetra::tools::GifFrame out;
    // Not empty, to show that a refusal clears it. As empty bytes also mean an unchanged frame, a
    // caller must look at the returned value to tell the two apart.
    out.bytes = {9};
    std::string error;
    EXPECT_FALSE(zoetra::tools::EncodeGifFrame(c.previous, c.current, table, &out, &error));
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_FALSE(error.empty());
  }
  // The same pictures, well formed, code.
  zoetra::tools::GifFrame out;
  std::string error;
  EXPECT_TRUE(zoetra::tools::EncodeGifFrame(&picture, changed, table, &out, &error)) << error;
  EXPECT_FALSE(out.bytes.empty());
}

// The coder takes only what it can code: pixels, a code size of 2 to 8, and
// values (or map entries) below 2^codeSize; else *out stays as it was.
TEST(GifLzw, RefusesWhatItCannotCode) {
  const std::vector<std::uint8_t> fours(300, 4), ones(300, 1);
  std::array<std::uint8_t, 256> map{};
  // 6-bit codes take values 0 to 63, so 64 is the first one too large. The pixels are all 1 and
  // map to 0: the refusal comes from the map as a whole, not from the entries in use.
  map[200] = 64;  // an entry no pixel uses, still above 6 bits
  struct Case {
    const char* what;
    zoetra::tools::GifLines lines;
    int codeSize;
    bool codes;
  };
  // The 300 pixels are given as one line of 300 or as ten of 30. Without a map the pixel values
  // themselves must fit: 4 is too large for code size 2, which ends at 3, and fits in 3.
  const Case cases[] = {
      {"no pixels", {ones.data(), 0, 0, 1, nullptr}, 2, false},
      {"no lines", {ones.data(), 300, 300, 0, nullptr}, 2, false},
      {"code size 1", {ones.data(), 300, 300, 1, nullptr}, 1, false},
      {"code size 9", {ones.data(), 300, 300, 1, nullptr}, 9, false},
      {"a value of 2^codeSize", {fours.data(), 300, 300, 1, nullptr}, 2, false},
      {"a map entry of 2^codeSize", {ones.data(), 30, 30, 10, map.data()}, 6, false},
      {"the value in the next size", {fours.data(), 300, 300, 1, nullptr}, 3, true},
      {"the map entry in the next size", {ones.data(), 30, 30, 10, map.data()}, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two bytes already there tell the outcomes apart: a refusal leaves just them, a success
    // appends after them.
    std::vector<std::uint8_t> out = {7, 7};
    EXPECT_EQ(zoetra::tools::EncodeGifLines(c.lines, c.codeSize, &out), c.codes);
    if (c.codes) {
      ASSERT_GT(out.size(), 2u);
      EXPECT_EQ(out[2], c.codeSize);  // the image data follows what was there
    } else {
      EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 7}));
    }
  }
}

// What the colour count reads of a decoded picture: the lines asked for,
// those outside the picture left out.
TEST(GifColourCount, CountsAndRangesTheLinesAsked) {
  zoetra::flic::Image picture(5, 4, 9);
  for (int x = 0; x < 5; ++x) picture.at(x, 1) = static_cast<std::uint8_t>(20 + x);
  picture.at(4, 3) = 250;
  struct Case {
    zoetra::flic::LineRange lines;
    std::uint64_t nines, twenties, others;  // pixels of 9, of 20 and of 21 to 250
    std::pair<int, int> range;
  };
  const Case cases[] = {
      {{0, 0}, 5, 0, 0, {9, 9}},
      {{1, 1}, 0, 1, 4, {20, 24}},
      {{2, 3}, 9, 0, 1, {9, 250}},
      {{0, 3}, 14, 1, 5, {9, 250}},
      {{-5, 0}, 5, 0, 0, {9, 9}},
      {{3, 900}, 4, 0, 1, {9, 250}},
      {{4, 9}, 0, 0, 0, {255, 0}},
      {{}, 0, 0, 0, {255, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines.first << " to " << c.lines.last);
    zoetra::tools::IndexCounts counts{};
    // One 9 counted beforehand, so a count that overwrote or cleared the array would come out one
    // short of nines + 1.
    counts[9] = 1;  // counts are added to
    zoetra::tools::CountIndexes(picture, c.lines, &counts);
    std::uint64_t others = 0;
    for (std::size_t i = 21; i < 256; ++i) others += counts[i];
    EXPECT_EQ(counts[9], c.nines + 1);
    EXPECT_EQ(counts[20], c.twenties);
    EXPECT_EQ(others, c.others);
    EXPECT_EQ(zoetra::tools::IndexRange(picture, c.lines), c.range);
  }
}

}  // namespace
