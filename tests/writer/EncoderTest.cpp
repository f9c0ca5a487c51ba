// The encoder (FlicWriter/Encoder.h): what it writes decodes, in the
// control and in the strict reference decoder, to the frames and colours
// given, ring frame included; each chunk is chosen where it is the
// smallest; a line's packets are as few bytes as an exhaustive search
// finds, within each chunk's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "flic/Encoder.h"
#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "tests/support/TestSupport.h"
#include "tests/writer/ReferenceDecoder.h"

namespace flic = zoetra::flic;
using testsupport::Bytes;
using testsupport::TempFile;

namespace {

// A palette as its 768 bytes R, G, B, which the tests change byte by byte.
using ColourBytes = std::array<std::uint8_t, 768>;

struct Movie {
  int width = 0;
  int height = 0;
  std::vector<Bytes> pictures;        // width x height indexes each
  std::vector<ColourBytes> colours;  // one a picture
};

ColourBytes Colours(int seed) {
  ColourBytes p{};
  for (int i = 0; i < 768; ++i) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 37 + seed * 11) & 0xFC);
  return p;
}

Bytes Noise(int width, int height, std::uint32_t seed, int values = 256) {
  std::mt19937 random(seed);
  Bytes b(static_cast<std::size_t>(width) * height);
  for (auto& v : b) v = static_cast<std::uint8_t>(random() % static_cast<unsigned>(values));
  return b;
}

struct Encoded {
  Bytes bytes;
  std::vector<flic::RecordInfo> records;  // one an Add, then the ring frame's
};

Encoded Encode(const Movie& movie, flic::EncoderOptions options = {}) {
  options.width = movie.width;
  options.height = movie.height;
  flic::MemoryOutput out;
  flic::Encoder encoder(out, options);
  Encoded encoded;
  for (std::size_t i = 0; i < movie.pictures.size(); ++i) {
    const flic::Palette colours = flic::PaletteOf(movie.colours[i].data());
    encoder.Add({movie.pictures[i].data(), 0, &colours});
    encoded.records.push_back(encoder.LastRecord());
  }
  encoder.Finish();
  encoded.records.push_back(encoder.LastRecord());
  encoded.bytes = out.bytes;
  return encoded;
}

// The control's pictures and colours after Open and each Step, frames + 1
// of them (the last after the ring frame).
void ExpectControlShows(const Bytes& file, const Movie& movie) {
  const TempFile temp(file);
  TZoetra player(nullptr);
  player.FileName = temp.path();
  player.Open();
  ASSERT_EQ(player.GetStatus(), ZoetraStatus::Loaded);
  ASSERT_EQ(player.ErrorCode, 0);
  ASSERT_EQ(player.GetFlicFrames(), static_cast<int>(movie.pictures.size()));
  for (std::size_t i = 0; i <= movie.pictures.size(); ++i) {
    if (i > 0) player.Step();
    const std::size_t shown = i % movie.pictures.size();
    ASSERT_EQ(zoetra::tools::IndexPlane(player), movie.pictures[shown]) << "frame " << i + 1;
    const std::vector<std::uint8_t> colours = zoetra::tools::PaletteBytes(player);
    ASSERT_TRUE(std::equal(colours.begin(), colours.end(), movie.colours[shown].begin()))
        << "colours of frame " << i + 1;
    ASSERT_EQ(player.ErrorCode, 0) << "frame " << i + 1;
  }
}

