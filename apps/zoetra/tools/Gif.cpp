// GIF output. The frames' images are put together here (control block,
// image descriptor, colour table, LZW data: GifLzw.h), in memory on the
// encoder threads; the animation's file is written by a giflib encoder
// (header, screen descriptor, loop count, trailer) with the images put in
// between.
#include "apps/zoetra/tools/Gif.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "apps/zoetra/tools/GifLzw.h"


#ifdef ZOETRA_HAVE_GIF
#include <gif_lib.h>
#endif

namespace zoetra::tools {
namespace {

// The first and one-past-last column where two rows differ, by same(x);
// first == last when they do not.
template <typename Same>
std::pair<int, int> ChangedColumns(int width, Same same) {
  int first = 0;
  while (first < width && same(first)) ++first;
  if (first == width) return {0, 0};
  // Column first is known to differ, so the scan from the right stops there at the latest and
  // needs no bound of its own.
  int last = width;
  while (same(last - 1)) --last;
  return {first, last};
}

template <typename Same>
GifRegion Bounds(const IndexedPicture& current, Same sameRow) {
  // left and top start at the far edges and right at 0, so the first changed row sets all of them.
  // bottom stays 0 when no row changed, which is the test for an empty region below.
  int left = current.width, right = 0, top = current.height, bottom = 0;
  for (int y = 0; y < current.height; ++y) {
    const auto [first, last] = sameRow(y);
    if (first == last) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y + 1;
  }
  if (bottom == 0) return {};
  return {left, top, right - left, bottom - top};
}

}  // namespace

GifRegion ChangedRegion(const IndexedPicture& previous, const IndexedPicture& current) {
  const int width = current.width;
  if (previous.colours == current.colours) {
    return Bounds(current, [&](int y) {
      const std::uint8_t* before = previous.Row(y);
      const std::uint8_t* after = current.Row(y);
      if (std::memcmp(before, after, static_cast<std::size_t>(width)) == 0) {
        return std::pair{0, 0};
      }
      return ChangedColumns(width, [&](int x) { return before[x] == after[x]; });
    });
  }
  // Other colours: what counts is the colour each pixel shows.
  return Bounds(current, [&](int y) {
    const std::uint8_t* before = previous.Row(y);
    const std::uint8_t* after = current.Row(y);
    return ChangedColumns(width, [&](int x) {
      return std::memcmp(previous.colours.data() + before[x] * 3,
                         current.colours.data() + after[x] * 3, 3) == 0;
    });
  });
}

GifColourTable::GifColourTable(std::vector<GifColour> colours) : colours_(std::move(colours)) {
  if (colours_.size() > 256) colours_.resize(256);
  for (std::size_t i = 0; i < colours_.size(); ++i) index_.emplace(colours_[i], static_cast<int>(i));
}

int GifColourTable::Find(GifColour colour) const {
  const auto found = index_.find(colour);
  return found == index_.end() ? -1 : found->second;
}

Keys KeysOf(const Colours& colours) {
  Keys keys;
  for (std::size_t i = 0; i < 256; ++i) {
    keys[i] = static_cast<GifColour>(colours[i * 3]) << 16 |
              static_cast<GifColour>(colours[i * 3 + 1]) << 8 | colours[i * 3 + 2];
  }
  return keys;
}

namespace {

// The colour of the fewest pixels of counts (the lower colour value of
// equals), with how many distinct colours they show.
std::pair<GifColour, int> RarestColour(const IndexCounts& counts, const Keys& shown) {
  std::unordered_map<GifColour, std::uint64_t> byColour;
  for (std::size_t i = 0; i < 256; ++i) {
    if (counts[i] > 0) byColour[shown[i]] += counts[i];
  }
  if (byColour.empty()) return {0, 0};
  const auto rarest = std::min_element(byColour.begin(), byColour.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return {rarest->first, static_cast<int>(byColour.size())};
}

// Colours with their pixels, the most first, then by colour: the order of
// a colour table.
std::vector<GifColour> ByUse(std::vector<std::pair<GifColour, std::uint64_t>> counted) {
  std::sort(counted.begin(), counted.end());
  std::vector<std::pair<GifColour, std::uint64_t>> merged;
  for (const auto& entry : counted) {
    if (!merged.empty() && merged.back().first == entry.first) {
      merged.back().second += entry.second;
    } else {
      merged.push_back(entry);
    }
  }
  std::stable_sort(merged.begin(), merged.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<GifColour> colours;
  colours.reserve(merged.size());
  for (const auto& entry : merged) colours.push_back(entry.first);
  return colours;
}

}  // namespace

void GifColourCount::Add(const Colours& colours, const IndexCounts& counts) {
  IndexCounts frames{};
  for (std::size_t i = 0; i < 256; ++i) frames[i] = counts[i] > 0;
  Add(colours, frames, counts);
}

void GifColourCount::Add(const Colours& colours, const IndexCounts& frames, const IndexCounts& pixels) {
  const Keys keys = KeysOf(colours);
  // Indexes of one colour are that colour's: its frames are those of the
  // index in the most of them.
  std::unordered_map<GifColour, std::pair<std::uint64_t, std::uint64_t>> byColour;
  for (std::size_t i = 0; i < 256; ++i) {
    if (frames[i] == 0) continue;
    auto& [inFrames, ofPixels] = byColour[keys[i]];
    inFrames = std::max(inFrames, frames[i]);
    ofPixels += pixels[i];
  }
  // The frames a colour is in weigh first, its pixels next.
  for (const auto& [colour, weight] : byColour) {
    Weight& total = weights_[colour];
    total.frames += weight.first;
    total.pixels += weight.second;
  }
}

void GifColourCount::AddChanges(const IndexedPicture& previous, const IndexedPicture& current) {
  const Keys before = KeysOf(previous.colours), shown = KeysOf(current.colours);
  IndexCounts counts{};
  const std::size_t size = std::min(current.indexes.size(), previous.indexes.size());
  const std::uint8_t* a = previous.indexes.data();
  const std::uint8_t* b = current.indexes.data();
  std::size_t i = 0;
  if (before == shown) {
    // The same colours: only where the indexes differ, eight at a time.
    for (; i + 8 <= size; i += 8) {
      std::uint64_t wordA, wordB;
      std::memcpy(&wordA, a + i, 8);
      std::memcpy(&wordB, b + i, 8);
      if (wordA == wordB) continue;
      for (std::size_t j = i; j < i + 8; ++j) counts[b[j]] += shown[a[j]] != shown[b[j]];
    }
  }
  for (; i < size; ++i) counts[b[i]] += before[a[i]] != shown[b[i]];
  const auto [rarest, colours] = RarestColour(counts, shown);
  if (colours == 256) ++weights_[rarest].apart;
}

GifColourTable GifColourCount::Table() const {
  std::vector<std::pair<GifColour, Weight>> weighed(weights_.begin(), weights_.end());
  std::sort(weighed.begin(), weighed.end(), [](const auto& a, const auto& b) {
    const auto key = [](const auto& entry) {
      return std::tuple(entry.second.apart, entry.second.frames, entry.second.pixels);
    };
    return key(a) != key(b) ? key(a) > key(b) : a.first < b.first;
  });
  std::vector<GifColour> colours;
  for (const auto& entry : weighed) colours.push_back(entry.first);
  return GifColourTable(std::move(colours));
}

namespace {

constexpr int kNoTransparency = -1;

// Which pixels of a box show another colour than before: one byte a pixel.
struct ChangeMask {
  GifRegion box;
  std::vector<std::uint8_t> changed;
  bool At(int x, int y) const {
    return changed[static_cast<std::size_t>(y - box.top) * box.width + (x - box.left)] != 0;
  }
};

ChangeMask MaskChanges(const IndexedPicture& previous, const Keys& before,
                       const IndexedPicture& current, const Keys& shown, const GifRegion& box) {
  ChangeMask mask{box, std::vector<std::uint8_t>(static_cast<std::size_t>(box.width) * box.height)};
  std::uint8_t* out = mask.changed.data();
  // The same colours: a pixel changed where its index did, and where the
  // table holds a colour twice, only if the colours differ too.
  if (before == shown) {
    Keys sorted = shown;
    std::sort(sorted.begin(), sorted.end());
    const bool twice = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
    for (int y = box.top; y < box.top + box.height; ++y) {
      const std::uint8_t* a = previous.Row(y) + box.left;
      const std::uint8_t* b = current.Row(y) + box.left;
      std::uint8_t* row = out;
      for (int x = 0; x < box.width; ++x) *out++ = a[x] != b[x];
      if (!twice) continue;
      // Eight marks at a time, the pixels of those set looked at again.
      int x = 0;
      for (; x + 8 <= box.width; x += 8) {
        std::uint64_t marks;
        std::memcpy(&marks, row + x, 8);
        if (marks == 0) continue;
        for (int i = x; i < x + 8; ++i) row[i] = row[i] && shown[a[i]] != shown[b[i]];
      }
      for (; x < box.width; ++x) row[x] = row[x] && shown[a[x]] != shown[b[x]];
    }
    return mask;
  }
  for (int y = box.top; y < box.top + box.height; ++y) {
    const std::uint8_t* a = previous.Row(y) + box.left;
    const std::uint8_t* b = current.Row(y) + box.left;
    for (int x = 0; x < box.width; ++x) *out++ = before[a[x]] != shown[b[x]];
  }
  return mask;
}

// The box around the changed pixels within region; empty when none.
GifRegion Tighten(const ChangeMask& mask, const GifRegion& region) {
  int left = region.left + region.width, right = region.left, top = -1, bottom = 0;
  for (int y = region.top; y < region.top + region.height; ++y) {
    const std::uint8_t* row =
        mask.changed.data() + static_cast<std::size_t>(y - mask.box.top) * mask.box.width +
        (region.left - mask.box.left);
    const auto* found = static_cast<const std::uint8_t*>(std::memchr(row, 1, static_cast<std::size_t>(region.width)));
    if (!found) continue;
    const auto first = static_cast<int>(found - row);
    const auto* final = static_cast<const std::uint8_t*>(
        memrchr(row + first, 1, static_cast<std::size_t>(region.width - first)));
    const auto last = static_cast<int>(final - row) + 1;
    left = std::min(left, region.left + first);
    right = std::max(right, region.left + last);
    if (top < 0) top = y;
    bottom = y + 1;
  }
  if (top < 0) return {};
  return {left, top, right - left, bottom - top};
}

// Changes apart: the box is cut along the widest band of unchanged rows
// or columns, while a band leaves out enough pixels to pay for another
// image, into at most 2^kMaxCuts boxes (scattered pixels of one colour
// become boxes of a pixel or a few).
constexpr int kMaxCuts = 8;
constexpr std::int64_t kBandPixels = 512;

void CutApart(const ChangeMask& mask, const GifRegion& region, int cuts,
              std::vector<GifRegion>* boxes) {
  const GifRegion box = cuts == 0 ? region : Tighten(mask, region);  // the first is tight
  if (box.Empty()) return;
  if (cuts == kMaxCuts || std::int64_t{box.width} * box.height < 2 * kBandPixels) {
    boxes->push_back(box);
    return;
  }
  // Rows and columns with a change.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(box.height));
  std::vector<std::uint8_t> columns(static_cast<std::size_t>(box.width));
  for (int y = 0; y < box.height; ++y) {
    const std::uint8_t* row =
        mask.changed.data() + static_cast<std::size_t>(box.top + y - mask.box.top) * mask.box.width +
        (box.left - mask.box.left);
    std::uint8_t any = 0;
    for (int x = 0; x < box.width; ++x) {
      columns[static_cast<std::size_t>(x)] |= row[x];
      any |= row[x];
    }
    rows[static_cast<std::size_t>(y)] = any;
  }
  // The widest band of zeros: its start and length.
  const auto widest = [](const std::vector<std::uint8_t>& any) {
    std::pair<int, int> best{0, 0};
    for (int at = 0; at < static_cast<int>(any.size());) {
      if (any[static_cast<std::size_t>(at)]) {
        ++at;
        continue;
      }
      int end = at;
      while (end < static_cast<int>(any.size()) && !any[static_cast<std::size_t>(end)]) ++end;
      if (end - at > best.second) best = {at, end - at};
      at = end;
    }
    return best;
  };
  const auto [rowAt, rowBand] = widest(rows);
  const auto [columnAt, columnBand] = widest(columns);
  const std::int64_t rowPixels = std::int64_t{rowBand} * box.width;
  const std::int64_t columnPixels = std::int64_t{columnBand} * box.height;
  // A band must also be a sixteenth of the box, so that boxes of changes
  // all over are not cut thin by thin bands, at the cost of a pass each.
  const std::int64_t area = std::int64_t{box.width} * box.height;
  if (std::max(rowPixels, columnPixels) < std::max(kBandPixels, area / 16)) {
    boxes->push_back(box);
    return;
  }
  if (rowPixels >= columnPixels) {
    CutApart(mask, {box.left, box.top, box.width, rowAt}, cuts + 1, boxes);
    CutApart(mask, {box.left, box.top + rowAt + rowBand, box.width, box.height - rowAt - rowBand},
             cuts + 1, boxes);
  } else {
    CutApart(mask, {box.left, box.top, columnAt, box.height}, cuts + 1, boxes);
    CutApart(mask,
             {box.left + columnAt + columnBand, box.top, box.width - columnAt - columnBand, box.height},
             cuts + 1, boxes);
  }
}

// The colour table an image uses and each palette index's place in it.
struct ImageColours {
  bool local = false;
  std::vector<GifColour> table;  // the local table
  std::array<int, 256> place{};  // -1: not in the table
};

// The table for the palette indexes used (seen): the global one when it
// holds them all, else a local one of theirs, in the order of their
// pixels (count() counts them). A local table also places every other
// index whose colour it holds.
template <typename Count>
ImageColours ColoursFor(const std::array<std::uint8_t, 257>& seen, const Keys& shown,
                        const std::array<int, 256>& inGlobal, Count count, bool local = false) {
  ImageColours colours;
  bool allGlobal = !local;
  for (std::size_t i = 0; i < 256; ++i) allGlobal = allGlobal && (!seen[i] || inGlobal[i] >= 0);
  if (allGlobal) {
    colours.place = inGlobal;
    return colours;
  }
  const IndexCounts counts = count();
  std::vector<std::pair<GifColour, std::uint64_t>> counted;
  for (std::size_t i = 0; i < 256; ++i) {
    if (seen[i]) counted.emplace_back(shown[i], counts[i]);
  }
  colours.local = true;
  colours.table = ByUse(std::move(counted));
  std::unordered_map<GifColour, int> places;
  for (std::size_t i = 0; i < colours.table.size(); ++i) places.emplace(colours.table[i], static_cast<int>(i));
  for (std::size_t i = 0; i < 256; ++i) {
    const auto found = places.find(shown[i]);
    colours.place[i] = found == places.end() ? -1 : found->second;
  }
  return colours;
}

// Pixels an index in the box's rows, those of changed pixels only when
// marks is given (four tables, so runs do not wait on one count).
IndexCounts CountBox(const IndexedPicture& picture, const ChangeMask* mask, const GifRegion& box) {
  std::array<std::array<std::uint32_t, 257>, 4> tables{};
  IndexCounts counts{};
  for (int y = box.top; y < box.top + box.height; ++y) {
    const std::uint8_t* row = picture.Row(y) + box.left;
    const std::uint8_t* marks =
        mask ? mask->changed.data() + static_cast<std::size_t>(y - mask->box.top) * mask->box.width +
                   (box.left - mask->box.left)
             : nullptr;
    for (int x = 0; x < box.width; ++x) {
      const int index = !marks || marks[x] ? row[x] : 256;
      ++tables[static_cast<std::size_t>(x & 3)][static_cast<std::size_t>(index)];
    }
    // Emptied every row: a row holds fewer than 2^31 pixels.
    for (auto& table : tables) {
      for (std::size_t i = 0; i < 256; ++i) counts[i] += table[i];
      table.fill(0);
    }
  }
  return counts;
}

int TableBits(std::size_t colours) {
  int bits = 1;
  while (bits < 8 && (std::size_t{1} << bits) < colours) ++bits;
  return bits;
}

void Put16(std::vector<std::uint8_t>* out, int value) {
  out->push_back(static_cast<std::uint8_t>(value & 0xFF));
  out->push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Disposal "do not dispose": the next image draws over this one.
constexpr std::uint8_t kKeep = 1 << 2;

// A graphic control extension and an image, appended to *out; the
// control's delay is 0, at *delayAt. Every pixel value is below
// 2^codeSize. False when *out would pass limit bytes (it is then left
// longer than it was, with part of the image).
bool PutImage(const GifRegion& box, int transparent, const ImageColours& colours,
              const GifLines& pixels, int codeSize, std::size_t limit,
              std::vector<std::uint8_t>* out, std::size_t* delayAt) {
  const bool clear = transparent != kNoTransparency;
  out->insert(out->end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(kKeep | (clear ? 1 : 0))});
  *delayAt = out->size();
  out->insert(out->end(), {0, 0, static_cast<std::uint8_t>(clear ? transparent : 0), 0});
  out->push_back(0x2C);
  Put16(out, box.left);
  Put16(out, box.top);
  Put16(out, box.width);
  Put16(out, box.height);
  if (colours.local) {
    const int bits = TableBits(colours.table.size());
    out->push_back(static_cast<std::uint8_t>(0x80 | (bits - 1)));
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
      const GifColour c = i < colours.table.size() ? colours.table[i] : 0;
      out->insert(out->end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c)});
    }
  } else {
    out->push_back(0);
  }
  return EncodeGifLines(pixels, codeSize, out, limit);
}

// The pixels of the image being coded, a buffer each thread keeps for all
// its images (no image is coded inside another's coding).
std::vector<std::uint8_t>& Scratch(std::size_t size) {
  thread_local std::vector<std::uint8_t> pixels;
  pixels.resize(size);
  return pixels;
}

// What one frame's coding needs to know of its pictures.
struct FrameView {
  const IndexedPicture& current;
  Keys shown;
  std::array<int, 256> inGlobal;
  const GifColourTable& global;
};

const std::uint8_t* MaskRow(const ChangeMask& mask, const GifRegion& box, int y) {
  return mask.changed.data() + static_cast<std::size_t>(y - mask.box.top) * mask.box.width +
         (box.left - mask.box.left);
}

// The palette indexes a box's pixels use (all) and its changed pixels use
// (changed; 256: some pixel did not change).
struct Seen {
  std::array<std::uint8_t, 257> all{};
  std::array<std::uint8_t, 257> changed{};
  std::int64_t changedPixels = 0;
};

Seen SeenIn(const IndexedPicture& picture, const ChangeMask* mask, const GifRegion& box) {
  std::array<std::uint8_t, 256> all{}, changed{};
  std::int64_t changedPixels = 0;
  for (int y = box.top; y < box.top + box.height; ++y) {
    const std::uint8_t* row = picture.Row(y) + box.left;
    for (int x = 0; x < box.width; ++x) all[row[x]] = 1;
    if (!mask) continue;
    const std::uint8_t* marks = MaskRow(*mask, box, y);
    int inRow = 0;
    for (int x = 0; x < box.width; ++x) inRow += marks[x];
    changedPixels += inRow;
    // Few changes: from one to the next.
    if (inRow * 8 < box.width) {
      for (const std::uint8_t* at = marks;
           (at = static_cast<const std::uint8_t*>(
                std::memchr(at, 1, static_cast<std::size_t>(marks + box.width - at)))) != nullptr;
           ++at) {
        changed[row[at - marks]] = 1;
      }
      continue;
    }
    for (int x = 0; x < box.width; ++x) changed[marks[x] ? row[x] : 0] |= marks[x];
  }
  Seen seen;
  seen.changedPixels = changedPixels;
  std::copy(all.begin(), all.end(), seen.all.begin());
  std::copy(changed.begin(), changed.end(), seen.changed.begin());
  seen.changed[256] = mask && changedPixels < std::int64_t{box.width} * box.height;
  return seen;
}

// Whether a local table of the colours seen would code an image in at
// least two bits a pixel fewer than the global table does (its indexes
// lie high): then both are tried. transparent: one index more.
bool FewerBitsLocally(const std::array<std::uint8_t, 257>& seen, const ImageColours& colours,
                      bool transparent) {
  std::array<bool, 256> places{};
  int largest = 0, distinct = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    if (!seen[i] || colours.place[i] < 0) continue;
    largest = std::max(largest, colours.place[i]);
    distinct += !places[static_cast<std::size_t>(colours.place[i])];
    places[static_cast<std::size_t>(colours.place[i])] = true;
  }
  if (distinct == 0) return false;
  const int local = GifCodeSize(transparent ? distinct : distinct - 1);
  return GifCodeSize(transparent ? std::max(largest, distinct) : largest) >= local + 2;
}

