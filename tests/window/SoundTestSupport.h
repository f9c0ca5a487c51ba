// Sound for the tests: WAV files made here, and SDL's disk audio driver,
// which writes what the device plays to a file instead of a speaker. The
// device plays in real time, so the file grows at the device's rate.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/sdl/SdlSound.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace soundtest {

constexpr int kDeviceRate = 44100;  // the device's format (SdlSound.h)
constexpr int kDeviceChannels = 2;
constexpr double kPi = 3.14159265358979323846;

// A PCM WAV file: RIFF header, "fmt " and "data" chunks, little-endian.
inline zoetra::flic::Bytes Wav(int rate, int channels, int bits, const zoetra::flic::Bytes& data) {
  zoetra::flic::Bytes out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  const std::uint32_t block = static_cast<std::uint32_t>(channels * bits / 8);
  tag("RIFF");
  u32(static_cast<std::uint32_t>(36 + data.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * block);
  u16(static_cast<std::uint16_t>(block));
  u16(static_cast<std::uint16_t>(bits));
  tag("data");
  u32(static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A cosine burst in the device's own format (so it plays unchanged): the
// left channel at `amplitude`, the right at half of it. Starts at its
// peak, so its first sample is not silence.
inline std::vector<std::int16_t> Burst(double hz, double seconds, int amplitude) {
  const int frames = static_cast<int>(seconds * kDeviceRate);
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) {
    const double v = std::cos(2 * kPi * hz * i / kDeviceRate);
    samples.push_back(static_cast<std::int16_t>(std::lround(amplitude * v)));
    samples.push_back(static_cast<std::int16_t>(std::lround(amplitude / 2 * v)));
  }
  return samples;
}

inline zoetra::flic::Bytes DeviceWav(const std::vector<std::int16_t>& samples) {
  zoetra::flic::Bytes data;
  for (std::int16_t s : samples) {
    data.push_back(static_cast<std::uint8_t>(s & 0xFF));
    data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
  }
  return Wav(kDeviceRate, kDeviceChannels, 16, data);
}

inline std::int64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The 16-bit samples written to the file from byte `from` on.
inline std::vector<std::int16_t> ReadSamples(const std::string& path, std::int64_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(from);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                           (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return samples;
}

// The disk driver's output file for this process. The first call points
// SDL's audio at it and installs the SDL sound back-end; "" (and the
// reason in *why) when that fails.
inline const std::string& DiskAudio(std::string* why) {
  struct Output {
    std::string path;
    std::string error;
    Output() {
      const char* dir = std::getenv("TMPDIR");
      std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zoetra-sound-XXXXXX";
      const int fd = mkstemp(name.data());
      if (fd < 0) {
        error = "cannot make a scratch file";
        return;
      }
      ::close(fd);
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", name.c_str(), 1);
      if (platform::InstallSdlSound()) {
        path = name;
      } else {
        error = platform::SdlSoundError();
        ::unlink(name.c_str());
      }
    }
    ~Output() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  };
  static Output output;
  *why = output.error;
  return output.path;
}

// Waits until the file has grown to `bytes` past `from`; false after the
// deadline.
inline bool WaitForOutput(const std::string& path, std::int64_t from, std::int64_t bytes) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (FileSize(path) < from + bytes) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

constexpr std::int64_t BytesFor(double seconds) {
  return static_cast<std::int64_t>(seconds * kDeviceRate) * kDeviceChannels * 2;
}

// Where `part` starts in `all` at or after `from`; -1 when it is not there.
inline std::int64_t Find(const std::vector<std::int16_t>& all,
                         const std::vector<std::int16_t>& part, std::size_t from = 0) {
  if (part.empty() || all.size() < part.size()) return -1;
  for (std::size_t i = from; i + part.size() <= all.size(); i += 1) {
    if (std::equal(part.begin(), part.end(), all.begin() + static_cast<std::ptrdiff_t>(i)))
      return static_cast<std::int64_t>(i);
  }
  return -1;
}

// Waits until `where` finds what it looks for in what the file holds past
// byte `from` (a busy machine may start a sound late); *heard is what the
// file holds then, or at the deadline. Returns what `where` returned: a
// sample's index, -1 when it never came.
template <class Where>
std::int64_t WaitUntilHeard(const std::string& path, std::int64_t from, const Where& where,
                            std::vector<std::int16_t>* heard) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    *heard = ReadSamples(path, from);
    const std::int64_t at = where(*heard);
    if (at >= 0 || std::chrono::steady_clock::now() > end) return at;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Waits until `part` is in the file past byte `from`; where it starts in
// *heard, or -1.
inline std::int64_t WaitForSamples(const std::string& path, std::int64_t from,
                                   const std::vector<std::int16_t>& part,
                                   std::vector<std::int16_t>* heard) {
  return WaitUntilHeard(
      path, from, [&](const std::vector<std::int16_t>& all) { return Find(all, part); }, heard);
}

// What the file holds past byte `from`, once it holds `seconds` more of
// output after sample `after` of that.
inline std::vector<std::int16_t> ListenOn(const std::string& path, std::int64_t from,
                                          std::size_t after, double seconds) {
  if (!WaitForOutput(path, from + static_cast<std::int64_t>(after) * 2, BytesFor(seconds)))
    ADD_FAILURE() << "the device stopped writing";
  return ReadSamples(path, from);
}

inline bool Silent(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < samples.size(); ++i)
    if (samples[i] != 0) return false;
  return true;
}

}  // namespace soundtest
