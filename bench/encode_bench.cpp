// The FLIC encoder's speed: frames of 1920 x 1080 with short changes
// scattered over them (a thousand stretches of 1 to 8 pixels a frame, on
// a picture of flat areas and noise), on 1 to 8 threads. Items are frames:
// items_per_second is the frames encoded a second.
//
//   build/bench/encode_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "flic/Encoder.h"

namespace {

namespace flic = zoetra::flic;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 32;  // a loop of frames, encoded over and over

// Discards what it is given, counting it.
struct CountingOutput : flic::Output {
  std::uint64_t bytes = 0;
  bool Write(const std::uint8_t*, std::size_t size) override {
    bytes += size;
    return true;
  }
  bool WriteAt(std::uint64_t, const std::uint8_t*, std::size_t) override { return true; }
};

std::vector<std::vector<std::uint8_t>> ScatteredChanges(int changes) {
  std::mt19937 random(1);
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(kWidth) * kHeight);
  for (std::size_t i = 0; i < picture.size();) {
    const std::size_t n = 1 + random() % 64;
    const auto v = static_cast<std::uint8_t>(random());
    const bool flat = random() % 3 != 0;
    for (std::size_t k = 0; k < n && i < picture.size(); ++k, ++i) {
      picture[i] = flat ? v : static_cast<std::uint8_t>(random());
    }
  }
  std::vector<std::vector<std::uint8_t>> frames;
  for (int f = 0; f < kFrames; ++f) {
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % (picture.size() - 8);
      const std::size_t n = 1 + random() % 8;
      for (std::size_t k = 0; k < n; ++k) picture[at + k] = static_cast<std::uint8_t>(random());
    }
    frames.push_back(picture);
  }
  return frames;
}

void ScatteredFrames(benchmark::State& state) {
  static const auto frames = ScatteredChanges(1000);
  std::array<std::uint8_t, 768> colours{};
  for (int i = 0; i < 768; ++i) colours[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const flic::Palette palette = flic::PaletteOf(colours.data());
  CountingOutput out;
  flic::EncoderOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.threads = static_cast<int>(state.range(0));
  flic::Encoder encoder(out, options);
  encoder.Add({frames[0].data(), 0, &palette});  // frame 1 (BYTE_RUN) is not timed
  const std::uint64_t firstBytes = out.bytes;
  std::size_t next = 1;
  for (auto _ : state) {
    encoder.Add({frames[next].data(), 0, &palette});
    next = next + 1 < frames.size() ? next + 1 : 0;
    if (encoder.Frames() == 0xFFFF) state.SkipWithError("65535 frames: run shorter");
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_frame"] =
      static_cast<double>(out.bytes - firstBytes) / static_cast<double>(state.iterations());
}
BENCHMARK(ScatteredFrames)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
