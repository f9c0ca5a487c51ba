// Little-endian values in a byte buffer: the one reader of them for the
// stand-in's records (DIB headers) and the control's file format.
#pragma once

#include <cstdint>

namespace platform {

// The caller has checked that the bytes lie in its buffer.
inline std::uint16_t LoadWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadDword(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LoadInteger(const std::uint8_t* p) {
  return static_cast<std::int32_t>(LoadDword(p));
}

}  // namespace platform
