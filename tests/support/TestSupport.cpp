#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace flicwriter {

TempFile::TempFile(const Bytes& bytes, const std::string& suffix) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/zoetra-XXXXXX" + suffix;
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) throw std::runtime_error("flicwriter: cannot create a file in " + name);
  path_ = name;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) {
    ::unlink(path_.c_str());
    throw std::runtime_error("flicwriter: cannot write " + path_);
  }
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

std::string SamplesDir() {
  std::error_code ec;
  const char* env = std::getenv("ZOETRA_SAMPLES");
  const std::string dir = env && *env ? env : ZOETRA_SAMPLES_DIR;
  return std::filesystem::is_directory(dir, ec) ? dir : "";
}

}  // namespace flicwriter
