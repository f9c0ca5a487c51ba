// The FLIC writer: header fields where readers look for them, frame and
// chunk sizes that add up, and encodings that both a reader written apart
// from the player (ReferenceDecoder.h) and the control itself turn back into
// the images given; and the other way round, the frames the control decodes
// from the sample animations, written again, decode to the same frames.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "flic/Writer.h"
#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "tests/support/TestSupport.h"
#include "tests/writer/ReferenceDecoder.h"

using namespace zoetra::flic;
using namespace testsupport;

namespace {


// Deterministic pictures with long runs, short runs and noise, so every
// packet kind and every limit (127, 128, skip 255) is met.
Image Picture(int w, int h, unsigned seed) {
  Image img(w, h);
  std::uint32_t s = seed * 2654435761u + 1;
  auto next = [&] { return s = s * 1664525u + 1013904223u; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w;) {
      const std::uint32_t r = next() >> 8;  // the low bits of an LCG repeat quickly
      const int len = 1 + static_cast<int>((r >> 3) % ((r & 3) == 0 ? 300 : 4));
      const std::uint8_t v = static_cast<std::uint8_t>(next() >> 24);
      for (int i = 0; i < len && x < w; ++i, ++x) img.at(x, y) = (r & 4) ? v : static_cast<std::uint8_t>(next() >> 24);
    }
  }
  return img;
}

// A few scattered changes of an image, some lines left alone.
Image Changed(Image img, unsigned seed) {
  std::uint32_t s = seed;
  auto next = [&] { return (s = s * 1103515245u + 12345u) >> 8; };
  const int changes = 1 + static_cast<int>(next() % 40);
  for (int i = 0; i < changes && img.width > 0; ++i) {
    const int y = static_cast<int>(next() % static_cast<unsigned>(img.height));
    const int x = static_cast<int>(next() % static_cast<unsigned>(img.width));
    const int len = 1 + static_cast<int>(next() % 300);
    const std::uint8_t v = static_cast<std::uint8_t>(next() >> 16);
    for (int k = x; k < x + len && k < img.width; ++k) img.at(k, y) = (next() & 1) ? v : static_cast<std::uint8_t>(k);
  }
  return img;
}

std::vector<Rgb> Grey() {
  std::vector<Rgb> p(256);
  for (int i = 0; i < 256; ++i) p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i)};
  return p;
}

// What the control shows after Open and after each Step, frames + 1 times
// (the ring frame last): the pictures and their colours.
struct Decoded {
  std::vector<Bytes> pictures;
  std::vector<Bytes> palettes;  // 768 bytes R, G, B each
};

Decoded DecodeWithControl(const std::string& path, int frames) {
  TZoetra player(nullptr);
  player.FileName = path;
  player.Open();
  Decoded decoded;
  if (player.GetStatus() != ZoetraStatus::Loaded) return decoded;
  for (int i = 0; i <= frames; ++i) {
    if (i > 0) player.Step();
    decoded.pictures.push_back(zoetra::tools::IndexPlane(player));
    decoded.palettes.push_back(zoetra::tools::PaletteBytes(player));
  }
  return decoded;
}

Decoded DecodeWithControl(const Bytes& bytes, int frames) {
  const TempFile file(bytes);
  return DecodeWithControl(file.path(), frames);
}

std::vector<Rgb> Colours(const Bytes& rgb) {
  std::vector<Rgb> colours(256);
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return colours;
}

TEST(FlicWriter, FlcHeaderFields) {
  const Image a = Picture(7, 5, 1);
  FlicWriter w(7, 5);
  w.AddImageFrame(a).AddImageFrame(Changed(a, 2)).AddRingFrame();
  const Bytes b = w.Build();
  ASSERT_GE(b.size(), 128u);
  EXPECT_EQ(Peek32(b, 0), static_cast<std::int32_t>(b.size()));
  EXPECT_EQ(Peek16(b, 4), 0xAF12u);
  EXPECT_EQ(Peek16(b, 6), 2u);  // the ring frame is not counted
  EXPECT_EQ(Peek16(b, 8), 7u);
  EXPECT_EQ(Peek16(b, 10), 5u);
  EXPECT_EQ(Peek16(b, 12), 8u);
  EXPECT_EQ(Peek32(b, 16), 40);
  EXPECT_EQ(Peek32(b, 80), 128);
  EXPECT_EQ(Peek32(b, 84), w.FrameOffset(1));
  EXPECT_EQ(w.FrameOffset(0), 128);
  EXPECT_EQ(Peek16(b, 128 + 4), 0xF1FAu);
}

