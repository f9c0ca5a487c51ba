// Helpers that only tests use: scratch files, the sample animations, the
// bytes of a file, a test picture, and a pump for the UI thread's work.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "flic/Writer.h"
#include "tests/support/FileFixtures.h"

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

// True when this process reads files that have no read permission (root):
// tests of unreadable files then skip, and their names end in UnlessRoot so
// the summary says why.
bool PermissionsAreIgnored();
void SkipAsRoot();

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
