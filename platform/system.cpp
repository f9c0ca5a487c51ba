// Files and message boxes of the stand-in.
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/backend.h"

namespace platform {
namespace {

std::string OpenErrorText(const std::string& name, const char* cause) {
  return "Cannot open file \"" + name + "\": " + cause;
}

std::string ReadErrorText(const std::string& name, int error) {
  return "Cannot read file \"" + name + "\": " + std::strerror(error);
}

// The nothrow form returns null on failure, which becomes an EOutOfMemory that names the file. A
// size of 0 or less gives null, as TFileBlock promises for an empty block. The bytes are
// uninitialised, so callers count only what a read filled.
std::unique_ptr<std::uint8_t[]> NewBlock(std::int64_t size, const std::string& name) {
  if (size <= 0) return nullptr;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
  if (!block) throw EOutOfMemory("Out of memory reading \"" + name + "\"");
  return block;
}

// A stream's bytes come in pieces that grow as they come, so a short stream
// costs little and a long one few pieces.
constexpr std::int64_t kFirstPiece = 64 << 10;
// Piece sizes double from 64 KiB and reach this 16 MiB cap after eight doublings.
constexpr std::int64_t kLargestPiece = 16 << 20;

struct ShownMessages {
  std::mutex mutex;
  std::vector<std::string> texts;
};

ShownMessages& Shown() {
  static ShownMessages shown;
  return shown;
}

}  // namespace

// Any failure of stat counts as absent, so a dangling symbolic link or an unsearchable directory
// gives false too.
bool FileExists(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode)
    : file_name_(fileName) {
  (void)mode;  // read only: fmOpenRead is the one mode there is
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError(OpenErrorText(fileName, std::strerror(errno)));
  struct stat info;
  if (::fstat(fd_, &info) != 0) {
    // Saved first because close may overwrite errno. The descriptor is closed by hand since the
    // destructor does not run when a constructor throws.
    const int error = errno;
    ::close(fd_);
    throw EFOpenError(OpenErrorText(fileName, std::strerror(error)));
  }
  // Opening a directory with O_RDONLY succeeds, so it has to be turned away here to fail as an
  // open error.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd_);
    throw EFOpenError(OpenErrorText(fileName, std::strerror(EISDIR)));
  }
  stream_ = !S_ISREG(info.st_mode);
}

TFileStream::~TFileStream() { ::close(fd_); }

std::int64_t TFileStream::Size() const {
  if (stream_) return -1;
  struct stat info;
  if (::fstat(fd_, &info) != 0) throw EReadError(ReadErrorText(file_name_, errno));
  return info.st_size;
}

