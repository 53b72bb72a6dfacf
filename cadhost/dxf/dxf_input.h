// A window of input bytes: all of a memory buffer, or a moving chunk of a file read with read().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace cad::dxf {

// Thrown where the input shows progress when its stop request says so.
struct ReadStopped {};

class InputWindow {
 public:
  // The whole input is already in memory; `bytes` must outlive the window.
  // `limitsLines`: lines and binary strings are held to the limit of a file read in chunks,
  // for bytes that are a whole file (mapped), so that it reads as it does in chunks.
  explicit InputWindow(std::span<const char> bytes, bool limitsLines = false);
  // The whole of a file in memory (mapped), limited as above, with a progress line as for a
  // file read in chunks; the owner of the bytes calls showProgress as reading goes on.
  InputWindow(std::span<const char> bytes, uint64_t fileSize, std::string progressName);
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
  // Whole bytes of a file that must read as the file does in chunks (see the constructor).
  bool limitsLines() const { return limitsLines_; }

  // Drops the bytes before `keep` (an index into the window), keeps the rest and appends more
  // input. Returns false when the input has no more bytes. The old data() pointer is invalid
  // afterwards. Throws std::runtime_error with the system's reason when read() fails.
  bool more(size_t keep);

  // Shows on the progress line (when on) that the input has been read up to `offset`, and throws
  // ReadStopped when the stop request (if any) says so.
  void showProgress(uint64_t offset);
  // Shows that the whole input has been read; nothing is left that a stop request could stop.
  void showAllRead() { drawProgress(fileSize_); }
  // Asked at each showProgress, which more() calls for each chunk it reads.
  void stopWhen(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }
  // Called with the offset and the file's size wherever the progress line would be updated.
  void reportTo(std::function<void(uint64_t, uint64_t)> report) { report_ = std::move(report); }

 private:
  void drawProgress(uint64_t offset);

  const char* data_ = nullptr;
  size_t size_ = 0;
  uint64_t start_ = 0;
  bool atEnd_ = true;
  bool limitsLines_ = false;
  int fd_ = -1;
  uint64_t fileSize_ = 0;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  std::string progressName_;
  int shownPercent_ = -1;
  std::function<bool()> stopRequested_;
  std::function<void(uint64_t, uint64_t)> report_;
};

}  // namespace cad::dxf
