// The terminal presenter's line source over the shell's command line: dialogs are answered from
// the same input as prompts, with the same cancel word.
#include "cadhost/shell/presenter_lines.h"

#include "cadhost/shell/expert_level.h"
#include "cadhost/shell/text.h"
#include "platform/text/ascii_text.h"
#include "platform/text/quoted.h"
#include "platform/text/utf_convert.h"

#include <utility>

#include <sys/stat.h>

namespace cadshell {

// Connects the terminal presenter's dialogs to the shell's command line, converting between UTF-8
// on the dialog side and UTF-16 on the shell side. ShellPresenter also keeps state across a
// command: noteFileChosen records how a Save As target looked beforehand, and reportWrittenFiles
// compares, names what changed and empties the list. The text of a warning box waits in the same
// way until takeWarning collects it.
std::optional<std::string> PresenterLines::readLine(std::string_view prompt) {
  const Answer answer = commandLine_.ask(ConvertUtf8ToUtf16(prompt));
  if (!answer.isText()) return std::nullopt;
  return ConvertUtf16ToUtf8(answer.text);
}

std::optional<std::string> PresenterLines::readFileName(std::string_view prompt) {
  const Answer answer = commandLine_.askFileName(ConvertUtf8ToUtf16(prompt));
  if (!answer.isText()) return std::nullopt;
  return ConvertUtf16ToUtf8(answer.text);
}

void PresenterLines::write(std::string_view text) { commandLine_.print(ConvertUtf8ToUtf16(text)); }

void PresenterLines::showAnswers(std::string_view accepted) {
  commandLine_.showAnswers(ConvertUtf8ToUtf16(accepted));
}

bool PresenterLines::refuseAnswer(std::string_view answer, std::string_view question,
                                  std::string_view why, std::string_view accepted) {
  return commandLine_.refuseAnswer(ConvertUtf8ToUtf16(answer), ConvertUtf8ToUtf16(question),
                                   ConvertUtf8ToUtf16(why), ConvertUtf8ToUtf16(accepted));
}

namespace {

bool statFile(const std::u16string& path, struct stat& info) {
  // A folder, a device and a missing file all give false. stat follows symbolic links, so a link
  // to a regular file counts as that file.
  return ::stat(ConvertUtf16ToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

long long modifiedNanoseconds(const struct stat& info) {
  // Widened before multiplying and joined into one number, so that writes within one second can
  // still be told apart: 5 s and 20 ns give 5000000020.
  return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

}  // namespace

void ShellPresenter::noteFileChosen(const FileDialogRequest& request, const std::u16string& path) {
  if (request.openFile) return;
  Chosen chosen{path};
  // This has to happen before the command writes. If there is no file yet, existed stays false,
  // and a regular file found there later counts as written.
  struct stat info {};
  if (statFile(path, info)) {
    chosen.existed = true;
    chosen.inode = info.st_ino;
    chosen.modified = modifiedNanoseconds(info);
  }
  chosen_.push_back(std::move(chosen));
}

std::vector<WrittenFile> ShellPresenter::reportWrittenFiles() {
  std::vector<WrittenFile> written;
  for (const Chosen& chosen : chosen_) {
    struct stat info {};
    if (!statFile(chosen.path, info)) continue;
    // Both must match for the file to count as untouched: replacing it by a rename changes the
    // inode, rewriting it in place changes the time.
    if (chosen.existed && info.st_ino == chosen.inode &&
        modifiedNanoseconds(info) == chosen.modified)
      continue;  // left as it was: the command failed or was cancelled
    std::u16string line = u"wrote ";
    appendAll(line, Quoted(chosen.path), u" (", toU16(static_cast<long long>(info.st_size)),
              u" bytes)");
    commandLine_.printLine(line);
    written.push_back({chosen.path, static_cast<unsigned long long>(info.st_size)});
  }
  chosen_.clear();
  return written;
}

int ShellPresenter::showMessageBox(const MessageBoxRequest& request) {
  // MB_OK is zero, so it has no bit to test; the type has to be masked out and compared. A later
  // box overwrites the text of an earlier one.
  const UINT icon = request.style & MB_ICONMASK;
  if ((request.style & MB_TYPEMASK) == MB_OK && (icon == MB_ICONWARNING || icon == MB_ICONERROR))
    warning_ = request.text;
  return TerminalPresenter::showMessageBox(request);
}

std::optional<std::u16string> ShellPresenter::takeWarning() {
  // Not std::exchange(warning_, {}): GCC 12 then warns of an uninitialised string in the
  // sanitizer builds.
  std::optional<std::u16string> taken;
  // The swap leaves warning_ empty, so each text is handed over once.
  taken.swap(warning_);
  return taken;
}

std::optional<bool> ShellPresenter::confirmReplace(const std::u16string& path, HWND owner) {
  const int level = expertLevel();
  if (level < 2) return TerminalPresenter::confirmReplace(path, owner);
  std::u16string line = path;
  appendAll(line, u" already exists. Replace it? [Yes/No] <No>: Yes (EXPERT ", toU16(level), u")");
  commandLine_.printLine(line);
  // Answers without reading input, so no script line is used up by the question.
  return true;
}

}  // namespace cadshell
