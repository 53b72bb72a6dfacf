// MessageBoxW and ShellExecuteW, handed to the presenter.
#include "platform/mfc/presenter.h"
#include "platform/mfc/win32.h"
#include "platform/text/ascii_text.h"
#include "platform/text/utf_convert.h"

#include <climits>
#include <cstdio>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns two wide-text calls into work for the current presenter, and falls back when there is
// none: a message box then goes to stderr and gets a default answer, a document goes to the opener
// directly. Null text becomes empty on entry. Opening a document checks the verb, builds an
// absolute path and stats it before anything is handed on.
std::u16string TextOf(LPCWSTR text) {
  return text != nullptr ? std::u16string(text) : std::u16string();
}

std::u16string CurrentDirectory() {
  char buffer[PATH_MAX];
  // The fallback is absolute too, so a path built on this result still starts with "/".
  if (getcwd(buffer, sizeof buffer) == nullptr) return u"/";
  return ConvertUtf8ToUtf16(buffer);
}

bool IsOpenVerb(LPCWSTR verb) {
  if (verb == nullptr || *verb == 0) return true;
  return EqualsIgnoringAsciiCase(std::u16string_view(verb), u"open");
}

HINSTANCE CodeToHandle(int code) {
  // Widened to pointer size first; the handle is just the number, which callers compare with 32.
  return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
}

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MessageBoxRequest request;
  request.text = TextOf(text);
  request.caption = TextOf(caption);
  request.style = type;
  request.owner = owner;
  if (Presenter* presenter = currentPresenter()) return presenter->showMessageBox(request);
  std::fprintf(stderr, "%s: %s\n", ConvertUtf16ToUtf8(request.caption).c_str(),
               ConvertUtf16ToUtf8(request.text).c_str());
  return UnansweredMessageBoxResult(type);
}

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR directory, int) {
  if (!IsOpenVerb(verb)) return CodeToHandle(SE_ERR_NOASSOC);
  std::u16string path = TextOf(file);
  if (path.empty()) return CodeToHandle(ERROR_FILE_NOT_FOUND);
  // An absolute path can never be taken for an option of the opener.
  if (!path.starts_with(u'/')) {
    std::u16string base =
        directory != nullptr && *directory != 0 ? TextOf(directory) : CurrentDirectory();
    // A relative `directory` counts from the current one: in /home/a, u"docs" and u"x.pdf" give
    // /home/a/docs/x.pdf.
    if (!base.starts_with(u'/')) base = CurrentDirectory() + u"/" + base;
    if (!base.ends_with(u'/')) base.push_back(u'/');
    path = base + path;
  }
  struct stat info {};
  if (stat(ConvertUtf16ToUtf8(path).c_str(), &info) != 0) {
    NoteOpenProblem(path + u" does not exist");
    return CodeToHandle(ERROR_FILE_NOT_FOUND);
  }
  Presenter* presenter = currentPresenter();
  const int code =
      presenter != nullptr ? presenter->openDocument(path, owner) : OpenDocumentWithOpener(path);
  return CodeToHandle(code);
}
