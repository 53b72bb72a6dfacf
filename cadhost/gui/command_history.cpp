// The command window's command history, kept in the terminal's history file.
#include "cadhost/gui/command_history.h"

#include "platform/files/read_file.h"
#include "platform/files/replace_file.h"

#include <cstdio>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace cadgui {
namespace {

// A thousand commands of the longest a line may be is far less.
constexpr uint64_t kMaxHistoryBytes = 16u << 20;

bool isTimeStamp(const std::string& line) {
  return line.size() > 1 && line[0] == '#' &&
         line.find_first_not_of("0123456789", 1) == std::string::npos;
}

bool isBlank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

CommandHistory::CommandHistory(std::optional<std::string> file) : file_(std::move(file)) {
  // A history that is no regular file (a FIFO would hang the start, a link to /dev/zero read
  // without end) is neither read nor written.
  FileReadError refused;
  if (file_ && !IsMissingOrRegularFile(*file_, kMaxHistoryBytes, refused)) {
    std::fprintf(stderr, "warning: cannot read the history '%s': %s; commands are not kept\n",
                 file_->c_str(), refused.reason.c_str());
    file_.reset();
  }
  if (file_) {
    std::ifstream in(*file_, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (isTimeStamp(line) || isBlank(line)) continue;
      entries_.push_back(line);
    }
    if (entries_.size() > kKeptCommands)
      entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(
                                                              entries_.size() - kKeptCommands));
  }
  walk_ = entries_.size();
}

void CommandHistory::add(const std::string& command) {
  walk_ = entries_.size();
  if (isBlank(command) || command.find('\n') != std::string::npos) return;
  if (!entries_.empty() && entries_.back() == command) return;
  entries_.push_back(command);
  if (entries_.size() > kKeptCommands) entries_.erase(entries_.begin());
  walk_ = entries_.size();
  std::string problem;
  if (!file_ || !CreateParentFolders(*file_, problem)) return;
  const int fd = ::open(file_->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;  // a history that cannot be kept costs only the history
  const std::string line = command + "\n";
  WriteAll(fd, line);
  ::close(fd);
}

std::optional<std::string> CommandHistory::older() {
  if (entries_.empty()) return std::nullopt;
  if (walk_ > 0) --walk_;
  return entries_[walk_];
}

std::optional<std::string> CommandHistory::newer() {
  if (walk_ >= entries_.size()) return std::string();
  ++walk_;
  if (walk_ == entries_.size()) return std::string();
  return entries_[walk_];
}

}  // namespace cadgui
