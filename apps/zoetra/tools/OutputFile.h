// Output files written under a temporary name in their folder and renamed
// when complete, so an interrupted program leaves no half-written file
// under the final name and replaces an existing one only when told to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zoetra::tools {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside path. False, with *error naming the
  // file and the cause, when it cannot.
  bool Create(const std::string& path, std::string* error);
  // Appends size bytes; false (with *error) on a failed write, e.g. a full
  // disk. Every write is checked.
  bool Write(const void* data, std::size_t size, std::string* error);
  // Writes size bytes over those at offset, which were written already
  // (a header patched at the end); false (with *error) as Write.
  bool WriteAt(std::int64_t offset, const void* data, std::size_t size, std::string* error);
  // Closes the temporary file and renames it to the path. Without replace
  // an existing file of that name is left as it is, and that is an error.
  bool Commit(bool replace, std::string* error);
  // The bytes written so far.
  std::int64_t Size() const { return size_; }

 private:
  void Discard();
  std::string Failed(const std::string& doing, int errorNumber) const;

  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// A whole file at once, through OutputFile.
bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    bool replace, std::string* error);

}  // namespace zoetra::tools