// The reference decoder's, record by record (the ring frame's last).
void ExpectReferenceShows(const Bytes& file, const Movie& movie) {
  refdec::Movie decoded;
  try {
    decoded = refdec::Decode(file);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  const std::size_t frames = movie.pictures.size();
  ASSERT_EQ(decoded.images.size(), frames == 1 ? 1 : frames + 1);
  for (std::size_t i = 0; i < decoded.images.size(); ++i) {
    const std::size_t shown = i % frames;
    ASSERT_EQ(decoded.images[i].pixels, movie.pictures[shown]) << "record " << i + 1;
    for (int e = 0; e < 256; ++e) {
      const refdec::Rgb c = decoded.palettes[i][static_cast<std::size_t>(e)];
      const std::uint8_t* want = movie.colours[shown].data() + 3 * e;
      ASSERT_TRUE(c.r == want[0] && c.g == want[1] && c.b == want[2]) << "record " << i + 1 << " colour " << e;
    }
  }
}

void ExpectRoundTrip(const Movie& movie, const flic::EncoderOptions& options = {}) {
  const Encoded encoded = Encode(movie, options);
  ExpectReferenceShows(encoded.bytes, movie);
  ExpectControlShows(encoded.bytes, movie);
}

Movie Frames(int width, int height, std::vector<Bytes> pictures) {
  Movie movie{width, height, std::move(pictures), {}};
  movie.colours.assign(movie.pictures.size(), Colours(1));
  return movie;
}

// --- an exhaustive search, written apart from the encoder's ----------------

constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max() / 4;

// The fewest bytes of a delta line: packets of (skip <= 255, count) over
// units of `unit` pixels (literals of up to 127 units, runs of up to 128,
// packets of count 0 that only skip), ending where only unchanged pixels
// are left, or (lastPixel) one pixel before the end, for 2 more bytes.
std::int64_t FewestDeltaBytes(const Bytes& p, const Bytes& c, int unit, bool lastPixel) {
  const int w = static_cast<int>(c.size());
  const auto at = [](int x) { return static_cast<std::size_t>(x); };
  std::vector<std::int64_t> a(at(w) + 1, kNone), b(a);
  a[0] = 0;
  for (int z = 0; z <= w; ++z) {
    // Bodies ending at z, from headers at y: literals of units, or runs of
    // one unit repeated (c[x] == c[x - unit] all along).
    bool repeats = true;
    for (int y = z - unit; y >= 0 && z - y <= 128 * unit; y -= unit) {
      for (int x = y + unit; x < y + 2 * unit && x < z; ++x) repeats = repeats && c[at(x)] == c[at(x - unit)];
      if (b[at(y)] == kNone) continue;
      if ((z - y) / unit <= 127) a[at(z)] = std::min(a[at(z)], b[at(y)] + (z - y));
      if (repeats) a[at(z)] = std::min(a[at(z)], b[at(y)] + unit);
    }
    // Headers (and packets that only skip) at z, from states x over
    // unchanged pixels x..z.
    for (int x = z; x >= std::max(0, z - 255); --x) {
      if (x < z && p[at(x)] != c[at(x)]) break;
      if (a[at(x)] == kNone) continue;
      b[at(z)] = std::min(b[at(z)], a[at(x)] + 2);
      if (x < z) a[at(z)] = std::min(a[at(z)], a[at(x)] + 2);
    }
  }
  std::int64_t best = kNone;
  for (int x = w; x >= 0; --x) {
    best = std::min(best, a[at(x)]);
    if (x > 0 && p[at(x - 1)] != c[at(x - 1)]) break;
  }
  if (lastPixel && w > 0) {
    for (int x = w - 1; x >= 0; --x) {
      best = std::min(best, a[at(x)] + 2);
      if (x > 0 && p[at(x - 1)] != c[at(x - 1)]) break;
    }
  }
  return best;
}

// The same for DELTA_FLI within a limit of packets: the states counted by
// the packets used.
std::int64_t FewestFliBytesWithin(const Bytes& p, const Bytes& c, int limit) {
  const int w = static_cast<int>(c.size());
  const auto at = [](int x) { return static_cast<std::size_t>(x); };
  std::vector<std::vector<std::int64_t>> a(at(limit) + 1, std::vector<std::int64_t>(at(w) + 1, kNone)), b(a);
  a[0][0] = 0;
  for (int z = 0; z <= w; ++z) {
    for (int k = 1; k <= limit; ++k) {
      bool repeats = true;
      for (int y = z - 1; y >= 0 && z - y <= 128; --y) {
        if (y + 1 < z) repeats = repeats && c[at(y + 1)] == c[at(y)];
        if (b[at(k)][at(y)] == kNone) continue;
        if (z - y <= 127) a[at(k)][at(z)] = std::min(a[at(k)][at(z)], b[at(k)][at(y)] + (z - y));
        if (repeats) a[at(k)][at(z)] = std::min(a[at(k)][at(z)], b[at(k)][at(y)] + 1);
      }
    }
    for (int k = 0; k < limit; ++k) {
      for (int x = z; x >= std::max(0, z - 255); --x) {
        if (x < z && p[at(x)] != c[at(x)]) break;
        if (a[at(k)][at(x)] == kNone) continue;
        b[at(k + 1)][at(z)] = std::min(b[at(k + 1)][at(z)], a[at(k)][at(x)] + 2);
        if (x < z) a[at(k + 1)][at(z)] = std::min(a[at(k + 1)][at(z)], a[at(k)][at(x)] + 2);
      }
    }
  }
  std::int64_t best = kNone;
  for (int k = 0; k <= limit; ++k) {
    for (int x = w; x >= 0; --x) {
      best = std::min(best, a[at(k)][at(x)]);
      if (x > 0 && p[at(x - 1)] != c[at(x - 1)]) break;
    }
  }
  return best;
}

std::int64_t FewestByteRunBytes(const Bytes& c) {
  const int w = static_cast<int>(c.size());
  std::vector<std::int64_t> cost(static_cast<std::size_t>(w) + 1, kNone);
  cost[0] = 0;
  for (int i = 1; i <= w; ++i) {
    for (int n = 1; n <= std::min(i, 128); ++n) {
      cost[static_cast<std::size_t>(i)] = std::min(cost[static_cast<std::size_t>(i)], cost[static_cast<std::size_t>(i - n)] + 1 + n);
    }
    for (int n = 1; n <= std::min(i, 127); ++n) {
      if (c[static_cast<std::size_t>(i - n)] != c[static_cast<std::size_t>(i - 1)]) break;
      cost[static_cast<std::size_t>(i)] = std::min(cost[static_cast<std::size_t>(i)], cost[static_cast<std::size_t>(i - n)] + 2);
    }
  }
  return cost[static_cast<std::size_t>(w)];
}

// A line's packets applied to before, as the chunk grammars read them; the
// packet count of DELTA_FLI and DELTA_FLC comes back in *packets. Throws on
// any packet that leaves the line or any byte left over.
Bytes ApplyDeltaLine(const Bytes& before, const Bytes& code, int unit, int* packets) {
  Bytes line = before;
  const int w = static_cast<int>(line.size());
  std::size_t at = 0;
  const auto next = [&]() -> std::uint8_t {
    if (at >= code.size()) throw std::runtime_error("line code ends early");
    return code[at++];
  };
  int last = -1;
  if (unit == 1) {
    *packets = next();
  } else {
    for (;;) {
      const int low = next();
      const int word = low | next() << 8;
      if ((word & 0xC000) == 0x8000) {
        last = word & 0xFF;
        continue;
      }
      if (word & 0x8000) throw std::runtime_error("line skip inside a line's code");
      *packets = word;
      break;
    }
  }
  int x = 0;
  for (int k = 0; k < *packets; ++k) {
    x += next();
    const int count = static_cast<std::int8_t>(next());
    const int n = unit * std::abs(count);
    if (x + n > w) throw std::runtime_error("packet past the line");
    if (count > 0) {
      for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(x + i)] = next();
    } else if (count < 0) {
      std::uint8_t v[2] = {next(), 0};
      if (unit == 2) v[1] = next();
      for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(x + i)] = v[i % unit];
    }
    x += n;
  }
  if (at != code.size()) throw std::runtime_error("bytes left after the line's packets");
  if (last >= 0) {
    if (w % 2 == 0) throw std::runtime_error("last-pixel opcode in an even line");
    line[static_cast<std::size_t>(w - 1)] = static_cast<std::uint8_t>(last);
  }
  return line;
}

