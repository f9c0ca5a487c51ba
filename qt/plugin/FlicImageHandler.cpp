// FlicImageHandler (see FlicImageHandler.h).
#include "qt/plugin/FlicImageHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>

#include "Zoetra/Zoetra.h"
#include "platform/gdi.h"

namespace {

constexpr int kMagicOffset = 4;
constexpr int kSizeOffset = 8;
// Devices that are not a file on disk are copied in pieces of this size, up
// to the most the control holds.
constexpr qint64 kCopyPiece = qint64{1} << 16;
constexpr qint64 kMaxCopy = std::numeric_limits<std::int32_t>::max();

std::uint16_t WordAt(const QByteArray& bytes, int offset) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                    (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// A file on disk that the control can open by name, or "" for any other
// device (a resource, a buffer, a socket).
QString FileOnDisk(QIODevice* device) {
  auto* file = qobject_cast<QFile*>(device);
  if (!file || file->fileName().isEmpty() || file->fileName().startsWith(QLatin1Char(':')))
    return QString();
  return QFileInfo(file->fileName()).isFile() ? file->fileName() : QString();
}

// The picture's size as the header gives it.
QSize HeaderSize(QIODevice* device) {
  const QByteArray head = device->peek(kSizeOffset + 4);
  if (head.size() < kSizeOffset + 4) return QSize();
  return QSize(WordAt(head, kSizeOffset), WordAt(head, kSizeOffset + 2));
}

// Within QImageReader's allocation limit, which read() would meet anyway:
// checked before the control allocates its own surface of that size.
bool WithinAllocationLimit(const QSize& size) {
  const qint64 limitMb = QImageReader::allocationLimit();
  if (limitMb <= 0) return true;
  return qint64{size.width()} * size.height() <= limitMb * 1024 * 1024;
}

}  // namespace

FlicImageHandler::FlicImageHandler() = default;
FlicImageHandler::~FlicImageHandler() = default;

bool FlicImageHandler::CanRead(QIODevice* device) {
  if (!device) return false;
  const QByteArray head = device->peek(kMagicOffset + 2);
  if (head.size() < kMagicOffset + 2) return false;
  const std::uint16_t magic = WordAt(head, kMagicOffset);
  return magic == FliMagic || magic == FlcMagic;
}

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
  loaded_ = true;
  failed_ = true;
  QIODevice* from = device();
  if (!CanRead(from)) return false;
  header_size_ = HeaderSize(from);
  if (!WithinAllocationLimit(header_size_)) return false;
  QString path = FileOnDisk(from);
  if (path.isEmpty()) {
    copy_ = std::make_unique<QTemporaryFile>();
    if (!copy_->open()) return false;
    qint64 copied = 0;
    while (copied < kMaxCopy) {
      const QByteArray piece = from->read(std::min(kCopyPiece, kMaxCopy - copied));
      if (piece.isEmpty()) break;
      if (copy_->write(piece) != piece.size()) return false;
      copied += piece.size();
    }
    if (!copy_->flush()) return false;
    path = copy_->fileName();
  }
  control_ = std::make_unique<TZoetra>(nullptr);
  control_->SetNoPaintLoad(true);  // nothing is on screen: no paint to make
  control_->FileName = QFile::encodeName(path).toStdString();
  failed_ = !OpenControl();
  return !failed_;
}

bool FlicImageHandler::OpenControl() const {
  try {
    control_->Open();
  } catch (const std::exception&) {
    return false;  // a file that cannot be read
  }
  if (!control_->GetOpened()) return false;
  count_ = std::max<int>(control_->GetFlicFrames(), 1);
  damaged_from_ = control_->ErrorCode == ZoetraError::Damaged ? 0 : count_;
  return true;
}

int FlicImageHandler::Readable() const { return std::min(count_, damaged_from_); }

bool FlicImageHandler::MoveTo(int index) {
  // The control decodes forward only: going back starts from frame 1 again.
  if (index < shown_) {
    control_->ReLoad();
    shown_ = 0;
    if (!control_->GetOpened()) {
      failed_ = true;
      return false;
    }
  }
  while (shown_ < index) {
    control_->Step();
    ++shown_;
    if (control_->ErrorCode == ZoetraError::Damaged) {
      damaged_from_ = shown_;
      return false;
    }
  }
  return true;
}

// The colour-index plane, top line first, and the surface's colour table.
// Pixels the surface does not hold (it has no bitmap) read as 0.
bool FlicImageHandler::Fill(QImage* image) const {
  const int width = control_->GetFlicWidth();
  const int height = control_->GetFlicHeight();
  if (!QImageIOHandler::allocateImage(QSize(width, height), QImage::Format_Indexed8, image))
    return false;
  image->fill(0);
  const TFlicSurface& surface = control_->GetSurface();
  const std::uint8_t* pixels = surface.Pixels();
  const int held = pixels ? std::min(width, surface.ReadWidth()) : 0;
  for (int y = 0; y < height && held > 0; ++y) {
    const int row = height - 1 - y;
    if (row >= surface.ReadHeight()) continue;
    std::memcpy(image->scanLine(y), pixels + static_cast<std::ptrdiff_t>(row) * surface.Stride(),
                static_cast<std::size_t>(held));
  }
  QList<QRgb> colours;
  colours.reserve(256);
  platform::DibView view;
  if (platform::InspectSelectedDib(surface.MemDC(), &view)) {
    for (const platform::RGBQUAD& c : view.colours)
      colours.push_back(qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue));
  } else {
    for (const platform::PALETTEENTRY& e : surface.Palette().LogPalette.palPalEntry)
      colours.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
  }
  image->setColorTable(colours);
  return true;
}

bool FlicImageHandler::read(QImage* image) {
  if (!image || !Load()) return false;
  const int index = next_;
  if (index >= Readable()) return false;
  try {
    if (!MoveTo(index) || !Fill(image)) return false;
  } catch (const std::exception&) {
    failed_ = true;  // nothing may leave a handler by an exception
    return false;
  }
  current_ = index;
  next_ = index + 1;
  return true;
}

int FlicImageHandler::imageCount() const { return Load() ? count_ : 0; }

int FlicImageHandler::nextImageDelay() const { return Load() ? control_->GetSpeed() : 0; }

bool FlicImageHandler::jumpToImage(int imageNumber) {
  if (!Load() || imageNumber < 0 || imageNumber >= Readable()) return false;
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
