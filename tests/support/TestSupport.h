// Helpers that only tests use: scratch files, the sample animations, the
// bytes of a file, a test picture, and a pump for the UI thread's work.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "flic/Writer.h"

namespace testsupport {

using zoetra::flic::Bytes;
using zoetra::flic::Image;

// A scratch file that is removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes, const std::string& suffix = ".flc");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The sample animations' folder (ZOETRA_SAMPLES, else the build's), or ""
// when it is absent. A test that needs it says
//   if (samples.empty()) return MissingSamples();
// which skips the test with one message, or fails it when the environment
// variable CI is set: CI must not pass without the samples.
std::string SamplesDir();
void MissingSamples();

// True when this process reads files that have no read permission (root):
// tests of unreadable files then skip, and their names end in UnlessRoot so
// the summary says why.
bool PermissionsAreIgnored();
void SkipAsRoot();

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

// Four frames and the ring frame, the third frame's one chunk claiming far
// more bytes than the file has: damaged, and it opens.
Bytes DamagedFourFrames(int width, int height);

// How long a test waits for what it checks before it gives up.
constexpr std::chrono::seconds kDeadline{20};

// Runs the UI thread's work (the play thread's hand-overs, window events,
// paints) until done() holds or the deadline passes; returns done().
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::steady_clock::duration deadline = kDeadline);

}  // namespace testsupport
