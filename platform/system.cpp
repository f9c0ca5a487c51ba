// Files and message boxes of the stand-in.
#include "platform/system.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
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

namespace {

std::shared_ptr<const std::uint8_t> Shared(std::unique_ptr<std::uint8_t[]> bytes) {
  return std::shared_ptr<const std::uint8_t>(bytes.release(), std::default_delete<std::uint8_t[]>());
}

// The mapped blocks, for the SIGBUS handler to tell its faults from any
// other: slots of [begin, end) that it reads without a lock (a slot is in
// use while begin is not 0; end is stored first).
struct MappedRange {
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
};
constexpr std::size_t kMappedRanges = 256;
std::array<MappedRange, kMappedRanges> g_mapped;
std::mutex g_mapped_mutex;

bool InMappedBlock(std::uintptr_t address) {
  for (const MappedRange& range : g_mapped) {
    const std::uintptr_t begin = range.begin.load(std::memory_order_acquire);
    if (begin != 0 && address >= begin && address < range.end.load(std::memory_order_relaxed))
      return true;
  }
  return false;
}

// Where a fault in GuardedRead's work goes back to.
thread_local sigjmp_buf* t_guard = nullptr;
struct sigaction g_previous_sigbus;

void OnSigbus(int signal, siginfo_t* info, void* context) {
  if (t_guard && InMappedBlock(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
    siglongjmp(*t_guard, 1);
  }
  // Not ours: as SIGBUS was handled before. A default disposition comes
  // back, and the faulting read, run again, meets it.
  if (g_previous_sigbus.sa_flags & SA_SIGINFO) {
    g_previous_sigbus.sa_sigaction(signal, info, context);
  } else if (g_previous_sigbus.sa_handler != SIG_DFL && g_previous_sigbus.sa_handler != SIG_IGN) {
    g_previous_sigbus.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);
  }
}

void InstallSigbusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnSigbus;
    // Not blocked while handled: the handler leaves by siglongjmp, and a
    // guard that saved no signal mask has none to give back.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous_sigbus);
  });
}

}  // namespace

// A regular file's pages mapped read-only, its descriptor kept to tell how
// much of it is left.
class TMappedFile {
 public:
  TMappedFile(int fd, void* address, std::int64_t length)
      : fd_(fd), address_(address), length_(length) {
    std::lock_guard lock(g_mapped_mutex);
    for (MappedRange& range : g_mapped) {
      if (range.begin.load(std::memory_order_relaxed) != 0) continue;
      range.end.store(reinterpret_cast<std::uintptr_t>(address) + static_cast<std::uintptr_t>(length),
                      std::memory_order_relaxed);
      range.begin.store(reinterpret_cast<std::uintptr_t>(address), std::memory_order_release);
      range_ = &range;
      break;
    }
  }
  ~TMappedFile() {
    if (range_) {
      std::lock_guard lock(g_mapped_mutex);
      range_->begin.store(0, std::memory_order_release);
    }
    ::munmap(address_, static_cast<std::size_t>(length_));
    ::close(fd_);
  }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // False when every slot is taken: the block is then read instead.
  bool Guarded() const { return range_ != nullptr; }
  std::int64_t Left() const {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return 0;
    return std::clamp<std::int64_t>(info.st_size, 0, length_);
  }

 private:
  int fd_;
  void* address_;
  std::int64_t length_;
  MappedRange* range_ = nullptr;
};

std::int64_t TFileBlock::StillHeld() const { return mapping ? mapping->Left() : size; }

bool GuardedRead(void (*work)(void*), void* context) {
  sigjmp_buf* const outer = t_guard;
  sigjmp_buf here;
  // The signal mask is not saved (a system call each time): SIGBUS is not
  // blocked in its handler, so nothing changes it.
  if (sigsetjmp(here, 0) != 0) {
    t_guard = outer;
    return false;
  }
  t_guard = &here;
  work(context);
  t_guard = outer;
  return true;
}

TFileBlock TFileStream::ReadBlock(std::int64_t limit) {
  limit = std::max<std::int64_t>(limit, 0);
  if (stream_) return ReadStreamBlock(limit);
  const std::int64_t length = std::clamp<std::int64_t>(Size() - position_, 0, limit);
  std::unique_ptr<std::uint8_t[]> bytes = NewBlock(length, file_name_);
  TFileBlock block;
  block.size = ReadAt(bytes.get(), length, position_);
  block.bytes = Shared(std::move(bytes));
  position_ += block.size;
  return block;
}

TFileBlock TFileStream::MapBlock(std::int64_t limit) {
  if (stream_) return ReadBlock(limit);
  position_ = 0;
  const std::int64_t length = std::clamp<std::int64_t>(Size(), 0, std::max<std::int64_t>(limit, 0));
  if (length == 0) return {};
  InstallSigbusHandler();
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  void* address = fd < 0 ? MAP_FAILED
                         : ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd, 0);
  if (address == MAP_FAILED) {
    if (fd >= 0) ::close(fd);
    return ReadBlock(limit);
  }
  auto mapping = std::make_shared<const TMappedFile>(fd, address, length);
  if (!mapping->Guarded()) return ReadBlock(limit);
  TFileBlock block;
  block.size = length;
  // The bytes live as long as the mapping does.
  block.bytes = std::shared_ptr<const std::uint8_t>(mapping, static_cast<const std::uint8_t*>(address));
  block.mapping = std::move(mapping);
  position_ = length;
  return block;
}

// What Read kept from Position on, then the rest of the stream in pieces,
// put together in one block at the end.
TFileBlock TFileStream::ReadStreamBlock(std::int64_t limit) {
  if (position_ < 0) throw EReadError(ReadErrorText(file_name_, EINVAL));
  TakeFromStream(position_);
  const std::int64_t kept = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(kept_.size()) - position_, 0, limit);
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::int64_t size;
  };
  std::vector<Piece> pieces;
  std::int64_t total = kept;
  for (std::int64_t next = kFirstPiece; !spent_ && total < limit;
       next = std::min(2 * next, kLargestPiece)) {
    const std::int64_t want = std::min(next, limit - total);
    Piece piece{NewBlock(want, file_name_), 0};
    piece.size = ReadOn(piece.bytes.get(), want);
    spent_ = piece.size < want;
    total += piece.size;
    pieces.push_back(std::move(piece));
  }
  spent_ = true;

  std::unique_ptr<std::uint8_t[]> whole = NewBlock(total, file_name_);
  std::uint8_t* out = whole.get();
  if (kept > 0) std::memcpy(out, kept_.data() + position_, static_cast<std::size_t>(kept));
  out += kept;
  for (Piece& piece : pieces) {
    if (piece.size > 0) std::memcpy(out, piece.bytes.get(), static_cast<std::size_t>(piece.size));
    out += piece.size;
    piece.bytes.reset();
  }
  position_ += total;
  TFileBlock block;
  block.bytes = Shared(std::move(whole));
  block.size = total;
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