TEST(FlicWriter, FliHeaderFields) {
  const Image a = Picture(6, 4, 3);
  FlicWriter w(6, 4, /*fliLayout=*/true);
  w.AddImageFrame(a).AddImageFrame(Changed(a, 4)).AddImageFrame(Changed(a, 5)).AddRingFrame();
  const Bytes b = w.Build();
  EXPECT_EQ(Peek32(b, 0), static_cast<std::int32_t>(b.size()));
  EXPECT_EQ(Peek16(b, 4), 0xAF11u);
  EXPECT_EQ(Peek16(b, 6), 3u);
  EXPECT_EQ(Peek32(b, 16), 5);
  EXPECT_EQ(Peek32(b, 80), 0);
  EXPECT_EQ(Peek32(b, 84), 0);
  EXPECT_EQ(w.FrameOffset(0), 128);
  // Later frames of the FLI layout are DELTA_FLI.
  EXPECT_EQ(Peek16(b, w.FrameOffset(1) + 16 + 4), 12u);
}

TEST(FlicWriter, OverridesLandAsGiven) {
  FlicWriter w(3, 2);
  w.Speed(1234).Magic(0x1234).Frames(9).Size(77).FirstFrameOffset(-1).SecondFrameOffset(0x12345).Depth(4);
  Chunk c = Chunk::Black();
  c.sizeOverride = 0xFFFFFFF0;
  Frame f;
  f.chunks = {c, Chunk::Black()};
  f.type = 0xABCD;
  f.sizeOverride = 5;
  f.chunkCountOverride = 300;
  w.AddFrame(f).AppendRaw({0xDE, 0xAD});
  const Bytes b = w.Build();
  EXPECT_EQ(Peek32(b, 0), 77);
  EXPECT_EQ(Peek16(b, 4), 0x1234u);
  EXPECT_EQ(Peek16(b, 6), 9u);
  EXPECT_EQ(Peek16(b, 12), 4u);
  EXPECT_EQ(Peek32(b, 16), 1234);
  EXPECT_EQ(Peek32(b, 80), -1);
  EXPECT_EQ(Peek32(b, 84), 0x12345);
  // The bytes are placed as if nothing were forced.
  ASSERT_EQ(b.size(), 128u + 16 + 6 + 6 + 2);
  EXPECT_EQ(Peek32(b, 128), 5);
  EXPECT_EQ(Peek16(b, 132), 0xABCDu);
  EXPECT_EQ(Peek16(b, 134), 300u);
  EXPECT_EQ(Peek32(b, 144), -16);
  EXPECT_EQ(Peek32(b, 150), 6);
  EXPECT_EQ(b[156], 0xDE);
  EXPECT_EQ(b[157], 0xAD);
  EXPECT_EQ(w.FrameOffset(1), 156);
  EXPECT_EQ(w.FrameOffset(2), -1);
}

TEST(FlicWriter, DefaultsWithFewFrames) {
  const Bytes none = FlicWriter(2, 2).Build();
  EXPECT_EQ(none.size(), 128u);
  EXPECT_EQ(Peek32(none, 0), 128);
  EXPECT_EQ(Peek16(none, 6), 0u);
  EXPECT_EQ(Peek32(none, 84), 128);

  FlicWriter one(2, 2);
  one.AddImageFrame(Image(2, 2, 1));
  const Bytes b = one.Build();
  EXPECT_EQ(Peek16(b, 6), 1u);
  EXPECT_EQ(Peek32(b, 84), 128);  // with one frame, oframe2 names frame 1
}

