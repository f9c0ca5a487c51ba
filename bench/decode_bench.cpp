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
#include "bench/ShortPackets.h"
#include "tests/support/TestSupport.h"

namespace {

using zoetra::flic::Image;
using namespace shortpackets;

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
