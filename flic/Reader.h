// The one bounded reader over a file's bytes. Every chunk decoder and the
// checking pass read through it: it starts where a chunk's data starts and
// ends at the end of the bytes the file really has (or, for the checking
// pass, of the chunk). A read that would pass the end fails, reads nothing
// and leaves the reader failed, so a decoder stops at once on damaged data.
// Internal to the format library.
#pragma once

#include <cstdint>
#include <cstring>

#include "flic/Format.h"

namespace zoetra::flic {

class TBufferReader {
 public:
  static constexpr bool kChecked = true;
  // Reads the size bytes at data.
  TBufferReader(const std::uint8_t* data, std::int64_t size)
      : at_(data), end_(data + (data != nullptr && size > 0 ? size : 0)) {}

  bool Failed() const { return failed_; }
  std::int64_t Remaining() const { return failed_ ? 0 : end_ - at_; }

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
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  bool failed_ = false;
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

}  // namespace zoetra::flic
