// Files and message boxes of the stand-in.
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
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

struct ShownMessages {
  std::mutex mutex;
  std::vector<std::string> texts;
};

ShownMessages& Shown() {
  static ShownMessages shown;
  return shown;
}

}  // namespace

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
    const int error = errno;
    ::close(fd_);
    throw EFOpenError(OpenErrorText(fileName, std::strerror(error)));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd_);
    throw EFOpenError(OpenErrorText(fileName, std::strerror(EISDIR)));
  }
}

TFileStream::~TFileStream() { ::close(fd_); }

std::int64_t TFileStream::Size() const {
  struct stat info;
  if (::fstat(fd_, &info) != 0) throw EReadError(ReadErrorText(file_name_, errno));
  return info.st_size;
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::int32_t total = 0;
  while (total < count) {
    const ssize_t got = ::pread(fd_, bytes + total,
                                static_cast<size_t>(count - total),
                                static_cast<off_t>(position_ + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(ReadErrorText(file_name_, errno));
    if (got == 0) break;  // end of file
    total += static_cast<std::int32_t>(got);
  }
  position_ += total;
  return total;
}

void ShowMessage(const std::string& text) {
  {
    ShownMessages& shown = Shown();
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
  return std::exchange(shown.texts, {});
}

}  // namespace platform
