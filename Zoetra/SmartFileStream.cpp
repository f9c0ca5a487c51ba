#include "Zoetra/SmartFileStream.h"

#include <cstring>

#include "platform/bytes.h"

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
  return platform::LoadWord(b);
}

std::int16_t TSmartFileStream::ReadSmallInt() {
  return static_cast<std::int16_t>(ReadWord());
}

std::int32_t TSmartFileStream::ReadInteger() {
  std::uint8_t b[4];
  ReadRaw(*this, b);
  return platform::LoadInteger(b);
}
