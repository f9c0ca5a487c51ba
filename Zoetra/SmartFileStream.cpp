#include "Zoetra/SmartFileStream.h"

#include <cstring>

namespace {

// Reads up to N bytes at the stream's position; bytes the file does not
// have stay 0, so a short file gives defined values.
template <int N>
void ReadRaw(TSmartFileStream& stream, std::uint8_t (&bytes)[N]) {
  std::memset(bytes, 0, N);
  stream.Read(bytes, N);
}

}  // namespace

bool TSmartFileStream::ReadBoolean() { return ReadByte() != 0; }

std::uint8_t TSmartFileStream::ReadByte() {
  std::uint8_t b[1];
  ReadRaw(*this, b);
  return b[0];
}

std::int8_t TSmartFileStream::ReadShortInt() {
  return static_cast<std::int8_t>(ReadByte());
}

std::uint16_t TSmartFileStream::ReadWord() {
  std::uint8_t b[2];
  ReadRaw(*this, b);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::int16_t TSmartFileStream::ReadSmallInt() {
  return static_cast<std::int16_t>(ReadWord());
}

std::int32_t TSmartFileStream::ReadInteger() {
  std::uint8_t b[4];
  ReadRaw(*this, b);
  const std::uint32_t v = static_cast<std::uint32_t>(b[0]) |
                          (static_cast<std::uint32_t>(b[1]) << 8) |
                          (static_cast<std::uint32_t>(b[2]) << 16) |
                          (static_cast<std::uint32_t>(b[3]) << 24);
  return static_cast<std::int32_t>(v);
}
