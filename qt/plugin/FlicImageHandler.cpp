// FlicImageHandler (see FlicImageHandler.h).
#include "qt/plugin/FlicImageHandler.h"

#include <QImage>
#include <QImageReader>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

using namespace zoetra::flic;

namespace {

// Devices are read in pieces of this size, up to the most a file can hold.
constexpr qint64 kReadPiece = qint64{1} << 16;
constexpr qint64 kMaxRead = std::numeric_limits<std::int32_t>::max();

// Peeking leaves the device's position alone, so Load's read loop still gets the header as the
// first bytes of the file. A short device gives a short array, whose real size is passed on.
FlicHeader PeekHeader(QIODevice* device) {
  const QByteArray head = device->peek(FlicHeaderSize);
  return ReadFlicHeader(reinterpret_cast<const std::uint8_t*>(head.constData()),
                        static_cast<std::size_t>(head.size()));
}

// Within QImageReader's allocation limit, which read() would meet anyway:
// checked before a picture of that size is made.
bool WithinAllocationLimit(const QSize& size) {
  const qint64 limitMb = QImageReader::allocationLimit();
  // Qt's limit of 0 means no limit.
  if (limitMb <= 0) return true;
  // The product is taken in 64 bits, since two int sides could overflow. A size exactly at the
  // limit passes: with 256 MB, 16384 x 16384 = 268435456 is still accepted.
  return qint64{size.width()} * size.height() <= limitMb * 1024 * 1024;
}

}  // namespace

FlicImageHandler::FlicImageHandler() = default;
FlicImageHandler::~FlicImageHandler() = default;

bool FlicImageHandler::CanRead(QIODevice* device) {
  if (!device) return false;
  const QByteArray head = device->peek(FlicHeaderField::Magic + 2);
  if (head.size() < FlicHeaderField::Magic + 2) return false;
  const std::uint16_t magic =
      LoadWord(reinterpret_cast<const std::uint8_t*>(head.constData()) + FlicHeaderField::Magic);
  return FlicMagicKnown(magic);
}

// Until the file is loaded only the magic is looked at, without consuming it. Afterwards the
// answer depends on whether an image is left before the end or the first known damage.
bool FlicImageHandler::canRead() const {
  if (!loaded_) {
    if (!CanRead(device())) return false;
    const_cast<FlicImageHandler*>(this)->setFormat("flic");
    return true;
  }
  return !failed_ && next_ < Readable();
}

