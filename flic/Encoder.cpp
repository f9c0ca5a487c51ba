// The FLIC encoder.
//
// How a frame is chosen: every line that changed is coded as a DELTA_FLI
// line and (FLC) as a DELTA_FLC line, each the cheapest split of that line
// into packets; the chunks' sizes follow from the lines', and BYTE_RUN is
// coded only when its least possible size could beat the best delta. The
// smallest chunk wins (FLI_COPY's and BLACK's sizes are known at once).
//
// A line's packets come from a shortest path over its pixel positions:
//   A[x]  the least cost of the line up to x, the last packet ending at x;
//   B[z]  the least cost with a packet's header written and its pixels
//         starting at z: A[x] + 2 for an unchanged stretch x..z of at most
//         255 pixels (the skip byte);
//   A[y]  from B[z] by a literal (z..y, up to 127 bytes or words) or a run
//         (one value, or one pair of values, repeated up to 128 times), or
//         from A[x] by a packet of no pixels that only skips (count 0).
// Each transition is a minimum over a sliding window, kept in a monotone
// queue, so a line costs time linear in its width. DELTA_FLI's limit of
// 255 packets a line is met by a price a packet (a Lagrange multiplier),
// raised by bisection until the line fits, or by the cheapest merges of
// neighbouring packets in the split just below that price, whichever is
// smaller (the price alone may jump from above 255 packets to far fewer);
// a line that cannot fit rules DELTA_FLI out for the frame. DELTA_FLC
// lines of odd width may end with the last-pixel opcode, and unchanged
// lines go in line-skip words. The search covers a line up to its last
// change, long unchanged stretches included: a run or a literal over some
// of their pixels can cost less than one more packet that only skips.
//
// Layout: chunks are padded to an even size (as Animator writes them);
// frame 1 holds the whole palette and no delta; the ring frame after the
// last takes the picture and colours back to frame 1's (a file of one
// frame has none).
#include "flic/Encoder.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "flic/Format.h"
#include "flic/LittleEndian.h"

namespace zoetra::flic {

// --- outputs ---------------------------------------------------------------

bool MemoryOutput::Write(const std::uint8_t* data, std::size_t size) {
  bytes.insert(bytes.end(), data, data + size);
  return true;
}

bool MemoryOutput::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  if (offset > bytes.size() || size > bytes.size() - offset) return false;
  std::memcpy(bytes.data() + offset, data, size);
  return true;
}

FileOutput::FileOutput(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}

FileOutput::~FileOutput() {
  if (file_) std::fclose(file_);
}

bool FileOutput::Write(const std::uint8_t* data, std::size_t size) {
  if (!file_ || failed_) return false;
  if (std::fseek(file_, 0, SEEK_END) != 0 || std::fwrite(data, 1, size, file_) != size) {
    failed_ = true;
  }
  return !failed_;
}

bool FileOutput::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  if (!file_ || failed_) return false;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()) ||
      std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(data, 1, size, file_) != size) {
    failed_ = true;
  }
  return !failed_;
}

bool FileOutput::Close() {
  if (!file_) return false;
  const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed && !failed_;
}

namespace {

// The colours as the chunks hold them: 768 bytes R, G, B.
using ColourBytes = std::array<std::uint8_t, 768>;
ColourBytes BytesOf(const Palette& palette) {
  ColourBytes bytes;
  std::memcpy(bytes.data(), palette.data(), bytes.size());
  return bytes;
}

using Buffer = std::vector<std::uint8_t>;

constexpr std::int64_t kInfinite = std::numeric_limits<std::int64_t>::max() / 4;
constexpr std::int64_t kMaxFileSize = std::numeric_limits<std::int32_t>::max();
constexpr int kMaxFrames = 0xFFFF;
constexpr int kFliLinePackets = 255;
constexpr int kFlcLinePackets = 0x7FFF;
constexpr int kMaxSkip = 255;
constexpr int kLineSkipWords = 0x4000;  // lines one line-skip word passes over at most
// The largest price a packet takes in DELTA_FLI's search: above any line's
// bytes, so a line that does not fit at it cannot fit at all.
constexpr std::int64_t kMaxPacketPrice = std::int64_t{1} << 20;

// --- line coding -----------------------------------------------------------

// The least of a sliding window of values by index, for windows whose ends
// only move right. Indexes are pushed in order.
class MinQueue {
 public:
  void Reset(std::size_t size) {
    if (index_.size() < size) index_.resize(size);
    head_ = tail_ = 0;
  }
  template <class Value>
  void Push(std::int32_t i, Value value) {
    const std::int64_t v = value(i);
    while (tail_ > head_ && value(index_[tail_ - 1]) >= v) --tail_;
    index_[tail_++] = i;
  }
  void DropBelow(std::int32_t left) {
    while (head_ < tail_ && index_[head_] < left) ++head_;
  }
  bool Empty() const { return head_ == tail_; }
  std::int32_t Front() const { return index_[head_]; }

 private:
  std::vector<std::int32_t> index_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

// The pixels a packet draws: a literal of its own bytes, or a run of one
// value (DELTA_FLI, BYTE_RUN) or pair (DELTA_FLC).
struct Body {
  std::int32_t start = 0;
  std::int32_t length = 0;
  bool run = false;
};

// One thread's working memory for coding lines.
struct LineScratch {
  std::vector<std::int64_t> a, b;
  std::vector<std::int32_t> fromA, fromB;
  MinQueue skips, literals, runs, literals2[2], runs2[2];
  std::vector<Body> bodies;

