// Files, errors and message boxes of the stand-in.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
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

// A stream on an open file. The constructor throws EFOpenError when the file
// cannot be opened for reading (no permission, a directory, gone).
class ZOETRA_API TFileStream {
 public:
  TFileStream(const std::string& fileName, unsigned mode);
  virtual ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Position() const { return position_; }
  void SetPosition(std::int64_t position) { position_ = position; }
  std::int64_t Size() const;
  // Copies up to count bytes from Position into buffer, advances Position by
  // what was copied and returns that number (0 at or past the end). A read
  // error of the system throws EReadError.
  std::int32_t Read(void* buffer, std::int32_t count);
  const std::string& FileName() const { return file_name_; }

 private:
  int fd_ = -1;
  std::int64_t position_ = 0;
  std::string file_name_;
};

// A modal message box on the UI thread. The back-end shows it; the headless
// back-end writes the text to standard error. Every text is also recorded,
// so tests can see what was shown.
ZOETRA_API void ShowMessage(const std::string& text);
ZOETRA_API std::vector<std::string> TakeShownMessages();

}  // namespace platform