bool FlicImageHandler::Load() const {
  if (loaded_) return !failed_;
  // Both flags are set before any work, so every early return below leaves a remembered failure
  // and the device is not read a second time.
  loaded_ = true;
  failed_ = true;
  QIODevice* from = device();
  if (!CanRead(from)) return false;
  const FlicHeader header = PeekHeader(from);
  if (!FlicHeaderIsFlic(header)) return false;
  header_size_ = QSize(header.width, header.height);
  if (!WithinAllocationLimit(header_size_)) return false;
  // Up to the size the header claims, as the control reads a file.
  const qint64 limit = std::min<qint64>(FlicReadLimit(header.size), kMaxRead);
  try {
    while (bytes_.size() < limit) {
      // Reading in pieces keeps memory in step with what the device delivers, not with the size
      // the header claims. A limit of 100000 takes 65536 bytes, then 34464; an empty piece ends
      // the loop early.
      const QByteArray piece = from->read(std::min(kReadPiece, limit - bytes_.size()));
      if (piece.isEmpty()) break;
      bytes_.append(piece);
    }
    // bytes_ must be complete here: a later append could move the buffer whose address the decoder
    // is given.
    decoder_.emplace(reinterpret_cast<const std::uint8_t*>(bytes_.constData()), bytes_.size());
    if (decoder_->TrueColour()) {
      rgbPicture_ = RgbImage(header.width, header.height);
    } else {
      picture_ = Image(header.width, header.height);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::int32_t records = CountFlicFrameRecords(decoder_->File(), decoder_->FileSize(),
                                                     decoder_->FirstFrameOffset());
  count_ = std::max<int>(FlicFramesHeld(header.frames, records), 1);
  // Equal to count_ means that no damage is known yet.
  damaged_from_ = count_;
  shown_ = -1;
  // The result is not needed: damage in frame 1 sets damaged_from_ to 0, so Readable() is 0 and
  // read gives nothing, though Load succeeds.
  DecodeNext();  // frame 1
  failed_ = false;
  return true;
}

bool FlicImageHandler::DecodeNext() const {
  const FlicFrameInfo info = decoder_->TrueColour() ? decoder_->DecodeFrame(rgbPicture_.View())
                                                    : decoder_->DecodeFrame(picture_.View());
  // Advances even when the frame is damaged, so shown_ keeps step with the decoder. Damage at
  // index 3 of 10 makes Readable() 3: images 0 to 2 remain.
  ++shown_;
  if (info.issue == FlicIssue::Damaged) {
    damaged_from_ = std::min(damaged_from_, shown_);
    return false;
  }
  return true;
}

int FlicImageHandler::Readable() const { return std::min(count_, damaged_from_); }

// Needs a successful Load. With shown_ 5 and index 2 it rewinds, decodes image 0, then 1 and 2;
// with index equal to shown_ it decodes nothing and the picture is used again.
bool FlicImageHandler::MoveTo(int index) {
  // The decoder goes forward only: going back starts from frame 1 again.
  if (index < shown_) {
    if (decoder_->TrueColour()) {
      decoder_->Rewind(rgbPicture_.View());
    } else {
      decoder_->Rewind(picture_.View());
    }
    shown_ = -1;
    if (!DecodeNext()) return false;
  }
  while (shown_ < index) {
    if (!DecodeNext()) return false;
  }
  return true;
}

bool FlicImageHandler::Fill(QImage* image) const {
  if (decoder_->TrueColour()) {
    // 0xffRRGGBB pixels, as Format_RGB32 keeps them.
    if (!QImageIOHandler::allocateImage(header_size_, QImage::Format_RGB32, image)) return false;
    const int width = rgbPicture_.width;
    for (int y = 0; y < rgbPicture_.height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image->scanLine(y));
      const std::uint32_t* from = rgbPicture_.pixels.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | from[x];
    }
    return true;
  }
  if (!QImageIOHandler::allocateImage(header_size_, QImage::Format_Indexed8, image)) return false;
  const int width = picture_.width;
  for (int y = 0; y < picture_.height; ++y) {
    // Copied row by row because QImage pads its lines to 4 bytes while picture_ is packed: a width
    // of 5 takes 8 bytes a line there.
    std::memcpy(image->scanLine(y), picture_.pixels.data() + static_cast<std::size_t>(y) * width,
                static_cast<std::size_t>(width));
  }
  QList<QRgb> colours;
  colours.reserve(256);
  // The palette is the decoder's current one, so this must follow MoveTo for the colours to belong
  // to the picture.
  for (const Rgb& c : decoder_->GetPalette()) colours.push_back(qRgb(c.r, c.g, c.b));
  image->setColorTable(colours);
  return true;
}

bool FlicImageHandler::read(QImage* image) {
  if (!image || !Load()) return false;
  const int index = next_;
  if (index >= Readable()) return false;
  if (!MoveTo(index) || !Fill(image)) return false;
  // The position changes only after success; a failed read leaves both numbers as they were.
  current_ = index;
  next_ = index + 1;
  return true;
}

// Stays at count_ even when damage is found later, so jumpToImage can refuse a number below it.
int FlicImageHandler::imageCount() const { return Load() ? count_ : 0; }

int FlicImageHandler::nextImageDelay() const { return Load() ? decoder_->PlaySpeed() : 0; }

bool FlicImageHandler::jumpToImage(int imageNumber) {
  if (!Load() || imageNumber < 0 || imageNumber >= Readable()) return false;
  // Only notes the target; the decoding, and any damage on the way, comes with the next read.
  next_ = imageNumber;
  return true;
}

QVariant FlicImageHandler::option(ImageOption option) const {
  switch (option) {
    case Size:
      return Load() ? QVariant(header_size_) : QVariant();
    case Animation:
      return true;
    default:
      return QVariant();
  }
}

bool FlicImageHandler::supportsOption(ImageOption option) const {
  return option == Size || option == Animation;
}
