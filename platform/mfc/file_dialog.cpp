// CFileDialog: the Save As dialog, asked through the presenter.
#include "platform/mfc/file_dialog.h"

#include "platform/mfc/presenter.h"
#include "platform/mfc/win32.h"
#include "platform/text/utf_convert.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "desc|pattern|desc|pattern||" into pairs; a description without pattern is dropped.
std::vector<std::pair<std::u16string, std::u16string>> ParseFilter(std::u16string_view filter) {
  // Empty parts are kept, so "D|*.obj||" splits into "D", "*.obj", "" and "". The pairing below
  // relies on those two empty parts to see the end of the list.
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  // `<=` lets a filter ending in a bar yield its last empty part: start then equals the size,
  // where substr is still valid.
  while (start <= filter.size()) {
    const std::size_t bar = filter.find(u'|', start);
    const std::size_t end = bar == std::u16string_view::npos ? filter.size() : bar;
    parts.emplace_back(filter.substr(start, end - start));
    if (bar == std::u16string_view::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<std::u16string, std::u16string>> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) break;  // "||" ends the list
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  return pairs;
}

std::u16string CurrentDirectory() {
  std::string buffer(PATH_MAX, '\0');
  // ERANGE means the path did not fit, so the buffer doubles and the call is repeated. Any other
  // failure falls back to the root.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return u"/";
    buffer.resize(buffer.size() * 2);
  }
  // The buffer is longer than the path, so it is cut at the terminator getcwd wrote; otherwise the
  // padding zeros would be converted too.
  buffer.resize(buffer.find('\0'));
  return ConvertUtf8ToUtf16(buffer);
}

// Absolute, with "." and ".." components and doubled separators resolved in the text only (the
// directories need not exist yet).
std::u16string MakeAbsolute(std::u16string_view name) {
  std::u16string path = name.starts_with(u'/') ? std::u16string() : CurrentDirectory();
  // This may double a slash, which does no harm because empty components are skipped below.
  path.push_back(u'/');
  path.append(name);
  std::vector<std::u16string_view> parts;
  // `rest` and `parts` are views into `path`, so `path` must not change from here until the result
  // is built.
  std::u16string_view rest(path);
  while (!rest.empty()) {
    const std::size_t slash = rest.find(u'/');
    const std::u16string_view part = rest.substr(0, slash);
    rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // ".." at the root stays at the root. From /home/x, "../a.obj" becomes "/home/a.obj".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::u16string result;
  for (std::u16string_view part : parts) {
    result.push_back(u'/');
    result.append(part);
  }
  return result.empty() ? u"/" : result;
}

// Only the last component counts, so "/v1.2/part" has no extension. Neither has ".obj", whose dot
// is at position 0, while "part." counts as having one.
bool HasExtension(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  const std::u16string_view last =
      slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = last.rfind(u'.');
  return dot != std::u16string_view::npos && dot > 0;
}

// A path pasted from a file manager or a terminal arrives quoted: "/x/my file.obj" or '/x/a.obj'.
std::u16string StripOnePairOfQuotes(std::u16string_view name) {
  // The size test keeps a lone quote character from matching itself as both the opening and
  // closing quote.
  if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') &&
      name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  return std::u16string(name);
}

// "/a.obj" has its slash at 0, where the substring would be empty, so the root is returned
// explicitly.
std::u16string ParentFolder(std::u16string_view path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == 0 || slash == std::u16string_view::npos ? u"/"
                                                          : std::u16string(path.substr(0, slash));
}

enum class PathKind { Missing, File, Directory };

PathKind KindOf(const std::u16string& path) {
  struct stat info {};
  // Any stat failure counts as Missing, including a folder on the way that may not be searched.
  // Whatever exists and is not a directory counts as File.
  if (stat(ConvertUtf16ToUtf8(path).c_str(), &info) != 0) return PathKind::Missing;
  return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::File;
}

}  // namespace

std::u16string ExpandHomeFolder(std::u16string_view name) {
  if (!name.starts_with(u'~')) return std::u16string(name);
  const std::size_t slash = name.find(u'/');
  // For "~ann/x" the slash is at 4, so three units from index 1 give "ann" and the rest is "/x".
  // Without a slash the count is npos and takes everything after the tilde.
  const std::u16string_view user =
      name.substr(1, slash == std::u16string_view::npos ? slash : slash - 1);
  const std::u16string_view rest =
      slash == std::u16string_view::npos ? std::u16string_view() : name.substr(slash);
  std::string home;
  if (user.empty()) {
    // An empty HOME is treated like an unset one, and the account's folder is used.
    if (const char* variable = std::getenv("HOME"); variable != nullptr && *variable != '\0') {
      home = variable;
    } else if (const passwd* account = getpwuid(getuid()); account != nullptr) {
      home = account->pw_dir;
    }
  } else if (const passwd* account = getpwnam(ConvertUtf16ToUtf8(user).c_str());
             account != nullptr) {
    home = account->pw_dir;
  }
  // With no home found the tilde stays, and DoModal then treats the name as an ordinary relative
  // path.
  if (home.empty()) return std::u16string(name);
  std::u16string expanded = ConvertUtf8ToUtf16(home);
  expanded.append(rest);
  return expanded;
}

