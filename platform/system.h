// Files, errors and message boxes of the stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/export.h"

namespace platform {

// The stand-in's errors. What they say names the file and the cause, e.g.
// "Cannot open file \"x.fli\": Permission denied".
class ZOETRA_API Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class ZOETRA_API EFOpenError : public Exception {
 public:
  using Exception::Exception;
};
class ZOETRA_API EReadError : public Exception {
 public:
  using Exception::Exception;
};
class ZOETRA_API EOutOfMemory : public Exception {
 public:
  using Exception::Exception;
};

// True when something of that name exists (a directory too: opening it is
// what fails). An empty name gives false.
ZOETRA_API bool FileExists(const std::string& name);

constexpr unsigned fmOpenRead = 0x0000;

class TMappedFile;

// Bytes of a file in one block: read into memory (TFileStream::ReadBlock),
// or mapped (TFileStream::MapBlock). A mapped block's bytes are the file's
// own pages: another program that cuts the file makes those past the cut
// fault when read, so every read of them goes through GuardedRead, and
// StillHeld says how many are left.
struct ZOETRA_API TFileBlock {
  std::shared_ptr<const std::uint8_t> bytes;  // null when size is 0
  std::int64_t size = 0;
  std::shared_ptr<const TMappedFile> mapping;  // null for a block in memory

  const std::uint8_t* data() const { return bytes.get(); }
  bool Mapped() const { return mapping != nullptr; }
  // The bytes of the block the file still has: size, or fewer for a mapped
  // block whose file was cut.
  std::int64_t StillHeld() const;
};

// Runs work, which reads a mapped block; when a read faults because the
// file was cut (SIGBUS on one of the mapped blocks), work ends there and
// GuardedRead returns false. Nothing else of the fault reaches the
// program: a fault anywhere else goes on to what handled SIGBUS before.
// Work must hold no lock and own nothing that it would leak, since it is
// left at once: plain reads and writes of memory, as the decoders do.
ZOETRA_API bool GuardedRead(void (*work)(void*), void* context);
template <class Work>
bool GuardedRead(Work&& work) {
  using Plain = std::remove_reference_t<Work>;
  return GuardedRead([](void* w) { (*static_cast<Plain*>(w))(); },
                     const_cast<void*>(static_cast<const void*>(&work)));
}

// A stream on an open file. The constructor throws EFOpenError when the file
// cannot be opened for reading (no permission, a directory, gone).
//
// A file that is not a regular file (a pipe, standard input, a terminal, a
// device) is read as a stream: front to back, once, its length unknown
// before its end. What Read takes from a stream is kept, so Position may go
// back over it; ReadBlock takes the rest without keeping it, and the stream
// has nothing more to give afterwards.
class ZOETRA_API TFileStream {
 public:
  TFileStream(const std::string& fileName, unsigned mode);
  virtual ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Position() const { return position_; }
  void SetPosition(std::int64_t position) { position_ = position; }
  // The file's length; -1 for a stream.
  std::int64_t Size() const;
  bool IsStream() const { return stream_; }
  // Copies up to count bytes from Position into buffer, advances Position by
  // what was copied and returns that number (0 at or past the end). A read
  // error of the system throws EReadError.
  std::int32_t Read(void* buffer, std::int32_t count);
  // Reads from Position to the end of the file, or limit bytes if the file
  // has more, into a block of exactly that size, and advances Position past
  // it. A stream's block grows as its bytes come. Memory that cannot be had
  // throws EOutOfMemory, a read error EReadError.
  TFileBlock ReadBlock(std::int64_t limit);
  // The same bytes of a regular file from Position 0, mapped rather than
  // copied: about a tenth of the time and no memory of the program's own.
  // A stream, or a file the system will not map, is read as ReadBlock
  // reads it.
  TFileBlock MapBlock(std::int64_t limit);
  const std::string& FileName() const { return file_name_; }

 private:
  std::int64_t ReadAt(std::uint8_t* buffer, std::int64_t count, std::int64_t offset);
  std::int64_t ReadOn(std::uint8_t* buffer, std::int64_t count);
  bool TakeFromStream(std::int64_t end);
  TFileBlock ReadStreamBlock(std::int64_t limit);

  int fd_ = -1;
  std::int64_t position_ = 0;
  std::string file_name_;
  bool stream_ = false;
  // A stream: the bytes Read has taken from it, from its start; spent once
  // ReadBlock has taken the rest.
  std::vector<std::uint8_t> kept_;
  bool spent_ = false;
};

// A modal message box on the UI thread. The back-end shows it; the headless
// back-end writes the text to standard error. Every text is also recorded,
// so tests can see what was shown.
ZOETRA_API void ShowMessage(const std::string& text);
ZOETRA_API std::vector<std::string> TakeShownMessages();

}  // namespace platform