Bytes ApplyByteRunLine(const Bytes& code, int width) {
  Bytes line;
  std::size_t at = 1;
  while (static_cast<int>(line.size()) < width) {
    if (at >= code.size()) throw std::runtime_error("BYTE_RUN line ends early");
    const int count = static_cast<std::int8_t>(code[at++]);
    if (count == 0) throw std::runtime_error("BYTE_RUN count 0");
    if (count > 0) {
      if (at >= code.size()) throw std::runtime_error("BYTE_RUN line ends early");
      line.insert(line.end(), static_cast<std::size_t>(count), code[at++]);
    } else {
      if (at - count > code.size()) throw std::runtime_error("BYTE_RUN line ends early");
      line.insert(line.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                  code.begin() + static_cast<std::ptrdiff_t>(at - count));
      at -= count;
    }
    if (static_cast<int>(line.size()) > width) throw std::runtime_error("BYTE_RUN packet past the line");
  }
  if (at != code.size()) throw std::runtime_error("bytes left after the BYTE_RUN line");
  return line;
}

// Lines of every kind the search meets: runs that start on changed and
// unchanged pixels, pair patterns, long unchanged stretches (cut before the
// search), changes at either end.
struct LineCase {
  const char* name;
  std::function<void(Bytes& before, Bytes& after, std::mt19937& random)> make;
  int width;
};

