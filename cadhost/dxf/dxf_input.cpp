// Chunked file input for the DXF reader, with a progress line on a terminal.
#include "cadhost/dxf/dxf_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace cad::dxf {

InputWindow::InputWindow(std::span<const char> bytes, bool limitsLines)
    : data_(bytes.data()), size_(bytes.size()), atEnd_(true), limitsLines_(limitsLines) {}

InputWindow::InputWindow(std::span<const char> bytes, uint64_t fileSize, std::string progressName)
    : data_(bytes.data()),
      size_(bytes.size()),
      atEnd_(true),
      limitsLines_(true),
      fileSize_(fileSize),
      progressName_(std::move(progressName)) {}

InputWindow::InputWindow(int fd, uint64_t fileSize, size_t chunkSize, std::string progressName)
    : atEnd_(false),
      fd_(fd),
      fileSize_(fileSize),
      // Not zeroed: read() fills what is used, and zeroing 8 MiB costs more than reading a small
      // drawing.
      buffer_(std::make_unique_for_overwrite<char[]>(chunkSize)),
      capacity_(chunkSize),
      progressName_(std::move(progressName)) {
  data_ = buffer_.get();
  more(0);
}

InputWindow::~InputWindow() {
  if (shownPercent_ >= 0) {
    // Wipe the progress line so that later output starts on a clean line.
    const char wipe[] = "\r\033[K";
    [[maybe_unused]] ssize_t n = ::write(2, wipe, sizeof wipe - 1);
  }
}

bool InputWindow::more(size_t keep) {
  if (atEnd_) return false;
  size_t kept = size_ - keep;
  // A single group longer than half the buffer (a huge string value): grow instead of stalling.
  if (kept > capacity_ / 2) {
    std::unique_ptr<char[]> grown = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
    if (kept > 0) std::memcpy(grown.get(), buffer_.get() + keep, kept);
    buffer_ = std::move(grown);
    capacity_ *= 2;
  } else if (kept > 0 && keep > 0) {
    std::memmove(buffer_.get(), buffer_.get() + keep, kept);
  }
  start_ += keep;
  size_t filled = kept;
  bool gotAny = false;
  while (filled < capacity_) {
    ssize_t n = ::read(fd_, buffer_.get() + filled, capacity_ - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::strerror(errno));
    }
    if (n == 0) {
      atEnd_ = true;
      break;
    }
    filled += static_cast<size_t>(n);
    gotAny = true;
  }
  data_ = buffer_.get();
  size_ = filled;
  showProgress(start_ + size_);
  return gotAny;
}

void InputWindow::showProgress(uint64_t offset) {
  if (stopRequested_ && stopRequested_()) throw ReadStopped{};
  drawProgress(offset);
}

void InputWindow::drawProgress(uint64_t offset) {
  if (report_ && fileSize_ != 0) report_(std::min(offset, fileSize_), fileSize_);
  if (progressName_.empty() || fileSize_ == 0) return;
  int percent = static_cast<int>(offset * 100 / fileSize_);
  if (percent > 100) percent = 100;
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  std::string line = "\rreading " + progressName_ + ": " + std::to_string(percent) + "%";
  [[maybe_unused]] ssize_t n = ::write(2, line.data(), line.size());
}

}  // namespace cad::dxf
