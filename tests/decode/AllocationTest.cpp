// Rendering frames allocates nothing: the file is in memory and the
// decoders write the surface in place. (Palette chunks are the exception
// by design: the surface makes a new palette for them.)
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

namespace {

using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;

using AllocationTest = DecodeTest;

TEST_F(AllocationTest, RenderingFramesAllocatesNothing) {
  const Image a = Pattern(41, 17, 1), b = Pattern(41, 17, 2), c = Pattern(41, 17, 3);
  FlicWriter w(41, 17);
  w.AddFrame({Chunk::ByteRunFrom(a)});
  w.AddFrame({Chunk::DeltaFlcFrom(a, b)});
  w.AddFrame({Chunk::DeltaFliFrom(b, c)});
  w.AddFrame({Chunk::Black(), Chunk::FliCopy(c), Chunk::PStamp(), Chunk::Raw(5, {1})});
  w.AddFrame({Chunk::DeltaFlcFrom(c, a)});
  Load(w, 41, 17);

  const long before = allocations.load();
  for (int i = 0; i < 20; ++i) player.RenderNextFrame();
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(player.ErrorCode, ZoetraError::ChunkNotRendered);  // the type 5 chunk
}

}  // namespace
