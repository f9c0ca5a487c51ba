// Decoding speed of delta chunks by the kind of their packets, on pictures
// of 1920 x 1080 and 3840 x 2160 that the FLIC writer makes at start-up
// (nothing is stored): many short literal packets, many short run packets,
// and long packets, as DELTA_FLI and as DELTA_FLC. One iteration renders
// one frame, a delta chunk. The counters give the time a packet (s/packet,
// with an SI prefix: 3.2n is 3.2 ns), the chunk bytes read a second, and
// packets a frame; MemcpyFloor is a plain memcpy of one frame's pixels,
// the memory floor a decoder works against. The sample animations that
// play through delta chunks follow, when the samples folder is there.
//
//   decode_bench [--benchmark_filter=1920]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "flic/Check.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace {

using zoetra::flic::Image;

enum class Kind { ShortLiterals, ShortRuns, LongPackets };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::ShortLiterals: return "short_literals";
    case Kind::ShortRuns: return "short_runs";
    case Kind::LongPackets: return "long_packets";
  }
  return "";
}

// The picture every file starts from: no two neighbours alike, so that
// what changes decides the packets.
Image Base(int width, int height) {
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
Image Changed(const Image& base, Kind kind, bool words) {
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

struct DeltaFile {
  std::string name;
  int width = 0;
  int height = 0;
  std::string path;
  std::unique_ptr<testsupport::TempFile> file;  // for the generated ones
  double packetsPerFrame = 0;
  double chunkBytesPerFrame = 0;  // of the chunks that draw packets
};

// The packets and chunk bytes a RenderNextFrame meets on average: the
// frame records after frame 1, the ring frame included, which play goes
// round, as the checking pass counts the packets that draw.
void Census(const zoetra::flic::Bytes& bytes, DeltaFile& d) {
  const zoetra::flic::FlicReport report = zoetra::flic::CheckFlicFile(bytes.data(), bytes.size());
  const int frames = report.frames;
  std::int64_t packets = 0, chunkBytes = 0;
  for (std::size_t r = 1; r < report.records.size() && r <= static_cast<std::size_t>(frames); ++r) {
    for (const zoetra::flic::ChunkRecord& chunk : report.records[r].chunks) {
      if (chunk.packets > 0) chunkBytes += chunk.size;
      packets += chunk.packets;
    }
  }
  d.packetsPerFrame = frames > 0 ? static_cast<double>(packets) / frames : 0;
  d.chunkBytesPerFrame = frames > 0 ? static_cast<double>(chunkBytes) / frames : 0;
}

// Frame 1 the base picture, frame 2 the changed one, and the ring frame
// back: every frame that play renders is one delta of the same kind.
DeltaFile Make(int width, int height, Kind kind, bool flc) {
  const Image base = Base(width, height);
  const Image changed = Changed(base, kind, flc);
  zoetra::flic::FlicWriter writer(width, height, /*fliLayout=*/!flc);
  std::vector<zoetra::flic::Rgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
  writer.AddImageFrame(base, &palette);
  writer.AddImageFrame(changed);
  writer.AddRingFrame();
  const zoetra::flic::Bytes bytes = writer.Build();

  DeltaFile d;
  d.name = std::string(flc ? "DELTA_FLC/" : "DELTA_FLI/") + KindName(kind) + "/" +
           std::to_string(width) + "x" + std::to_string(height);
  d.width = width;
  d.height = height;
  d.file = std::make_unique<testsupport::TempFile>(bytes);
  d.path = d.file->path();
  Census(bytes, d);
  return d;
}

// The sample animations that play through delta chunks.
std::vector<DeltaFile> Samples() {
  std::vector<DeltaFile> samples;
  const std::string dir = testsupport::SamplesDir();
  if (dir.empty()) return samples;
  for (const char* name : {"generated/cellauto_1024x768.flc", "generated/life_800x600.flc",
                           "generated/smptebars_640x480.flc", "real/2422.flc", "real/a.fli"}) {
    DeltaFile d;
    d.name = std::string("sample/") + name;
    d.path = dir + "/" + name;
    const zoetra::flic::Bytes bytes = testsupport::ReadFileBytes(d.path);
    const zoetra::flic::FlicHeader header = zoetra::flic::ReadFlicHeader(bytes.data(), bytes.size());
    if (!zoetra::flic::FlicHeaderIsFlic(header)) continue;
    d.width = header.width;
    d.height = header.height;
    Census(bytes, d);
    samples.push_back(std::move(d));
  }
  return samples;
}

void Decode(benchmark::State& state, const DeltaFile& d) {
  TZoetra player(nullptr);
  player.FileName = d.path;
  player.Open();
  if (!player.GetOpened() || player.ErrorCode != 0) {
    state.SkipWithError("the file does not open cleanly");
    return;
  }
  for (auto _ : state) player.RenderNextFrame();
  if (player.ErrorCode != 0) state.SkipWithError("a frame did not decode cleanly");
  const double frames = static_cast<double>(state.iterations());
  state.counters["s/packet"] =
      benchmark::Counter(frames * d.packetsPerFrame,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["chunk_bytes/s"] =
      benchmark::Counter(frames * d.chunkBytesPerFrame, benchmark::Counter::kIsRate);
  state.counters["packets/frame"] = d.packetsPerFrame;
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

void Memcpy(benchmark::State& state, int width, int height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * height;
  const std::size_t rounded = (bytes + 4095) / 4096 * 4096;
  std::unique_ptr<std::uint8_t, FreeDeleter> from(
      static_cast<std::uint8_t*>(std::aligned_alloc(4096, rounded)));
  std::unique_ptr<std::uint8_t, FreeDeleter> to(
      static_cast<std::uint8_t*>(std::aligned_alloc(4096, rounded)));
  if (!from || !to) {
    state.SkipWithError("out of memory");
    return;
  }
  std::memset(from.get(), 1, rounded);
  std::memset(to.get(), 0, rounded);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  state.counters["bytes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(bytes),
                         benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static std::vector<DeltaFile> files;
  const int sizes[][2] = {{1920, 1080}, {3840, 2160}};
  for (const auto& size : sizes) {
    for (Kind kind : {Kind::ShortLiterals, Kind::ShortRuns, Kind::LongPackets})
      for (bool flc : {false, true}) files.push_back(Make(size[0], size[1], kind, flc));
    const int w = size[0], h = size[1];
    benchmark::RegisterBenchmark(("MemcpyFloor/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
                                 [w, h](benchmark::State& st) { Memcpy(st, w, h); })
        ->Unit(benchmark::kMicrosecond);
  }
  for (DeltaFile& d : Samples()) files.push_back(std::move(d));
  for (const DeltaFile& d : files) {
    benchmark::RegisterBenchmark(("Decode/" + d.name).c_str(),
                                 [&d](benchmark::State& st) { Decode(st, d); })
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
