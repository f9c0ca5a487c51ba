// Streaming MD5 (RFC 1321), for digests of pictures too large to hold
// twice. Md5Hex (FrameDigest.h) is the one-shot form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tools {

class TMd5 {
 public:
  void Update(const void* data, std::size_t size);
  // 32 lowercase hex digits; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Transform(const std::uint8_t* block);

  std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint8_t block_[64] = {};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace tools
