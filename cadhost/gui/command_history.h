// The command history of the command window: the commands typed at "Command: ", kept in the same
// file as the terminal's (one command a line, as readline writes it), walked with Up and Down.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cadgui {

class CommandHistory {
 public:
  static constexpr std::size_t kKeptCommands = 1000;

  // Reads `file` (nullopt: a history of this session only). Lines readline writes for time
  // stamps ("#1700000000") are not commands.
  explicit CommandHistory(std::optional<std::string> file);

  // A command typed: kept in memory (a repeat of the newest is not) and appended to the file at
  // once, so that it outlives a session that ends badly. Blank lines are not kept.
  void add(const std::string& command);

  // Up: the next older command (stays at the oldest); nullopt when there is none.
  std::optional<std::string> older();
  // Down: the next newer command; past the newest, the empty line.
  std::optional<std::string> newer();
  // Back to the newest end, as after a command was given.
  void resetWalk() { walk_ = entries_.size(); }

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::optional<std::string> file_;
  std::vector<std::string> entries_;
  std::size_t walk_ = 0;  // entries_.size(): not walking
};

}  // namespace cadgui