// The box without transparency, appended to *out; false when *out would
// pass limit bytes.
bool PutPlain(const FrameView& view, const GifRegion& box, const Seen& inBox, std::size_t limit,
              std::vector<std::uint8_t>* out, std::size_t* delayAt) {
  const std::array<std::uint8_t, 257>& seen = inBox.all;
  const auto put = [&](const ImageColours& colours, std::size_t most, std::vector<std::uint8_t>* to,
                       std::size_t* at) {
    std::array<std::uint8_t, 256> place{};
    int largest = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      if (!seen[i]) continue;
      place[i] = static_cast<std::uint8_t>(colours.place[i]);
      largest = std::max(largest, colours.place[i]);
    }
    // The picture's lines, each index through place as it is coded.
    const GifLines pixels{view.current.Row(box.top) + box.left, view.current.width,
                          static_cast<std::size_t>(box.width), static_cast<std::size_t>(box.height),
                          place.data()};
    return PutImage(box, kNoTransparency, colours, pixels, GifCodeSize(largest), most, to, at);
  };
  const auto count = [&] { return CountBox(view.current, nullptr, box); };
  const ImageColours colours = ColoursFor(seen, view.shown, view.inGlobal, count);
  const std::size_t start = out->size();
  if (!put(colours, limit, out, delayAt)) return false;
  if (colours.local || !FewerBitsLocally(seen, colours, false)) return true;
  std::vector<std::uint8_t> other;
  std::size_t otherAt = 0;
  // Coded whole: a string table of few values starts slower.
  if (put(ColoursFor(seen, view.shown, view.inGlobal, count, true), SIZE_MAX, &other, &otherAt) &&
      other.size() < out->size() - start) {
    out->resize(start);
    out->insert(out->end(), other.begin(), other.end());
    *delayAt = start + otherAt;
  }
  return true;
}

