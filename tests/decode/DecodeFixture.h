// A control with no file open whose picture size, surface and file buffer
// are set by hand, so one chunk's data can be handed to one decoder. The
// buffer ends exactly where the data ends: a read past it is a sanitizer
// report, not a lucky zero.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ZoetraInside.h"

using zoetra::flic::Bytes;

using testsupport::Pattern;

class DecodeTest : public ::testing::Test {
 protected:
  // The picture's size; the surface is made exactly that big and filled
  // with `fill`, row padding included.
  void Picture(int width, int height, std::uint8_t fill = 0xEE) {
    in.FlicWidth = static_cast<std::uint16_t>(width);
    in.FlicHeight = static_cast<std::uint16_t>(height);
    in.Surface->Resize(width, height);
    if (in.Surface->Pixels())
      std::memset(in.Surface->Pixels(), fill,
                  static_cast<size_t>(in.Surface->ImageSize()));
    in.MarkSurfaceDirty();  // written behind the decoders' back
  }

  // The file buffer: 6 bytes standing in for the chunk header, then data.
  void ChunkData(const Bytes& data) { Buffer(Bytes(6, 0), data); }

  void Buffer(const Bytes& prefix, const Bytes& data) {
    const size_t size = prefix.size() + data.size();
    in.FileBuffer = std::make_unique<std::uint8_t[]>(size);
    if (!prefix.empty()) std::memcpy(in.FileBuffer.get(), prefix.data(), prefix.size());
    if (!data.empty())
      std::memcpy(in.FileBuffer.get() + prefix.size(), data.data(), data.size());
    in.FileBufferSize = static_cast<std::int32_t>(size);
    in.ChunkDataOffset = static_cast<std::int32_t>(prefix.size());
  }

  // A whole file in the buffer, navigation at frame 1 and the surface at
  // the picture's size: what Open leaves, without Open's own first frame.
  void Load(const zoetra::flic::FlicWriter& writer, int width, int height) {
    const Bytes file = writer.Build();
    Buffer(file, {});
    in.FlicSize = static_cast<std::int32_t>(file.size());
    in.FirstFrameOffset = static_cast<std::int32_t>(writer.FrameOffset(0));
    in.SecondFrameOffset = static_cast<std::int32_t>(writer.FrameOffset(1));
    in.NextFrameOffset = in.FirstFrameOffset;
    Picture(width, height);
  }

  // FLIC line y (0 the top line), FlicWidth bytes.
  Bytes Line(int y) const {
    const TFlicSurface& s = *in.Surface;
    const std::uint8_t* row =
        s.Pixels() + static_cast<std::ptrdiff_t>(in.FlicHeight - 1 - y) * s.Stride();
    return Bytes(row, row + in.FlicWidth);
  }
  std::uint8_t Pixel(int x, int y) const { return Line(y)[static_cast<size_t>(x)]; }
  // The padding bytes behind FlicWidth on FLIC line y.
  Bytes RowFill(int y) const {
    const TFlicSurface& s = *in.Surface;
    const std::uint8_t* row =
        s.Pixels() + static_cast<std::ptrdiff_t>(in.FlicHeight - 1 - y) * s.Stride();
    return Bytes(row + in.FlicWidth, row + s.Stride());
  }

  static Bytes Repeat(std::uint8_t value, size_t count) { return Bytes(count, value); }
  static void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
  static void Word(Bytes& to, unsigned value) {
    to.push_back(static_cast<std::uint8_t>(value));
    to.push_back(static_cast<std::uint8_t>(value >> 8));
  }

  TZoetra player{nullptr};
  TZoetraInside in{player};
};
