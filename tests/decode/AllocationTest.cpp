// Decoding frames allocates nothing: the decoder reads the file's bytes in
// place and writes the caller's picture in place.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/decode/DecodeFixture.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions, for this test
// program only.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace decodetest {
namespace {

using zoetra::flic::Chunk;
using zoetra::flic::FlicIssue;

TEST(Allocation, DecodingFramesAllocatesNothing) {
  const Image a = Pattern(41, 17, 1), b = Pattern(41, 17, 2), c = Pattern(41, 17, 3);
  std::vector<Rgb> colours = TestPalette();
  FlicWriter w(41, 17);
  w.AddFrame({Chunk::Color256({{0, colours}}), Chunk::ByteRunFrom(a)});
  w.AddFrame({Chunk::DeltaFlcFrom(a, b), Chunk::Color64({{7, {{1, 2, 3}}}})});
  w.AddFrame({Chunk::DeltaFliFrom(b, c)});
  w.AddFrame({Chunk::Black(), Chunk::FliCopy(c), Chunk::PStamp(), Chunk::Raw(5, {1})});
  w.AddFrame({Chunk::DeltaFlcFrom(c, a)});
  HeldFile file(w.Build());
  Surface picture(41, 17, Rows::BottomUp, 0);
  FlicDecoder& decoder = file.decoder;

  const long before = allocations.load();
  bool notRendered = false;
  for (int i = 0; i < 20; ++i) {
    notRendered = decoder.DecodeFrame(picture.View()).issue == FlicIssue::NotRendered || notRendered;
  }
  // A step at a time, and back to frame 1.
  for (int i = 0; i < 6; ++i) {
    decoder.GetNextFrameHeader();
    while (decoder.GetNextChunk()) decoder.ApplyChunk(picture.View());
  }
  decoder.Rewind(picture.View());
  decoder.DecodeFrame(picture.View());
  const long after = allocations.load();

  EXPECT_EQ(after - before, 0);
  EXPECT_TRUE(notRendered);  // the type 5 chunk was met
  EXPECT_TRUE(picture.Shows(a));
}

}  // namespace
}  // namespace decodetest