// Template id 0 is a placeholder: this class's DoModal asks the presenter directly and neither
// looks up a template nor creates a session.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defExt, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd* parent)
    : CDialog(0, parent),
      m_bOpenFileDialog(openFileDialog),
      m_defExt(defExt),
      m_initialName(fileName),
      m_flags(flags),
      m_filter(filter) {}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  // Cleared first, so a second run that is cancelled does not leave the path of an earlier one.
  m_path.Empty();
  Presenter* presenter = currentPresenter();
  if (presenter == nullptr) return IDCANCEL;

  FileDialogRequest request;
  request.openFile = m_bOpenFileDialog != FALSE;
  request.title = m_bOpenFileDialog ? u"Open" : u"Save As";
  request.defaultExtension = std::u16string(m_defExt.View());
  // The dot is added again when the extension is appended, so ".obj" and "obj" give the same
  // result.
  if (request.defaultExtension.starts_with(u'.')) request.defaultExtension.erase(0, 1);
  request.initialName = std::u16string(m_initialName.View());
  request.filters = ParseFilter(m_filter.View());
  request.flags = m_flags;
  request.owner = m_pParentWnd != nullptr ? m_pParentWnd->GetSafeHwnd() : nullptr;

  // Each pass asks for one name. A refused name or a declined replacement starts over with the
  // same request; only an accepted path or a cancel leaves the loop.
  for (;;) {
    const std::optional<std::u16string> answer = presenter->askFileName(request);
    if (!answer) return IDCANCEL;
    // Quotes come off before the tilde is looked at, so a quoted "~/a.obj" is expanded as well.
    const std::u16string typed = ExpandHomeFolder(StripOnePairOfQuotes(*answer));
    // An empty answer accepts the proposed name, which is used as given, without quote removal or
    // home expansion. With no proposal either, the question is simply asked again.
    std::u16string name = typed.empty() ? request.initialName : typed;
    if (name.empty()) continue;
    // A folder as answered (".", "..", "/tmp") is refused as such; given the extension it would
    // name a file beside the folder instead.
    const std::u16string named = MakeAbsolute(name);
    // The trailing slash has to be tested on `name`, because MakeAbsolute drops it: "new/" would
    // otherwise look like a file called "new" and receive the extension.
    const bool folderNamed = KindOf(named) == PathKind::Directory || name.ends_with(u'/');
    std::u16string path = named;
    // With the default "obj", "/tmp/part" becomes "/tmp/part.obj", while "/tmp/part.v2" keeps its
    // name.
    if (!folderNamed && !HasExtension(path) && !request.defaultExtension.empty()) {
      path.push_back(u'.');
      path.append(request.defaultExtension);
    }
    // Looked up again because the extension may have made it a different name, which can itself be
    // an existing file or directory.
    const PathKind kind = KindOf(path);
    std::u16string why;
    if (folderNamed || kind == PathKind::Directory) {
      why = path + u" is a directory; choose a file name";
    } else if (request.openFile && kind == PathKind::Missing &&
               (m_flags & OFN_FILEMUSTEXIST) != 0) {
      why = path + u" does not exist";
    } else if (!request.openFile) {
      // Refused here, as the platform's dialog does, rather than after the questions that follow.
      const std::u16string folder = ParentFolder(path);
      // The order matters for the message: access would also fail for a missing folder, so that
      // case is reported first. Creating a file needs both write and search permission on the
      // folder.
      const PathKind folderKind = KindOf(folder);
      if (folderKind == PathKind::Missing) {
        why = u"The folder '" + folder + u"' does not exist";
      } else if (folderKind == PathKind::File) {
        why = u"'" + folder + u"' is not a folder";
      } else if (access(ConvertUtf16ToUtf8(folder).c_str(), W_OK | X_OK) != 0) {
        why = u"The folder '" + folder + u"' is not writable";
      }
    }
    if (!why.empty()) {
      // The presenter gets the answer as typed, not the completed path. False from it ends the
      // dialog as cancelled.
      if (!presenter->refuseFileName(request, *answer, why)) return IDCANCEL;
      continue;
    }
    if (!request.openFile && kind == PathKind::File && (m_flags & OFN_OVERWRITEPROMPT) != 0) {
      // There are three outcomes: no answer cancels the dialog, false asks for another name, and
      // true goes on to accept the path.
      const std::optional<bool> replace = presenter->confirmReplace(path, request.owner);
      if (!replace) return IDCANCEL;
      if (!*replace) continue;
    }
    // This is the only place a path is stored, so GetPathName stays empty after every cancel.
    m_path = CString(path);
    presenter->noteFileChosen(request, path);
    return IDOK;
  }
}

CString CFileDialog::GetPathName() const { return m_path; }

CString CFileDialog::GetFileName() const {
  const std::u16string_view path = m_path.View();
  const std::size_t slash = path.rfind(u'/');
  return CString(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}
