// Rendering and painting throughput of the sample animations, into a
// headless form window:
//   Render          RenderNextFrame alone
//   RenderPaint     Step: the next frame, painted as play paints it (the
//                   rows it changed)
//   Paint           Paint alone, one to one: the whole picture
//   PaintStretched  Paint alone, stretched to twice the size each way
// and beside them the floors: MemcpyFloor, a plain memcpy of one frame's
// bytes (what a decoder works against), and TableFloor, a plain loop that
// turns the frame's 8-bit indexes into 32-bit pixels through a 256-entry
// table (what a one-to-one paint works against). One iteration is one
// frame; the animation runs round its ring for as many frames as the
// measurement needs.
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
#include "platform/application.h"
#include "platform/controls.h"
#include "flic/Writer.h"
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
  // The paint cycle catches up with Open's resizing, as a host's UI loop
  // would before the frames that follow.
  platform::Application->ProcessMessages();
  for (auto _ : state) {
    if (paint) {
      player.Step();
    } else {
      player.RenderNextFrame();
    }
  }
  Rates(state, s);
  player.Close();
}

// Paint of the frame on show, again and again: `scale` 1 one to one, 2 a
// stretch to twice the size each way.
void Paint(benchmark::State& state, const Sample& s, int scale) {
  platform::TForm form(nullptr, s.width * scale, s.height * scale);
  TZoetra player(nullptr);
  player.SetParent(&form);
  form.Show();
  if (scale != 1) {
    player.SetStretchable(true);
    player.SetBounds(0, 0, s.width * scale, s.height * scale);
  }
  player.FileName = s.path;
  player.Open();
  if (!player.GetOpened()) {
    state.SkipWithError(("does not open: " + s.path).c_str());
    return;
  }
  for (auto _ : state) player.Paint();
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

// The plain table loop, written so that the compiler knows that source,
// target and table do not overlap.
void IndexesToPixels(std::uint32_t* __restrict out, const std::uint8_t* __restrict in,
                     const std::uint32_t* __restrict table, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

// Over the sample's first frame, so that the table is read where the
// picture sends it (a constant index would flatter the loop).
void TableLoop(benchmark::State& state, const Sample& s) {
  TZoetra player(nullptr);
  player.FileName = s.path;
  player.Open();
  const TFlicSurface& surface = player.GetSurface();
  const size_t pixels = static_cast<size_t>(s.width) * s.height;
  const PageBuffer from = PageAligned(pixels, 0);
  const PageBuffer to = PageAligned(pixels * 4, 0);
  if (!from || !to || !surface.Pixels()) {
    state.SkipWithError("out of memory");
    return;
  }
  for (int y = 0; y < s.height; ++y) {
    std::memcpy(from.get() + static_cast<size_t>(y) * s.width,
                surface.Pixels() + static_cast<size_t>(y) * surface.Stride(),
                static_cast<size_t>(s.width));
  }
  std::uint32_t table[256];
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = i * 0x010101u;
  for (auto _ : state) {
    IndexesToPixels(reinterpret_cast<std::uint32_t*>(to.get()), from.get(), table, pixels);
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
    benchmark::RegisterBenchmark(("Paint/" + s.name).c_str(),
                                 [s](benchmark::State& st) { Paint(st, s, 1); });
    benchmark::RegisterBenchmark(("PaintStretched/" + s.name).c_str(),
                                 [s](benchmark::State& st) { Paint(st, s, 2); });
    benchmark::RegisterBenchmark(("MemcpyFloor/" + s.name).c_str(),
                                 [s](benchmark::State& st) { Memcpy(st, s); });
    benchmark::RegisterBenchmark(("TableFloor/" + s.name).c_str(),
                                 [s](benchmark::State& st) { TableLoop(st, s); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
