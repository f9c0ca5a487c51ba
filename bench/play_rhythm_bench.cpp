// The play rhythm: a 320 x 200 animation played through the control at a
// Speed of 10, 20 and 40 ms for a few hundred frames. Each Paint is stamped
// on the UI thread; the counters give the mean, best and worst period
// between frames against the asked delay, and the processor time the
// process spent during the play (cpu_per_wall: the share of one core).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/windows.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kFrames = 50;  // per loop

// A bar that moves down the picture over a fixed background, so every frame
// after the first is a small delta, as in most real animations.
zoetra::flic::Bytes MovingBar() {
  zoetra::flic::FlicWriter writer(kWidth, kHeight);
  std::vector<zoetra::flic::Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette[i] = {v, v, static_cast<std::uint8_t>(255 - i)};
  }
  for (int k = 0; k < kFrames; ++k) {
    zoetra::flic::Image image(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        image.at(x, y) = static_cast<std::uint8_t>((x ^ y) & 0x3F);
      }
    }
    const int top = k * (kHeight - 8) / kFrames;
    for (int y = top; y < top + 8; ++y) {
      for (int x = 0; x < kWidth; ++x) image.at(x, y) = 200;
    }
    writer.AddImageFrame(image, k == 0 ? &palette : nullptr);
  }
  writer.AddRingFrame();
  return writer.Build();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_PlayRhythm(benchmark::State& state) {
  const auto delay = static_cast<std::uint16_t>(state.range(0));
  const int loops = static_cast<int>(state.range(1));
  testsupport::TempFile file(MovingBar());
  const platform::HWND window = platform::CreateMessageWindow();

  std::vector<double> periods;  // ms between consecutive frames, all runs
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    TZoetra player(nullptr);
    player.SetCallbackWindow(window);
    player.FileName = file.path();
    player.Open();
    if (player.GetStatus() != ZoetraStatus::Loaded) {
      state.SkipWithError("the fixture does not open");
      break;
    }
    player.SetSpeed(delay);
    player.SetPlayLoops(loops);
    std::vector<Clock::time_point> stamps;
    stamps.reserve(static_cast<size_t>(loops) * kFrames);
    player.OnPaint = [&](platform::TObject*) { stamps.push_back(Clock::now()); };

    const double cpuStart = CpuSeconds();
    const Clock::time_point start = Clock::now();
    player.Play();
    platform::MSG msg{};
    bool stopped = false;
    while (!stopped && Clock::now() - start < std::chrono::seconds(120)) {
      stopped = platform::WaitMessageFor(&msg, window, player.StopMessage,
                                         player.StopMessage, 100);
    }
    const double elapsed =
        std::chrono::duration<double>(Clock::now() - start).count();
    cpu += CpuSeconds() - cpuStart;
    wall += elapsed;
    state.SetIterationTime(elapsed);
    if (!stopped) {
      player.Stop();
      state.SkipWithError("the play did not end");
      break;
    }
    for (size_t i = 1; i < stamps.size(); ++i) {
      periods.push_back(
          std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1])
              .count());
    }
  }
  platform::DestroyWindow(window);
  if (periods.empty()) return;

  double sum = 0;
  for (double p : periods) sum += p;
  state.counters["asked_ms"] = delay;
  state.counters["frames"] = static_cast<double>(periods.size() + 1);
  state.counters["mean_ms"] = sum / static_cast<double>(periods.size());
  state.counters["best_ms"] = *std::min_element(periods.begin(), periods.end());
  state.counters["worst_ms"] = *std::max_element(periods.begin(), periods.end());
  state.counters["cpu_s"] = cpu;
  state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0;
}

// Speed 0 (each frame as soon as the one before is done), 10, 20 and 40
// ms, 4 loops of 50 frames (200 frames) each.
BENCHMARK(BM_PlayRhythm)
    ->ArgNames({"speed", "loops"})
    ->Args({0, 4})
    ->Args({10, 4})
    ->Args({20, 4})
    ->Args({40, 4})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
