// What the shell says of a command it does not know: the module that gave it in an earlier
// session (from the known-commands file, which each loaded module's commands are noted in), or
// the nearest known name.
#include "cadhost/shell/shell.h"
#include "cadhost/shell/text.h"
#include "platform/files/read_file.h"
#include "platform/files/replace_file.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"
#include "platform/text/utf_convert.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <sstream>

#include <sys/stat.h>

namespace cadshell {
namespace {

// Optimal string alignment distance: insertions, deletions, changes and swaps of neighbours.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The known-commands file holds a line a command of the modules loaded: far less than this.
constexpr uint64_t kMaxKnownCommandsBytes = 4u << 20;

// The known-commands file: one "NAME<tab>MODULE PATH" line a command. Nothing when it is missing;
// nullopt with `problem` when it cannot be read (a folder, a FIFO, a link to /dev/zero, too large).
std::optional<std::map<std::u16string, std::u16string>> readKnownCommands(const std::string& file,
                                                                          std::string& problem) {
  std::map<std::u16string, std::u16string> known;
  std::string text;
  FileReadError refused;
  if (!ReadRegularFile(file, kMaxKnownCommandsBytes, text, refused)) {
    if (refused.code == ENOENT || refused.code == ENOTDIR) return known;  // none yet
    problem = refused.reason;
    return std::nullopt;
  }
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    known[ToUpperAscii(ConvertUtf8ToUtf16(line.substr(0, tab)))] =
        ConvertUtf8ToUtf16(line.substr(tab + 1));
  }
  return known;
}

}  // namespace

std::u16string Shell::unknownCommandText(std::u16string_view name) const {
  std::u16string text = u"unknown command " + Quoted(name);
  if (knownCommandsFile_) {
    std::string problem;
    const auto known = readKnownCommands(*knownCommandsFile_, problem)
                           .value_or(std::map<std::u16string, std::u16string>{});
    if (const auto it = known.find(ToUpperAscii(name)); it != known.end()) {
      const std::u16string& module = it->second;
      struct stat info {};
      if (::stat(ConvertUtf16ToUtf8(module).c_str(), &info) != 0) {
        // Moved or removed since: a LOAD of that path would only fail.
        appendAll(
            text, u"; module ", Quoted(module),
            u" gave it in an earlier session, but that file is gone; HELP lists the commands");
        return text;
      }
      if (unloaded_.contains(ConvertUtf16ToUtf8(module))) {
        appendAll(text, u"; module ", Quoted(module), u" gave it until UNLOAD: LOAD \"", module,
                  u"\" loads it again");
        return text;
      }
      appendAll(text, u"; module ", Quoted(module), u" gave it in an earlier session: LOAD \"",
                module, u"\"");
      if (startupScript_)
        appendAll(text, u" (a LOAD line in ", ConvertUtf8ToUtf16(*startupScript_),
                  u" loads it in every session)");
      return text;
    }
  }
  // A slip of the keyboard: the one known name within two edits (insert, delete, change, swap).
  std::optional<std::string> nearest;
  size_t best = 3;
  bool tie = false;
  const std::string typed = ToLowerAscii(ConvertUtf16ToUtf8(name));
  for (const std::string& candidate : commandNames()) {
    const size_t distance = editDistance(typed, ToLowerAscii(candidate));
    if (distance < best) {
      best = distance;
      nearest = candidate;
      tie = false;
    } else if (distance == best && nearest && !EqualsIgnoringAsciiCase(*nearest, candidate)) {
      tie = true;
    }
  }
  if (nearest && !tie) return text + u"; did you mean " + QuotedAsUtf16(*nearest) + u"?";
  return text + u"; HELP lists the commands";
}

void Shell::noteModuleCommands(const LoadedModule& module) {
  if (!knownCommandsFile_) return;
  std::string problem;
  auto read = readKnownCommands(*knownCommandsFile_, problem);
  if (!read) {
    // Left as it is: what it is, a link to a device say, is not for the shell to replace.
    if (!knownCommandsUnreadableSaid_) {
      knownCommandsUnreadableSaid_ = true;
      report({Severity::Warning, u"cannot read " + QuotedAsUtf16(*knownCommandsFile_) + u": " +
                                     ConvertUtf8ToUtf16(problem) +
                                     u"; the commands of the modules loaded are not noted"});
    }
    return;
  }
  auto& known = *read;
  const std::u16string path = ConvertUtf8ToUtf16(module.path);
  bool changed = false;
  for (const std::u16string& name : commandsOfModule(module)) {
    std::u16string& entry = known[ToUpperAscii(name)];
    changed = changed || entry != path;
    entry = path;
  }
  if (!changed || !CreateParentFolders(*knownCommandsFile_, problem)) return;
  std::string text;
  for (const auto& [name, modulePath] : known)
    text += ConvertUtf16ToUtf8(name) + "\t" + ConvertUtf16ToUtf8(modulePath) + "\n";
  // A note that cannot be written costs only the hint of a later session.
  ReplaceFileAtomically(
      *knownCommandsFile_, 0600, [&](int fd) { return WriteAll(fd, text); }, problem);
}
}  // namespace cadshell