// What a try at coding gave: the image; or none, because it would pass
// its limit, no index is left for transparency, no pixel is transparent,
// or the coder took none of it (Failed).
enum class Coded { Yes, PastLimit, NoIndexFree, NothingTransparent, Failed };

// The box with its unchanged pixels transparent, appended to *out unless
// *out would pass limit bytes. With leftOut, the changed pixels of that
// colour are left transparent too (for an image after this one).
Coded PutTransparent(const FrameView& view, const ChangeMask& mask, const GifRegion& box,
                     const Seen& inBox, int run, std::optional<GifColour> leftOut,
                     std::size_t limit, std::vector<std::uint8_t>* out, std::size_t* delayAt) {
  const std::array<std::uint8_t, 257>& seen = inBox.changed;
  if (!seen[256]) return Coded::NothingTransparent;
  const auto put = [&](const ImageColours& colours, std::size_t most, std::vector<std::uint8_t>* to,
                       std::size_t* at) {
    // The transparent index: the lowest the pixels drawn leave free.
    std::array<bool, 256> used{};
    std::array<bool, 256> draws{};
    std::array<std::uint8_t, 256> place{};
    int largest = 0;
    for (std::size_t i = 0; i < 256; ++i) {
      if (!seen[i]) continue;
      place[i] = static_cast<std::uint8_t>(colours.place[i]);
      draws[i] = view.shown[i] != leftOut;
      if (!draws[i]) continue;
      used[static_cast<std::size_t>(colours.place[i])] = true;
      largest = std::max(largest, colours.place[i]);
    }
    int transparent = 0;
    while (transparent < 256 && used[static_cast<std::size_t>(transparent)]) ++transparent;
    if (transparent == 256) return Coded::NoIndexFree;
    const int codeSize = GifCodeSize(std::max(largest, transparent));
    // Unchanged pixels in a line's runs of at least run pixels are
    // transparent; in shorter runs they keep their colour where the table
    // holds it within the code size (a colour may make the longer string).
    std::array<std::uint8_t, 256> keep{};
    const auto clear = static_cast<std::uint8_t>(transparent);
    for (std::size_t i = 0; i < 256; ++i) {
      keep[i] = colours.place[i] >= 0 && colours.place[i] < (1 << codeSize)
                    ? static_cast<std::uint8_t>(colours.place[i])
                    : clear;
    }
    std::vector<std::uint8_t>& pixels = Scratch(static_cast<std::size_t>(box.width) * box.height);
    std::uint8_t* next = pixels.data();
    for (int y = box.top; y < box.top + box.height; ++y) {
      const std::uint8_t* row = view.current.Row(y) + box.left;
      const std::uint8_t* marks = MaskRow(mask, box, y);
      for (int x = 0; x < box.width;) {
        if (marks[x]) {
          *next++ = draws[row[x]] ? place[row[x]] : clear;
          ++x;
          continue;
        }
        const auto* change = static_cast<const std::uint8_t*>(
            std::memchr(marks + x, 1, static_cast<std::size_t>(box.width - x)));
        const int end = change ? static_cast<int>(change - marks) : box.width;
        if (end - x >= run) {
          std::fill_n(next, end - x, clear);
          next += end - x;
        } else {
          for (int i = x; i < end; ++i) *next++ = keep[row[i]];
        }
        x = end;
      }
    }
    const GifLines lines{pixels.data(), box.width, static_cast<std::size_t>(box.width),
                         static_cast<std::size_t>(box.height), nullptr};
    return PutImage(box, transparent, colours, lines, codeSize, most, to, at) ? Coded::Yes
                                                                              : Coded::PastLimit;
  };
  const auto count = [&] { return CountBox(view.current, &mask, box); };
  const ImageColours colours = ColoursFor(seen, view.shown, view.inGlobal, count);
  const std::size_t start = out->size();
  const Coded coded = put(colours, limit, out, delayAt);
  if (coded != Coded::Yes || colours.local || !FewerBitsLocally(seen, colours, true)) return coded;
  std::vector<std::uint8_t> other;
  std::size_t otherAt = 0;
  // Coded whole: a string table of few values starts slower.
  if (put(ColoursFor(seen, view.shown, view.inGlobal, count, true), SIZE_MAX, &other, &otherAt) ==
          Coded::Yes &&
      other.size() < out->size() - start) {
    out->resize(start);
    out->insert(out->end(), other.begin(), other.end());
    *delayAt = start + otherAt;
  }
  return Coded::Yes;
}

