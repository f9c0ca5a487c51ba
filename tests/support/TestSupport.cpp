/*
 * Makes scratch files, probes file permissions, builds a damaged animation and runs the UI
 * thread's messages while a test waits. PermissionsAreIgnored uses a TempFile as its probe, so it
 * needs a writable temporary folder too. Its answer is kept for the life of the process; nothing
 * else here holds state between calls.
 */
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/application.h"

namespace testsupport {

TempFile::TempFile(const Bytes& bytes, const std::string& suffix) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zoetra-XXXXXX" + suffix;
  // mkstemps replaces the six X's inside name itself, and needs the suffix length to find them.
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("TempFile: cannot create a file in " + name);
  path_ = name;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A constructor that throws gets no destructor call, so the partial file is removed here.
  if (done != bytes.size()) {
    ::unlink(path_.c_str());
    throw std::runtime_error("TempFile: cannot write " + path_);
  }
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

bool PermissionsAreIgnored() {
  static const bool ignored = [] {
    const TempFile probe(Bytes{0});
    if (::chmod(probe.path().c_str(), 0) != 0) return false;
    const int fd = ::open(probe.path().c_str(), O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }();
  return ignored;
}

void SkipAsRoot() {
  GTEST_SKIP() << "running as root, which reads files without read permission";
}

Bytes DamagedFourFrames(int width, int height) {
  zoetra::flic::FlicWriter writer(width, height);
  writer.AddImageFrame(Image(width, height, 1));
  writer.AddImageFrame(Image(width, height, 2));
  zoetra::flic::Chunk black = zoetra::flic::Chunk::Black();
  // The chunk claims 1048576 bytes, though two more frames are still added after it.
  black.sizeOverride = 1 << 20;
  writer.AddFrame({black});
  writer.AddImageFrame(Image(width, height, 3));
  writer.AddRingFrame();
  return writer.Build();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    // One last call, so that work finished just as the time ran out still counts.
    if (std::chrono::steady_clock::now() > end) return done();
    platform::Application->HandleMessage(2);
  }
  return true;
}

}  // namespace testsupport
