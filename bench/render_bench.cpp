// Rendering throughput of the sample animations: RenderNextFrame alone,
// RenderNextFrame with Paint into a headless form window, and beside them
// a plain memcpy of one frame's bytes, the floor a decoder works against.
// One iteration is one frame; the animation runs round its ring for as many
// frames as the measurement needs.
//
//   render_bench [--benchmark_filter=life]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/controls.h"
#include "FlicWriter/FlicWriter.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  std::string name;
  std::string path;
  int width = 0;
  int height = 0;
};

// pixels/s is printed with an SI prefix: 45.3G/s is 45300 megapixels/s.
void Rates(benchmark::State& state, const Sample& s) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["pixels/s"] = benchmark::Counter(frames * s.width * s.height,
                                                  benchmark::Counter::kIsRate);
}

void Render(benchmark::State& state, const Sample& s, bool paint) {
  platform::TForm form(nullptr, s.width, s.height);
  TZoetra player(nullptr);
  player.SetParent(&form);
  if (paint) form.Show();
  player.FileName = s.path;
  player.Open();
  if (!player.GetOpened()) {
    state.SkipWithError(("does not open: " + s.path).c_str());
    return;
  }
  for (auto _ : state) {
    player.RenderNextFrame();
    if (paint) player.Paint();
  }
  Rates(state, s);
  player.Close();
}

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using PageBuffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

// Page-aligned, as a frame's buffers are: two heap blocks a few bytes
// apart modulo 4096 can make the string-instruction copy many times slower
// on some processors, which would flatter the decoder.
PageBuffer PageAligned(size_t bytes, std::uint8_t fill) {
  const size_t rounded = (bytes + 4095) / 4096 * 4096;
  PageBuffer buffer(static_cast<std::uint8_t*>(std::aligned_alloc(4096, rounded)));
  if (buffer) std::memset(buffer.get(), fill, rounded);
  return buffer;
}

void Memcpy(benchmark::State& state, const Sample& s) {
  const size_t bytes = static_cast<size_t>(s.width) * s.height;
  const PageBuffer from = PageAligned(bytes, 1);
  const PageBuffer to = PageAligned(bytes, 0);
  if (!from || !to) {
    state.SkipWithError("out of memory");
    return;
  }
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  Rates(state, s);
}

// Width and height from the header of the file.
bool ReadSize(Sample& s) {
  TZoetra player(nullptr);
  player.FileName = s.path;
  player.Open();
  s.width = player.GetFlicWidth();
  s.height = player.GetFlicHeight();
  return player.GetOpened() && s.width > 0 && s.height > 0;
}

std::vector<Sample> Samples(const std::string& dir) {
  std::vector<Sample> samples;
  std::error_code ec;
  for (const char* folder : {"generated", "real"}) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(dir + "/" + folder, ec)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".flc" || ext == ".fli") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
      Sample s{p.filename().string(), p.string()};
      if (ReadSize(s)) samples.push_back(s);
    }
  }
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string dir = testsupport::SamplesDir();
  const std::vector<Sample> samples = dir.empty() ? std::vector<Sample>{} : Samples(dir);
  if (samples.empty()) {
    std::fprintf(stderr, "render_bench: no sample animations (samples folder absent); nothing to measure\n");
    return 0;
  }
  for (const Sample& s : samples) {
    benchmark::RegisterBenchmark(("Render/" + s.name).c_str(),
                                 [s](benchmark::State& st) { Render(st, s, false); });
    benchmark::RegisterBenchmark(("RenderPaint/" + s.name).c_str(),
                                 [s](benchmark::State& st) { Render(st, s, true); });
    benchmark::RegisterBenchmark(("MemcpyFloor/" + s.name).c_str(),
                                 [s](benchmark::State& st) { Memcpy(st, s); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
