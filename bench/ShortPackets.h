// Pictures whose deltas are many short packets (or long ones), as the
// decoding benchmarks and the large generated file of bench/uhd-cost use.
#pragma once

#include <cstdint>

#include "flic/Picture.h"

namespace shortpackets {

using zoetra::flic::Image;

enum class Kind { ShortLiterals, ShortRuns, LongPackets };

inline const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::ShortLiterals: return "short_literals";
    case Kind::ShortRuns: return "short_runs";
    case Kind::LongPackets: return "long_packets";
  }
  return "";
}

// The picture every file starts from: no two neighbours alike, so that
// what changes decides the packets.
inline Image Base(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at(x, y) = static_cast<std::uint8_t>(x * 3 + y * 7);
  return image;
}

// A small fixed-seed generator: the same files on every run, with packet
// lengths and gaps that a branch predictor cannot learn.
struct TLcg {
  std::uint32_t state;
  int Next(int low, int high) {  // in [low, high]
    state = state * 1664525u + 1013904223u;
    return low + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
  }
};

// The picture after, line by line: stretches of changed pixels between
// unchanged gaps long enough that the writer skips them. A stretch of
// short literals holds 1 to 6 different pixels (DELTA_FLC: 1 to 3 words),
// half the time followed at once by a run of 3 or 4 (so that the writer
// ends the literal there) and another such literal, as changed stretches
// of real files come cut into packets that follow each other without a
// gap; a stretch of short runs holds 2 to 6 alike pixels (2 to 4 words of
// two values), half the time followed at once by a literal of 1 to 3 and
// another run. Long packets: the whole line in stretches of 40 to 127
// different, then alike, pixels. A DELTA_FLI line keeps to 240 packets
// (its count is one byte).
inline Image Changed(const Image& base, Kind kind, bool words) {
  Image image = base;
  const int unit = words ? 2 : 1;
  const int widest = base.width > 2000 ? 2 : 1;  // gaps scale with the width
  for (int y = 0; y < image.height; ++y) {
    TLcg random{static_cast<std::uint32_t>(y) * 2654435761u + 1};
    int x = 0;
    int packets = 0;
    // n pixels from x: alike (in pairs of two values for words) or all
    // different from the picture before and from each other.
    const auto put = [&](bool run, int n) {
      const std::uint8_t first = static_cast<std::uint8_t>(random.Next(0, 255));
      const std::uint8_t second = static_cast<std::uint8_t>(first + (words ? 1 : 0));
      for (int i = 0; i < n && x < image.width; ++i, ++x)
        image.at(x, y) = run ? (i % 2 == 0 ? first : second)
                             : static_cast<std::uint8_t>(base.at(x, y) + 1 + i);
      ++packets;
    };
    while (x < image.width && (words || packets < 240 - 3)) {
      if (kind == Kind::LongPackets) {
        put(packets % 2 == 1, random.Next(40, 127));
        continue;
      }
      const bool runs = kind == Kind::ShortRuns;
      const auto stretch = [&](bool run) {
        put(run, run ? unit * random.Next(2, words ? 4 : 6) : unit * random.Next(1, words ? 3 : 6));
      };
      stretch(runs);
      if (random.Next(0, 1) == 1) {
        put(!runs, unit * (runs ? random.Next(1, 3) : random.Next(3, 4)));
        stretch(runs);
      }
      x += unit * widest * random.Next(2, words ? 4 : 9);
    }
  }
  return image;
}

}  // namespace shortpackets