bool PutChanges(const FrameView& view, const ChangeMask& mask, const GifRegion& box,
                std::vector<std::uint8_t>* out, std::size_t* delayAt);

// The box's unchanged pixels transparent: one image; or when the changed
// pixels use every index, one that leaves out the colour of the fewest
// of them (its index is the transparent one) and after it the images of
// those pixels alone.
Coded PutTransparentImages(const FrameView& view, const ChangeMask& mask, const GifRegion& box,
                           const Seen& seen, int run, std::size_t limit,
                           std::vector<std::uint8_t>* out, std::size_t* delayAt) {
  const Coded one = PutTransparent(view, mask, box, seen, run, std::nullopt, limit, out, delayAt);
  if (one != Coded::NoIndexFree) return one;
  const GifColour rarest = RarestColour(CountBox(view.current, &mask, box), view.shown).first;
  const Coded first = PutTransparent(view, mask, box, seen, run, rarest, limit, out, delayAt);
  if (first != Coded::Yes) return first;
  ChangeMask left = mask;
  for (int y = box.top; y < box.top + box.height; ++y) {
    const std::uint8_t* row = view.current.Row(y);
    for (int x = box.left; x < box.left + box.width; ++x) {
      std::uint8_t& mark = left.changed[static_cast<std::size_t>(y - mask.box.top) * mask.box.width +
                                        (x - mask.box.left)];
      mark = mark && view.shown[row[x]] == rarest;
    }
  }
  if (!PutChanges(view, left, Tighten(left, box), out, delayAt)) return Coded::Failed;
  return out->size() <= limit ? Coded::Yes : Coded::PastLimit;
}

