/*
 * Supplies test inputs: the sample folder, whole files as bytes, little-endian values read or
 * patched in place, a computed picture and a list of frame records. SamplesDir and MissingSamples
 * both ask SamplesFolder, so the message names the very folder that was tried. The 32-bit
 * accessors are built from the 16-bit ones, and WalkRecords reads through both, so an offset past
 * the end throws std::out_of_range from at().
 */
#include "tests/support/FileFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

std::string SamplesFolder() {
  const char* env = std::getenv("ZOETRA_SAMPLES");
  return env && *env ? env : ZOETRA_SAMPLES_DIR;
}

}  // namespace

std::string SamplesDir() {
  std::error_code ec;
  const std::string dir = SamplesFolder();
  // With the error code passed in, a folder that is missing or cannot be examined gives false
  // instead of an exception.
  return std::filesystem::is_directory(dir, ec) ? dir : "";
}

void MissingSamples() {
  const char* ci = std::getenv("CI");
  const std::string message = "the sample animations are not at " + SamplesFolder() +
                              " (../shared/samples beside the project, or the folder "
                              "that ZOETRA_SAMPLES names)";
  if (ci && *ci) {
    FAIL() << message << "; CI is set, so this fails instead of skipping";
  }
  GTEST_SKIP() << message;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t Peek16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

std::int32_t Peek32(const Bytes& bytes, std::size_t at) {
  // Joined as unsigned, since a high half of 0x8000 or more does not fit a signed int once
  // shifted.
  const std::uint32_t low = Peek16(bytes, at);
  const std::uint32_t high = Peek16(bytes, at + 2);
  return static_cast<std::int32_t>(low | (high << 16));
}

void Poke16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<std::uint8_t>(value);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void Poke32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  Poke16(bytes, at, static_cast<std::uint16_t>(value));
  Poke16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

Image Pattern(int width, int height, int seed) {
  Image image(width, height);
  // Seed 0 gives 1 at (0, 0) and 8 at (1, 0). Seed 1 changes the first to 38 and leaves the
  // second, since (x + 2 * y) % 3 is 0 only at the first.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = static_cast<std::uint8_t>(x * 7 + y * 29 + 1 +
                                                 ((x + 2 * y) % 3 == 0 ? seed * 37 : 0));
  return image;
}

std::vector<Record> WalkRecords(const Bytes& file, std::int32_t first, std::int32_t end) {
  std::vector<Record> records;
  // 64 bits wide, so adding a size of nearly 2^31 cannot overflow.
  std::int64_t at = first;
  while (at >= 0 && at + 16 <= end) {
    Record r;
    r.offset = static_cast<std::int32_t>(at);
    r.size = Peek32(file, static_cast<std::size_t>(at));
    r.chunks = Peek16(file, static_cast<std::size_t>(at) + 6);
    std::int64_t c = at + 16;
    for (int i = 0; i < r.chunks && c + 6 <= end; ++i) {
      r.types.push_back(Peek16(file, static_cast<std::size_t>(c) + 4));
      r.sizes.push_back(Peek32(file, static_cast<std::size_t>(c)));
      c += r.sizes.back();
    }
    records.push_back(r);
    // A size below the 16-byte header would land the next step inside this record or before it;
    // the record is kept, then the walk ends.
    if (r.size < 16) break;
    at += r.size;
  }
  return records;
}

}  // namespace testsupport