TEST(FlicWriter, FrameAndChunkSizesAddUp) {
  const Image a = Picture(33, 9, 7);
  FlicWriter w(33, 9);
  w.AddImageFrame(a, nullptr);
  const std::vector<Rgb> grey = Grey();
  w.AddImageFrame(Changed(a, 8), &grey);
  w.AddFrame({Chunk::PStamp(), Chunk::FliCopy(a), Chunk::Black()});
  w.AddFrame(std::vector<Chunk>{});
  const Bytes b = w.Build();
  const refdec::Movie m = refdec::Decode(b);
  ASSERT_EQ(m.frames.size(), 4u);
  for (size_t i = 0; i < m.frames.size(); ++i) {
    EXPECT_EQ(m.frames[i].offset, w.FrameOffset(i));
    EXPECT_EQ(m.frames[i].offset + m.frames[i].size, w.FrameOffset(i + 1));
  }
  EXPECT_EQ(w.FrameOffset(4), static_cast<std::int64_t>(b.size()));
  EXPECT_EQ(m.frames[2].chunks.size(), 3u);
  EXPECT_EQ(m.frames[3].chunks.size(), 0u);
  EXPECT_EQ(m.frames[3].size, 16u);
}

// Frames through the reference decoder come back as given, for widths
// even and odd, narrow and wide, and the ring frame restores frame 1.
TEST(FlicWriter, ImageFramesRoundTrip) {
  const int sizes[][2] = {{1, 1}, {2, 3}, {7, 5}, {320, 4}, {321, 3}, {600, 2}, {1000, 2}};
  for (bool fli : {false, true}) {
    for (const auto& sz : sizes) {
      SCOPED_TRACE((fli ? "FLI " : "FLC ") + std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
      std::vector<Image> images{Picture(sz[0], sz[1], sz[0] * 31 + sz[1])};
      for (unsigned i = 1; i < 6; ++i) images.push_back(Changed(images.back(), i * 77 + sz[0]));
      images.push_back(images.back());  // an unchanged frame
      images.push_back(Picture(sz[0], sz[1], 99));  // everything changed

      FlicWriter w(sz[0], sz[1], fli);
      const std::vector<Rgb> grey = Grey();
      w.AddImageFrame(images[0], &grey);
      for (size_t i = 1; i < images.size(); ++i) w.AddImageFrame(images[i]);
      w.AddRingFrame();
      const Bytes bytes = w.Build();
      refdec::Movie m;
      ASSERT_NO_THROW(m = refdec::Decode(bytes));
      EXPECT_EQ(m.header.frames, images.size());
      ASSERT_EQ(m.images.size(), images.size() + 1);
      for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(m.images[i].pixels, images[i].pixels) << "frame " << i;
      EXPECT_EQ(m.images.back().pixels, images[0].pixels) << "ring frame";
      Bytes want;
      for (int i = 0; i < 256; ++i) {
        const int mask = fli ? ~3 : ~0;
        want.insert(want.end(), {static_cast<std::uint8_t>(grey[i].r & mask), static_cast<std::uint8_t>(grey[i].g & mask),
                                 static_cast<std::uint8_t>(grey[i].b & mask)});
        ASSERT_EQ(m.palettes[0][i].r, want[3 * i]) << i;
        ASSERT_EQ(m.palettes[0][i].g, want[3 * i + 1]) << i;
        ASSERT_EQ(m.palettes[0][i].b, want[3 * i + 2]) << i;
      }

      // The control shows the same frames, ring frame included.
      const Decoded shown = DecodeWithControl(bytes, static_cast<int>(images.size()));
      ASSERT_EQ(shown.pictures.size(), images.size() + 1);
      for (size_t i = 0; i < images.size(); ++i) EXPECT_EQ(shown.pictures[i], images[i].pixels) << "control, frame " << i;
      EXPECT_EQ(shown.pictures.back(), images[0].pixels) << "control, ring frame";
      EXPECT_EQ(shown.palettes[0], want);
    }
  }
}

// Frames with every chunk type the writer makes, decoded by the control:
// FLI_COPY, BLACK, PSTAMP and COLOR_64 as well as the image frames' chunks.
TEST(FlicWriter, EveryChunkTypeDecodesInTheControl) {
  const Image a = Picture(9, 5, 21);
  const Image b = Changed(a, 22);
  const std::vector<Rgb> grey = Grey();
  PalettePacket some{3, {{10, 20, 30}, {40, 50, 60}}};
  FlicWriter w(9, 5);
  w.AddFrame({Chunk::PStamp(), Chunk::Color256({{0, grey}}), Chunk::FliCopy(a)})
      .AddFrame({Chunk::Color64({some}), Chunk::DeltaFlcFrom(a, b)})
      .AddFrame({Chunk::Black()})
      .AddFrame({Chunk::ByteRunFrom(b), Chunk::DeltaFliFrom(b, a)})
      .Frames(4)
      .AddFrame({Chunk::FliCopy(a)});  // the ring frame
  const Decoded shown = DecodeWithControl(w.Build(), 4);
  ASSERT_EQ(shown.pictures.size(), 5u);
  EXPECT_EQ(shown.pictures[0], a.pixels);
  EXPECT_EQ(shown.pictures[1], b.pixels);
  EXPECT_EQ(shown.pictures[2], Bytes(a.pixels.size(), 0));
  EXPECT_EQ(shown.pictures[3], a.pixels);
  EXPECT_EQ(shown.pictures[4], a.pixels);
  const Bytes& colours = shown.palettes[1];
  EXPECT_EQ(Bytes(colours.begin() + 9, colours.begin() + 15), (Bytes{40, 80, 120, 160, 200, 240}));
  EXPECT_EQ(Bytes(colours.begin() + 15, colours.end()), Bytes(shown.palettes[0].begin() + 15, shown.palettes[0].end()));
}

// The other way: every frame the control decodes from a sample, written
// again as image frames (a palette chunk wherever the colours change), is
// decoded by the control to the same picture and colours.
TEST(FlicWriter, SampleFramesWrittenAgainDecodeTheSame) {
  const std::string samples = SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  for (const char* name : {"real/a.fli", "real/2422.flc", "real/hopper.fli", "real/lena.fli",
                           "generated/smptebars_640x480.flc"}) {
    SCOPED_TRACE(name);
    const std::string path = samples + "/" + name;
    TZoetra probe(nullptr);
    probe.FileName = path;
    probe.Open();
    ASSERT_EQ(probe.GetStatus(), ZoetraStatus::Loaded);
    const int frames = probe.GetFlicFrames();
    const int width = probe.GetFlicWidth(), height = probe.GetFlicHeight();
    const bool fli = probe.GetFlicMagic() == FliMagic;
    probe.Close();

    const Decoded original = DecodeWithControl(path, frames);
    ASSERT_EQ(original.pictures.size(), static_cast<size_t>(frames) + 1);
    FlicWriter w(width, height, fli);
    w.Frames(static_cast<std::uint16_t>(frames));
    for (size_t i = 0; i < original.pictures.size(); ++i) {
      Image image(width, height);
      image.pixels = original.pictures[i];
      const std::vector<Rgb> colours = Colours(original.palettes[i]);
      const bool newColours = i == 0 || original.palettes[i] != original.palettes[i - 1];
      w.AddImageFrame(image, newColours ? &colours : nullptr);
    }
    const Decoded again = DecodeWithControl(w.Build(), frames);
    ASSERT_EQ(again.pictures.size(), original.pictures.size());
    for (size_t i = 0; i < original.pictures.size(); ++i) {
      ASSERT_EQ(again.pictures[i], original.pictures[i]) << "frame " << i + 1;
      ASSERT_EQ(again.palettes[i], original.palettes[i]) << "frame " << i + 1;
    }
  }
}

TEST(FlicWriter, ByteRunLimits) {
  Image img(600, 3);
  for (int x = 0; x < 600; ++x) img.at(x, 0) = 5;                                    // runs of 127
  for (int x = 0; x < 600; ++x) img.at(x, 1) = static_cast<std::uint8_t>(x);          // literals of 128
  for (int x = 0; x < 600; ++x) img.at(x, 2) = static_cast<std::uint8_t>((x / 2) & 1);  // 300 runs of 2
  const Chunk c = Chunk::ByteRunFrom(img);
  EXPECT_EQ(c.type, 15);
  const Bytes& d = c.data;
  // Line 0: 127 x 4 + 92: five packets.
  EXPECT_EQ(d[0], 5);
  EXPECT_EQ(d[1], 127);
  EXPECT_EQ(d[2], 5);
  // Line 1 starts after line 0's 1 + 5 * 2 bytes: literals of 128 (-128).
  EXPECT_EQ(d[11], 5);
  EXPECT_EQ(d[12], 0x80);
  EXPECT_EQ(d[13], 0);
  // Line 2: more than 255 packets, so its start byte is 0.
  const size_t line2 = 11 + 1 + 4 * 129 + 1 + 88;
  EXPECT_EQ(d[line2], 0);
  EXPECT_EQ(d.size(), line2 + 1 + 300 * 2);

  FlicWriter w(600, 3);
  w.AddFrame({c});
  const refdec::Movie m = refdec::Decode(w.Build());
  EXPECT_EQ(m.images[0].pixels, img.pixels);
}

TEST(FlicWriter, DeltaFliSkipsAbove255AndLineRange) {
  Image a(600, 20, 3);
  Image b = a;
  b.at(590, 11) = 7;
  b.at(0, 13) = 8;
  b.at(1, 13) = 8;
  b.at(2, 13) = 8;
  const Chunk c = Chunk::DeltaFliFrom(a, b);
  EXPECT_EQ(c.type, 12);
  const Bytes expected = {11, 0, 3, 0,                       // first line 11, 3 lines
                          3, 255, 0, 255, 0, 80, 1, 7,       // line 11: skip 590, literal 1
                          0,                                 // line 12 unchanged
                          1, 0, 0xFD, 8};                    // line 13: run of 3
  EXPECT_EQ(c.data, expected);
  EXPECT_EQ(Chunk::DeltaFliFrom(a, a).data, (Bytes{0, 0, 0, 0}));

  // 267 changed triples would need 267 packets: the line goes as literals
  // of pixels 0 to 1598 instead, thirteen packets.
  Image flat(1602, 2, 0);
  Image busy = flat;
  for (int x = 0; x < 1602; ++x) busy.at(x, 1) = x % 6 < 3 ? 5 : 0;
  const Chunk d = Chunk::DeltaFliFrom(flat, busy);
  ASSERT_GE(d.data.size(), 5u);
  EXPECT_EQ(d.data[4], 13);
  FlicWriter w(1602, 2, true);
  w.AddImageFrame(flat).AddImageFrame(busy);
  const refdec::Movie m = refdec::Decode(w.Build());
  EXPECT_EQ(m.images[1].pixels, busy.pixels);
}

TEST(FlicWriter, DeltaFlcOpcodes) {
  // Width 5: the last pixel goes through the last-pixel opcode.
  Image a(5, 4, 1);
  Image b = a;
  b.at(4, 2) = 9;
  EXPECT_EQ(Chunk::DeltaFlcFrom(a, b).data, (Bytes{1, 0, 0xFE, 0xFF, 9, 0x80, 0, 0}));
  b.at(0, 3) = 6;
  b.at(1, 3) = 6;
  b.at(2, 3) = 6;
  b.at(3, 3) = 6;
  EXPECT_EQ(Chunk::DeltaFlcFrom(a, b).data,
            (Bytes{2, 0, 0xFE, 0xFF, 9, 0x80, 0, 0,  // line 2
                   1, 0, 0, 0xFE, 6, 6}));           // line 3: run of 2 words
  EXPECT_EQ(Chunk::DeltaFlcFrom(a, a).data, (Bytes{0, 0}));

  // Line skips above 16384 are split; the chunk still decodes.
  Image tall(2, 20000, 0);
  Image tall2 = tall;
  tall2.at(1, 19999) = 4;
  const Chunk c = Chunk::DeltaFlcFrom(tall, tall2);
  EXPECT_EQ(c.data, (Bytes{1, 0, 0x00, 0xC0, 0xE1, 0xF1, 1, 0, 0, 1, 0, 4}));
  FlicWriter w(2, 20000);
  w.AddImageFrame(tall).AddImageFrame(tall2);
  const refdec::Movie m = refdec::Decode(w.Build());
  EXPECT_EQ(m.images[1].pixels, tall2.pixels);
}

TEST(FlicWriter, PaletteChunks) {
  PalettePacket p1{2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  PalettePacket p2{1, std::vector<Rgb>(256, Rgb{63, 0, 64})};
  const Chunk c = Chunk::Color64({p1, p2});
  EXPECT_EQ(c.type, 11);
  ASSERT_EQ(c.data.size(), 2u + 2 + 9 + 2 + 768);
  EXPECT_EQ(Peek16(c.data, 0), 2u);
  EXPECT_EQ(c.data[2], 2);
  EXPECT_EQ(c.data[3], 3);
  EXPECT_EQ(c.data[4], 1);
  EXPECT_EQ(c.data[13], 1);
  EXPECT_EQ(c.data[14], 0);  // 256 colours are written as 0
  EXPECT_EQ(c.data[15], 63);
  EXPECT_EQ(c.data[17], 64);  // components as given
  EXPECT_EQ(Chunk::Color256({p1}).type, 4);
  EXPECT_EQ(Chunk::Color256({}).data, (Bytes{0, 0}));
}

TEST(FlicWriter, PStampIsAStampWithOneSubChunk) {
  const Chunk c = Chunk::PStamp();
  EXPECT_EQ(c.type, 18);
  ASSERT_GE(c.data.size(), 12u);
  const int h = Peek16(c.data, 0), w = Peek16(c.data, 2);
  EXPECT_EQ(Peek32(c.data, 6), static_cast<std::int32_t>(c.data.size()) - 6);  // the sub-chunk fills the rest
  EXPECT_EQ(Peek32(c.data, 6), 6 + h * w);
}

TEST(FlicWriter, MisuseIsRefused) {
  FlicWriter w(4, 4);
  EXPECT_THROW(w.AddRingFrame(), std::logic_error);
  EXPECT_THROW(Chunk::DeltaFlcFrom(Image(4, 4), Image(4, 5)), std::invalid_argument);
  EXPECT_THROW(Chunk::DeltaFliFrom(Image(4, 4), Image(5, 4)), std::invalid_argument);
}

TEST(FlicWriter, WriteToAndTempFile) {
  FlicWriter w(4, 4);
  w.AddImageFrame(Picture(4, 4, 11));
  const Bytes b = w.Build();
  std::string path;
  {
    TempFile t(b, ".fli");
    path = t.path();
    EXPECT_EQ(path.substr(path.size() - 4), ".fli");
    EXPECT_EQ(ReadFileBytes(path), b);
    ASSERT_TRUE(w.WriteTo(path));
    EXPECT_EQ(ReadFileBytes(path), b);
  }
  struct stat st;
  EXPECT_NE(stat(path.c_str(), &st), 0) << "TempFile left " << path;
  EXPECT_FALSE(w.WriteTo("/nonexistent-dir-zoetra/x.flc"));
}

TEST(FlicWriter, SamplesDirFollowsTheEnvironment) {
  const char* saved = std::getenv("ZOETRA_SAMPLES");
  const std::string keep = saved ? saved : "";
  TempFile t(Bytes{1});
  const std::string dir = t.path().substr(0, t.path().rfind('/'));
  setenv("ZOETRA_SAMPLES", dir.c_str(), 1);
  EXPECT_EQ(SamplesDir(), dir);
  setenv("ZOETRA_SAMPLES", "/nonexistent-dir-zoetra", 1);
  EXPECT_EQ(SamplesDir(), "");
  setenv("ZOETRA_SAMPLES", t.path().c_str(), 1);  // a file, not a folder
  EXPECT_EQ(SamplesDir(), "");
  unsetenv("ZOETRA_SAMPLES");
  struct stat st;
  const bool built = stat(ZOETRA_SAMPLES_DIR, &st) == 0 && S_ISDIR(st.st_mode);
  EXPECT_EQ(SamplesDir(), built ? std::string(ZOETRA_SAMPLES_DIR) : std::string());
  if (saved) setenv("ZOETRA_SAMPLES", keep.c_str(), 1);
}

}  // namespace
