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
  if (done != bytes.size()) {
    ::unlink(path_.c_str());
    throw std::runtime_error("TempFile: cannot write " + path_);
  }
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

namespace {

std::string SamplesFolder() {
  const char* env = std::getenv("ZOETRA_SAMPLES");
  return env && *env ? env : ZOETRA_SAMPLES_DIR;
}

}  // namespace

std::string SamplesDir() {
  std::error_code ec;
  const std::string dir = SamplesFolder();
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

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint16_t Peek16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

std::int32_t Peek32(const Bytes& bytes, std::size_t at) {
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
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = static_cast<std::uint8_t>(x * 7 + y * 29 + 1 +
                                                 ((x + 2 * y) % 3 == 0 ? seed * 37 : 0));
  return image;
}

Bytes DamagedFourFrames(int width, int height) {
  zoetra::flic::FlicWriter writer(width, height);
  writer.AddImageFrame(Image(width, height, 1));
  writer.AddImageFrame(Image(width, height, 2));
  zoetra::flic::Chunk black = zoetra::flic::Chunk::Black();
  black.sizeOverride = 1 << 20;
  writer.AddFrame({black});
  writer.AddImageFrame(Image(width, height, 3));
  writer.AddRingFrame();
  return writer.Build();
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    platform::Application->HandleMessage(2);
  }
  return true;
}

}  // namespace testsupport