// The shortest of the box's images, appended to *out: with its unchanged
// pixels transparent, in a line's runs of 1 or 3 pixels and more (more
// lengths for a small box, where trying costs little), and without
// transparency. A try stops as soon as it is longer than the shortest so
// far. False, with *out as it was, when none was coded.
bool PutShortest(const FrameView& view, const ChangeMask& mask, const GifRegion& box,
                 std::vector<std::uint8_t>* out, std::size_t* delayAt) {
  constexpr std::int64_t kSmallBox = 1 << 14;
  static constexpr int kSmallRuns[] = {1, 2, 3, 4, 6, 8};
  const bool small = std::int64_t{box.width} * box.height <= kSmallBox;
  const Seen seen = SeenIn(view.current, &mask, box);
  std::vector<std::uint8_t> best, other;
  std::size_t bestDelayAt = 0, otherDelayAt = 0;
  // A large box: unchanged pixels in short runs keep their colour where
  // most of them then repeat the pixel before (a picture of areas); else
  // (changes scattered over noise) they are transparent too.
  int largeRun = 3;
  const std::int64_t area = std::int64_t{box.width} * box.height;
  // Transparency gains little where fewer than one pixel in 16 stayed.
  const bool fewStayed = (area - seen.changedPixels) * 16 < area;
  if (!small && !fewStayed) {
    std::int64_t kept = 0, repeats = 0;
    const bool sparse = seen.changedPixels * 8 < area;
    for (int y = box.top; y < box.top + box.height; ++y) {
      const std::uint8_t* row = view.current.Row(y) + box.left;
      const std::uint8_t* marks = MaskRow(mask, box, y);
      // After a changed pixel, an unchanged run of one or two: its first.
      const auto look = [&](std::ptrdiff_t x) {
        if (x + 1 >= box.width || marks[x] || (!marks[x + 1] && (x + 2 >= box.width || !marks[x + 2]))) {
          return;
        }
        ++kept;
        repeats += view.shown[row[x]] == view.shown[row[x - 1]];
      };
      if (!sparse) {
        for (int x = 1; x < box.width; ++x) {
          if (marks[x - 1]) look(x);
        }
        continue;
      }
      for (const std::uint8_t* at = marks;
           (at = static_cast<const std::uint8_t*>(
                std::memchr(at, 1, static_cast<std::size_t>(marks + box.width - at)))) != nullptr;
           ++at) {
        look(at - marks + 1);
      }
    }
    if (repeats * 2 < kept) largeRun = 1;
  }
  const int largeRuns[] = {largeRun};
  const auto limit = [&] { return best.empty() ? SIZE_MAX : best.size() - 1; };
  const auto plain = [&] {
    other.clear();
    if (PutPlain(view, box, seen, limit(), &other, &otherDelayAt)) {
      best.swap(other);
      bestDelayAt = otherDelayAt;
    }
  };
  // The likelier winner first, so that the others stop soon: without
  // transparency where most pixels changed.
  const bool plainFirst = seen.changedPixels * 2 > std::int64_t{box.width} * box.height;
  if (plainFirst) plain();
  const std::span<const int> runs = fewStayed ? std::span<const int>()
                                    : small   ? std::span<const int>(kSmallRuns)
                                              : std::span<const int>(largeRuns);
  for (const int run : runs) {
    other.clear();
    const Coded coded = PutTransparentImages(view, mask, box, seen, run, limit(), &other, &otherDelayAt);
    if (coded == Coded::NothingTransparent) break;
    if (coded != Coded::Yes) continue;
    best.swap(other);
    bestDelayAt = otherDelayAt;
  }
  if (!plainFirst) plain();
  if (best.empty()) return false;
  *delayAt = out->size() + bestDelayAt;
  out->insert(out->end(), best.begin(), best.end());
  return true;
}

