// Writes the large file bench/uhd-cost measures: a 3840 x 2160 FLC whose
// frames after the first are DELTA_FLC chunks of short literal packets,
// going from the base picture to the changed one and back, then the ring
// frame; about 92 MB with the default 20 deltas.
//
//   write_uhd_flic OUT.flc [DELTAS]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ShortPackets.h"
#include "flic/Writer.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: write_uhd_flic OUT.flc [DELTAS]\n");
    return 2;
  }
  const int deltas = argc == 3 ? std::atoi(argv[2]) : 20;
  if (deltas < 1 || deltas > 60000) {
    std::fprintf(stderr, "write_uhd_flic: DELTAS is 1 to 60000\n");
    return 2;
  }
  using namespace shortpackets;
  const Image base = Base(3840, 2160);
  const Image changed = Changed(base, Kind::ShortLiterals, /*words=*/true);
  zoetra::flic::FlicWriter writer(3840, 2160);
  std::vector<zoetra::flic::Rgb> palette(256);
  for (int i = 0; i < 256; ++i)
    palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i),
                                            static_cast<std::uint8_t>(255 - i), 128};
  writer.AddImageFrame(base, &palette);
  for (int k = 1; k <= deltas; ++k) writer.AddImageFrame(k % 2 == 1 ? changed : base);
  writer.AddRingFrame();
  if (!writer.WriteTo(argv[1])) {
    std::fprintf(stderr, "write_uhd_flic: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
