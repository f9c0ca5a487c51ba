// Little-endian fields as FLIC files hold them: appended to a byte buffer
// (Put), or written over bytes already there (Poke). Internal to the format
// library: the writer and the encoder share them.
#pragma once

#include <cstdint>
#include <vector>

namespace zoetra::flic {

inline void Put8(std::vector<std::uint8_t>& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  Put8(b, v & 0xFF);
  Put8(b, (v >> 8) & 0xFF);
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void Poke16(std::uint8_t* at, unsigned v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Poke32(std::uint8_t* at, std::uint32_t v) {
  Poke16(at, v & 0xFFFF);
  Poke16(at + 2, v >> 16);
}

}  // namespace zoetra::flic