// The changed pixels of mask within box (tight around them), appended to
// *out: the shortest images of the box, or of the boxes the changes fall
// into when they lie apart, if those are shorter. False when the box is
// empty or its images could not be coded.
bool PutChanges(const FrameView& view, const ChangeMask& mask, const GifRegion& box,
                std::vector<std::uint8_t>* out, std::size_t* delayAt) {
  if (box.Empty()) return false;
  const std::size_t start = out->size();
  if (!PutShortest(view, mask, box, out, delayAt)) return false;
  std::vector<GifRegion> boxes;
  CutApart(mask, box, 0, &boxes);
  // Boxes that leave out less than half the pixels are not worth the
  // string tables they start anew.
  std::int64_t area = 0;
  for (const GifRegion& part : boxes) area += std::int64_t{part.width} * part.height;
  if (boxes.size() < 2 || area * 2 > std::int64_t{box.width} * box.height) return true;
  std::vector<std::uint8_t> apart;
  std::size_t apartDelayAt = 0;
  for (const GifRegion& part : boxes) {
    if (!PutShortest(view, mask, part, &apart, &apartDelayAt)) return true;
  }
  if (apart.size() >= out->size() - start) return true;
  out->resize(start);
  *delayAt = start + apartDelayAt;
  out->insert(out->end(), apart.begin(), apart.end());
  return true;
}

