// A window of input bytes: all of a memory buffer, or a moving chunk of a file read with read().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cad::dxf {

class InputWindow {
 public:
  // The whole input is already in memory; `bytes` must outlive the window.
  explicit InputWindow(std::span<const char> bytes);
  // Reads the open file descriptor `fd` (not owned) in chunks of `chunkSize` bytes; `fileSize` is
  // used for the progress line only (0 = unknown). `progressName` non-empty turns the line on.
  InputWindow(int fd, uint64_t fileSize, size_t chunkSize, std::string progressName);
  ~InputWindow();
  InputWindow(const InputWindow&) = delete;
  InputWindow& operator=(const InputWindow&) = delete;

  const char* data() const { return data_; }
  size_t size() const { return size_; }
  // Offset in the input of data()[0].
  uint64_t start() const { return start_; }
  bool atEnd() const { return atEnd_; }

  // Drops the bytes before `keep` (an index into the window), keeps the rest and appends more
  // input. Returns false when the input has no more bytes. The old data() pointer is invalid
  // afterwards. Throws std::runtime_error with the system's reason when read() fails.
  bool more(size_t keep);

 private:
  void showProgress();

  const char* data_ = nullptr;
  size_t size_ = 0;
  uint64_t start_ = 0;
  bool atEnd_ = true;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::vector<char> buffer_;
  std::string progressName_;
  int shownPercent_ = -1;
};

}  // namespace cad::dxf
