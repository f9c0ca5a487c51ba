// The one bounded reader over the file buffer. Every chunk decoder reads
// through it: it starts at a cursor (an offset held in the player state,
// which the decoder sets from Cursor() when it is done) and ends at the
// end of the bytes the file really has. A read that would
// pass the end fails, reads nothing and leaves the reader failed, so a
// decoder stops at once on damaged data.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/bytes.h"

namespace zoetra::detail {

// Little-endian values at p, which the caller has checked lie in the buffer.
using platform::LoadInteger;
using platform::LoadWord;

class TBufferReader {
 public:
  static constexpr bool kChecked = true;
  // Reads from byte `cursor` of the size bytes at buffer.
  TBufferReader(const std::uint8_t* buffer, std::int32_t size, std::int32_t cursor)
      : buffer_(buffer), at_(buffer), end_(buffer + size), start_(cursor) {
    if (cursor < 0 || cursor > size) {
      failed_ = true;
      outside_ = true;
    } else {
      at_ += cursor;
    }
  }

  bool Failed() const { return failed_; }
  std::int32_t Remaining() const { return failed_ ? 0 : static_cast<std::int32_t>(end_ - at_); }
  // Where the next read starts (where a failed one stopped), as an offset.
  std::int32_t Cursor() const {
    return outside_ ? start_ : static_cast<std::int32_t>(at_ - buffer_);
  }

  // Single values test what is left themselves: a pointer from Bytes would
  // be tested for null once more.
  bool Byte(std::uint8_t& value) {
    if (!Take(1)) return false;
    value = at_[-1];
    return true;
  }
  bool SignedByte(std::int8_t& value) {
    std::uint8_t b = 0;
    if (!Byte(b)) return false;
    value = static_cast<std::int8_t>(b);
    return true;
  }
  bool Word(std::uint16_t& value) {
    if (!Take(2)) return false;
    value = LoadWord(at_ - 2);
    return true;
  }
  // The next count bytes, or nullptr (and failed) when fewer are left.
  const std::uint8_t* Bytes(std::int32_t count) {
    if (!Take(count)) return nullptr;
    return at_ - count;
  }
  bool Skip(std::int32_t count) { return Bytes(count) != nullptr; }

  // Whether at least count bytes are left (for a TTrustedReader over them,
  // from Position()); reads nothing.
  bool Holds(std::int64_t count) const { return !failed_ && count <= end_ - at_; }
  const std::uint8_t* Position() const { return at_; }
  // Moves on to where a TTrustedReader that began at Position stopped.
  void MoveTo(const std::uint8_t* at) { at_ = at; }

 private:
  // Moves on by count bytes when that many are left, else fails.
  bool Take(std::int32_t count) {
    if (failed_ || count < 0 || count > end_ - at_) {
      failed_ = true;
      return false;
    }
    at_ += count;
    return true;
  }

  // The position in pointers, not an offset: one register less in the
  // decoders' loops.
  const std::uint8_t* buffer_;
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::int32_t start_;
  bool failed_ = false;
  bool outside_ = false;  // the cursor lay outside the buffer from the start
};

// Reads as TBufferReader does, over bytes that its caller made sure are
// there (TBufferReader::Holds for the most a stretch can read): no check
// a read, so a hot loop keeps its position in a register.
class TTrustedReader {
 public:
  static constexpr bool kChecked = false;
  explicit TTrustedReader(const std::uint8_t* at) : at_(at) {}

  bool Byte(std::uint8_t& value) {
    value = *at_++;
    return true;
  }
  bool SignedByte(std::int8_t& value) {
    value = static_cast<std::int8_t>(*at_++);
    return true;
  }
  const std::uint8_t* Bytes(std::int32_t count) {
    const std::uint8_t* p = at_;
    at_ += count;
    return p;
  }
  bool Skip(std::int32_t count) {
    at_ += count;
    return true;
  }
  const std::uint8_t* Position() const { return at_; }

 private:
  const std::uint8_t* at_;
};

}  // namespace zoetra::detail