const LineCase kLineCases[] = {
    {"one pixel", [](Bytes&, Bytes& a, std::mt19937&) { a[0] ^= 1; }, 1},
    {"last pixel of an odd line", [](Bytes&, Bytes& a, std::mt19937&) { a[32] ^= 9; }, 33},
    {"first and last", [](Bytes&, Bytes& a, std::mt19937&) { a[0] ^= 1; a[40] ^= 2; }, 41},
    {"scattered", [](Bytes&, Bytes& a, std::mt19937& r) { for (int i = 0; i < 30; ++i) a[r() % a.size()] ^= 1 + r() % 200; }, 301},
    {"a run over unchanged pixels",
     [](Bytes& b, Bytes& a, std::mt19937&) { std::fill(b.begin() + 10, b.begin() + 200, 7); std::fill(a.begin() + 5, a.begin() + 250, 7); }, 260},
    {"pairs", [](Bytes&, Bytes& a, std::mt19937&) { for (int i = 3; i < 290; ++i) a[static_cast<std::size_t>(i)] = i % 2 ? 4 : 9; }, 299},
    {"all new, few values", [](Bytes&, Bytes& a, std::mt19937& r) { for (auto& v : a) v = static_cast<std::uint8_t>(200 + r() % 3); }, 400},
    {"long stretches between",
     [](Bytes&, Bytes& a, std::mt19937&) { a[3] ^= 1; a[1500] ^= 1; a[1501] ^= 5; a[2900] ^= 1; a[3999] ^= 3; }, 4000},
    {"a long stretch first", [](Bytes&, Bytes& a, std::mt19937&) { a[2047] ^= 1; }, 2049},
    {"runs along a long stretch",
     [](Bytes& b, Bytes& a, std::mt19937&) { std::fill(b.begin(), b.end(), 3); a = b; std::fill(a.begin() + 600, a.begin() + 700, 4); a[2500] = 1; }, 3001},
};

Bytes LineOf(int width, std::mt19937& random) {
  Bytes line(static_cast<std::size_t>(width));
  for (int x = 0; x < width;) {
    const int n = 1 + static_cast<int>(random() % 12);
    const std::uint8_t v = static_cast<std::uint8_t>(random() % 5);
    for (int i = 0; i < n && x < width; ++i, ++x) line[static_cast<std::size_t>(x)] = (random() % 4) ? v : static_cast<std::uint8_t>(random());
  }
  return line;
}

