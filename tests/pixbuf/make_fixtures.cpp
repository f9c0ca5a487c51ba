// make_pixbuf_fixtures DIR: writes the small FLIC files the loader's tests
// read, with the project's FLIC writer, and DIR/fixtures.tsv, one line a
// file: its name, then what the loader must make of it:
//   frames N   an animation of N frames, each the decode example's frame
//   loop N     an animation of N frames, frame 1 then N - 1 of one picture,
//              that costs a few pictures' memory
//   refused E  no picture, the GError E (corrupt, unknown-type, memory)
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "flic/Writer.h"

namespace {

using zoetra::flic::Bytes;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

// A picture whose pixels differ from their neighbours and from those of
// other seeds, so a lost, shifted or stale line shows.
Image Pattern(int width, int height, int seed) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + seed * 29 + (x * y) % 5) % 251);
  return image;
}

// 256 colours, all different, shifted by seed.
std::vector<Rgb> Colours(int seed) {
  std::vector<Rgb> colours(256);
  for (int i = 0; i < 256; ++i) {
    colours[i] = {static_cast<std::uint8_t>(i + seed), static_cast<std::uint8_t>(255 - i),
                  static_cast<std::uint8_t>(i * 3 + seed * 5)};
  }
  return colours;
}

// FRAMES pictures, each of its own seed, colours in frame 1; then the ring.
FlicWriter Animation(int width, int height, int frames, bool fli = false) {
  FlicWriter writer(width, height, fli);
  const std::vector<Rgb> colours = Colours(0);
  for (int i = 0; i < frames; ++i) writer.AddImageFrame(Pattern(width, height, i), i == 0 ? &colours : nullptr);
  writer.AddRingFrame();
  return writer;
}

// A BYTE_RUN chunk of two bytes that claims 4000: put last in a file, its
// data ends before its lines do.
Chunk Cut() {
  Chunk run = Chunk::Raw(zoetra::flic::FlicChunk::ByteRun, {1, 2});
  run.sizeOverride = 4000;
  return run;
}

struct Fixture {
  std::string name;
  std::string expect;
  Bytes bytes;
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> all;

  // Every frame differs; an odd width, so DELTA_FLC's last pixel is there.
  all.push_back({"six.flc", "frames 6", Animation(21, 9, 6).Build()});
  // FLI: 1/70 s a frame (5: 71 ms), DELTA_FLI, COLOR_64.
  all.push_back({"fli.fli", "frames 4", Animation(20, 10, 4, true).Speed(5).Build()});
  // A speed of 0, which the control plays as fast as it can.
  all.push_back({"zero-speed.flc", "frames 3", Animation(8, 6, 3).Speed(0).Build()});
  // One frame: a static image.
  all.push_back({"one-frame.flc", "frames 1", Animation(16, 8, 1).Build()});
  // Frame 1 has no colours (all black); frame 2 brings them, frame 4
  // brings others and changes no pixel. After a loop frame 1 is black
  // again.
  {
    FlicWriter writer(12, 6);
    writer.AddImageFrame(Pattern(12, 6, 1));
    const std::vector<Rgb> colours = Colours(3);
    writer.AddImageFrame(Pattern(12, 6, 2), &colours);
    writer.AddImageFrame(Pattern(12, 6, 3));
    writer.AddFrame({Chunk::Color256({{0, Colours(7)}})});
    writer.AddRingFrame();
    all.push_back({"palette-later.flc", "frames 4", writer.Build()});
  }
  // The header claims 65535 frames of 1024 x 1024 over two and the ring:
  // two are held (all that it claims would be 206 GB of RGB).
  all.push_back({"claims-65535.flc", "loop 2", Animation(1024, 1024, 2).Frames(65535).Build()});
  // A header size of 0: the whole file is read (at the end of an
  // incremental load, since no size says when it is whole).
  all.push_back({"no-size.flc", "frames 2", Animation(10, 4, 2).Size(0).Build()});
  // The last of three frames is a BYTE_RUN whose data ends with the file,
  // long before its lines do: the two frames before it.
  {
    FlicWriter writer(14, 6);
    const std::vector<Rgb> colours = Colours(1);
    writer.AddImageFrame(Pattern(14, 6, 0), &colours);
    writer.AddImageFrame(Pattern(14, 6, 1));
    writer.AddFrame({Cut()});
    all.push_back({"damaged-third.flc", "frames 2", writer.Build()});
  }
  // The file ends inside frame 4 of 4 (a download cut short): the header's
  // size is more than the bytes there are.
  {
    Bytes bytes = Animation(16, 16, 4).Build();
    const FlicWriter whole = Animation(16, 16, 4);
    bytes.resize(static_cast<std::size_t>(whole.FrameOffset(3) + 40));
    all.push_back({"cut-short.flc", "frames 3", bytes});
  }
  // 65535 frames of 320 x 200: frame 1, frame 2, then 65533 records that
  // change nothing, 16 bytes each. Each RGB frame is 192,000 bytes; all of
  // them would be 12.6 GB.
  {
    FlicWriter writer(320, 200);
    const std::vector<Rgb> colours = Colours(2);
    writer.AddImageFrame(Pattern(320, 200, 0), &colours);
    writer.AddImageFrame(Pattern(320, 200, 1));
    for (int i = 2; i < 65535; ++i) writer.AddFrame(std::vector<Chunk>{});
    all.push_back({"many.flc", "loop 65535", writer.Build()});
  }

  // Frame 1 is such a BYTE_RUN.
  all.push_back({"damaged-first.flc", "refused corrupt", FlicWriter(14, 6).AddFrame({Cut()}).Build()});
  // A few bytes that claim a picture of 65535 x 65535.
  {
    FlicWriter writer(65535, 65535);
    writer.AddFrame({Chunk::Black()});
    all.push_back({"huge.flc", "refused memory", writer.Build()});
  }
  all.push_back({"hicolour.flc", "refused unknown-type", Animation(8, 4, 2).Magic(0xAF44).Depth(16).Build()});
  all.push_back({"no-pixels.flc", "refused corrupt", FlicWriter(0, 10).AddFrame({Chunk::Black()}).Build()});
  {
    const std::string text(300, 'x');
    Bytes bytes(text.begin(), text.end());
    all.push_back({"not-flic.flc", "refused corrupt", bytes});
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return std::fprintf(stderr, "usage: make_pixbuf_fixtures DIR\n"), 2;
  const std::string dir = argv[1];
  std::ofstream manifest(dir + "/fixtures.tsv");
  for (const Fixture& fixture : Fixtures()) {
    std::ofstream file(dir + "/" + fixture.name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(fixture.bytes.data()),
               static_cast<std::streamsize>(fixture.bytes.size()));
    if (!file) return std::fprintf(stderr, "make_pixbuf_fixtures: cannot write %s\n", fixture.name.c_str()), 1;
    manifest << fixture.name << '\t' << fixture.expect << '\n';
  }
  manifest.flush();
  if (!manifest) return std::fprintf(stderr, "make_pixbuf_fixtures: cannot write fixtures.tsv\n"), 1;
  return 0;
}
