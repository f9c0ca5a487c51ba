/*
 * Writes a file under a temporary name and gives it its final name only at the end, so that a
 * failure on the way leaves whatever was at the final path untouched. The calls go Create, then
 * Write and WriteAt as needed, then Commit; they share the descriptor, the temporary name and the
 * count of bytes written. A failed write or commit removes the temporary file, and so does
 * destroying the object before a commit.
 */
#include "apps/zoetra/tools/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace zoetra::tools {
namespace {

// ".NAME.PID-N.tmp" beside the final file: hidden, and unique within and
// across processes.
std::string TemporaryName(const std::string& path, int attempt) {
  // Shared by all threads of the process and raised on each call, so two files being written to
  // the same path get different names. The first call for "out/a.flc" in process 71 gives
  // "out/.a.flc.71-0-0.tmp".
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path final(path);
  std::string name = ".";
  name += final.filename().string();
  name += '.';
  name += std::to_string(getpid());
  name += '-';
  name += std::to_string(counter++);
  name += '-';
  name += std::to_string(attempt);
  name += ".tmp";
  // The same directory keeps both names on one file system, which rename needs.
  return (final.parent_path() / name).string();
}

// rename(2) that refuses to replace an existing file; where the file system
// cannot do that in one call, a hard link does the same.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  // Only these two mean that the call or its flag is not supported; other errors, EEXIST among
  // them, are the answer.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // link fails with EEXIST when the target exists, so the refusal stays a single step with no gap
  // between test and move.
  if (link(from, to) != 0) return -1;
  return unlink(from);
}

// Puts all of data through put(bytes, n), a write(2) or pwrite(2) that
// returns what it wrote, on through interruptions: 0, or the cause of the
// failure (ENOSPC for a write that wrote nothing).
template <class Put>
int WriteAll(const void* data, std::size_t size, Put put) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t done = put(bytes, size);
    if (done < 0 && errno == EINTR) continue;
    // A write of nothing counts as a failure, since trying again could loop for ever.
    if (done <= 0) return done < 0 ? errno : ENOSPC;
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::Failed(const std::string& doing, int errorNumber) const {
  return "cannot " + doing + " \"" + path_ + "\": " + std::strerror(errorNumber);
}

// Can be called at any time and repeatedly: it clears what it releases. path_ stays, for messages.
void OutputFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

bool OutputFile::Create(const std::string& path, std::string* error) {
  Discard();
  path_ = path;
  size_ = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(path, attempt);
    // O_EXCL makes open fail if the name exists, so no other file is overwritten; only that
    // failure is worth another name.
    fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *error = Failed("create", errno);
  return false;
}

bool OutputFile::Write(const void* data, std::size_t size, std::string* error) {
  const int failed = WriteAll(data, size, [&](const char* bytes, std::size_t n) {
    const ssize_t done = write(fd_, bytes, n);
    if (done > 0) size_ += done;
    return done;
  });
  if (failed == 0) return true;
  *error = Failed("write", failed);
  Discard();
  return false;
}

bool OutputFile::WriteAt(std::int64_t offset, const void* data, std::size_t size,
                         std::string* error) {
  // Only bytes already written can be replaced, and the file never grows here. With 100 bytes
  // written, 10 bytes at 90 pass and 11 are refused; a refusal discards the file like any failed
  // write.
  const bool inside = fd_ >= 0 && offset >= 0 && offset <= size_ &&
                      static_cast<std::int64_t>(size) <= size_ - offset;
  const int failed = !inside ? EINVAL : WriteAll(data, size, [&](const char* bytes, std::size_t n) {
    // pwrite leaves the file position alone, so a later Write still appends at the end.
    const ssize_t done = pwrite(fd_, bytes, n, offset);
    if (done > 0) offset += done;
    return done;
  });
  if (failed == 0) return true;
  *error = Failed("write", failed);
  Discard();
  return false;
}

bool OutputFile::Commit(bool replace, std::string* error) {
  if (fd_ < 0) {
    *error = Failed("write", EBADF);
    return false;
  }
  const int fd = fd_;
  // Cleared before close, because the descriptor must not be closed a second time by Discard, even
  // when close reports an error.
  fd_ = -1;
  if (close(fd) != 0) {
    *error = Failed("write", errno);
    Discard();
    return false;
  }
  const int renamed = replace ? std::rename(temporary_.c_str(), path_.c_str())
                              : RenameNoReplace(temporary_.c_str(), path_.c_str());
  if (renamed != 0) {
    *error = errno == EEXIST ? "\"" + path_ + "\" exists already" : Failed("write", errno);
    Discard();
    return false;
  }
  // The name no longer belongs to this object, so the destructor has nothing to remove.
  temporary_.clear();
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    bool replace, std::string* error) {
  OutputFile file;
  // Stops at the first step that fails, with its message in *error; the destructor then cleans up.
  // No bytes make an empty file.
  return file.Create(path, error) && file.Write(bytes.data(), bytes.size(), error) &&
         file.Commit(replace, error);
}

}  // namespace zoetra::tools