FrameView ViewOf(const IndexedPicture& current, const GifColourTable& global) {
  FrameView view{current, KeysOf(current.colours), {}, global};
  for (std::size_t i = 0; i < 256; ++i) view.inGlobal[i] = global.Find(view.shown[i]);
  return view;
}

// A picture a GIF image can hold: 1 to 65535 pixels a side, its indexes
// all there.
bool Codable(const IndexedPicture& picture) {
  return picture.width >= 1 && picture.height >= 1 && picture.width <= 65535 &&
         picture.height <= 65535 &&
         picture.indexes.size() ==
             static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
}

const char* const kCannotCode = "the GIF coder took none of the image";

}  // namespace

bool EncodeGifFrame(const IndexedPicture* previous, const IndexedPicture& current,
                    const GifColourTable& global, GifFrame* out, std::string* error) {
  *out = {};
  if (!Codable(current) ||
      (previous && (!Codable(*previous) || previous->width != current.width ||
                    previous->height != current.height))) {
    *error = "no GIF frame of a picture without its pixels, or after one of another size";
    return false;
  }
  const FrameView view = ViewOf(current, global);
  if (!previous) {
    const GifRegion whole{0, 0, current.width, current.height};
    if (PutPlain(view, whole, SeenIn(current, nullptr, whole), SIZE_MAX, &out->bytes, &out->delayAt)) {
      return true;
    }
    *error = kCannotCode;
    return false;
  }
  const GifRegion region = ChangedRegion(*previous, current);
  if (region.Empty()) return true;
  const ChangeMask mask = MaskChanges(*previous, KeysOf(previous->colours), current, view.shown, region);
  const GifRegion box = Tighten(mask, region);
  if (box.Empty()) return true;  // new indexes for the same colours
  if (PutChanges(view, mask, box, &out->bytes, &out->delayAt)) return true;
  *out = {};
  *error = kCannotCode;
  return false;
}

bool EncodeGifImage(const IndexedPicture& picture, const GifRegion& region,
                    const GifColourTable& global, GifFrame* out, std::string* error) {
  if (!Codable(picture) || region.Empty() || region.left < 0 || region.top < 0 ||
      region.left + region.width > picture.width || region.top + region.height > picture.height) {
    *error = "no image to code in the region given";
    return false;
  }
  const std::size_t start = out->bytes.size();
  if (PutPlain(ViewOf(picture, global), region, SeenIn(picture, nullptr, region), SIZE_MAX,
               &out->bytes, &out->delayAt)) {
    return true;
  }
  out->bytes.resize(start);
  *error = kCannotCode;
  return false;
}

#ifdef ZOETRA_HAVE_GIF

namespace {

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "giflib error " + std::to_string(code);
}

// A giflib colour map of the table, padded to a power of two (at least
// two entries, as the format has); freed with the object.
class ColourMap {
 public:
  explicit ColourMap(const GifColourTable& table) {
    const std::vector<GifColour>& colours = table.Colours();
    const int size = 1 << TableBits(colours.size());
    std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colours.size(); ++i) {
      entries[i] = {static_cast<GifByteType>(colours[i] >> 16),
                    static_cast<GifByteType>(colours[i] >> 8), static_cast<GifByteType>(colours[i])};
    }
    map_ = GifMakeMapObject(size, entries.data());
    if (!map_) throw std::bad_alloc();
  }
  ~ColourMap() { GifFreeMapObject(map_); }
  ColourMap(const ColourMap&) = delete;
  ColourMap& operator=(const ColourMap&) = delete;
  const ColorMapObject* get() const { return map_; }

 private:
  ColorMapObject* map_;
};