  void Size(std::int32_t n) {
    const auto size = static_cast<std::size_t>(n) + 1;
    if (a.size() < size) {
      a.resize(size);
      b.resize(size);
      fromA.resize(size);
      fromB.resize(size);
    }
    skips.Reset(size);
    literals.Reset(size);
    runs.Reset(size);
    for (int k = 0; k < 2; ++k) {
      literals2[k].Reset(size);
      runs2[k].Reset(size);
    }
  }
};

// How A[x] was reached: the low 2 bits the kind, the rest the index.
enum : std::int32_t { kFromStart = 0, kFromLiteral = 1, kFromRun = 2, kFromSkip = 3 };
constexpr std::int32_t From(std::int32_t kind, std::int32_t index) { return index << 2 | kind; }

// The last x in [0, end) where the lines differ, or -1.
std::int32_t LastDifference(const std::uint8_t* p, const std::uint8_t* c, std::int32_t end) {
  std::int32_t x = end;
  for (; x >= 8; x -= 8) {
    std::uint64_t u, v;
    std::memcpy(&u, p + x - 8, 8);
    std::memcpy(&v, c + x - 8, 8);
    if (u != v) return x - 1 - __builtin_clzll(u ^ v) / 8;
  }
  while (x > 0 && p[x - 1] == c[x - 1]) --x;
  return x - 1;
}

// Walks the back pointers from the end state into s.bodies, left to right.
void TraceBodies(LineScratch& s, std::int32_t end) {
  s.bodies.clear();
  for (std::int32_t x = end; x > 0;) {
    const std::int32_t kind = s.fromA[x] & 3;
    const std::int32_t from = s.fromA[x] >> 2;
    if (kind == kFromSkip) {
      x = from;
      continue;
    }
    s.bodies.push_back({from, x - from, kind == kFromRun});
    x = s.fromB[from];
  }
  std::reverse(s.bodies.begin(), s.bodies.end());
}

// The skip-packet and header part of the search at position z, shared by
// both deltas: A[z] from a packet that only skips, then B[z]. `u` is where
// the unchanged stretch ending at z starts.
inline void SkipStep(LineScratch& s, std::int32_t z, std::int32_t u, std::int64_t header,
                     std::int64_t& az, std::int32_t& from) {
  const std::int32_t left = std::max(u, z - kMaxSkip);
  s.skips.DropBelow(left);
  if (z > 0 && !s.skips.Empty()) {
    const std::int32_t x = s.skips.Front();
    if (s.a[x] + header < az) {
      az = s.a[x] + header;
      from = From(kFromSkip, x);
    }
  }
  s.a[z] = az;
  s.fromA[z] = from;
  const std::int64_t* a = s.a.data();
  s.skips.Push(z, [a](std::int32_t i) { return a[i]; });
  const std::int32_t x = s.skips.Front();
  s.b[z] = a[x] + header;
  s.fromB[z] = x;
}

// DELTA_FLI's search over the first n pixels of a line, before (p) and
// after (c), with a price a packet; fills s.bodies. Returns the cost.
std::int64_t SearchFli(LineScratch& s, const std::uint8_t* p, const std::uint8_t* c, std::int32_t n,
                       std::int64_t price) {
  s.Size(n);
  const std::int64_t header = 2 + price;
  const std::int64_t* b = s.b.data();
  std::int32_t u = 0;  // the unchanged stretch ending at z starts here
  std::int32_t r = 0;  // the stretch of one value ending at z starts here
  for (std::int32_t z = 0; z <= n; ++z) {
    std::int64_t az = z == 0 ? 0 : kInfinite;
    std::int32_t from = kFromStart;
    if (z > 0) {
      if (p[z - 1] != c[z - 1]) u = z;
      if (z == 1 || c[z - 1] != c[z - 2]) r = z - 1;
      s.literals.DropBelow(z - 127);
      if (!s.literals.Empty()) {
        const std::int32_t w = s.literals.Front();
        az = b[w] - w + z;
        from = From(kFromLiteral, w);
      }
      s.runs.DropBelow(std::max(r, z - 128));
      if (!s.runs.Empty()) {
        const std::int32_t w = s.runs.Front();
        if (b[w] + 1 < az) {
          az = b[w] + 1;
          from = From(kFromRun, w);
        }
      }
    }
    SkipStep(s, z, u, header, az, from);
    s.literals.Push(z, [b](std::int32_t i) { return b[i] - i; });
    s.runs.Push(z, [b](std::int32_t i) { return b[i]; });
  }
  std::int64_t best = kInfinite;
  std::int32_t end = n;
  for (std::int32_t x = u; x <= n; ++x) {
    if (s.a[x] < best) {
      best = s.a[x];
      end = x;
    }
  }
  TraceBodies(s, end);
  return best;
}

// DELTA_FLC's search: literals and runs of pixel pairs, which start at any
// pixel and end at or before the line's end; with lastPixel, the line may
// also end one pixel short, the last-pixel opcode (2 bytes) setting it.
// Returns the cost and sets *opcode when the best split ends that way.
std::int64_t SearchFlc(LineScratch& s, const std::uint8_t* p, const std::uint8_t* c, std::int32_t n,
                       bool lastPixel, bool* opcode) {
  s.Size(n);
  const std::int64_t header = 2;
  const std::int64_t* b = s.b.data();
  std::int32_t u = 0;
  std::int32_t uBefore = 0;  // u at z - 1
  std::int32_t t = 0;        // c[i] == c[i - 2] for every i in [t, z)
  for (std::int32_t z = 0; z <= n; ++z) {
    std::int64_t az = z == 0 ? 0 : kInfinite;
    std::int32_t from = kFromStart;
    if (z > 0) {
      uBefore = u;
      if (p[z - 1] != c[z - 1]) u = z;
      if (z - 1 < 2 || c[z - 1] != c[z - 3]) t = z;
      if (z >= 2) {
        MinQueue& literals = s.literals2[z & 1];
        MinQueue& runs = s.runs2[z & 1];
        literals.DropBelow(z - 254);
        if (!literals.Empty()) {
          const std::int32_t w = literals.Front();
          az = b[w] - w + z;
          from = From(kFromLiteral, w);
        }
        runs.DropBelow(std::max(t - 2, z - 256));
        if (!runs.Empty()) {
          const std::int32_t w = runs.Front();
          if (b[w] + 2 < az) {
            az = b[w] + 2;
            from = From(kFromRun, w);
          }
        }
      }
    }
    SkipStep(s, z, u, header, az, from);
    s.literals2[z & 1].Push(z, [b](std::int32_t i) { return b[i] - i; });
    s.runs2[z & 1].Push(z, [b](std::int32_t i) { return b[i]; });
  }
  std::int64_t best = kInfinite;
  std::int32_t end = n;
  for (std::int32_t x = u; x <= n; ++x) {
    if (s.a[x] < best) {
      best = s.a[x];
      end = x;
    }
  }
  *opcode = false;
  if (lastPixel && n > 0) {
    for (std::int32_t x = uBefore; x <= n - 1; ++x) {
      if (s.a[x] + 2 < best) {
        best = s.a[x] + 2;
        end = x;
        *opcode = true;
      }
    }
  }
  TraceBodies(s, end);
  return best;
}

// Appends a delta line's packets from s.bodies: skips
// above 255 pixels go first in packets that only skip. unit 1: DELTA_FLI
// (literal count > 0, run count < 0 and its byte); unit 2: DELTA_FLC (the
// same counted in pixel pairs). Returns the packets.
int PutDeltaPackets(const LineScratch& s, const std::uint8_t* line, int unit, Buffer& out) {
  int packets = 0;
  std::int32_t x = 0;
  for (const Body& body : s.bodies) {
    std::int32_t skip = body.start - x;
    for (; skip > kMaxSkip; skip -= kMaxSkip, ++packets) {
      Put8(out, kMaxSkip);
      Put8(out, 0);
    }
    Put8(out, static_cast<unsigned>(skip));
    const std::int32_t units = body.length / unit;
    const std::uint8_t* pixels = line + body.start;
    if (body.run) {
      Put8(out, static_cast<unsigned>(-units) & 0xFF);
      out.insert(out.end(), pixels, pixels + unit);
    } else {
      Put8(out, static_cast<unsigned>(units));
      out.insert(out.end(), pixels, pixels + body.length);
    }
    ++packets;
    x = body.start + body.length;
  }
  return packets;
}

// The packets s.bodies would write, counting the skips above 255.
int CountPackets(const LineScratch& s) {
  int packets = 0;
  std::int32_t x = 0;
  for (const Body& body : s.bodies) {
    const std::int32_t skip = body.start - x;
    packets += skip > kMaxSkip ? (skip + kMaxSkip - 1) / kMaxSkip : 1;
    x = body.start + body.length;
  }
  return packets;
}

bool AllZero(const Buffer& picture) {
  std::size_t i = 0;
  std::uint64_t any = 0;
  for (; i + 8 <= picture.size() && any == 0; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, picture.data() + i, 8);
    any |= v;
  }
  for (; i < picture.size() && any == 0; ++i) any |= picture[i];
  return any == 0;
}

// What a changed line's search covers: the pixels up to the last change,
// and two more (a pair may start there), within the line.
std::int32_t SearchEnd(const std::uint8_t* p, const std::uint8_t* c, std::int32_t width) {
  const std::int32_t last = LastDifference(p, c, width);
  return std::min(width, last + 3);
}

// Fewer packets for a DELTA_FLI line, by merging neighbours where it costs
// the fewest bytes (into one literal, or one run where every pixel between
// is the run's value) until at most `limit` are left; false when no merge
// is left to make.
bool MergeToFit(LineScratch& s, const std::uint8_t* c, int limit) {
  std::vector<Body>& bodies = s.bodies;
  const auto dataBytes = [](const Body& b) { return b.run ? 1 : b.length; };
  while (CountPackets(s) > limit) {
    std::int64_t bestCost = kInfinite;
    std::size_t best = 0;
    Body merged;
    for (std::size_t i = 0; i + 1 < bodies.size(); ++i) {
      const Body& a = bodies[i];
      const Body& b = bodies[i + 1];
      const std::int32_t length = b.start + b.length - a.start;
      const bool run = length <= 128 && std::all_of(c + a.start, c + a.start + length,
                                                     [&](std::uint8_t v) { return v == c[a.start]; });
      if (!run && length > 127) continue;
      const std::int64_t gap = b.start - (a.start + a.length);
      const std::int64_t skips = gap > kMaxSkip ? 2 * ((gap + kMaxSkip - 1) / kMaxSkip - 1) : 0;
      const std::int64_t cost = (run ? 1 : length) - dataBytes(a) - dataBytes(b) - 2 - skips;
      if (cost < bestCost) {
        bestCost = cost;
        best = i;
        merged = {a.start, length, run};
      }
    }
    if (bestCost == kInfinite) return false;
    bodies[best] = merged;
    bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  return true;
}

// One DELTA_FLI line (a packet count and packets) into out; false when it
// cannot fit in 255 packets. A line that needs more is split twice and the
// smaller kept: at the least price a packet at which it fits (found by
// bisection), and from the split just below that price with the cheapest
// merges (the price alone may jump past 255 to far fewer packets, where
// many merges cost the same).
bool CodeFliLine(const std::uint8_t* p, const std::uint8_t* c, std::int32_t width,
                 LineScratch& s, Buffer& out) {
  const std::int32_t end = SearchEnd(p, c, width);
  const auto search = [&](std::int64_t price) {
    SearchFli(s, p, c, end, price);
    return CountPackets(s);
  };
  const auto put = [&](Buffer& into) {
    into.clear();
    Put8(into, 0);
    into[0] = static_cast<std::uint8_t>(PutDeltaPackets(s, c, 1, into));
  };
  if (search(0) <= kFliLinePackets) {
    put(out);
    return true;
  }
  std::int64_t low = 0;
  std::int64_t high = 1;
  while (search(high) > kFliLinePackets) {
    low = high;
    high *= 2;
    if (high > kMaxPacketPrice) return false;
  }
  while (high - low > 1) {
    const std::int64_t mid = low + (high - low) / 2;
    if (search(mid) > kFliLinePackets) {
      low = mid;
    } else {
      high = mid;
    }
  }
  search(high);
  put(out);
  search(low);
  if (MergeToFit(s, c, kFliLinePackets)) {
    Buffer merged;
    put(merged);
    if (merged.size() < out.size()) out.swap(merged);
  }
  return true;
}

// One DELTA_FLC line (the last-pixel opcode when it is used, the packet
// count and packets) into out; false when it needs more packets than a
// word counts, or cannot be coded at all (1 pixel wide, without the
// opcode: packets draw pairs).
bool CodeFlcLine(const std::uint8_t* p, const std::uint8_t* c, std::int32_t width,
                 bool lastPixelOpcode, LineScratch& s, Buffer& out) {
  const std::int32_t end = SearchEnd(p, c, width);
  const bool lastPixel = lastPixelOpcode && end == width && width % 2 != 0;
  bool opcode = false;
  const std::int64_t cost = SearchFlc(s, p, c, end, lastPixel, &opcode);
  if (cost >= kInfinite) return false;  // a line of 1 pixel without the opcode
  out.clear();
  if (opcode) Put16(out, 0x8000u | c[width - 1]);
  const std::size_t countAt = out.size();
  Put16(out, 0);
  const int packets = PutDeltaPackets(s, c, 2, out);
  if (packets > kFlcLinePackets) return false;
  Poke16(out.data() + countAt, static_cast<unsigned>(packets));
  return true;
}

// One BYTE_RUN line: the start byte (the packet count, 0 above 255), then
// runs (count > 0, up to 127) and literals (count < 0, up to 128), the
// fewest bytes that cover the line exactly.
void CodeByteRunLine(const std::uint8_t* c, std::int32_t width, LineScratch& s, Buffer& out) {
  s.Size(width);
  std::int64_t* cost = s.a.data();
  std::int32_t r = 0;
  cost[0] = 0;
  s.literals.Push(0, [cost](std::int32_t i) { return cost[i] - i; });
  s.runs.Push(0, [cost](std::int32_t i) { return cost[i]; });
  for (std::int32_t i = 1; i <= width; ++i) {
    if (i == 1 || c[i - 1] != c[i - 2]) r = i - 1;
    s.literals.DropBelow(i - 128);
    const std::int32_t lw = s.literals.Front();
    std::int64_t best = cost[lw] - lw + 1 + i;
    std::int32_t from = From(kFromLiteral, lw);
    s.runs.DropBelow(std::max(r, i - 127));
    const std::int32_t rw = s.runs.Front();
    if (cost[rw] + 2 < best) {
      best = cost[rw] + 2;
      from = From(kFromRun, rw);
    }
    cost[i] = best;
    s.fromA[i] = from;
    s.literals.Push(i, [cost](std::int32_t k) { return cost[k] - k; });
    s.runs.Push(i, [cost](std::int32_t k) { return cost[k]; });
  }
  s.bodies.clear();
  for (std::int32_t x = width; x > 0;) {
    const std::int32_t w = s.fromA[x] >> 2;
    s.bodies.push_back({w, x - w, (s.fromA[x] & 3) == kFromRun});
    x = w;
  }
  std::reverse(s.bodies.begin(), s.bodies.end());
  out.clear();
  const std::size_t packets = s.bodies.size();
  Put8(out, packets > 255 ? 0 : static_cast<unsigned>(packets));
  for (const Body& body : s.bodies) {
    if (body.run) {
      Put8(out, static_cast<unsigned>(body.length));
      Put8(out, c[body.start]);
    } else {
      Put8(out, static_cast<unsigned>(-body.length) & 0xFF);
      out.insert(out.end(), c + body.start, c + body.start + body.length);
    }
  }
}

// --- threads ---------------------------------------------------------------

// Runs a job over a range of lines on a fixed set of threads (this one
// among them), each with its own scratch.
class Workers {
 public:
  using Job = std::function<void(LineScratch& scratch, std::int32_t begin, std::int32_t end)>;

  explicit Workers(int threads) : scratch_(static_cast<std::size_t>(std::max(threads, 1))) {
    for (int i = 1; i < threads; ++i) threads_.emplace_back([this, i] { Serve(i); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void Run(std::int32_t count, const Job& job) {
    if (threads_.empty() || count < 2 * kBatch) {
      job(scratch_[0], 0, count);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      count_ = count;
      next_.store(0);
      busy_ = static_cast<int>(threads_.size());
      error_ = nullptr;
      ++generation_;
    }
    wake_.notify_all();
    Take(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static constexpr std::int32_t kBatch = 4;

  void Serve(int index) {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      Take(index);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
      }
    }
  }

  // Takes batches of lines until none are left.
  void Take(int index) {
    const Job* job = nullptr;
    std::int32_t count = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job = job_;
      count = count_;
    }
    try {
      for (;;) {
        const std::int32_t begin = next_.fetch_add(kBatch);
        if (begin >= count) break;
        (*job)(scratch_[static_cast<std::size_t>(index)], begin, std::min(count, begin + kBatch));
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
      next_.store(count);
    }
  }

  std::vector<LineScratch> scratch_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Job* job_ = nullptr;
  std::int32_t count_ = 0;
  std::atomic<std::int32_t> next_{0};
  int busy_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::exception_ptr error_;
};

// --- frames ----------------------------------------------------------------

struct ChunkBytes {
  std::uint16_t type = 0;
  Buffer data;
};

std::int64_t ChunkSize(std::int64_t data) { return FlicChunkHeaderSize + data + (data & 1); }

// A palette chunk of the entries of `now` that differ from `before` (all
// of them without before): a packet a stretch of changed entries, as a
// skip costs less than the 3 bytes of an unchanged entry.
int PaletteChunk(const ColourBytes* before, const ColourBytes& now, bool fli, ChunkBytes& chunk) {
  chunk.type = fli ? FlicChunk::Color64 : FlicChunk::Color256;
  chunk.data.clear();
  Put16(chunk.data, 0);
  const auto changed = [&](int i) {
    return !before || std::memcmp(before->data() + 3 * i, now.data() + 3 * i, 3) != 0;
  };
  int packets = 0;
  int entries = 0;
  int index = 0;
  for (int i = 0; i < 256;) {
    if (!changed(i)) {
      ++i;
      continue;
    }
    int end = i;
    while (end < 256 && changed(end)) ++end;
    Put8(chunk.data, static_cast<unsigned>(i - index));
    Put8(chunk.data, static_cast<unsigned>(end - i) & 0xFF);  // 256 is written as 0
    for (int k = i; k < end; ++k) {
      for (int j = 0; j < 3; ++j) {
        const std::uint8_t v = now[static_cast<std::size_t>(3 * k + j)];
        Put8(chunk.data, fli ? v >> 2 : v);
      }
    }
    ++packets;
    entries += end - i;
    index = end;
    i = end;
  }
  Poke16(chunk.data.data(), static_cast<unsigned>(packets));
  return entries;
}

}  // namespace

// --- the encoder -----------------------------------------------------------

struct Encoder::State {
  Output& out;
  EncoderOptions options;
  std::int32_t width = 0;
  std::int32_t height = 0;
  Workers workers;
  std::uint64_t written = 0;
  int frames = 0;
  std::uint64_t secondFrameAt = 0;
  bool finished = false;
  RecordInfo last;

  Buffer first, previous, current;  // pictures, width bytes a line
  ColourBytes firstPalette{}, previousPalette{};

  // A line's codes, kept between frames for their memory.
  struct LineCodes {
    bool changed = false;
    bool fliFits = true;
    bool flcFits = true;
    Buffer fli, flc, byteRun;
  };
  std::vector<LineCodes> lines;

  State(Output& o, const EncoderOptions& opt)
      : out(o), options(opt), width(opt.width), height(opt.height), workers(opt.threads) {}

  std::size_t PictureSize() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
  const std::uint8_t* Line(const Buffer& picture, std::int32_t y) const {
    return picture.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
  }

  void Emit(const Buffer& bytes) {
    if (written + bytes.size() > static_cast<std::uint64_t>(kMaxFileSize)) {
      throw EncodeError("the file would pass the 2 GB a FLIC file can hold");
    }
    if (!out.Write(bytes.data(), bytes.size())) throw EncodeError("cannot write the FLIC file");
    written += bytes.size();
  }

  void WriteRecord(const std::vector<const ChunkBytes*>& chunks) {
    std::int64_t size = FlicFrameHeaderSize;
    for (const ChunkBytes* c : chunks) size += ChunkSize(static_cast<std::int64_t>(c->data.size()));
    if (size > kMaxFileSize) throw EncodeError("a frame would pass the 2 GB a FLIC file can hold");
    Buffer record;
    record.reserve(static_cast<std::size_t>(size));
    Put32(record, static_cast<std::uint32_t>(size));
    Put16(record, FlicFrameType);
    Put16(record, static_cast<unsigned>(chunks.size()));
    record.resize(FlicFrameHeaderSize, 0);
    for (const ChunkBytes* c : chunks) {
      const std::size_t data = c->data.size();
      Put32(record, static_cast<std::uint32_t>(ChunkSize(static_cast<std::int64_t>(data))));
      Put16(record, c->type);
      record.insert(record.end(), c->data.begin(), c->data.end());
      if (data & 1) Put8(record, 0);
    }
    Emit(record);
    last.bytes = static_cast<std::uint32_t>(size);
  }

  void WriteEmptyRecord() {
    WriteRecord({});
    last.pixels = PixelChunk::None;
    last.paletteEntries = 0;
  }

  // The pixel chunk that takes `before` (none: frame 1) to `now`, the
  // smallest; PixelChunk::None when nothing changed.
  PixelChunk ChoosePixels(const Buffer* before, const Buffer& now, ChunkBytes& chunk) {
    const std::int32_t w = width;
    const bool fli = options.fli;
    std::atomic<bool> anyChanged{before == nullptr};
    if (before) {
      workers.Run(height, [&](LineScratch& s, std::int32_t begin, std::int32_t end) {
        bool changedHere = false;
        for (std::int32_t y = begin; y < end; ++y) {
          LineCodes& codes = lines[static_cast<std::size_t>(y)];
          const std::uint8_t* p = Line(*before, y);
          const std::uint8_t* c = Line(now, y);
          codes.changed = std::memcmp(p, c, static_cast<std::size_t>(w)) != 0;
          if (!codes.changed) continue;
          changedHere = true;
          codes.fliFits = CodeFliLine(p, c, w, s, codes.fli);
          codes.flcFits = !fli && CodeFlcLine(p, c, w, options.lastPixelOpcode, s, codes.flc);
        }
        if (changedHere) anyChanged.store(true);
      });
      if (!anyChanged.load()) return PixelChunk::None;
    }

    std::int64_t best = kInfinite;
    PixelChunk choice = PixelChunk::ByteRun;
    const auto consider = [&](PixelChunk kind, std::int64_t data) {
      if (ChunkSize(data) < best) {
        best = ChunkSize(data);
        choice = kind;
      }
    };
    // FLI_COPY only where lines are a multiple of 4 pixels wide: readers
    // differ on whether its lines are padded to 4 bytes (ffmpeg's are).
    if (w % 4 == 0) consider(PixelChunk::FliCopy, static_cast<std::int64_t>(PictureSize()));
    if (AllZero(now)) consider(PixelChunk::Black, 0);
    if (before) {
      consider(PixelChunk::DeltaFli, DeltaFliSize());
      if (!fli) consider(PixelChunk::DeltaFlc, DeltaFlcSize());
    }
    // BYTE_RUN takes at least a start byte and a 2-byte run for every 127
    // pixels of a line.
    const std::int64_t leastByteRun =
        std::int64_t{height} * (1 + 2 * ((std::int64_t{w} + 126) / 127));
    if (ChunkSize(leastByteRun) < best) {
      workers.Run(height, [&](LineScratch& s, std::int32_t begin, std::int32_t end) {
        for (std::int32_t y = begin; y < end; ++y) {
          CodeByteRunLine(Line(now, y), w, s, lines[static_cast<std::size_t>(y)].byteRun);
        }
      });
      std::int64_t size = 0;
      for (const LineCodes& codes : lines) size += static_cast<std::int64_t>(codes.byteRun.size());
      consider(PixelChunk::ByteRun, size);
    }

    chunk.data.clear();
    switch (choice) {
      case PixelChunk::Black:
        chunk.type = FlicChunk::Black;
        break;
      case PixelChunk::FliCopy:
        chunk.type = FlicChunk::FliCopy;
        chunk.data = now;
        break;
      case PixelChunk::ByteRun:
        chunk.type = FlicChunk::ByteRun;
        for (const LineCodes& codes : lines) {
          chunk.data.insert(chunk.data.end(), codes.byteRun.begin(), codes.byteRun.end());
        }
        break;
      case PixelChunk::DeltaFli:
        PutDeltaFli(chunk);
        break;
      case PixelChunk::DeltaFlc:
        PutDeltaFlc(chunk);
        break;
      case PixelChunk::None:
        break;
    }
    return choice;
  }

  // The changed lines' first and last; false when none changed.
  bool ChangedLines(std::int32_t* first, std::int32_t* last) const {
    *first = -1;
    for (std::int32_t y = 0; y < height; ++y) {
      if (!lines[static_cast<std::size_t>(y)].changed) continue;
      if (*first < 0) *first = y;
      *last = y;
    }
    return *first >= 0;
  }

  // DELTA_FLI: first line, line count, then each line from the first
  // changed to the last (an unchanged one is a packet count of 0).
  std::int64_t DeltaFliSize() const {
    std::int32_t first = -1, last = -1;
    if (!ChangedLines(&first, &last)) return kInfinite;
    std::int64_t size = 4;
    for (std::int32_t y = first; y <= last; ++y) {
      const LineCodes& codes = lines[static_cast<std::size_t>(y)];
      if (!codes.changed) {
        size += 1;
      } else if (!codes.fliFits) {
        return kInfinite;
      } else {
        size += static_cast<std::int64_t>(codes.fli.size());
      }
    }
    return size;
  }

  void PutDeltaFli(ChunkBytes& chunk) const {
    std::int32_t first = -1, last = -1;
    ChangedLines(&first, &last);
    chunk.type = FlicChunk::DeltaFli;
    Put16(chunk.data, static_cast<unsigned>(first));
    Put16(chunk.data, static_cast<unsigned>(last - first + 1));
    for (std::int32_t y = first; y <= last; ++y) {
      const LineCodes& codes = lines[static_cast<std::size_t>(y)];
      if (codes.changed) {
        chunk.data.insert(chunk.data.end(), codes.fli.begin(), codes.fli.end());
      } else {
        Put8(chunk.data, 0);
      }
    }
  }

  // DELTA_FLC: a count of the changed lines, then for each the line-skip
  // words for the unchanged lines before it and its own code.
  std::int64_t DeltaFlcSize() const {
    std::int64_t size = 2;
    std::int32_t skipped = 0;
    for (const LineCodes& codes : lines) {
      if (!codes.changed) {
        ++skipped;
        continue;
      }
      if (!codes.flcFits) return kInfinite;
      size += 2 * ((skipped + kLineSkipWords - 1) / kLineSkipWords);
      size += static_cast<std::int64_t>(codes.flc.size());
      skipped = 0;
    }
    return size;
  }

  void PutDeltaFlc(ChunkBytes& chunk) const {
    chunk.type = FlicChunk::DeltaFlc;
    Put16(chunk.data, 0);
    unsigned count = 0;
    std::int32_t skipped = 0;
    for (const LineCodes& codes : lines) {
      if (!codes.changed) {
        ++skipped;
        continue;
      }
      for (; skipped > 0; skipped -= std::min(skipped, kLineSkipWords)) {
        Put16(chunk.data, static_cast<unsigned>(0x10000 - std::min(skipped, kLineSkipWords)));
      }
      chunk.data.insert(chunk.data.end(), codes.flc.begin(), codes.flc.end());
      ++count;
    }
    Poke16(chunk.data.data(), count);
  }

  // The postage stamp: frame 1 shrunk into 100 x 63 (its aspect kept), in
  // the six-cube colours (index 36 r + 6 g + b, each 0 to 5), coded as a
  // BYTE_RUN sub-chunk.
  void PostageStamp(const ColourBytes& palette, ChunkBytes& chunk) {
    const double scale = std::min({1.0, 100.0 / width, 63.0 / height});
    const std::int32_t sw = std::max<std::int32_t>(1, static_cast<std::int32_t>(width * scale + 0.5));
    const std::int32_t sh = std::max<std::int32_t>(1, static_cast<std::int32_t>(height * scale + 0.5));
    const auto cube = [](std::uint8_t v) { return (v * 5 + 127) / 255; };
    Buffer stamp(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    for (std::int32_t y = 0; y < sh; ++y) {
      const std::uint8_t* line = Line(current, static_cast<std::int32_t>(std::int64_t{y} * height / sh));
      for (std::int32_t x = 0; x < sw; ++x) {
        const std::size_t i = 3u * line[std::int64_t{x} * width / sw];
        stamp[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(36 * cube(palette[i]) + 6 * cube(palette[i + 1]) + cube(palette[i + 2]));
      }
    }
    Buffer coded, line;
    LineScratch s;
    for (std::int32_t y = 0; y < sh; ++y) {
      CodeByteRunLine(stamp.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sw), sw, s, line);
      coded.insert(coded.end(), line.begin(), line.end());
    }
    chunk.type = FlicChunk::PStamp;
    chunk.data.clear();
    Put16(chunk.data, static_cast<unsigned>(sh));
    Put16(chunk.data, static_cast<unsigned>(sw));
    Put16(chunk.data, 1);  // six-cube colours
    Put32(chunk.data, static_cast<std::uint32_t>(FlicChunkHeaderSize + coded.size()));
    Put16(chunk.data, FlicChunk::ByteRun);
    chunk.data.insert(chunk.data.end(), coded.begin(), coded.end());
  }

  // A record from the previous picture and colours to `current` and
  // `palette` (frame 1: from nothing).
  void WriteFrame(bool firstFrame, const ColourBytes& palette) {
    ChunkBytes colours, pixels, stamp;
    std::vector<const ChunkBytes*> chunks;
    if (firstFrame && options.postageStamp && !options.fli) {
      PostageStamp(palette, stamp);
      chunks.push_back(&stamp);
    }
    last.paletteEntries =
        PaletteChunk(firstFrame ? nullptr : &previousPalette, palette, options.fli, colours);
    if (last.paletteEntries > 0) chunks.push_back(&colours);
    last.pixels = ChoosePixels(firstFrame ? nullptr : &previous, current, pixels);
    if (last.pixels != PixelChunk::None) chunks.push_back(&pixels);
    WriteRecord(chunks);
  }

  void WriteHeader() {
    Buffer header(FlicHeaderSize, 0);
    std::uint8_t* h = header.data();
    Poke32(h + FlicHeaderField::Size, static_cast<std::uint32_t>(written));
    Poke16(h + FlicHeaderField::Magic, options.fli ? FliMagic : FlcMagic);
    Poke16(h + FlicHeaderField::Frames, static_cast<unsigned>(frames));
    Poke16(h + FlicHeaderField::Width, static_cast<unsigned>(width));
    Poke16(h + FlicHeaderField::Height, static_cast<unsigned>(height));
    Poke16(h + FlicHeaderField::Depth, 8);
    Poke32(h + FlicHeaderField::Speed, options.speed);
    if (!options.fli) {
      Poke16(h + FlicHeaderField::Flags, 3);  // finished, looped
      Poke16(h + FlicHeaderField::AspectX, 1);
      Poke16(h + FlicHeaderField::AspectY, 1);
      // The FLI layout keeps both offsets 0: frame 1 follows the header.
      Poke32(h + FlicHeaderField::FirstFrame, static_cast<std::uint32_t>(FlicHeaderSize));
      Poke32(h + FlicHeaderField::SecondFrame, static_cast<std::uint32_t>(secondFrameAt));
    }
    if (!out.WriteAt(0, header.data(), header.size())) throw EncodeError("cannot write the FLIC file");
  }
};

Encoder::Encoder(Output& out, const EncoderOptions& options) {
  if (options.width < 1 || options.width > 0xFFFF || options.height < 1 || options.height > 0xFFFF) {
    throw EncodeError("a FLIC picture is 1 to 65535 pixels wide and high, not " +
                      std::to_string(options.width) + " x " + std::to_string(options.height));
  }
  if (options.threads < 1 || options.threads > 256) {
    throw EncodeError("the encoder takes 1 to 256 threads, not " + std::to_string(options.threads));
  }
  EncoderOptions chosen = options;
  if (chosen.speed == 0) chosen.speed = chosen.fli ? 5 : 70;
  // Readers take the speed as a word.
  if (chosen.speed > 0xFFFF) {
    throw EncodeError("a FLIC speed is at most 65535 (" + std::string(chosen.fli ? "1/70 s" : "ms") +
                      "), not " + std::to_string(chosen.speed));
  }
  state_ = std::make_unique<State>(out, chosen);
  state_->lines.resize(static_cast<std::size_t>(options.height));
  const Buffer header(FlicHeaderSize, 0);
  state_->Emit(header);  // written again when the file ends
}

Encoder::~Encoder() = default;

int Encoder::Frames() const { return state_->frames; }
std::uint64_t Encoder::Bytes() const { return state_->written; }
const RecordInfo& Encoder::LastRecord() const { return state_->last; }

bool Encoder::RepresentableInFli(const Palette& palette, int* entry) {
  const ColourBytes bytes = BytesOf(palette);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] & 3) {
      if (entry) *entry = static_cast<int>(i / 3);
      return false;
    }
  }
  return true;
}

void Encoder::Add(const EncoderFrame& frame) {
  State& s = *state_;
  if (s.finished) throw EncodeError("a frame added after the file was finished");
  if (!frame.pixels || !frame.palette) throw EncodeError("a frame needs its pixels and its palette");
  const std::uint32_t delay = frame.delay == 0 ? s.options.speed : frame.delay;
  if (delay % s.options.speed != 0) {
    throw EncodeError("a frame's delay of " + std::to_string(delay) +
                      " is not a multiple of the speed, " + std::to_string(s.options.speed));
  }
  const std::int64_t steps = delay / s.options.speed;
  if (s.frames + steps > kMaxFrames) throw EncodeError("a FLIC file holds at most 65535 frames");
  int entry = 0;
  if (s.options.fli && !RepresentableInFli(*frame.palette, &entry)) {
    throw EncodeError("colour " + std::to_string(entry) +
                      " has a component that is not a multiple of 4: an FLI palette holds 6 bits a component");
  }
  const std::ptrdiff_t stride = frame.stride != 0 ? frame.stride : s.width;
  s.current.resize(s.PictureSize());
  for (std::int32_t y = 0; y < s.height; ++y) {
    std::memcpy(s.current.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width),
                frame.pixels + y * stride, static_cast<std::size_t>(s.width));
  }
  const bool firstFrame = s.frames == 0;
  s.WriteFrame(firstFrame, BytesOf(*frame.palette));
  const RecordInfo shown = s.last;
  if (firstFrame) {
    s.first = s.current;
    s.firstPalette = BytesOf(*frame.palette);
    s.secondFrameAt = s.written;
  }
  ++s.frames;
  for (std::int64_t i = 1; i < steps; ++i, ++s.frames) s.WriteEmptyRecord();
  if (steps > 1) s.last = shown;
  std::swap(s.previous, s.current);
  s.previousPalette = BytesOf(*frame.palette);
}

void Encoder::Finish() {
  State& s = *state_;
  if (s.finished) return;
  if (s.frames == 0) throw EncodeError("a FLIC file needs at least one frame");
  if (s.frames > 1) {
    s.current = s.first;
    s.WriteFrame(false, s.firstPalette);
  } else {
    // One frame's ring frame would change nothing, and a reader shows frame
    // 1 again without it: the second frame's offset is then the first's.
    s.secondFrameAt = FlicHeaderSize;
  }
  s.WriteHeader();
  s.finished = true;
}


bool DeltaFliLine(const std::uint8_t* before, const std::uint8_t* after, int width,
                  std::vector<std::uint8_t>* out) {
  LineScratch s;
  return CodeFliLine(before, after, width, s, *out);
}

bool DeltaFlcLine(const std::uint8_t* before, const std::uint8_t* after, int width,
                  bool lastPixelOpcode, std::vector<std::uint8_t>* out) {
  LineScratch s;
  return CodeFlcLine(before, after, width, lastPixelOpcode, s, *out);
}

void ByteRunLine(const std::uint8_t* line, int width, std::vector<std::uint8_t>* out) {
  LineScratch s;
  CodeByteRunLine(line, width, s, *out);
}


}  // namespace zoetra::flic
