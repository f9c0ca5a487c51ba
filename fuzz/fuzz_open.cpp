// libFuzzer harness: opens its input as a FLIC file and renders two loops.
// The input reaches the control as a real file (an in-memory file named
// through /proc/self/fd), so the whole road from the header read on runs.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Zoetra/Zoetra.h"

namespace {

// The header's frame count is a claim; two loops of a 65535-frame claim
// over a few bytes of frames would measure the fuzzer's patience, not the
// decoders. Work per frame is what this bounds.
constexpr int kMaxRendersPerInput = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("flic", 0);
  if (fd < 0) return 0;
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }

  {
    TZoetra player(nullptr);
    player.FileName = "/proc/self/fd/" + std::to_string(fd);
    try {
      player.Open();
    } catch (const platform::Exception&) {
      close(fd);
      return 0;
    }
    const int renders = std::min(2 * int{player.GetFlicFrames()}, kMaxRendersPerInput);
    for (int i = 0; i < renders; ++i) player.Step();
    player.Close();
  }
  close(fd);
  return 0;
}