constexpr int kColourBits = 8;

}  // namespace

bool GifAvailable() { return true; }

GifAnimation::GifAnimation(OutputFile* file) : file_(file) {}

GifAnimation::~GifAnimation() {
  // gif_ is null if Start never opened an encoder or Finish already closed it.
  if (!gif_) return;
  file_ = nullptr;  // the trailer of an unfinished file goes nowhere
  EGifCloseFile(gif_, nullptr);
}

// The write callback for the animation's file. Without a file it reports success, so that closing
// can run through; after a failed write it refuses further data, which keeps the first error's
// text in writeError_.
int GifAnimation::Output(GifFileType* gif, const std::uint8_t* data, int size) {
  auto* self = static_cast<GifAnimation*>(gif->UserData);
  if (!self->file_) return size;
  if (!self->writeError_.empty()) return 0;
  return self->file_->Write(data, static_cast<std::size_t>(size), &self->writeError_) ? size : 0;
}

// Returns false so that callers can return its result directly. The file's own error goes first,
// because giflib's code would say merely that a write failed.
bool GifAnimation::GifFailed(int code, std::string* error) {
  *error = !writeError_.empty() ? writeError_ : "cannot write the GIF: " + GifError(code);
  return false;
}

bool GifAnimation::Start(int width, int height, const GifColourTable& global, int loops,
                         std::string* error) {
  int code = 0;
  gif_ = EGifOpen(this, Output, &code);
  if (!gif_) return GifFailed(code, error);
  EGifSetGifVersion(gif_, true);
  const ColourMap map(global);
  if (EGifPutScreenDesc(gif_, width, height, kColourBits, 0, map.get()) != GIF_OK) {
    return GifFailed(gif_->Error, error);
  }
  if (loops == 1) return true;
  // NETSCAPE2.0: sub-block 1 holds the repeats after the first play.
  const int repeats = loops == 0 ? 0 : loops - 1;
  const GifByteType count[3] = {1, static_cast<GifByteType>(repeats & 0xFF),
                                static_cast<GifByteType>((repeats >> 8) & 0xFF)};
  const bool ok = EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                  EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
                  EGifPutExtensionBlock(gif_, 3, count) == GIF_OK &&
                  EGifPutExtensionTrailer(gif_) == GIF_OK;
  return ok || GifFailed(gif_->Error, error);
}

bool GifAnimation::WriteFrame(int delay, GifFrame& frame, std::string* error) {
  if (frame.delayAt + 2 > frame.bytes.size()) {
    *error = "no GIF image to write";
    return false;
  }
  frame.bytes[frame.delayAt] = static_cast<std::uint8_t>(delay & 0xFF);
  frame.bytes[frame.delayAt + 1] = static_cast<std::uint8_t>((delay >> 8) & 0xFF);
  return file_->Write(frame.bytes.data(), frame.bytes.size(), error);
}

bool GifAnimation::WritePending(std::string* error) {
  if (!hasPending_) return true;
  constexpr std::int64_t kMaxDelay = 65535;
  const auto centiseconds = [](std::int64_t ms) { return (ms + 5) / 10; };
  std::int64_t delay = centiseconds(endMs_) - centiseconds(pendingStartMs_);
  if (!WriteFrame(static_cast<int>(std::min(delay, kMaxDelay)), pending_, error)) return false;
  // Time beyond one image's longest delay: one transparent pixel.
  GifFrame filler;
  while ((delay -= kMaxDelay) > 0) {
    if (filler.bytes.empty()) {
      const ImageColours global;
      const std::uint8_t clear = 0;
      PutImage({0, 0, 1, 1}, 0, global, {&clear, 1, 1, 1, nullptr}, 2, SIZE_MAX, &filler.bytes,
               &filler.delayAt);
    }
    if (!WriteFrame(static_cast<int>(std::min(delay, kMaxDelay)), filler, error)) return false;
  }
  hasPending_ = false;
  return true;
}

bool GifAnimation::AddFrame(GifFrame frame, int ms, std::string* error) {
  if (!WritePending(error)) return false;
  pending_ = std::move(frame);
  hasPending_ = true;
  pendingStartMs_ = endMs_;
  endMs_ += ms;
  return true;
}

bool GifAnimation::Finish(std::string* error) {
  if (!WritePending(error)) return false;
  int code = 0;
  // gif_ is cleared before the close, so the destructor cannot close the encoder a second time,
  // whatever the close returns.
  GifFileType* gif = std::exchange(gif_, nullptr);
  // giflib does not check the trailer's write; Output keeps what failed.
  if (EGifCloseFile(gif, &code) != GIF_OK || !writeError_.empty()) return GifFailed(code, error);
  return true;
}

#else

bool GifAvailable() { return false; }

GifAnimation::GifAnimation(OutputFile* file) : file_(file) {}
GifAnimation::~GifAnimation() = default;

bool GifAnimation::Start(int, int, const GifColourTable&, int, std::string* error) {
  *error = "this build has no GIF support (giflib was not found)";
  return false;
}
bool GifAnimation::AddFrame(GifFrame, int, std::string* error) {
  return Start(0, 0, GifColourTable(), 0, error);
}
bool GifAnimation::Finish(std::string* error) { return Start(0, 0, GifColourTable(), 0, error); }

#endif

}  // namespace zoetra::tools
