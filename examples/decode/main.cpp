// decode FILE OUTDIR: every frame of one loop with the format library alone
// (no window, no stand-in): frame-NNNN.idx, its colour indexes (top line
// first), and frame-NNNN.rgb, its 256 colours, whose md5 sums are those of
// `zoetra framemd5`.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "flic/Decode.h"

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: decode FILE OUTDIR\n"), 2;
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(file), {});
  zoetra::flic::FlicDecoder decoder(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    static_cast<std::int64_t>(bytes.size()));
  if (!decoder.IsFlic()) return std::fprintf(stderr, "decode: %s: not a FLIC file\n", argv[1]), 1;
  zoetra::flic::Image picture(decoder.Width(), decoder.Height());  // all 0, as frame 1 expects
  for (int frame = 1; frame <= decoder.Frames(); ++frame) {
    decoder.DecodeFrame(picture.View());  // indexes into picture, colours into the palette
    const std::string name = std::string(argv[2]) + "/frame-" + std::to_string(10000 + frame).substr(1);
    std::ofstream(name + ".idx", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.pixels.data()),
               static_cast<std::streamsize>(picture.pixels.size()));
    std::ofstream(name + ".rgb", std::ios::binary)
        .write(reinterpret_cast<const char*>(decoder.GetPalette().data()), 768);
  }
}
