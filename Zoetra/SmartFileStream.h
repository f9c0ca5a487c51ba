// A file stream with typed little-endian reads, for the FLIC header.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"
#include "platform/system.h"

class ZOETRA_API TSmartFileStream : public platform::TFileStream {
 public:
  TSmartFileStream(const std::string& fileName, unsigned mode)
      : platform::TFileStream(fileName, mode) {}
  ~TSmartFileStream() override = default;

  // Each is one Read of its width at Position. Bytes the file does not have
  // read as 0.
  bool ReadBoolean();
  std::uint8_t ReadByte();
  std::int8_t ReadShortInt();
  std::uint16_t ReadWord();
  std::int16_t ReadSmallInt();
  std::int32_t ReadInteger();
};
