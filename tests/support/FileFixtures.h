// Helpers every test suite may use, the format library's alone among them:
// the sample animations, the bytes of a file, values inside them and a test
// picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "flic/Writer.h"

namespace testsupport {

using zoetra::flic::Bytes;
using zoetra::flic::Image;

// The sample animations' folder (ZOETRA_SAMPLES, else the build's), or ""
// when it is absent. A test that needs it says
//   if (samples.empty()) return MissingSamples();
// which skips the test with one message, or fails it when the environment
// variable CI is set: CI must not pass without the samples.
std::string SamplesDir();
void MissingSamples();

// The whole file; empty when it cannot be read.
Bytes ReadFileBytes(const std::string& path);

// Little-endian values inside a file's bytes.
std::uint16_t Peek16(const Bytes& bytes, std::size_t at);
std::int32_t Peek32(const Bytes& bytes, std::size_t at);
void Poke16(Bytes& bytes, std::size_t at, std::uint16_t value);
void Poke32(Bytes& bytes, std::size_t at, std::uint32_t value);

// A picture whose pixels differ from their neighbours, across and down, so
// flips, shifts and lost pixels show (for seeds below 60). Pictures of
// different seeds differ in every third pixel, so deltas between them have
// skips as well as literals.
Image Pattern(int width, int height, int seed = 0);

// One frame record as found by walking the file by hand.
struct Record {
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::uint16_t chunks = 0;
  std::vector<std::uint16_t> types;
  std::vector<std::int32_t> sizes;
};

// The frame records of an undamaged file, in file order, from `first` while
// a whole record header lies before `end`.
std::vector<Record> WalkRecords(const Bytes& file, std::int32_t first, std::int32_t end);

}  // namespace testsupport
