/*
 * Builds what the decoding tests feed to a decoder and reads back what it drew. A Surface owns one
 * block of rows: View describes it for a decoder, and Line, Padding and Row then copy bytes out of
 * it through RowStart, which alone maps a picture line to its place in memory. Animation and Word
 * produce encoded data, and HeldFile cuts a file to its readable size before opening a decoder on
 * it.
 */
#include "tests/decode/DecodeSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace decodetest {

HeldBytes::HeldBytes(const Bytes& bytes) : HeldBytes(bytes.data(), bytes.size()) {}

HeldBytes::HeldBytes(const std::uint8_t* bytes, std::size_t size)
    : bytes_(std::make_unique<std::uint8_t[]>(size)), size_(size) {
  // An empty vector may give a null pointer, which memcpy must not receive even for a size of 0.
  if (size > 0) std::memcpy(bytes_.get(), bytes, size);
}

const char* RowsName(Rows rows) { return rows == Rows::BottomUp ? "BottomUp" : "TopDown"; }

// A negative stride asks for the width rounded up to a multiple of 4, so width 5 gives rows of 8
// bytes with 3 of padding.
Surface::Surface(int width, int height, Rows rows, std::uint8_t fill, int stride)
    : width_(width),
      height_(height),
      stride_(stride >= 0 ? stride : (width + 3) & ~3),
      rows_(rows),
      block_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(stride_) *
                                              static_cast<std::size_t>(height))) {
  std::memset(block_.get(), fill, static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height));
}

PictureView Surface::View() const {
  // Without lines, RowStart(0) of a bottom-up buffer would compute row -1, before the block.
  if (height_ <= 0) return {block_.get(), stride_, width_, height_};
  if (rows_ == Rows::TopDown) return {block_.get(), stride_, width_, height_};
  return {RowStart(0), -static_cast<std::ptrdiff_t>(stride_), width_, height_};
}

std::uint8_t* Surface::RowStart(int y) const {
  const int row = rows_ == Rows::TopDown ? y : height_ - 1 - y;
  return block_.get() + static_cast<std::ptrdiff_t>(row) * stride_;
}

Bytes Surface::Line(int y) const {
  const std::uint8_t* row = RowStart(y);
  return Bytes(row, row + width_);
}

Bytes Surface::Padding(int y) const {
  const std::uint8_t* row = RowStart(y);
  return Bytes(row + width_, row + stride_);
}

Bytes Surface::Row(int y) const {
  const std::uint8_t* row = RowStart(y);
  return Bytes(row, row + stride_);
}

Bytes Surface::Memory() const {
  return Bytes(block_.get(), block_.get() + static_cast<std::ptrdiff_t>(stride_) * height_);
}

bool Surface::SameMemory(const Surface& other) const {
  const std::size_t bytes = static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height_);
  // Width and row order are not compared, only the layout and the bytes, padding included.
  return stride_ == other.stride_ && height_ == other.height_ &&
         (bytes == 0 || std::memcmp(block_.get(), other.block_.get(), bytes) == 0);
}

void Surface::Put(const Image& image) {
  const int lines = std::min(height_, image.height);
  const int width = std::min(width_, image.width);
  for (int y = 0; y < lines; ++y) {
    // The image's lines are packed without padding, so its own width is the step between them.
    std::memcpy(RowStart(y), image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width,
                static_cast<std::size_t>(width));
  }
}

bool Surface::Shows(const Image& image) const {
  if (image.width < width_ || image.height < height_) return false;
  for (int y = 0; y < height_; ++y) {
    const auto line = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
    if (Line(y) != Bytes(line, line + width_)) return false;
  }
  return true;
}

std::vector<Rgb> TestPalette(int salt) {
  std::vector<Rgb> p(256);
  for (int i = 0; i < 256; ++i) {
    // 37 is odd, so its multiples stay distinct modulo 256; salt shifts the first and third
    // components only.
    p[i] = {static_cast<std::uint8_t>(i + salt), static_cast<std::uint8_t>(255 - i),
            static_cast<std::uint8_t>(i * 37 + 11 + salt)};
  }
  return p;
}

FlicWriter Animation(int width, int height, int frames) {
  FlicWriter w(width, height);
  const std::vector<Rgb> palette = TestPalette();
  for (int k = 0; k < frames; ++k) {
    w.AddImageFrame(Pattern(width, height, k), k == 0 ? &palette : nullptr);
  }
  w.AddRingFrame();
  return w;
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

void Word(Bytes& to, unsigned value) {
  // Low byte first: 0x8041 becomes 0x41, 0x80, and bits above the 16th are dropped.
  to.push_back(static_cast<std::uint8_t>(value));
  to.push_back(static_cast<std::uint8_t>(value >> 8));
}

namespace {

std::size_t HeldSize(const Bytes& file) {
  const zoetra::flic::FlicHeader header = zoetra::flic::ReadFlicHeader(file.data(), file.size());
  const std::int64_t limit = zoetra::flic::FlicReadLimit(header.size);
  return static_cast<std::size_t>(std::min<std::int64_t>(limit, static_cast<std::int64_t>(file.size())));
}

}  // namespace

// The decoder is given the held copy, so bytes must stay declared before decoder.
HeldFile::HeldFile(const Bytes& file)
    : bytes(file.data(), HeldSize(file)), decoder(bytes.data(), bytes.size()) {}


}  // namespace decodetest