TEST(Encoder, DeltaLinesAreTheFewestBytesAnExhaustiveSearchFinds) {
  for (const LineCase& c : kLineCases) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      Bytes before = LineOf(c.width, random);
      Bytes after = before;
      c.make(before, after, random);
      if (before == after) after[0] ^= 1;
      const bool odd = c.width % 2 != 0;

      Bytes fli;
      ASSERT_TRUE(flic::DeltaFliLine(before.data(), after.data(), c.width, &fli));
      int packets = 0;
      EXPECT_EQ(ApplyDeltaLine(before, fli, 1, &packets), after);
      EXPECT_EQ(static_cast<std::int64_t>(fli.size()), 1 + FewestDeltaBytes(before, after, 1, false));

      for (const bool opcode : {true, false}) {
        Bytes flc;
        const bool coded = flic::DeltaFlcLine(before.data(), after.data(), c.width, opcode, &flc);
        if (c.width == 1 && !opcode) {
          EXPECT_FALSE(coded) << "a packet of pairs cannot draw a line of 1 pixel";
          continue;
        }
        ASSERT_TRUE(coded);
        EXPECT_EQ(ApplyDeltaLine(before, flc, 2, &packets), after) << "opcode " << opcode;
        EXPECT_EQ(static_cast<std::int64_t>(flc.size()),
                  2 + FewestDeltaBytes(before, after, 2, opcode && odd)) << "opcode " << opcode;
      }

      Bytes run;
      flic::ByteRunLine(after.data(), c.width, &run);
      EXPECT_EQ(ApplyByteRunLine(run, c.width), after);
      EXPECT_EQ(static_cast<std::int64_t>(run.size()), 1 + FewestByteRunBytes(after));
    }
  }
}