// Both read count bytes but at the end of the file, and return how many.
std::int64_t TFileStream::ReadAt(std::uint8_t* buffer, std::int64_t count, std::int64_t offset) {
  // pread may return less than asked before the end, hence the loop. It takes its own offset and
  // leaves the descriptor's alone, so position_ is the one record of where a regular file is read.
  std::int64_t total = 0;
  while (total < count) {
    const ssize_t got = ::pread(fd_, buffer + total, static_cast<size_t>(count - total),
                                static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(ReadErrorText(file_name_, errno));
    if (got == 0) break;  // end of file
    total += got;
  }
  return total;
}

// Reads at the descriptor's own offset, so a stream's bytes arrive here just once and the caller
// must hold on to them. It blocks until count bytes have come or the stream ends.
std::int64_t TFileStream::ReadOn(std::uint8_t* buffer, std::int64_t count) {
  std::int64_t total = 0;
  while (total < count) {
    const ssize_t got = ::read(fd_, buffer + total, static_cast<size_t>(count - total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(ReadErrorText(file_name_, errno));
    if (got == 0) break;  // end of the stream
    total += got;
  }
  return total;
}

// Takes a stream's bytes into kept_ until it holds end of them; false when
// the stream ended (or was spent) first.
bool TFileStream::TakeFromStream(std::int64_t end) {
  while (static_cast<std::int64_t>(kept_.size()) < end) {
    if (spent_) return false;
    const std::size_t held = kept_.size();
    // Growing by at most 64 KiB a round keeps a far Position on a short stream from allocating the
    // whole distance. With nothing kept and end at 100,000, the rounds ask for 65,536 and then
    // 34,464 bytes.
    const std::int64_t want = std::min<std::int64_t>(end - static_cast<std::int64_t>(held), kFirstPiece);
    kept_.resize(held + static_cast<std::size_t>(want));
    const std::int64_t got = ReadOn(kept_.data() + held, want);
    kept_.resize(held + static_cast<std::size_t>(got));
    // ReadOn stops short only at the end of the stream, so a short count is proof of it.
    if (got < want) spent_ = true;
  }
  return true;
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (count <= 0) return 0;
  if (!stream_) {
    const auto total = static_cast<std::int32_t>(ReadAt(bytes, count, position_));
    position_ += total;
    return total;
  }
  // A negative position would index before kept_. For a regular file pread itself refuses one with
  // EINVAL.
  if (position_ < 0) throw EReadError(ReadErrorText(file_name_, EINVAL));
  TakeFromStream(position_ + count);
  const std::int64_t have = static_cast<std::int64_t>(kept_.size()) - position_;
  // With 10 bytes kept, Position 8 and count 5, this gives 2; a Position past the end makes have
  // negative and gives 0.
  const auto total = static_cast<std::int32_t>(std::clamp<std::int64_t>(have, 0, count));
  if (total > 0) std::memcpy(bytes, kept_.data() + position_, static_cast<std::size_t>(total));
  position_ += total;
  return total;
}

TFileBlock TFileStream::ReadBlock(std::int64_t limit) {
  limit = std::max<std::int64_t>(limit, 0);
  if (stream_) return ReadStreamBlock(limit);
  const std::int64_t length = std::clamp<std::int64_t>(Size() - position_, 0, limit);
  TFileBlock block{NewBlock(length, file_name_), 0};
  // The file may shrink after Size was asked, so size is what was read, not the length expected.
  block.size = ReadAt(block.bytes.get(), length, position_);
  position_ += block.size;
  return block;
}

// What Read kept from Position on, then the rest of the stream in pieces,
// put together in one block at the end.
TFileBlock TFileStream::ReadStreamBlock(std::int64_t limit) {
  if (position_ < 0) throw EReadError(ReadErrorText(file_name_, EINVAL));
  // Bytes between what is kept and Position must be read to get past them, and they stay in kept_.
  TakeFromStream(position_);
  const std::int64_t kept = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(kept_.size()) - position_, 0, limit);
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int64_t size;
  };
  std::vector<Piece> pieces;
  std::int64_t total = kept;
  // With a limit of 200,000 and nothing kept, the pieces are 65,536, 131,072 and 3,392 bytes.
  for (std::int64_t next = kFirstPiece; !spent_ && total < limit;
       next = std::min(2 * next, kLargestPiece)) {
    const std::int64_t want = std::min(next, limit - total);
    Piece piece{NewBlock(want, file_name_), 0};
    piece.size = ReadOn(piece.bytes.get(), want);
    spent_ = piece.size < want;
    total += piece.size;
    pieces.push_back(std::move(piece));
  }
  // Set even when limit ended the loop: later bytes could no longer line up with kept_. Read can
  // still go back over what was kept.
  spent_ = true;

  TFileBlock block{NewBlock(total, file_name_), total};
  std::uint8_t* out = block.bytes.get();
  if (kept > 0) std::memcpy(out, kept_.data() + position_, static_cast<std::size_t>(kept));
  out += kept;
  for (Piece& piece : pieces) {
    if (piece.size > 0) std::memcpy(out, piece.bytes.get(), static_cast<std::size_t>(piece.size));
    out += piece.size;
    // Frees each piece once copied, so memory shrinks back while the block fills.
    piece.bytes.reset();
  }
  position_ += total;
  return block;
}

void ShowMessage(const std::string& text) {
  {
    ShownMessages& shown = Shown();
    // Held only while recording, so TakeShownMessages need not wait for an open message box.
    std::lock_guard lock(shown.mutex);
    shown.texts.push_back(text);
  }
  DisplayBackend* backend = CurrentDisplayBackend();
  if (backend && backend->ShowMessageBox(text)) return;
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::vector<std::string> TakeShownMessages() {
  ShownMessages& shown = Shown();
  std::lock_guard lock(shown.mutex);
  // Leaves the record empty, so each text is handed out once.
  return std::exchange(shown.texts, {});
}

}  // namespace platform
