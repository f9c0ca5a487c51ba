// MD5 (RFC 1321): 64-byte blocks, four rounds of sixteen steps over four
// 32-bit words, little-endian throughout.
#include "apps/zoetra/tools/Md5.h"

#include <algorithm>
#include <cstring>

#include "apps/zoetra/tools/FrameDigest.h"

namespace {

// Per-step left rotations, four per round.
constexpr int kShift[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// K[i] = floor(abs(sin(i + 1)) * 2^32).
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must lie between 1 and 31, as a shift by 32 is undefined; the table's rotations run from 4 to
// 23.
std::uint32_t RotateLeft(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

namespace tools {

// Hashes whole blocks straight from the input and keeps the rest in block_. On return buffered_ is
// below 64, so a full block never waits there, and the pieces' sizes do not affect the digest.
void TMd5::Update(const void* bytes, std::size_t size) {
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  length_ += size;
  if (buffered_ > 0) {
    const std::size_t take = std::min(size, sizeof block_ - buffered_);
    std::memcpy(block_ + buffered_, data, take);
    buffered_ += take;
    data += take;
    size -= take;
    // The input is used up and the block is not full. Going on would overwrite the start of block_
    // and lose the count.
    if (buffered_ < sizeof block_) return;
    Transform(block_);
    buffered_ = 0;
  }
  for (; size >= 64; data += 64, size -= 64) Transform(data);
  std::memcpy(block_, data, size);
  buffered_ = size;
}

std::string TMd5::HexDigest() {
  // Taken before the padding, because Update adds the padding to length_ as well.
  const std::uint64_t bits = length_ * 8;
  // 0x80, zeros to 56 mod 64, then the length in bits, little-endian.
  static const std::uint8_t kPad[64] = {0x80};
  // With 3 bytes waiting 53 are added, reaching 56; with 60 waiting there is no room for the
  // length, so 60 are added, filling one block and leaving 56 in the next. The eight length bytes
  // then complete the last block. All this changes state_, so an object gives its digest once.
  Update(kPad, buffered_ < 56 ? 56 - buffered_ : 120 - buffered_);
  std::uint8_t size[8];
  for (int i = 0; i < 8; ++i) size[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(size, 8);

  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < 16; ++i) {
    // Words are written low byte first: i = 5 takes bits 8 to 15 of state_[1].
    const auto byte = static_cast<std::uint8_t>(state_[i / 4] >> (8 * (i % 4)));
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

void TMd5::Transform(const std::uint8_t* block) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* p = block + 4 * i;
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
    // sign bit.
    m[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (int i = 0; i < 64; ++i) {
    const int round = i / 16;
    std::uint32_t f = 0;
    // g picks the message word, so each round reads all sixteen in another order: step 17 is in
    // round 1 and takes (5 * 17 + 1) % 16 = 6.
    int g = 0;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    // Computed before the words move along, as it needs the old a and the f made from the old b, c
    // and d.
    const std::uint32_t rotated =
        RotateLeft(a + f + kSine[i] + m[g], kShift[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b += rotated;
  }
  // Adding to the state from before the block, not replacing it, chains the blocks together.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

std::string Md5Hex(const void* data, std::size_t size) {
  TMd5 md5;
  md5.Update(data, size);
  return md5.HexDigest();
}

}  // namespace tools