// A wide line changed in one pixel in six needs about 333 packets; a
// DELTA_FLI line holds 255, so the line takes longer packets: on these
// lines as few bytes as the exhaustive search within 255 packets finds
// (the encoder's merges are not proven the fewest on every line).
TEST(Encoder, DeltaFliLineKeepsTo255Packets) {
  for (const int step : {4, 6}) {
    SCOPED_TRACE("a change every " + std::to_string(step) + " pixels");
    const int width = 2000;
    std::mt19937 random(7);
    Bytes before = LineOf(width, random);
    Bytes after = before;
    for (int x = 0; x < width; x += step) after[static_cast<std::size_t>(x)] ^= 0x55;
    Bytes fli;
    ASSERT_TRUE(flic::DeltaFliLine(before.data(), after.data(), width, &fli));
    int packets = 0;
    EXPECT_EQ(ApplyDeltaLine(before, fli, 1, &packets), after);
    EXPECT_LE(packets, 255);
    EXPECT_GT(packets, 200);  // still split, not one literal
    EXPECT_GT(static_cast<std::int64_t>(fli.size()), 1 + FewestDeltaBytes(before, after, 1, false));
    EXPECT_EQ(static_cast<std::int64_t>(fli.size()), 1 + FewestFliBytesWithin(before, after, 255));
  }

  // A line no 255 packets can cover: the packets reach 127 pixels at most,
  // so 65535 changed pixels need 517.
  const int widest = 65535;
  Bytes b2(widest, 0), a2(widest);
  for (int x = 0; x < widest; ++x) a2[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(1 + x % 250);
  Bytes fli;
  EXPECT_FALSE(flic::DeltaFliLine(b2.data(), a2.data(), widest, &fli));
}

// Each pixel chunk where it is the smallest, decoded by both decoders.
TEST(Encoder, EachChunkWhereItIsTheSmallest) {
  const int w = 320, h = 200;
  Bytes flat(w * h, 5);
  Bytes bars(w * h);
  for (int i = 0; i < w * h; ++i) bars[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % w / 40);
  const Bytes noise = Noise(w, h, 3);
  Bytes small = noise;  // three pixels of one value in one line: DELTA_FLI
  std::fill_n(small.begin() + 50 * w + 10, 3, 1);
  Bytes apart = small;  // the top and bottom lines, the rest alike: DELTA_FLC
  apart[0] ^= 1;
  apart[1] ^= 1;
  apart[static_cast<std::size_t>(w * h - 1)] ^= 1;
  apart[static_cast<std::size_t>(w * h - 2)] ^= 1;
  const Bytes black(w * h, 0);

  using P = flic::PixelChunk;
  const Movie movie = Frames(w, h, {black, flat, bars, noise, noise, small, apart, black, noise});
  const std::vector<P> expected = {P::Black,    P::ByteRun,  P::ByteRun, P::FliCopy, P::None,
                                   P::DeltaFli, P::DeltaFlc, P::Black,   P::FliCopy};
  const Encoded encoded = Encode(movie);
  ASSERT_EQ(encoded.records.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(encoded.records[i].pixels, expected[i]) << "frame " << i + 1;
  }
  EXPECT_EQ(encoded.records[4].bytes, 16u);  // nothing changed: an empty record
  EXPECT_EQ(encoded.records.back().pixels, P::Black);  // the ring frame: back to black
  ExpectReferenceShows(encoded.bytes, movie);
  ExpectControlShows(encoded.bytes, movie);
}

// FLI_COPY is left out where lines are not a multiple of 4 wide (readers
// pad them differently); the FLI layout has no DELTA_FLC.
TEST(Encoder, ChunksLeftOutOfLayoutsThatDisagree) {
  const Movie narrow = Frames(322, 10, {Noise(322, 10, 1), Noise(322, 10, 2)});
  for (const flic::RecordInfo& r : Encode(narrow).records) EXPECT_NE(r.pixels, flic::PixelChunk::FliCopy);
  ExpectRoundTrip(narrow);

  Bytes a = Noise(64, 64, 5), b = a;
  b[0] ^= 1;
  b[1] ^= 1;
  b[64 * 64 - 1] ^= 1;
  b[64 * 64 - 2] ^= 1;
  Movie fli = Frames(64, 64, {a, b});
  flic::EncoderOptions options;
  options.fli = true;
  const Encoded encoded = Encode(fli, options);
  EXPECT_EQ(encoded.records[1].pixels, flic::PixelChunk::DeltaFli);
  ExpectRoundTrip(fli, options);
}

// Frames 2000 x 200 with one pixel in six changed, in both layouts: the
// DELTA_FLI lines keep to 255 packets.
TEST(Encoder, WideFramesOfScatteredChanges) {
  const int w = 2000, h = 200;
  std::vector<Bytes> pictures{Noise(w, h, 11, 16)};
  for (int f = 1; f < 3; ++f) {
    Bytes next = pictures.back();
    for (int i = f; i < w * h; i += 6) next[static_cast<std::size_t>(i)] ^= 0x21;
    pictures.push_back(next);
  }
  const Movie movie = Frames(w, h, pictures);
  flic::EncoderOptions fli;
  fli.fli = true;
  const Encoded encoded = Encode(movie, fli);
  EXPECT_EQ(encoded.records[1].pixels, flic::PixelChunk::DeltaFli);
  ExpectRoundTrip(movie, fli);
  flic::EncoderOptions threaded;
  threaded.threads = 4;
  ExpectRoundTrip(movie, threaded);
}

TEST(Encoder, OddWidthsInDeltaFlc) {
  for (const int w : {1, 3, 33, 321}) {
    for (const bool opcode : {true, false}) {
      SCOPED_TRACE("width " + std::to_string(w) + (opcode ? ", opcode" : ", no opcode"));
      const int h = 80;
      std::vector<Bytes> pictures{Noise(w, h, 2, 3)};
      for (int f = 0; f < 4; ++f) {
        Bytes next = pictures.back();
        // The last pixel of lines far apart (where DELTA_FLC's line skips
        // win), and (in later frames) a pixel before it: lines the opcode
        // ends, lines a pair packet ends.
        for (int y = f; y < h; y += 20) {
          next[static_cast<std::size_t>(y * w + w - 1)] ^= static_cast<std::uint8_t>(f + 1);
          if (f > 1 && w > 2) next[static_cast<std::size_t>(y * w + w - 3)] ^= 1;
        }
        pictures.push_back(next);
      }
      flic::EncoderOptions options;
      options.lastPixelOpcode = opcode;
      const Movie movie = Frames(w, h, pictures);
      const Encoded encoded = Encode(movie, options);
      // A picture 1 pixel wide takes DELTA_FLC only with the opcode.
      EXPECT_EQ(std::any_of(encoded.records.begin(), encoded.records.end(),
                            [](const flic::RecordInfo& r) { return r.pixels == flic::PixelChunk::DeltaFlc; }),
                opcode || w > 1);
      ExpectRoundTrip(movie, options);
    }
  }
}

// Palettes: frame 1 whole, later frames only the entries that changed (two
// entries apart: two packets; two together: one), the ring frame back to
// frame 1's; an FLI palette takes only 6-bit colours.
TEST(Encoder, PaletteChangesCarryOnlyTheirEntries) {
  const Bytes picture = Noise(16, 16, 4);
  Movie movie = Frames(16, 16, {picture, picture, picture, picture});
  movie.colours[1][3 * 5] ^= 0x40;
  movie.colours[1][3 * 200 + 2] ^= 0x80;
  movie.colours[2] = movie.colours[1];
  movie.colours[3] = movie.colours[1];
  movie.colours[3][3 * 7] ^= 0x10;
  movie.colours[3][3 * 8 + 1] ^= 0x10;
  for (const bool fli : {false, true}) {
    flic::EncoderOptions options;
    options.fli = fli;
    const Encoded encoded = Encode(movie, options);
    EXPECT_EQ(encoded.records[0].paletteEntries, 256);
    EXPECT_EQ(encoded.records[1].paletteEntries, 2);
    EXPECT_EQ(encoded.records[1].pixels, flic::PixelChunk::None);
    // 16 + 6 + 2 + two packets of 2 + 3 bytes: 34, padded to 34.
    EXPECT_EQ(encoded.records[1].bytes, 34u);
    EXPECT_EQ(encoded.records[2].bytes, 16u);
    EXPECT_EQ(encoded.records[3].paletteEntries, 2);
    EXPECT_EQ(encoded.records[3].bytes, 16u + 6 + 2 + 2 + 6);  // one packet
    EXPECT_EQ(encoded.records[4].paletteEntries, 4);            // the ring frame
    ExpectRoundTrip(movie, options);
  }

  ColourBytes eightBitBytes = Colours(2);
  eightBitBytes[100] = 0x81;
  const flic::Palette eightBit = flic::PaletteOf(eightBitBytes.data());
  int entry = -1;
  EXPECT_FALSE(flic::Encoder::RepresentableInFli(eightBit, &entry));
  EXPECT_EQ(entry, 33);
  flic::MemoryOutput out;
  flic::EncoderOptions options{16, 16};
  options.fli = true;
  flic::Encoder encoder(out, options);
  EXPECT_THROW(encoder.Add({picture.data(), 0, &eightBit}), flic::EncodeError);
}

// The header as readers find it, a delay of several steps as empty frames,
// a stride wider than the picture, the postage stamp walked over.
TEST(Encoder, HeaderDelaysStrideAndStamp) {
  const int w = 24, h = 10, stride = 40;
  Bytes padded(static_cast<std::size_t>(stride) * h, 0xEE);
  Bytes a = Noise(w, h, 8), b = Noise(w, h, 9);
  for (int y = 0; y < h; ++y) std::copy_n(a.begin() + y * w, w, padded.begin() + y * stride);
  const flic::Palette colours = flic::PaletteOf(Colours(3).data());
  for (const bool fli : {false, true}) {
    flic::MemoryOutput out;
    flic::EncoderOptions options{w, h};
    options.fli = fli;
    options.speed = fli ? 7 : 50;
    options.postageStamp = !fli;
    flic::Encoder encoder(out, options);
    encoder.Add({padded.data(), stride, &colours, options.speed * 3});
    encoder.Add({b.data(), 0, &colours});
    EXPECT_THROW(encoder.Add({b.data(), 0, &colours, options.speed + 1}), flic::EncodeError);
    encoder.Finish();
    const Bytes& file = out.bytes;
    EXPECT_EQ(testsupport::Peek32(file, 0), static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(testsupport::Peek16(file, 4), fli ? zoetra::flic::FliMagic : zoetra::flic::FlcMagic);
    EXPECT_EQ(testsupport::Peek16(file, 6), 4u);  // frame 1 shown for 3 steps, then frame 2
    EXPECT_EQ(testsupport::Peek32(file, 16), static_cast<std::int32_t>(options.speed));
    const refdec::Movie decoded = refdec::Decode(file);
    ASSERT_EQ(decoded.frames.size(), 5u);
    EXPECT_EQ(testsupport::Peek32(file, 80), fli ? 0 : 128);
    EXPECT_EQ(testsupport::Peek32(file, 84), fli ? 0 : static_cast<std::int32_t>(decoded.frames[1].offset));
    EXPECT_EQ(decoded.frames[0].chunks.front().type, fli ? zoetra::flic::FlicChunk::Color64 : zoetra::flic::FlicChunk::PStamp);
    EXPECT_EQ(decoded.frames[1].size, 16u);
    EXPECT_EQ(decoded.frames[2].size, 16u);
    EXPECT_EQ(decoded.images[2].pixels, a);
    EXPECT_EQ(decoded.images[3].pixels, b);
    EXPECT_EQ(decoded.images[4].pixels, a);
    Movie movie = Frames(w, h, {a, a, a, b});
    movie.colours.assign(4, Colours(3));
    ExpectControlShows(file, movie);
  }
}

// One frame: no ring frame, the second frame's offset the first's.
TEST(Encoder, OneFrameHasNoRingFrame) {
  const Movie movie = Frames(8, 8, {Noise(8, 8, 1)});
  const Encoded encoded = Encode(movie);
  EXPECT_EQ(testsupport::Peek32(encoded.bytes, 84), 128);
  EXPECT_EQ(refdec::Decode(encoded.bytes).frames.size(), 1u);
  ExpectControlShows(encoded.bytes, movie);
}

// The same bytes on any number of threads.
TEST(Encoder, ThreadsChangeNoByte) {
  const int w = 300, h = 120;
  std::vector<Bytes> pictures{Noise(w, h, 1, 4)};
  std::mt19937 random(5);
  for (int f = 0; f < 6; ++f) {
    Bytes next = pictures.back();
    for (int i = 0; i < 500; ++i) next[random() % next.size()] = static_cast<std::uint8_t>(random() % 4);
    pictures.push_back(next);
  }
  const Movie movie = Frames(w, h, pictures);
  const Encoded one = Encode(movie);
  for (const int threads : {2, 5}) {
    flic::EncoderOptions options;
    options.threads = threads;
    EXPECT_EQ(Encode(movie, options).bytes, one.bytes) << threads << " threads";
  }
}

// What the encoder cannot do is an EncodeError, never a file that lies.
TEST(Encoder, RefusalsAndFailedOutput) {
  flic::MemoryOutput out;
  EXPECT_THROW(flic::Encoder(out, {0, 10}), flic::EncodeError);
  EXPECT_THROW(flic::Encoder(out, {10, 70000}), flic::EncodeError);
  flic::Encoder empty(out, {4, 4});
  EXPECT_THROW(empty.Finish(), flic::EncodeError);

  struct FailingOutput : flic::Output {
    int writesLeft = 2;
    bool Write(const std::uint8_t*, std::size_t) override { return writesLeft-- > 0; }
    bool WriteAt(std::uint64_t, const std::uint8_t*, std::size_t) override { return false; }
  } failing;
  const Bytes picture(16, 1);
  const flic::Palette colours = flic::PaletteOf(Colours(1).data());
  flic::Encoder encoder(failing, {4, 4});
  encoder.Add({picture.data(), 0, &colours});
  EXPECT_THROW(encoder.Add({picture.data(), 0, &colours}), flic::EncodeError);

  flic::Encoder many(out, {1, 1});
  EXPECT_THROW(many.Add({picture.data(), 0, &colours, 70 * 65536}), flic::EncodeError);
}

}  // namespace
