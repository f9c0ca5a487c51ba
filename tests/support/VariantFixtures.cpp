#include "tests/support/VariantFixtures.h"

#include <cstdint>

namespace testsupport {
namespace {

using namespace zoetra::flic;

// A channel of 8 bits that a kind's channel of `bits` widens to: its top
// bits repeated in the bottom ones, as the decoders widen.
std::uint8_t Widened(unsigned value, int bits) {
  const unsigned c = value & ((1u << bits) - 1);
  return static_cast<std::uint8_t>(bits == 5 ? (c << 3 | c >> 2) : (c << 2 | c >> 4));
}

// A colour the kind holds exactly, from a seed.
std::uint32_t Colour(FlicPixels pixels, unsigned seed) {
  const unsigned r = seed * 7 + 3, g = seed * 13 + 5, b = seed * 29 + 1;
  switch (pixels) {
    case FlicPixels::Rgb555:
      return XrgbOf(Widened(r, 5), Widened(g, 5), Widened(b, 5));
    case FlicPixels::Rgb565:
      return XrgbOf(Widened(r, 5), Widened(g, 6), Widened(b, 5));
    default:
      return XrgbOf(static_cast<std::uint8_t>(r * 9), static_cast<std::uint8_t>(g * 5),
                    static_cast<std::uint8_t>(b * 3));
  }
}

// Pictures with runs and single pixels, changing from frame to frame.
RgbImage Picture(int width, int height, FlicPixels pixels, unsigned frame) {
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned seed = (x / 3 + y * (frame + 1) + (x * y * frame) % 5) % 23;
      image.at(x, y) = Colour(pixels, seed + frame * (x % 2));
    }
  }
  return image;
}

// A hi-colour file of every chunk a frame of one may hold: frame 1 a
// DTA_BRUN, then DTA_LC, DELTA_FLC over pixels, DTA_COPY, FLI_COPY, BYTE_RUN
// of bytes, BLACK then DTA_LC, a frame of a palette and a DELTA_FLI (which
// mean nothing there), and the ring frame.
VariantFixture TrueColourFile(const std::string& name, std::uint16_t magic, std::uint16_t depth) {
  const FlicPixels pixels = FlicPixelsOf(magic, depth);
  const int w = 7, h = 5;  // an odd width: DTA_COPY pads its lines
  std::vector<RgbImage> p;
  for (unsigned i = 0; i < 7; ++i) p.push_back(Picture(w, h, pixels, i));
  FlicWriter writer(w, h);
  writer.Magic(magic).Depth(depth);
  writer.AddFrame({Chunk::DtaBrunFrom(p[0], pixels)});
  writer.AddFrame({Chunk::DtaLcFrom(p[0], p[1], pixels)});
  writer.AddFrame({Chunk::DtaLcFrom(p[1], p[2], pixels, FlicChunk::DeltaFlc)});
  writer.AddFrame({Chunk::DtaCopyFrom(p[3], pixels)});
  writer.AddFrame({Chunk::DtaCopyFrom(p[4], pixels, FlicChunk::FliCopy)});
  writer.AddFrame({Chunk::ByteRunOfPixelBytes(p[5], pixels)});
  writer.AddFrame({Chunk::Black(), Chunk::DtaLcFrom(RgbImage(w, h), p[6], pixels)});
  PalettePacket red{0, {{255, 0, 0}}};
  writer.AddFrame({Chunk::Color256({red}), Chunk::DeltaFliFrom(Image(w, h), Image(w, h, 1))});
  writer.AddFrame({Chunk::DtaLcFrom(p[6], p[0], pixels)});  // the ring frame
  writer.Frames(8);
  return {name, writer.Build(), true, true};
}

// Settings chunks of a prefix record (their contents matter to no reader).
std::vector<Chunk> Settings() {
  return {Chunk::Raw(3, Bytes(26, 1)), Chunk::Raw(0x4C, Bytes(10, 2))};
}

}  // namespace

