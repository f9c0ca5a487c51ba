#include "tests/support/ClaimsCorpus.h"

#include <random>

#include "tests/support/TestSupport.h"

namespace testsupport {
namespace {

using zoetra::flic::Bytes;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

std::vector<Rgb> Colours() {
  std::vector<Rgb> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 90};
  return colours;
}

// A few frames of width x height and the ring frame, claiming `frames`.
Bytes Claiming(int width, int height, int records, int frames) {
  FlicWriter w(width, height);
  const std::vector<Rgb> colours = Colours();
  for (int k = 0; k < records; ++k) w.AddImageFrame(Pattern(width, height, k), k == 0 ? &colours : nullptr);
  w.AddRingFrame();
  w.Frames(static_cast<std::uint16_t>(frames));
  return w.Build();
}

// The bytes of a small file with the header's picture made far larger:
// its chunks then draw a corner of it, and run out where a full frame is
// read.
Bytes Widened(Bytes bytes, int width, int height) {
  Poke16(bytes, 8, static_cast<std::uint16_t>(width));
  Poke16(bytes, 10, static_cast<std::uint16_t>(height));
  return bytes;
}

// `records` frames each changing `rows` rows of a large picture.
Bytes Storm(int width, int height, int records, int rows, int frames) {
  FlicWriter w(width, height);
  const std::vector<Rgb> colours = Colours();
  w.AddFrame({Chunk::Color256({{0, colours}}), Chunk::Black()});
  Image before(width, height);
  for (int k = 0; k < records; ++k) {
    Image after = before;
    for (int r = 0; r < rows; ++r) {
      const int y = (k * 37 + r * 11) % height;
      for (int x = 0; x < width; x += 3) after.at(x, y) = static_cast<std::uint8_t>(k + r + 1);
    }
    w.AddFrame({Chunk::DeltaFlcFrom(before, after)});
    before = after;
  }
  w.Frames(static_cast<std::uint16_t>(frames));
  return w.Build();
}

// The same for a hi-colour file of 24-bit pixels: DTA_BRUN, then DTA_LC.
Bytes TrueColourClaiming(int width, int height, int records, int frames) {
  FlicWriter w(width, height);
  w.Magic(0xAF12).Depth(24);
  for (int k = 0; k < records; ++k) {
    zoetra::flic::RgbImage image(width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        image.at(x, y) = static_cast<std::uint32_t>((x * 7 + y * 13 + k * 101) * 2654435761u) & 0xFFFFFF;
    w.AddTrueColourFrame(image, zoetra::flic::FlicPixels::Bgr24);
  }
  w.AddRingFrame();
  w.Frames(static_cast<std::uint16_t>(frames));
  return w.Build();
}

}  // namespace

std::vector<ClaimsFile> ClaimsCorpus() {
  std::vector<ClaimsFile> corpus;
  const Bytes small = Claiming(320, 200, 27, 65535);
  corpus.push_back({"27-frames-claiming-65535", small});
  corpus.push_back({"65535x200-claiming-65535", Widened(small, 65535, 200)});
  corpus.push_back({"1024x65535", Widened(Claiming(64, 40, 3, 3), 1024, 65535)});
  corpus.push_back({"800x32768-claiming-65535", Widened(Claiming(64, 40, 3, 65535), 800, 32768)});
  corpus.push_back({"storm-2048x2048", Storm(2048, 2048, 40, 3, 40)});
  corpus.push_back({"storm-2048x2048-claiming-65535", Storm(2048, 2048, 40, 3, 65535)});
  corpus.push_back({"storm-4000x1000-claiming-65535", Storm(4000, 1000, 100, 2, 65535)});
  corpus.push_back({"hicolour-claiming-65535", TrueColourClaiming(320, 200, 5, 65535)});
  // Mutations of the small ones, header included.
  std::mt19937 random(19);
  for (int m = 0; m < 12; ++m) {
    Bytes bytes = m % 2 == 0 ? small : corpus[3].bytes;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) bytes[6 + random() % (bytes.size() - 6)] = static_cast<std::uint8_t>(random());
    corpus.push_back({"mutated-" + std::to_string(m), bytes});
  }
  return corpus;
}

}  // namespace testsupport
