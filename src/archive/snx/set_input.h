// Vistrel - picture viewer and organiser.
// Sequential reading of one volume of a set: a file (read through a large buffer) or a stream
// attached by the caller.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace vistrel::snx {

class SetInput {
 public:
  SetInput() = default;
  ~SetInput();
  SetInput(const SetInput&) = delete;
  SetInput& operator=(const SetInput&) = delete;

  // Opens a regular file; false when it cannot be opened.
  bool OpenFile(const std::string& path);
  void AttachStream(std::istream* stream);
  void Close();

  // Reads exactly `size` bytes; false (with what was there consumed) when the data ends first
  // or cannot be read.
  bool Read(void* data, std::size_t size);
  bool ReadInt32(std::int32_t& value);
  // Passes over `size` bytes; false when the data ends first.
  bool Skip(std::size_t size);
  // Bytes left in a file; nullopt for a stream, whose length is not known.
  std::optional<std::uint64_t> Remaining() const;
  // The identity of the open file, for the rule that restoring never writes over the set.
  bool IsFile() const { return fd_ >= 0; }
  dev_t Device() const { return device_; }
  ino_t Inode() const { return inode_; }

 private:
  bool Fill();

  int fd_ = -1;
  std::istream* stream_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t file_size_ = 0;
  std::uint64_t consumed_ = 0;  // bytes of the file handed out or skipped
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace vistrel::snx