std::vector<VariantFixture> VariantFixtures() {
  std::vector<VariantFixture> fixtures;
  fixtures.push_back(TrueColourFile("flc15.flc", FlcMagic, 15));
  fixtures.push_back(TrueColourFile("flx16.flc", FlcMagic, 16));
  fixtures.push_back(TrueColourFile("flc24.flc", FlcMagic, 24));
  fixtures.push_back(TrueColourFile("flh15.flh", FlhMagic, 15));
  fixtures.push_back(TrueColourFile("flh16.flh", FlhMagic, 16));
  fixtures.push_back(TrueColourFile("flh24.flh", FlhMagic, 24));

  {  // Animator Pro's records: a prefix before frame 1, a segment table, a
     // Huffman table, a script and one of a type nobody knows between frames.
    VariantFixture f{"records.flc", {}, false, true};
    FlicWriter r(10, 6);
    r.AddRecord(FlicRecord::Prefix, Settings());
    std::vector<Rgb> colours(256, Rgb{10, 200, 30});
    colours[1] = {250, 5, 5};
    Image a(10, 6), b(10, 6, 1), c(10, 6);
    for (int x = 0; x < 10; ++x) c.at(x, x % 6) = 1;
    r.AddImageFrame(a, &colours);
    r.AddRecord(FlicRecord::SegmentTable, {Chunk::Raw(1, Bytes(8, 0))});
    r.AddImageFrame(b);
    r.AddRecord(FlicRecord::HuffmanTable, {Chunk::Raw(1, Bytes(12, 3))});
    r.AddRecord(FlicRecord::Script, {});
    r.AddRecord(0x1234, {Chunk::Raw(0x6E6E, Bytes(40, 0x6E))});
    r.AddImageFrame(c);
    r.AddRingFrame();
    f.bytes = r.Build();
    fixtures.push_back(std::move(f));
  }
  {  // An FLI file whose prefix record lies at 128, where frame 1 is looked
     // for: passed over, not played. (Its 6-bit components are below 16,
     // which every reader widens alike.)
    FlicWriter r(8, 5, true);
    r.AddRecord(FlicRecord::Prefix, Settings());
    std::vector<Rgb> colours(256, Rgb{0, 0, 0});
    colours[1] = {60, 32, 4};
    Image a(8, 5), b(8, 5, 1);
    r.AddImageFrame(a, &colours);
    r.AddImageFrame(b);
    r.AddRingFrame();
    fixtures.push_back({"prefix.fli", r.Build(), false, true});
  }
  for (const bool sound : {false, true}) {
    // Frames of type 0xF5FA, with delay and picture overrides in their
    // headers; and the same frames with sound records of X-COM's kind
    // before and between them (which ffmpeg reads as a sound stream, with
    // pictures timed by it: not frame for frame).
    FlicWriter r(6, 4);
    const Chunk samples = Chunk::Raw(0, Bytes(30, 0x80));
    if (sound) r.AddRecord(FlicRecord::Sound, {samples});
    std::vector<Rgb> colours(256, Rgb{1, 2, 3});
    colours[1] = {9, 99, 199};
    Image a(6, 4), b(6, 4, 1);
    Frame one;
    one.chunks = {Chunk::Color256({{0, colours}}), Chunk::ByteRunFrom(a)};
    one.type = FlicRecord::GameFrame;
    one.delay = 100;
    r.AddFrame(one);
    if (sound) r.AddRecord(FlicRecord::Sound, {samples});
    Frame two;
    two.chunks = {Chunk::DeltaFlcFrom(a, b)};
    two.type = FlicRecord::GameFrame;
    two.width = 6;
    two.height = 4;
    r.AddFrame(two);
    Frame ring;
    ring.chunks = {Chunk::DeltaFlcFrom(b, a)};
    ring.type = FlicRecord::GameFrame;
    r.AddFrame(ring);
    r.Frames(2);
    fixtures.push_back({sound ? "sound.flc" : "games.flc", r.Build(), false, !sound});
  }
  {  // A postage stamp in frame 1, in the six-cube colours.
    Image stamp(6, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) stamp.at(x, y) = static_cast<std::uint8_t>(36 * (x % 6) + 6 * y + 5);
    FlicWriter r(12, 8);
    std::vector<Rgb> colours(256, Rgb{40, 40, 40});
    colours[1] = {255, 255, 0};
    Image a(12, 8), b(12, 8, 1);
    for (int x = 0; x < 12; ++x) a.at(x, x % 8) = 1;
    r.AddFrame({Chunk::PStampOf(stamp), Chunk::Color256({{0, colours}}), Chunk::ByteRunFrom(a)});
    r.AddFrame({Chunk::DeltaFlcFrom(a, b)});
    r.AddFrame({Chunk::DeltaFlcFrom(b, a)});
    r.Frames(2);
    fixtures.push_back({"pstamp.flc", r.Build(), false, true});
  }
  {  // The 12-byte header of the Magic Carpet kind: COLOR_256 of 6-bit
     // components.
    FlicWriter r(8, 4);
    r.ShortHeader();
    std::vector<Rgb> colours(256, Rgb{0, 0, 0});
    colours[1] = {15, 12, 1};
    colours[2] = {10, 2, 14};
    Image a(8, 4, 1), b(8, 4, 2);
    r.AddFrame({Chunk::Color256({{0, colours}}), Chunk::ByteRunFrom(a)});
    r.AddFrame({Chunk::DeltaFliFrom(a, b)});
    r.AddFrame({Chunk::DeltaFliFrom(b, a)});
    r.Frames(2);
    fixtures.push_back({"carpet.fli", r.Build(), false, true});
  }
  return fixtures;
}

}  // namespace testsupport
