// Writes the FLC file of the GIF export's hardest case: a picture of noise
// in 256 colours whose later frames each change a scattered fraction of
// the pixels (at random places, to random indexes). Fixed seed, so every
// run writes the same file.
//
//   scatter_flic OUT.flc [--size WxH] [--frames N] [--percent P]
//   (defaults: 1920x1080, 10 frames, 1 %)
#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "flic/Writer.h"

// The whole of text as a number.
template <typename Number>
bool Parse(const std::string& text, Number* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: scatter_flic OUT.flc [--size WxH] [--frames N] [--percent P]\n");
    return 2;
  }
  int width = 1920, height = 1080, frames = 10;
  double percent = 1.0;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    const std::size_t x = value.find('x');
    if (option == "--size" && x != std::string::npos && Parse(value.substr(0, x), &width) &&
        Parse(value.substr(x + 1), &height)) {
      continue;
    }
    if (option == "--frames" && Parse(value, &frames)) continue;
    if (option == "--percent" && Parse(value, &percent)) continue;
    std::fprintf(stderr, "scatter_flic: %s %s: not an option and its value\n", option.c_str(),
                 argv[i + 1]);
    return 2;
  }
  if (width < 1 || height < 1 || width > 4096 || height > 4096 || frames < 1 || frames > 4000 ||
      percent < 0 || percent > 100) {
    std::fprintf(stderr, "scatter_flic: size 1 to 4096 a side, 1 to 4000 frames, 0 to 100 %%\n");
    return 2;
  }
  std::mt19937 random(2422);
  std::vector<zoetra::flic::Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(random()),
                                            static_cast<std::uint8_t>(random())};
  }
  zoetra::flic::Image image(width, height);
  for (std::uint8_t& pixel : image.pixels) pixel = static_cast<std::uint8_t>(random());
  zoetra::flic::FlicWriter writer(width, height);
  writer.Speed(40).AddImageFrame(image, &palette);
  const auto changes = static_cast<std::size_t>(static_cast<double>(image.pixels.size()) * percent / 100);
  for (int frame = 1; frame < frames; ++frame) {
    for (std::size_t i = 0; i < changes; ++i) {
      image.pixels[random() % image.pixels.size()] = static_cast<std::uint8_t>(random());
    }
    writer.AddImageFrame(image);
  }
  writer.AddRingFrame();
  if (!writer.WriteTo(argv[1])) {
    std::fprintf(stderr, "scatter_flic: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
